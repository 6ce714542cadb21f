#include "setup/uninstaller/uninstall_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QShowEvent>

#include "platform/uninstall_entry.h"
#include "setup/common/install_log.h"
#include "setup/common/setup_names.h"

namespace tess::setup::uninstaller {

namespace {
constexpr int kWidth = 496;
constexpr int kHeight = 360;
// The closing message lists this many leftovers by name.
constexpr size_t kListedLeftovers = 12;
}  // namespace

UninstallServices DefaultUninstallServices() {
  UninstallServices s;
  s.Dialogs = DefaultSetupDialogs();
  s.OwnProgramPath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  s.RemoveUninstallEntry = platform::RemoveUninstallEntry;
  s.Scope = UserRemovalScope;
  s.Pause = PauseWithEvents;
  return s;
}

TForm1::TForm1(UninstallServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  SetUpToolWindow(this, kAppTitle, kWidth, kHeight, QColor(240, 240, 240));

  MakePageHeader(this, kWidth, QStringLiteral("Uninstall Status"),
                 QStringLiteral("Please wait while Quellmark Tessaline is removed from your computer."));
  MakeLabel(this, QStringLiteral("Uninstall Quellmark Tessaline..."), 40, 84);
  Label30 = new QLabel(this);
  Label30->setFont(PageFont());
  Label30->setGeometry(40, 108, kWidth - 80, 16);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(40, 130, kWidth - 80, 18);
  ProgressBar1->setTextVisible(false);
  auto* rule = new QWidget(this);
  rule->setGeometry(0, kHeight - 48, kWidth, 1);
  rule->setAutoFillBackground(true);
  QPalette pal = rule->palette();
  pal.setColor(QPalette::Window, QColor(160, 160, 160));
  rule->setPalette(pal);

  Timer1.setInterval(1000);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  ownFolder_ = QFileInfo(services_.OwnProgramPath).absolutePath();
}

bool TForm1::FormCreate() {
  // Started under its own name it asks first; a copy under another name
  // (a temporary copy, a test) goes straight on.
  if (QFileInfo(services_.OwnProgramPath).fileName() == QLatin1String(kUninstaller)) {
    if (!services_.Dialogs.AskYesNo(this, kConfirmText, QStringLiteral("Tip"))) {
      stop_ = true;
      return false;
    }
  }
  if (ReadInstallLog(ownFolder_ + "/" + kInstallLogName, ListBox1) != InstallLogStatus::Ok) {
    stop_ = true;
    services_.Dialogs.Inform(this, kLogRefused, kAppTitle);
    return false;
  }
  return true;
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TForm1::FormShow() {
  if (!stop_ && !finished_) Timer1.start();
}

void TForm1::Timer1Timer() {
  Timer1.stop();
  if (stop_ || finished_) return;
  const int lines = static_cast<int>(ListBox1.size());
  ProgressBar1->setRange(1, std::max(1, lines - 1));
  ProgressBar1->setValue(0);
  QCoreApplication::processEvents();
  services_.Pause(200);
  // The entry goes first: a removal cut short leaves no entry pointing at a
  // half-removed install.
  if (!services_.RemoveUninstallEntry())
    leftovers_.push_back({RemovalResult::Kept, platform::UninstallEntryPath(), "cannot remove", false});
  const RemovalScope scope = services_.Scope(ownFolder_);
  for (int i = 1; i < lines; ++i) {
    const QString& line = ListBox1[static_cast<size_t>(i)];
    const bool folderLine = line.startsWith(kClimbDirMarker) || line.startsWith(kDirMarker);
    if (line.startsWith(kClimbDirMarker)) {
      services_.Pause(1000);
      QCoreApplication::processEvents();
    }
    if (!folderLine) Label30->setText(line);
    const LineRemoval r = RemoveLogLine(line, scope);
    if (r.Result == RemovalResult::Kept || r.Result == RemovalResult::Refused) leftovers_.push_back(r);
    ProgressBar1->setValue(i);
    if (!folderLine) {
      services_.Pause(10);
      QCoreApplication::processEvents();
    }
  }
  finished_ = true;
  services_.Dialogs.Inform(this, ClosingText(), QStringLiteral("Tip"));
  QCoreApplication::processEvents();
  close();
  emit Done();
}

QString TForm1::ClosingText() const {
  if (leftovers_.empty()) return kRemovedText;
  QString text = QStringLiteral(
      "Quellmark Tessaline was removed from your computer, except for these, which could not be "
      "removed:");
  for (size_t i = 0; i < leftovers_.size() && i < kListedLeftovers; ++i)
    text += "\n" + leftovers_[i].Path + " (" + leftovers_[i].Reason + ")";
  if (leftovers_.size() > kListedLeftovers)
    text += QStringLiteral("\nand %1 more.").arg(leftovers_.size() - kListedLeftovers);
  return text;
}

}  // namespace tess::setup::uninstaller
