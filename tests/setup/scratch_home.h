// A user's home in a scratch folder: HOME, the XDG folders and the
// single-instance folder pointed into it for the length of a test, so the
// installer's links, menu entries and uninstall entry land there.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <string>

namespace tess::testing {

class ScratchHome {
 public:
  ScratchHome() {
    root_ = QFileInfo(dir_.path()).canonicalFilePath();
    home_ = root_ + "/home";
    QDir().mkpath(home_ + "/.config");
    QDir().mkpath(home_ + "/Desktop");
    QDir().mkpath(home_ + "/Documents");
    QDir().mkpath(root_ + "/run");
    QFile dirs(home_ + "/.config/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly)) {
      dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
      dirs.close();
    }
    Set("HOME", home_);
    Set("XDG_CONFIG_HOME", home_ + "/.config");
    Set("XDG_DATA_HOME", home_ + "/.local/share");
    Set("TESS_INSTANCE_DIR", root_ + "/run");
  }
  ~ScratchHome() {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) qunsetenv(name.c_str());
      else qputenv(name.c_str(), value);
    }
  }
  const QString& Root() const { return root_; }
  const QString& Home() const { return home_; }
  QString Desktop() const { return home_ + "/Desktop"; }
  QString Documents() const { return home_ + "/Documents"; }
  QString Applications() const { return home_ + "/.local/share/applications"; }
  QString UninstallKey() const { return home_ + "/.config/Uninstall/QuellmarkTessaline"; }

  // The environment of a program started inside this home.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : saved_) env.insert(QString::fromStdString(name), qEnvironmentVariable(name.c_str()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

 private:
  void Set(const char* name, const QString& value) {
    saved_.emplace(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    qputenv(name, QFile::encodeName(value));
  }

  QTemporaryDir dir_;
  QString root_, home_;
  std::map<std::string, QByteArray> saved_;
};

}  // namespace tess::testing
