// Tform_updata: the "Update" dialog that downloads a new version. The
// check (app/update_check.h) fills its lists and shows it modally; 500 ms
// later it downloads every listed file in turn into the program folder,
// each checked against the update text's digest, then writes "Update.dat",
// starts the updater and ends the program. Cancel or a failure closes it
// with nothing handed to the updater.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/update_text.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tess {

class UpdateHttp;

// What the check and the download ask of the desktop and the program;
// each is replaceable so that tests run without a message box or a start.
struct TUpdateServices {
  std::function<void(const QString& text)> ShowTips;  // "Tips", OK
  std::function<bool(const QString& text)> AskTips;   // "Tips", OK and Cancel; true for OK
  std::function<bool(const QString& url)> OpenUrl;
  // Starts program with no arguments in folder; false when it cannot.
  std::function<bool(const QString& program, const QString& folder)> StartProgram;
  std::function<std::string()> Today;  // "YYYY-MM-DD"
  std::function<void()> EndProgram;    // the normal shutdown
  TSettingsAccess Settings;
  QString ProgramFolder;    // with a trailing "/"
  QString ProgramFileName;  // line 1 of "Update.dat", and the user agent
};
// Message boxes, the desktop's URL opener, a detached process start, the
// main window's close; the settings and folder of the main window.
TUpdateServices DefaultUpdateServices();

class Tform_updata : public QDialog {
  Q_OBJECT
 public:
  explicit Tform_updata(QWidget* parent = nullptr);
  ~Tform_updata() override;

  QLabel* Label6 = nullptr;  // "Updating ..."
  QLabel* Label3 = nullptr;  // the percent of the current file
  QProgressBar* Gauge1 = nullptr;
  QLabel* Label1 = nullptr;  // "[k/n]"
  QPushButton* Button_OK = nullptr;      // "Download Now"
  QPushButton* CANCEL_BUTTON = nullptr;  // "Cancel"
  QLabel* Label2 = nullptr;  // the tip that the program restarts
  QTimer* Timer1 = nullptr;  // 500 ms once after showing

  // Filled by the check: entry k of one pairs with entry k of the other.
  std::vector<std::string> UpdateFileURLs;
  std::vector<std::string> UpdateFileFolders;
  // The update text's digest of each file address.
  std::map<std::string, UpdateFileDigest> UpdateFileDigests;
  bool UpdateCancelled = false;

  TUpdateServices Services;
  std::shared_ptr<UpdateHttp> Http;

  // The current file's progress, in bytes (the bar shows it scaled).
  int64_t GaugePosition() const { return gaugePosition_; }
  int64_t GaugeMaximum() const { return gaugeMaximum_; }

  // Downloads address into target through a temporary file that becomes
  // target only when the length and digest match. True when it did, and
  // whenever the user cancelled (the partial file is gone then).
  bool DownloadFile(const std::string& address, const std::string& target);
  void Button_OKClick();  // the download run
  void CANCEL_BUTTONClick();
  void Timer1Timer();
  void FormShow();
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape and the window manager's close: as Cancel.
  void reject() override;

 private:
  void SetGauge(int64_t position, int64_t maximum);
  // Ends a run: the message (if any) is shown and the window closes.
  void StopRun(const char* message);
  void CloseWindow();
  // Why the last DownloadFile failed: the network, or the file itself.
  bool networkFailure_ = false;
  int64_t gaugePosition_ = 0;
  int64_t gaugeMaximum_ = 0;
  bool running_ = false;
};

// The messages of the check and the download, all captioned "Tips".
inline constexpr const char* kUpdateNoNetwork = "Can not updating, please check your network connection!";
inline constexpr const char* kUpdateNone = "No updates available now!";
inline constexpr const char* kUpdateServerUnavailable = "Server is unavailable, please try again later!";
inline constexpr const char* kUpdateDownloadError = "Downloading error! Please try again later.";
inline constexpr const char* kUpdateFinished = "Downloading finished, the software will restart to complete update.";
inline constexpr const char* kUpdateCancelQuestion = "In updating process, are you sure to exit?";

}  // namespace tess
