// What the program does once a conversion run has ended with at least one
// finished task: nothing, end, show the output folder, both, or restart or
// shut down the computer. The choice is the entry of the options window's
// hidden list, kept for the running program only.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace tess {

enum class AfterAction : int {
  NoAction = 0,
  Exit = 1,
  OpenDestinationFolder = 2,
  ExitAndOpenDestinationFolder = 3,
  RestartComputer = 4,
  ShutDown = 5,
};

inline constexpr int kAfterActionCount = 6;
// Every start begins with "Open Destination Folder"; the options window's
// "Default" button chooses "No Action".
inline constexpr int kAfterActionStartEntry = static_cast<int>(AfterAction::OpenDestinationFolder);
inline constexpr int kAfterActionDefaultEntry = static_cast<int>(AfterAction::NoAction);

// Captions of the menu items and the list's entries, by entry.
inline constexpr std::array<const char*, kAfterActionCount> kAfterActionCaptions = {
    "No Action", "Exit", "Open Destination Folder", "Exit and Open Destinaltion Folder",
    "Restart Computer", "Shut Down"};

// What the action needs of the window and the desktop.
class AfterActionTarget {
 public:
  virtual ~AfterActionTarget() = default;
  // [Setup] OutputDIR with its default, read when the folder is opened.
  virtual std::string OutputFolder() = 0;
  virtual bool FileExists(const std::string& file) = 0;
  // A file manager window on the file's folder with the file selected.
  virtual void ShowFileSelected(const std::string& file) = 0;
  virtual void OpenFolder(const std::string& folder) = 0;
  // The one-second close timer; the program ends when it fires.
  virtual void StartCloseTimer() = 0;
  virtual void ShutdownOrRestart(bool restart) = 0;
};

// The output folder shown with the last finished output selected, or the
// folder itself when there is no such file (deleted or moved meanwhile).
void OpenDestination(const std::string& lastOutputFile, AfterActionTarget& target);

// The action for `entry` of the list; entries outside the table do nothing.
// Whether a run earns its action at all (not cancelled, a task finished) is
// the conversion control's decision.
void RunAfterAction(int entry, const std::string& lastOutputFile, AfterActionTarget& target);

}  // namespace tess
