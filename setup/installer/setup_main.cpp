// Program entry of the installer: no arguments; the files it installs are
// carried at the end of its own program file.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "setup/installer/payload.h"
#include "setup/installer/setup_wizard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(tess::setup::installer::kAppTitle);
  QApplication::setApplicationDisplayName(tess::setup::installer::kAppTitle);
  tess::setup::Payload payload;
  QString error;
  if (!payload.Open(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), &error)) {
    QMessageBox box(QMessageBox::NoIcon, tess::setup::installer::kAppTitle,
                    QStringLiteral("The setup file is damaged (%1). Please download it again.").arg(error),
                    QMessageBox::Ok);
    box.exec();
    return 1;
  }
  tess::setup::installer::TForm1 form(tess::setup::installer::DefaultWizardServices(), &payload);
  form.show();
  return app.exec();
}
