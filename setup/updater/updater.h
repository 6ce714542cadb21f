// The updater's run, without a window:
//
//   Update.dat ──parse──> steps ──wait for the main program's lock──┐
//                                                                   v
//   start line 1's program <── delete downloads, list <── copy each step
//
// The main program starts the updater right before it ends, so the first
// thing to wait for is that end: its single-instance lock coming free. The
// lock is then held here until the copies are done, so a start of the main
// program in between finds an instance running and stays away. Each copy
// goes through a temporary file and a rename, keeping the installed file's
// mode: a failure leaves the old program whole.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace tess::setup {

inline constexpr const char* kUpdatingFailed = "Updating failed!";
inline constexpr int kUpdateRetryLimitMs = 20000;

struct UpdaterServices {
  // Takes the main program's single-instance lock; false while it is held.
  std::function<bool()> TakeInstanceLock;
  std::function<void()> ReleaseInstanceLock;
  // Copies download over target; false when it cannot (yet).
  std::function<bool(const QString& download, const QString& target)> CopyOver;
  std::function<bool(const QString& program, const QString& folder)> StartProgram;
  std::function<void(const QString& text)> ShowMessage;
  // Between tries: lets pending work run (window messages) and waits a
  // little, so twenty seconds of retrying do not spin a processor.
  std::function<void()> BetweenTries;
  int RetryLimitMs = kUpdateRetryLimitMs;
};

enum class UpdateOutcome {
  NoList,    // no "Update.dat": nothing to do
  EmptyList, // an "Update.dat" without a line: nothing done
  Failed,    // "Updating failed!" shown; nothing deleted, nothing started
  Done,      // every step copied, downloads and list gone, program started
};

// The real services: the single-instance lock of platform/, whole-file
// replacement, a detached start, a plain message box.
UpdaterServices DefaultUpdaterServices();

// Copies download over target through a temporary file and a rename; the
// target keeps its mode (a new target gets the download's).
bool CopyDownloadOver(const QString& download, const QString& target);

// folder: the updater's working folder, holding "Update.dat".
UpdateOutcome RunUpdate(const QString& folder, const UpdaterServices& services);

}  // namespace tess::setup
