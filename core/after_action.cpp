/*
 * Carries out one after-run choice through an AfterActionTarget, which does whatever touches
 * files, windows or the computer; the functions here keep no state and decide just which calls are
 * made.
 */
#include "core/after_action.h"

namespace tess {

void OpenDestination(const std::string& lastOutputFile, AfterActionTarget& target) {
  const std::string folder = target.OutputFolder();
  // The empty name is ruled out first, so FileExists is not asked about it.
  if (!lastOutputFile.empty() && target.FileExists(lastOutputFile)) {
    target.ShowFileSelected(lastOutputFile);
  } else {
    target.OpenFolder(folder);
  }
}

void RunAfterAction(int entry, const std::string& lastOutputFile, AfterActionTarget& target) {
  switch (entry) {
    case static_cast<int>(AfterAction::Exit):
      target.StartCloseTimer();
      break;
    case static_cast<int>(AfterAction::OpenDestinationFolder):
      OpenDestination(lastOutputFile, target);
      break;
    case static_cast<int>(AfterAction::ExitAndOpenDestinationFolder):
      // The folder comes first, since the program ends once the timer fires.
      OpenDestination(lastOutputFile, target);
      target.StartCloseTimer();
      break;
    case static_cast<int>(AfterAction::RestartComputer):
      target.ShutdownOrRestart(true);
      break;
    case static_cast<int>(AfterAction::ShutDown):
      target.ShutdownOrRestart(false);
      break;
    default:  // "No Action" and anything else
      break;
  }
}

}  // namespace tess
