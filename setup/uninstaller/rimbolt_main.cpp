// Program entry of the uninstaller: no arguments; works from the install log
// in its own folder.
#include <QApplication>

#include "setup/uninstaller/uninstall_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(tess::setup::uninstaller::kAppTitle);
  QApplication::setApplicationDisplayName(tess::setup::uninstaller::kAppTitle);
  tess::setup::uninstaller::TForm1 form(tess::setup::uninstaller::DefaultUninstallServices());
  if (!form.FormCreate()) return 0;
  QObject::connect(&form, &tess::setup::uninstaller::TForm1::Done, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  form.show();
  return app.exec();
}
