// The main window's construction and what all of its parts share.
#include "app/main_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>

#include "app/forms.h"
#include "widgets/skin.h"

namespace tess {

TForm1::TForm1(TStartupServices services, TSettingsAccess settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint),
      Services(std::move(services)) {
  programDir_ = ProgramFolder();
  // Settings without a ReadString function are replaced as a whole by the default ones, which need
  // programDir_ and so come after it.
  Settings = settings.ReadString ? std::move(settings) : DefaultSettingsAccess(programDir_);
  // Set before FormCreate, so that code running from there can already reach this window through
  // Form1.
  Form1 = this;
  CentreMessageBoxesOverTheirWindows();
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
  // Cleared only after FormDestroy, and only if it still points here, so another window's pointer
  // is kept.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::RunAction(const std::function<void()>& action) {
  QString error;
  try {
    action();
    return;
  } catch (const std::exception& e) {
    // The text is copied because the exception is gone once the handler ends, and the message is
    // shown after that.
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("An unexpected error occurred.");
  }
  if (Services.ShowMessage)
    Services.ShowMessage(error);
  else
    QMessageBox::warning(this, kAppTitle, error);
}

void CentreOnScreen(QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // The screen's own origin counts: on a screen 1920 wide starting at 1920, a window 750 wide goes
  // to 1920 + 960 - 375 = 2505.
  w->move(s.left() + s.width() / 2 - w->width() / 2, s.top() + s.height() / 2 - w->height() / 2);
}

}  // namespace tess
