// Program entry of Tessaline: one instance per user, the windows created in
// their order, the splash, then the message loop.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMessageBox>
#include <clocale>
#include <memory>

#include "app/about_window.h"
#include "app/busy_window.h"
#include "edit/edit_window.h"
#include "app/forms.h"
#include "app/loaddvd_windows.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "app/splash.h"
#include "app/update_check.h"
#include "app/update_window.h"
#include "widgets/skin.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  // Wayland lets no client place or shape its windows as this program's
  // borderless windows need; XWayland can.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

  QApplication app(argc, argv);
  // Qt sets the numeric locale from the environment; every number the
  // program writes or parses (options, settings) uses a point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(tess::kAppTitle);
  QApplication::setApplicationDisplayName(tess::kAppTitle);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(tess::SkinFont(11));

  tess::platform::SingleInstance instance;
  if (!instance.TryAcquire()) {
    // Another instance runs: ask it to come forward and end quietly,
    // whether or not it is a start of this same program file.
    instance.NotifyFirst();
    return 0;
  }
  if (!instance.Guarded())
    qWarning("Running without the single-instance guard: %s", qUtf8Printable(instance.Problem()));

  // A kill, a logout or Ctrl+C ends the program as a close of its window
  // does: the loop ends, and the teardown below stops the running tasks,
  // which remove their partial files.
  tess::platform::QuitSignals quitSignals([](int signo) { QCoreApplication::exit(128 + signo); });

  auto form1 = std::make_unique<tess::TForm1>();
  if (!form1->Created()) return 1;
  auto edit = std::make_unique<tess::TForm_EDIT>(form1->State);
  if (!edit->Created()) {
    QMessageBox(QMessageBox::NoIcon, tess::kAppTitle, QString::fromLatin1(tess::TForm_EDIT::kClipMissing),
                QMessageBox::Ok)
        .exec();
    return 1;
  }
  tess::Form_EDIT = edit.get();
  auto about = std::make_unique<tess::TForm_about>();
  tess::Form_about = about.get();
  auto option = std::make_unique<tess::TForm_option>(form1->Settings, form1->ProgramDir());
  tess::Form_option = option.get();
  auto updata = std::make_unique<tess::Tform_updata>();
  tess::form_updata = updata.get();
  option->UpdateCheck = std::make_shared<tess::UpdateChecker>(updata.get(), tess::DefaultUpdateServices());
  auto splash = std::make_unique<tess::TLOGO_FLASH>();
  tess::LOGO_FLASH = splash.get();
  auto loaddvd = std::make_unique<tess::TForm_loaddvd>(&form1->Settings);
  tess::Form_loaddvd = loaddvd.get();
  auto loaddvdprogress = std::make_unique<tess::TForm_loaddvdprogress>();
  tess::Form_loaddvdprogress = loaddvdprogress.get();
  auto wait = std::make_unique<tess::TForm_wait>();
  tess::Form_wait = wait.get();
  edit->ShowMessage = [e = edit.get()](const QString& text) {
    QMessageBox(QMessageBox::NoIcon, tess::kAppTitle, text, QMessageBox::Ok, e).exec();
  };
  edit->ShowBusyWindow = [w = wait.get()](bool shown) {
    if (!shown) w->close();
    else if (!w->isVisible()) w->ShowBusy();
  };

  tess::TForm1* main = form1.get();
  QObject::connect(main, &tess::TForm1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
  instance.Listen([main] { main->ActivateFromSecondStart(); });

  tess::CentreOnScreen(splash.get());
  splash->exec();
  splash.reset();
  tess::LOGO_FLASH = nullptr;

  // A signal during the splash ended its loop already: no main loop then.
  int rc = 128 + quitSignals.Received();
  if (!quitSignals.Received()) {
    form1->show();
    rc = app.exec();
  }

  // Teardown in reverse order of creation; the main window's destruction
  // frees the items.
  tess::Form_wait = nullptr;
  wait.reset();
  tess::Form_loaddvdprogress = nullptr;
  loaddvdprogress.reset();
  tess::Form_loaddvd = nullptr;
  loaddvd.reset();
  option->UpdateCheck.reset();
  tess::form_updata = nullptr;
  updata.reset();
  tess::Form_option = nullptr;
  option.reset();
  tess::Form_about = nullptr;
  about.reset();
  tess::Form_EDIT = nullptr;
  edit.reset();
  form1.reset();
  return rc;
}
