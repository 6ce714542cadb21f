// The uninstaller's window: asks, checks the install log, then removes the
// uninstall entry and what the log lists, one line at a time, showing the
// path and the progress; the closing message names what stayed.
//
// The window only drives: each line's removal is RemoveLogLine of
// log_removal.h, which decides what a line may touch.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "setup/uninstaller/log_removal.h"
#include "setup/widgets/setup_look.h"

namespace tess::setup::uninstaller {

inline constexpr const char* kAppTitle = "Quellmark Tessaline Uninstall";
inline constexpr const char* kConfirmText =
    "Are you sure you want to completely remove Quellmark Tessaline and all of it's components?";
inline constexpr const char* kLogRefused = "Uninstall error!";
inline constexpr const char* kRemovedText =
    "Quellmark Tessaline was successfully removed from your computer.";

struct UninstallServices {
  SetupDialogs Dialogs;
  QString OwnProgramPath;  // the running uninstaller's file
  std::function<bool()> RemoveUninstallEntry;
  std::function<RemovalScope(const QString& installDir)> Scope;
  std::function<void(int ms)> Pause;
};
UninstallServices DefaultUninstallServices();

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(UninstallServices services, QWidget* parent = nullptr);

  // The question and the log check. False: the program ends, nothing done.
  bool FormCreate();
  // The removal, as the timer starts it once.
  void Timer1Timer();

  // What stayed, as the closing message lists it.
  const std::vector<LineRemoval>& Leftovers() const { return leftovers_; }
  bool Finished() const { return finished_; }

  QLabel* Label30 = nullptr;  // the path being removed
  QProgressBar* ProgressBar1 = nullptr;
  QTimer Timer1;
  std::vector<QString> ListBox1;  // the log's lines

 signals:
  void Done();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormShow();
  QString ClosingText() const;

  UninstallServices services_;
  QString ownFolder_;
  bool stop_ = false;
  bool finished_ = false;
  std::vector<LineRemoval> leftovers_;
};

}  // namespace tess::setup::uninstaller
