#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#ifdef TESS_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#endif

namespace tess::platform {

bool OpenUrl(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  // A text without a scheme, such as "example/page", is refused here and not taken for a local
  // path.
  if (!u.isValid() || u.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(u);
}

bool OpenLocalPath(const QString& path) {
  if (path.isEmpty()) return false;
  // A relative path would become a relative URL, which no opener resolves.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool ShowFileSelected(const QString& file) {
  const QFileInfo info(file);
#ifdef TESS_HAVE_DBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && info.exists()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    // An error or no answer within 3000 ms falls through to opening the folder.
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
#endif
  return OpenLocalPath(info.absolutePath());
}

}  // namespace tess::platform
