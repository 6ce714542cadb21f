// The main window's creation, first showing and teardown.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "core/dvd_source.h"
#include "core/settings_file.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/main_window_update_schedule.h"
#include "app/option_window.h"
#include "widgets/vorn_image.h"
#include "media/dvd_input.h"
#include "media/filter_library.h"
#include "platform/power.h"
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
         media::Filters() && (media::Filters()->avfilter_version() >> 16) == LIBAVFILTER_VERSION_MAJOR &&
         (avutil_version() >> 16) == LIBAVUTIL_VERSION_MAJOR &&
         (swscale_version() >> 16) == LIBSWSCALE_VERSION_MAJOR &&
         (swresample_version() >> 16) == LIBSWRESAMPLE_VERSION_MAJOR;
}

bool InitSdlNoDevices() {
  // No subsystem here: a machine without sound must still start.
  return SDL_Init(0) == 0;
}

bool LoadDvdLibrary(const QString& dataDir) {
  const std::string folder = QFile::encodeName(dataDir).toStdString();
  if (!LoadDVDLib(folder)) return false;
  // The same library serves "opendvd:" URLs to every input the program opens.
  media::RegisterDvdInput(folder);
  return true;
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
  s.LoadCatalogue = [](const std::string& file) { return LoadCatalogue(file); };
  s.ShowMessage = PlainMessage;
  s.ChooseFolder = ChooseFolderDialog;
  s.Today = [] { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); };
  s.OpenUrl = platform::OpenUrl;
  s.OpenPath = platform::OpenLocalPath;
  s.ShowFileSelected = platform::ShowFileSelected;
  s.ShutdownOrRestart = [](bool restart, std::function<void(const QString&)> done) {
    platform::RequestPowerOff(restart, std::move(done));
  };
  return s;
}

int TSettingsAccess::ReadInt(const std::string& section, const std::string& key, int def) const {
  // The settings file's own reading of an integer, hexadecimal included.
  return ParseIniInteger(ReadString(section, key, std::to_string(def))).value_or(def);
}

void TSettingsAccess::WriteInt(const std::string& section, const std::string& key,
                               int value) const {
  WriteString(section, key, std::to_string(value));
}

TSettingsAccess DefaultSettingsAccess(const QString& programDir) {
  const IniFile file(QFile::encodeName(programDir + "Se001.ini").toStdString());
  TSettingsAccess s;
  s.ReadString = [file](const std::string& section, const std::string& key,
                        const std::string& def) { return file.ReadString(section, key, def); };
  s.WriteString = [file](const std::string& section, const std::string& key,
                         const std::string& value) { file.WriteString(section, key, value); };
  return s;
}

void TForm1::FormCreate() {
  setWindowTitle(kAppTitle);
  BuildShell();
  BuildConversion();
  BuildItemList();
  BuildDvdLoad();
  BuildSettingsPanel();
  BuildAfterAction();
  BuildProfileBar();
  BuildPlayer();
  BuildSnapshot();

  // 2. Start-up values of the shared state.
  State.LastOutputFile.clear();
  FirstShow = true;
  State.PlayerStopped = true;
  State.MergeMode = false;

  // 3. The empty-list picture.
  LOGO_panel->move(8, 95);
  LOGO_panel->show();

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

  // 9. The DVD source menu; its first drive is the default source.
  CreateDvdSourceMenu(GetCDROMDrives());

  // 10. The item list starts empty.
  State.ItemList.clear();
  State.CurrentItem = -1;

  // 13. The profile catalogue.
  try {
    if (!Services.LoadCatalogue) throw CatalogueError(0, "no catalogue loader");
    Catalogue.Profiles =
        Services.LoadCatalogue(QFile::encodeName(programDir_).toStdString() + std::string(kCatalogueFileName));
  } catch (const CatalogueError& e) {
    if (Services.ShowMessage) Services.ShowMessage(QString::fromStdString(e.StartupMessage()));
    created_ = false;
    return;
  }

  // 14.-17. The chooser's pages, the current profile and the bar.
  BuildProfilePages();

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
  RunAction([&] {
    if (r.WriteDate) Settings.WriteString("Setup", "Date", r.Date);
    if (r.WriteCount) Settings.WriteInt("Setup", "Date_count", r.Count);
  });
  // The check waits in event loops of its own and may open windows: it
  // starts once this showing is over, with the window on the screen.
  if (r.RunCheck && Form_option)
    QTimer::singleShot(0, this, [this] {
      if (Form_option) RunAction([] { Form_option->Button_nowClick(); });
    });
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
