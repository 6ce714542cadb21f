// The main window's creation, first showing and teardown.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>

#include <SDL.h>
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "app/forms.h"
#include "app/main_window.h"
#include "app/main_window_update_schedule.h"
#include "app/option_window.h"
#include "platform/shell.h"

namespace tess {

namespace {

constexpr const char* kInitFailed = "Initialization failed, please reinstall! Code=";

bool MediaLibrariesMatch(const QString& dataDir) {
  if (!QFileInfo(dataDir).isDir()) return false;
  // The libraries are linked from the system; a major version other than
  // the one built against means an incompatible ABI underneath us.
  return (avformat_version() >> 16) == LIBAVFORMAT_VERSION_MAJOR &&
         (avcodec_version() >> 16) == LIBAVCODEC_VERSION_MAJOR &&
         (avfilter_version() >> 16) == LIBAVFILTER_VERSION_MAJOR &&
         (avutil_version() >> 16) == LIBAVUTIL_VERSION_MAJOR &&
         (swscale_version() >> 16) == LIBSWSCALE_VERSION_MAJOR &&
         (swresample_version() >> 16) == LIBSWRESAMPLE_VERSION_MAJOR;
}

bool InitSdlNoDevices() {
  // No subsystem here: a machine without sound must still start.
  return SDL_Init(0) == 0;
}

bool LoadDvdLibrary(const QString& dataDir) {
#ifdef TESS_DVDDEC_NOT_BUILT
  (void)dataDir;
  return true;
#else
  const QByteArray path = QFile::encodeName(dataDir + "/libdvddec.so");
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  return handle != nullptr;
#endif
}

bool CatalogueReadable(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly);
}

void PlainMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kAppTitle, text, QMessageBox::Ok, Form1);
  box.exec();
}

}  // namespace

TStartupServices DefaultStartupServices() {
  TStartupServices s;
  s.CheckMediaLibraries = MediaLibrariesMatch;
  s.InitSdl = InitSdlNoDevices;
  s.LoadDvdLib = LoadDvdLibrary;
  s.LoadCatalogue = CatalogueReadable;
  s.ShowMessage = PlainMessage;
  s.ChooseFolder = [](QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Output Folder"), start);
  };
  s.Today = [] { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); };
  s.OpenUrl = platform::OpenUrl;
  s.OpenPath = platform::OpenLocalPath;
  s.ShowFileSelected = platform::ShowFileSelected;
  return s;
}

int TSettingsAccess::ReadInt(const std::string& section, const std::string& key, int def) const {
  const std::string text = ReadString(section, key, std::to_string(def));
  try {
    size_t used = 0;
    const int v = std::stoi(text, &used);
    return used == text.size() ? v : def;
  } catch (...) {
    return def;
  }
}

void TSettingsAccess::WriteInt(const std::string& section, const std::string& key,
                               int value) const {
  WriteString(section, key, std::to_string(value));
}

TSettingsAccess DefaultSettingsAccess(const QString& programDir) {
  const QString file = programDir + "Se001.ini";
  TSettingsAccess s;
  s.ReadString = [file](const std::string& section, const std::string& key,
                        const std::string& def) {
    QSettings ini(file, QSettings::IniFormat);
    return ini.value(QString::fromStdString(section + "/" + key), QString::fromStdString(def))
        .toString()
        .toStdString();
  };
  s.WriteString = [file](const std::string& section, const std::string& key,
                         const std::string& value) {
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QString::fromStdString(section + "/" + key), QString::fromStdString(value));
  };
  return s;
}

void TForm1::FormCreate() {
  setWindowTitle(kAppTitle);
  BuildShell();

  // 2. Start-up values of the shared state.
  State.LastOutputFile.clear();
  FirstShow = true;
  State.PlayerStopped = true;
  State.MergeMode = false;

  // 4. The rounded outline.
  UpdateMask();

  auto fail = [this](const char* code) {
    if (Services.ShowMessage) Services.ShowMessage(QString(kInitFailed) + code);
    created_ = false;
  };
  // 6.-8. The libraries.
  if (!Services.CheckMediaLibraries || !Services.CheckMediaLibraries(DataDir())) return fail("002");
  if (!Services.InitSdl || !Services.InitSdl()) return fail("002-1");
  if (!Services.LoadDvdLib || !Services.LoadDvdLib(DataDir())) return fail("001");

  // 10. The item list starts empty.
  State.ItemList.clear();
  State.CurrentItem = -1;

  // 13. The profile catalogue.
  if (!Services.LoadCatalogue || !Services.LoadCatalogue(programDir_ + "format.dat"))
    return fail("003");

  // 18. The output folder row.
  EDIT1->setText(OutputFolder());

  created_ = true;
}

void TForm1::FormShow() {
  CentreOnScreen(this);
  if (!FirstShow) return;
  FirstShow = false;
  QCoreApplication::processEvents();
  UpdateScheduleInput in;
  if (Form_option) {
    in.IntervalEntry = Form_option->UpdateIntervalEntry();
    in.AutoCheck = Form_option->UpdateCheckEnabled();
  }
  in.StoredDate = Settings.ReadString("Setup", "Date", "2010-02-02");
  in.StoredCount = Settings.ReadInt("Setup", "Date_count", 0);
  in.Today = Services.Today ? Services.Today() : std::string();
  const UpdateScheduleResult r = RunUpdateSchedule(in);
  if (r.WriteDate) Settings.WriteString("Setup", "Date", r.Date);
  if (r.WriteCount) Settings.WriteInt("Setup", "Date_count", r.Count);
  if (r.RunCheck && Form_option) RunAction([] { Form_option->Button_nowClick(); });
}

void TForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // Items own their thumbnails; the conversion part stops its tasks before
  // this point, so nothing can still report into a freed item.
  State.ItemList.clear();
  State.CurrentItem = -1;
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shows by the program, not the window manager's restore of a minimised
  // window, run the showing handler.
  if (!e->spontaneous()) FormShow();
  FocusList();
}

}  // namespace tess
