// Program entry of the updater: no window, no arguments; works on the
// "Update.dat" of its working folder, which the main program sets to the
// program folder.
#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <memory>

#include "setup/updater/updater.h"

namespace {

bool HaveDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  tess::setup::UpdaterServices services = tess::setup::DefaultUpdaterServices();
  // The message box needs an application; it is made only for the failure,
  // so an update that works needs no display.
  services.ShowMessage = [argc, argv](const QString& text) mutable {
    std::fprintf(stderr, "Upgrade: %s\n", qPrintable(text));
    if (!HaveDisplay()) return;
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Upgrade"), text, QMessageBox::Ok);
    box.exec();
  };
  const tess::setup::UpdateOutcome outcome =
      tess::setup::RunUpdate(QDir::currentPath(), services);
  return outcome == tess::setup::UpdateOutcome::Failed ? 1 : 0;
}
