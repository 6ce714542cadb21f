/*
 * Downloads the files of an accepted update, shows the progress and hands over to the updater
 * program. Showing the window resets the gauge and starts a short timer, whose tick runs
 * Button_OKClick, the whole run in one call. That call keeps the window alive by processing events
 * while it waits, so Cancel can arrive in the middle of it; UpdateCancelled carries the cancel
 * back, and the run tests it after each wait. The caller must fill the UpdateFile lists, Services
 * and Http before the window is shown.
 */
#include "app/update_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "app/forms.h"
#include "app/update_http.h"
#include "core/settings_file.h"
#include "core/settings_keys.h"
#include "core/update_files.h"
#include "widgets/skin.h"

namespace tess {

namespace {

// The progress bar counts in int while file sizes are 64-bit, so positions are scaled to this
// fixed range.
constexpr int kGaugeSteps = 10000;
constexpr const char* kTipsCaption = "Tips";
constexpr const char* kUpdaterName = "Upgrade";

// The server's texts are shown as they are, never as rich text.
QMessageBox::StandardButton TipsBox(const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Information, QString::fromLatin1(kTipsCaption), text, buttons,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Local(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The functions look up Form1 each time they run, but the folder and the settings are taken once,
// here. Form1 must therefore exist before this call if the update is to use the main window's
// settings.
TUpdateServices DefaultUpdateServices() {
  TUpdateServices s;
  s.ShowTips = [](const QString& text) { TipsBox(text, QMessageBox::Ok); };
  s.AskTips = [](const QString& text) {
    return TipsBox(text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  s.OpenUrl = [](const QString& url) {
    if (Form1 && Form1->Services.OpenUrl) return Form1->Services.OpenUrl(url);
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
  };
  // A fixed program and argument list, no shell in between.
  s.StartProgram = [](const QString& program, const QString& folder) {
    return QProcess::startDetached(program, {}, folder);
  };
  s.Today = [] {
    if (Form1 && Form1->Services.Today) return Form1->Services.Today();
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  };
  // Closing the main window is the whole request to end; without Form1 nothing happens.
  s.EndProgram = [] {
    if (Form1) Form1->close();
  };
  s.ProgramFolder = Form1 ? Form1->ProgramDir() : QString::fromStdString(RunningProgramFolder());
  s.Settings = Form1 ? Form1->Settings : DefaultSettingsAccess(s.ProgramFolder);
  s.ProgramFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return s;
}

Tform_updata::Tform_updata(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Update"));
  setFixedSize(436, 131);
  // The skin draws no disabled button; "Download Now" is disabled for the
  // whole run and must look it.
  setStyleSheet(SkinStyleSheet() +
                QStringLiteral("QPushButton:disabled { color: #9aa1ad; background: #eef0f4; border-color: #c3c8d2; }"));
  setFont(SkinFont(11));

  Label6 = new QLabel(QStringLiteral("Updating ..."), this);
  Label6->setGeometry(14, 10, 300, 18);
  Label1 = new QLabel(QStringLiteral("[1/1]"), this);
  Label1->setGeometry(352, 10, 70, 18);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Gauge1 = new QProgressBar(this);
  Gauge1->setGeometry(14, 32, 352, 18);
  Gauge1->setRange(0, kGaugeSteps);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(false);
  Label3 = new QLabel(QStringLiteral("0%"), this);
  Label3->setGeometry(372, 32, 50, 18);
  Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2 = new QLabel(QStringLiteral("Tip: After the downloading has been completed, it will restart automatically."), this);
  Label2->setGeometry(14, 58, 410, 18);
  Button_OK = new QPushButton(QStringLiteral("Download Now"), this);
  Button_OK->setGeometry(222, 92, 104, 28);
  // With autoDefault off, Enter presses neither button unless one has the focus.
  Button_OK->setAutoDefault(false);
  CANCEL_BUTTON = new QPushButton(QStringLiteral("Cancel"), this);
  CANCEL_BUTTON->setGeometry(334, 92, 88, 28);
  CANCEL_BUTTON->setAutoDefault(false);
  Timer1 = new QTimer(this);
  // The half second lets the window appear before the run begins.
  Timer1->setInterval(500);
  Timer1->setSingleShot(true);

  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(CANCEL_BUTTON, &QPushButton::clicked, this, [this] { CANCEL_BUTTONClick(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

Tform_updata::~Tform_updata() = default;

void Tform_updata::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored; it
  // must not reset the gauge or start the timer during a run.
  if (!event->spontaneous()) FormShow();
}

void Tform_updata::FormShow() {
  SetGauge(0, 0);
  Label3->setText(QStringLiteral("0%"));
  Label1->setText(QStringLiteral("[1/%1]").arg(UpdateFileURLs.size()));
  QCoreApplication::processEvents();
  Timer1->start();
}

void Tform_updata::Timer1Timer() {
  Timer1->stop();
  Button_OKClick();
}

// The two stored values are also the state of the run: DownloadFile adds to the position and takes
// the maximum as the expected size, and Cancel asks its question only above position 0. For 512 of
// 2048 bytes the bar stands at 2500 of 10000. A maximum of 0 shows an empty bar and avoids the
// division.
void Tform_updata::SetGauge(int64_t position, int64_t maximum) {
  gaugePosition_ = position;
  gaugeMaximum_ = maximum;
  Gauge1->setValue(maximum > 0 ? static_cast<int>(static_cast<double>(position) / static_cast<double>(maximum) *
                                                  kGaugeSteps)
                               : 0);
}

// Expects SetGauge(0, length) to have run for this file, since gaugeMaximum_ gives the sink its
// expected size. It also returns true after a cancel, so the caller must test UpdateCancelled
// before it trusts the result. On false, networkFailure_ chooses the message.
bool Tform_updata::DownloadFile(const std::string& address, const std::string& target) {
  networkFailure_ = false;
  const auto digest = UpdateFileDigests.find(address);
  DownloadSink sink(target, gaugeMaximum_);
  if (!sink.IsOpen()) return false;
  if (gaugeMaximum_ == 0) Label3->setText(QStringLiteral("100 %"));
  const bool whole = Http->Stream(QUrl(Local(address)), [&](const QByteArray& block) {
    // A refused write stops the stream with Failure::Stopped, which the code below reports as a
    // download error and not as a missing network.
    if (!sink.Write(std::string_view(block.constData(), static_cast<size_t>(block.size())))) return false;
    SetGauge(gaugePosition_ + block.size(), gaugeMaximum_);
    // Rounding is to the nearest whole number, with halves going to the even one: 1536 of 2048
    // shows 75 %, and 12.5 shows 12 %.
    const double percent = static_cast<double>(gaugePosition_) / static_cast<double>(gaugeMaximum_) * 100.0;
    Label3->setText(QStringLiteral("%1 %").arg(static_cast<int64_t>(std::nearbyint(percent))));
    // A click on Cancel is delivered here, and the next line passes its result to Stream.
    QCoreApplication::processEvents();
    return !UpdateCancelled;
  });
  // Tested before whole, because an aborted stream also comes back as false and would otherwise be
  // told as an error.
  if (UpdateCancelled) {
    sink.Discard();
    return true;
  }
  if (!whole) {
    // A server that went quiet, or never answered, is the network's fault;
    // a body cut short or too long is the file's.
    const UpdateHttp::Failure why = Http->LastFailure();
    // Nothing written means that no part of the body came, so a lost connection is blamed on the
    // network; after the first byte it counts as a broken file. An error status such as 404 also
    // counts as the file's.
    networkFailure_ = why == UpdateHttp::Failure::TimedOut ||
                      (why == UpdateHttp::Failure::Network && sink.IsOpen() && sink.Written() == 0);
    return false;
  }
  // Reached only when Stream reports a whole body. Commit gets the digest listed under this
  // address, or null when the list has none.
  return sink.Commit(digest == UpdateFileDigests.end() ? nullptr : &digest->second);
}

// A null message is for a cancelled run, where the user already knows why it ended.
void Tform_updata::StopRun(const char* message) {
  running_ = false;
  if (message && Services.ShowTips) Services.ShowTips(QString::fromLatin1(message));
  CloseWindow();
}

void Tform_updata::Button_OKClick() {
  // The run processes events, so a second click or timer tick could enter here while it is still
  // on the stack; running_ turns that away.
  if (running_ || !Http) return;
  Timer1->stop();
  Button_OK->setEnabled(false);
  running_ = true;
  UpdateCancelled = false;
  // File names are handled as bytes in the file system's encoding from here on.
  const std::string folder = QFile::encodeName(Services.ProgramFolder).toStdString();
  std::vector<std::string> downloads;
  const size_t count = UpdateFileURLs.size();
  for (size_t k = 0; k < count; ++k) {
    const std::string& address = UpdateFileURLs[k];
    const int64_t length = Http->GetRemoteFileSize(QUrl(Local(address)));
    // The cancel is tested before the length, because an aborted request also returns -1 and would
    // be told as "no network".
    if (UpdateCancelled) return StopRun(nullptr);
    if (length < 0) return StopRun(kUpdateNoNetwork);
    SetGauge(0, length);
    Label1->setText(QStringLiteral("[%1/%2]").arg(k + 1).arg(count));
    QCoreApplication::processEvents();
    if (UpdateCancelled) return StopRun(nullptr);
    // A file without a folder line of its own gets an empty one, so the folder list may be shorter
    // than the address list.
    const std::string folderLine = k < UpdateFileFolders.size() ? UpdateFileFolders[k] : std::string();
    const UpdateTarget target = UpdateTargetPath(folder, folderLine, address);
    if (!target.Ok) return StopRun(kUpdateDownloadError);
    const bool ok = DownloadFile(address, target.Path);
    if (UpdateCancelled) return StopRun(nullptr);
    if (!ok) return StopRun(networkFailure_ ? kUpdateNoNetwork : kUpdateDownloadError);
    downloads.push_back(target.Path);
  }

  Label3->setText(QStringLiteral("100 %"));
  if (Services.ShowTips) Services.ShowTips(QString::fromLatin1(kUpdateFinished));
  // The list for the updater is written only after the last file has arrived, so a run that stops
  // earlier does not write it.
  if (!WriteUpdateList(folder, QFile::encodeName(Services.ProgramFileName).toStdString(), downloads))
    return StopRun(kUpdateDownloadError);
  if (Services.Settings.WriteString) {
    try {
      // A count of 0 and today's date record this update as the latest check for the schedule.
      Services.Settings.WriteInt("Setup", "Date_count", 0);
      Services.Settings.WriteString("Setup", "Date", Services.Today ? Services.Today() : std::string());
    } catch (const std::exception& e) {
      // The update goes on; only the next scheduled check comes early.
      if (Services.ShowTips) Services.ShowTips(QString::fromLocal8Bit(e.what()));
    }
  }
  // No separator is added, so ProgramFolder has to end with one.
  const QString updater = Services.ProgramFolder + QLatin1String(kUpdaterName);
  // The updater is started before the program is asked to end; if the start fails, the program
  // stays open and only this window closes.
  if (!Services.StartProgram || !Services.StartProgram(updater, Services.ProgramFolder)) {
    running_ = false;
    if (Services.ShowTips) Services.ShowTips(QStringLiteral("Unable to start ") + updater);
    return CloseWindow();
  }
  running_ = false;
  if (Services.EndProgram) Services.EndProgram();
  CloseWindow();
}

void Tform_updata::CANCEL_BUTTONClick() {
  // The position goes back to 0 for each file, so the question comes only when part of the current
  // file has arrived.
  if (gaugePosition_ > 0 && Services.AskTips && !Services.AskTips(QString::fromLatin1(kUpdateCancelQuestion)))
    return;
  // Abort ends only the request that is waiting now. The flag also stops a run that is between two
  // requests, and it marks the failure as the user's wish.
  UpdateCancelled = true;
  if (Http) Http->Abort();
  CloseWindow();
}

// Escape arrives here; the inherited reject would hide the window while the download went on.
void Tform_updata::reject() { CANCEL_BUTTONClick(); }

void Tform_updata::CloseWindow() {
  FormClose();
  // Calls done() directly, since reject() leads back to the cancel question. The result is
  // Rejected after a finished update too, so it tells the caller nothing.
  QDialog::done(QDialog::Rejected);
}

void Tform_updata::FormClose() {
  // A window closed within its first half second must not start a download afterwards.
  Timer1->stop();
  // The same window serves later checks, so the button is made ready for the next run.
  Button_OK->setEnabled(true);
}

}  // namespace tess
