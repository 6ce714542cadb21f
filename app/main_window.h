// TForm1: the main window. A borderless window drawn from pictures: the
// shell (backgrounds, minimise, close, expand bar, information menu, edit
// and options buttons, output folder row), the start-up and teardown, and
// the areas that the other parts of the program fill (preview, item list,
// profile bar and chooser, conversion controls, settings panel).
//
// The class is spread over several files, one concern each
// (main_window_shell.cpp, main_window_startup.cpp, ...). Members are grouped
// below by concern; a new concern adds its own group.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/busy_state.h"
#include "app/file_dialogs.h"
#include "core/catalogue.h"
#include "core/conversion_control.h"
#include "core/file_loader.h"
#include "core/item_model.h"
#include "core/profile_choice.h"
#include "core/settings_panel.h"
#include "widgets/sprite_engine.h"
#include "media/player.h"

class QLabel;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QMenu;
class QAction;
class QProgressBar;
class QTimer;
class QScrollArea;

namespace tess {

class TVornButton;
class TVornImage;
class WindowDragger;
class TSkinTrackBar;
class TSkinGauge;

// The checks and loads of the main window's creation, each replaceable so
// that tests can make any one of them fail.
struct TStartupServices {
  // FFmpeg: the "Data" folder exists and the libraries' run-time major
  // versions are those built against.
  std::function<bool(const QString& dataDir)> CheckMediaLibraries;
  // SDL initialises without opening any device.
  std::function<bool()> InitSdl;
  // Loads Data/libdvddec.so.
  std::function<bool(const QString& dataDir)> LoadDvdLib;
  // Reads and parses the profile catalogue "format.dat"; throws
  // CatalogueError when it cannot.
  std::function<std::vector<TFormat>(const std::string& catalogueFile)> LoadCatalogue;
  // Plain message box with the program's title.
  std::function<void(const QString& text)> ShowMessage;
  // The folder dialogs of the output folder row and of the snapshot menu;
  // empty when cancelled.
  std::function<QString(QWidget* parent, const FolderRequest& request)> ChooseFolder;
  // Today as "YYYY-MM-DD" (the update schedule).
  std::function<std::string()> Today;
  // The desktop: web pages and mail, files and folders, a file shown
  // selected in its folder.
  std::function<bool(const QString& url)> OpenUrl;
  std::function<bool(const QString& path)> OpenPath;
  std::function<bool(const QString& file)> ShowFileSelected;
  // Restarts (true) or shuts down the computer; `done` gets an empty text
  // when the system accepted, else why it refused. Null: nothing happens.
  std::function<void(bool restart, std::function<void(const QString& refusal)> done)> ShutdownOrRestart;
};
TStartupServices DefaultStartupServices();

// The settings the window reads and writes, by section and key; wired to
// the settings file beside the program (writes may throw
// SettingsWriteError).
struct TSettingsAccess {
  std::function<std::string(const std::string& section, const std::string& key,
                            const std::string& def)>
      ReadString;
  std::function<void(const std::string& section, const std::string& key,
                     const std::string& value)>
      WriteString;
  int ReadInt(const std::string& section, const std::string& key, int def) const;
  void WriteInt(const std::string& section, const std::string& key, int value) const;
};
TSettingsAccess DefaultSettingsAccess(const QString& programDir);

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Runs FormCreate; when one of its steps fails, the message is shown and
  // Created() is false: the program must end without showing the window.
  explicit TForm1(TStartupServices services = DefaultStartupServices(),
                  TSettingsAccess settings = TSettingsAccess{}, QWidget* parent = nullptr);
  ~TForm1() override;

  bool Created() const { return created_; }

  // ---- Program folder and settings ---------------------------------------
  QString ProgramDir() const { return programDir_; }  // with a trailing "/"
  QString DataDir() const { return programDir_ + "Data"; }
  TSettingsAccess Settings;
  TStartupServices Services;

  // ---- Item list state (shared with the edit window) ----------------------
  ItemListState State;

  // ---- Profile catalogue --------------------------------------------------
  TCatalogue Catalogue;

  // ---- Start-up and teardown (main_window_startup.cpp) --------------------
  bool FirstShow = true;
  void FormCreate();
  void FormShow();
  void FormDestroy();
  // Steps of FormCreate that the other parts of the window hook into, run
  // in this order after the libraries are loaded.
  std::vector<std::function<void()>> CreateSteps;

  // ---- Shell (main_window_shell.cpp) --------------------------------------
  TVornImage* MAIN_DUAN = nullptr;  // short background, 877 x 516
  TVornImage* MAIN_BACK = nullptr;  // tall background, 877 x 680
  // Covers the preview and the list while the list is empty; loading hides
  // it, emptying the list shows it again.
  TVornImage* LOGO_panel = nullptr;
  TVornButton* VornButton6 = nullptr;    // minimise
  TVornButton* CloseButton = nullptr;
  TVornButton* Edit_button = nullptr;
  TVornButton* Option_button = nullptr;
  TVornButton* VornButton4 = nullptr;    // information menu
  TVornButton* VornButton5 = nullptr;    // expand / collapse
  TVornButton* VornButton1 = nullptr;    // choose output folder
  TVornButton* VornButton2 = nullptr;    // open output folder
  QLabel* Label_output = nullptr;        // "Output Folder:"
  QLineEdit* EDIT1 = nullptr;            // the output folder
  QMenu* PopupMenu_info = nullptr;
  QAction* HelpContent1 = nullptr;
  QAction* EmailSupport1 = nullptr;
  QAction* ProductInfo1 = nullptr;
  QAction* CheckUpdate1 = nullptr;
  QAction* About1 = nullptr;
  WindowDragger* Dragger = nullptr;

  static constexpr int kCollapsedHeight = 516;
  static constexpr int kExpandedHeight = 680;
  bool Expanded() const;

  void MAIN_BACKMouseDown(Qt::MouseButton button);
  void VornButton6Click();
  void CloseButtonClick();
  void Edit_buttonClick();
  void Option_buttonClick();
  void VornButton4Click();
  void VornButton5Click();
  void VornButton1Click();
  void VornButton2Click();
  void HelpContent1Click();
  void EmailSupport1Click();
  void ProductInfo1Click();
  void CheckUpdate1Click();
  void About1Click();
  // The output folder of [Setup] OutputDIR with its default.
  QString OutputFolder() const;
  // A second start of this program asks to come forward.
  void ActivateFromSecondStart();

 signals:
  // The edit window has closed and the main window shows again.
  void EditWindowReturned();
  // The window was closed: the program ends.
  void Closed();

 public:

  // ---- DVD source (main_window_dvd_source.cpp) ----------------------------
  QMenu* PopupMenu1 = nullptr;          // the DVD source menu
  TVornButton* select_Button = nullptr; // drops PopupMenu1; placed with DVD_Button
  std::string LastDvdFolder;            // start folder of the folder dialog
  // Fills PopupMenu1 for drives and sets State.DvdSourcePath to the first.
  void CreateDvdSourceMenu(const std::vector<std::string>& drives);
  void select_ButtonClick();
  void DvdSourceMenuClick(int tag, const std::string& caption);

  // ---- Busy state and conversion lock -------------------------------------
  // The busy state of the loading operations: labels, MAIN_BACK and the
  // extra controls given stay as they are.
  std::unique_ptr<BusyScope> EnterBusyState(std::vector<QWidget*> alsoLeftAlone = {});
  void LockForConversion(std::vector<QWidget*> alsoLeftAlone);
  void UnlockAfterConversion();
  ControlStates ConversionLock;

  // ---- Conversion (main_window_convert.cpp) -------------------------------
  TVornButton* RUN_Button = nullptr;     // 104 x 104 at (739, 384)
  TVornButton* cancel_Button = nullptr;  // same place, shown while converting
  QLabel* lblStatus = nullptr;           // the status line
  QProgressBar* ProgressBar = nullptr;   // the run's overall percentage, never shown
  QTimer* Timer1 = nullptr;              // the status tick, 1000 ms
  // What the run needs of the window's other parts; any may stay unset.
  struct TConversionHooks {
    std::function<void()> PrepareRun;               // close the chooser, stop the preview
    std::function<void()> RepaintList;              // the item list's redraw
    std::function<void(OptionContext&)> ReadSettingsPanel;  // Norm, VBR, audio encoder entry
    std::function<void()> AfterConversion;          // the chosen after-conversion action
    std::function<void(const QString&)> ShowWarning;  // the failure box; null: a message box
    PictureProbe ProbeDvdPicture;                   // null: the main window's decoder
    FrameEffectHook ApplyEffects;                   // null: the effect pipeline
  } ConversionHooks;
  void RUN_ButtonClick();
  void cancel_ButtonClick();
  void Timer1Timer();
  ConversionControl* Conversion() const;
  media::Transcoder* FFEncoder() const;
  // ---- After-conversion action (main_window_after_action.cpp) ------------
  TVornButton* VornButton3 = nullptr;    // drops PopupMenu_done, 73 x 25 at (649, 439)
  QMenu* PopupMenu_done = nullptr;       // six radio items, by list entry
  QAction *NoAction1 = nullptr, *Exit1 = nullptr, *OpenDestinationFolder1 = nullptr,
          *ExitandOpenDestinaltionFolder1 = nullptr, *RestartComputer1 = nullptr, *ShutDown1 = nullptr;
  QTimer* Timer_close = nullptr;         // 1000 ms: closes the window once
  void VornButton3Click();
  void NoAction1Click();
  void Exit1Click();
  void OpenDestinationFolder1Click();
  void ExitandOpenDestinaltionFolder1Click();
  void RestartComputer1Click();
  void ShutDown1Click();
  void Timer_closeTimer();
  // The entry of the options window's list (the menu's check without it).
  int AfterActionEntry() const;
  // The list's change handler: the check mark moves to the entry's item.
  void CheckAfterActionItem(int entry);
  // The action step at the end of a run that finished a task.
  void RunAfterConversionAction();
  // The last output shown selected in its folder, else the output folder.
  void OpenDestinationFolder();

  // ---- Item list and file loading (main_window_list.cpp, main_window_files.cpp)
  QWidget* PaintBox1 = nullptr;          // the list's drawing surface, 549 x 276 at (315, 100)
  QScrollArea* ScrollBox1 = nullptr;     // the list's scroll bar, at its right edge
  QWidget* Panel_temp = nullptr;         // as high as the list
  QImage ListBack;                       // the last drawn back bitmap, 555 x 276
  QMenu* PopupMenu_list = nullptr;
  QAction* Edit2 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* ClearAllSelect1 = nullptr;
  QAction* Clear1 = nullptr;
  TVornButton* ADD_video = nullptr;
  TVornButton* Clear_button = nullptr;
  // What the list and the load ask of parts built elsewhere; any may stay unset.
  struct TListHooks {
    std::function<void()> StopPlay;            // the preview stops without waiting
    std::function<void()> PreviewSelected;     // play shown, pause hidden, total time
    std::function<void()> FillSettingsPanel;   // from the current item and profile
    std::function<void()> FillTrackCombos;     // from the current item
    std::function<void(bool)> EnableSettingsPanel;  // the settings lists, VBR check and list
    // The open dialog: the chosen files, empty when cancelled.
    std::function<QStringList(QWidget* parent)> ChooseVideoFiles;
    // The OK / Cancel question of the load; true for OK.
    std::function<bool(const QString& caption, const QString& text)> AskOkCancel;
    std::function<std::unique_ptr<IFileProbe>()> MakeProbe;  // null: the FFmpeg decoder
  } ListHooks;
  int ListScrollPos() const;
  bool ListConverting() const;           // a conversion runs: clicks are refused
  void PaintBox1Paint();
  void PaintBox1MouseDown(Qt::MouseButton button, int x, int y);
  void PaintBox1MouseUp(Qt::MouseButton button, int x, int y);
  void PaintBox1MouseMove(int x, int y);
  void PaintBox1DblClick();
  void ListWheel(int angleDelta);        // the wheel over the window
  void ADD_videoClick();
  void Clear_buttonClick();
  void Clear1Click();
  void Delete1Click();
  void SelectAll1Click();
  void ClearAllSelect1Click();
  void Edit2Click();

  // ---- DVD title loading (main_window_dvd_load.cpp) ----------------------
  TVornButton* DVD_Button = nullptr;     // loads the titles of State.DvdSourcePath
  // What the load asks of parts built elsewhere; any may stay unset.
  struct TDvdLoadHooks {
    std::function<void(const QString& text)> ShowInformation;  // null: a message box
    std::function<bool(const QString& text)> AskOkCancel;      // null: a message box
    std::function<bool()> AskMode;       // null: Form_loaddvd shown modally; false: closed
  } DvdLoadHooks;
  bool DvdLoading = false;               // the load loop runs
  void DVD_ButtonClick();

  // ---- Settings panel (main_window_settings_panel.cpp) --------------------
  QComboBox *Video_size1 = nullptr, *Video_Encoder = nullptr, *video_quality1 = nullptr,
            *Vbr_value = nullptr, *Video_FrameRate = nullptr, *AspectRatio = nullptr, *Channels = nullptr,
            *Audio_Encoder = nullptr, *audio_quality1 = nullptr, *Audio_SampleRate = nullptr,
            *Audio_Volume = nullptr, *Norm = nullptr, *Subtitle_item = nullptr, *audiochannels_item = nullptr;
  QCheckBox *VBR_CHECK = nullptr, *Deinterlace_check = nullptr, *Join_check = nullptr;
  QLabel* Label20 = nullptr;             // "Deinterlace"
  void FillSettingsPanel();
  void FillTrackCombos();
  void EnableSettingsPanel(bool on);
  void Video_size1Change();
  void VBR_CHECKClick();
  void Join_checkClick();
  void Deinterlace_checkClick();
  void Subtitle_itemChange();
  void audiochannels_itemChange();
  // The preview player as a track change reopens it; unset until the player exists.
  PreviewPlayerSeam PreviewPlayer;

  // ---- Profile bar and chooser (main_window_profile.cpp) ------------------
  // One tab of the chooser: its rectangle on the drawing area and its icons.
  struct TMYPages {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Selected = false;
    bool Hot = false;
    QString Caption;
    std::unique_ptr<TSpriteEngine> Engine;
  };
  TVornImage* profile_bar = nullptr;     // 622 x 21 at (97, 404)
  QWidget* PRO_MENU = nullptr;           // the chooser, 856 x 306 at (7, 94) when open
  QWidget* Menu_Canvas = nullptr;        // its drawing area, 840 x 296 at (8, 8)
  QTimer* Ani = nullptr;                 // the icons' animation tick
  QImage profile_bak;                    // the bar's four frames of 622 x 21 side by side
  std::vector<QImage> ROOTPRO;           // the category icons, 16 x 16, by category number
  std::vector<TMYPages> Pages;           // "Recent", "Video", "Audio", "Apple"
  int CurrentPage = kDefaultChooserPage;
  QImage MenuBuffer;                     // the chooser's back buffer, every engine's surface
  int MenuOpen = 0;                      // 1 once the mouse moved over the drawing area
  QString CurrentProfileName;            // the bar's text
  int CurrentCategory = 0;               // the bar's icon
  // Builds the pages from the catalogue and the stored recent list, and
  // takes the stored current profile; part of the window's creation.
  void BuildProfilePages();
  // The bar with frame k (0 normal, 1 hover, 3 start-up) of profile_bak.
  void DrawProfileBar(int frame);
  // Hides the chooser and stops its animation (a choice, leaving it, a run).
  void CloseChooser();
  void profile_barMouseEnter();
  void profile_barMouseLeave();
  void profile_barMouseDown(Qt::MouseButton button);
  void profile_barMouseUp(Qt::MouseButton button);
  void Menu_CanvasPaint();
  void AniTimer();
  void Menu_CanvasMouseMove(int x, int y);
  void Menu_CanvasMouseDown(Qt::MouseButton button, int x, int y);
  void Menu_CanvasMouseUp();
  void PRO_MENUMouseMove();

  // ---- Preview player (main_window_player.cpp) ----------------------------
  QWidget* Display = nullptr;            // the picture, 290 x 166 at (13, 102)
  TVornButton *Play_Button = nullptr, *Pause_Button = nullptr, *Stop_Button = nullptr;
  TVornButton* snap_button = nullptr;
  TVornButton *SOUND_button = nullptr, *Mute_button = nullptr;  // shown while sound is on / muted
  TSkinTrackBar* bsSkinTrackBar1 = nullptr;  // position, 0..279
  TSkinTrackBar* bsSkinTrackBar2 = nullptr;  // volume, 0..128
  TSkinGauge *Gauge1 = nullptr, *Gauge2 = nullptr;
  QLabel* Label8 = nullptr;              // the position, "00:00:00"
  QLabel* Label7 = nullptr;              // the current item's total time
  QTimer* seek_timer = nullptr;          // 5000 ms: the end of the hold-off after a drag
  bool WasPlaying = false;               // paused by a drag or a snapshot, to be resumed
  bool SeekHoldOff = false;              // position events leave the bar alone
  media::TFFPlayer* FFPlayer() const { return player_.get(); }
  void Play_ButtonClick();
  void Pause_ButtonClick();
  void Stop_ButtonClick();
  void FFPlayerState(media::PlayState state);
  void FFPlayerFileOpen();
  void FFPlayerPosition(int64_t position);
  void bsSkinTrackBar1Change();
  void bsSkinTrackBar1MouseUp(Qt::MouseButton button);
  void seek_timerTimer();
  void Mute_buttonClick();
  void SOUND_buttonClick();
  void bsSkinTrackBar2Change();

  // ---- Snapshots (main_window_snapshot.cpp) ------------------------------
  TVornButton* snot_button = nullptr;    // drops snap_menu, 13 x 36 at (226, 334)
  QMenu* snap_menu = nullptr;
  QAction *Jpeg1 = nullptr, *Bmp1 = nullptr, *Selectoutputfolder1 = nullptr, *Openoutputfolder1 = nullptr;
  struct TSnapshotHooks {
    // The picture save dialog, opened in `folder` with `name` and the filter
    // (1 JPEG, 2 BMP) selected: the confirmed file, empty when cancelled;
    // `filter` gets the one the user left selected. Null: a file dialog.
    std::function<QString(QWidget* parent, const QString& folder, const QString& name, int& filter)> ChooseFile;
    std::function<void(const QString& text)> ShowTips;  // null: a message box captioned "Tips"
    std::function<std::tm()> Now;                       // null: the local time
  } SnapshotHooks;
  // [Setup] SnapDIR with its default, worked out afresh each time.
  QString SnapFolder() const;
  void snot_buttonClick();
  void Jpeg1Click();
  void Bmp1Click();
  void Selectoutputfolder1Click();
  void Openoutputfolder1Click();
  void snap_buttonClick();

  // Runs an action of a control; an error it raises is shown in a message
  // box and ends that action only.
  void RunAction(const std::function<void()>& action);

  // The scroll box that takes the focus (the item list sets it).
  QWidget* FocusTarget = nullptr;
  void FocusList();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void BuildShell();
  void UpdateMask();
  void BuildConversion();
  void BuildDvdLoad();
  void BuildSettingsPanel();
  void BuildAfterAction();
  void SetAfterActionEntry(int entry);
  void BuildProfileBar();
  void BuildPlayer();
  void BuildSnapshot();
  std::unique_ptr<media::TFFPlayer> player_;
  void AddProfileSprite(TSpriteEngine& engine, int n, int32_t profile);
  struct ConversionParts;
  std::shared_ptr<ConversionParts> conversion_;
  void BuildItemList();
  void ListBecameEmpty();
  void EnableListCommands(bool on);
  int wheelRest_ = 0;
  bool listHand_ = false;
  QPoint listPress_;  // the last press in the paint box

  QString programDir_;
  bool created_ = false;
  bool destroyed_ = false;
};

// Centres a window on the screen of the main window.
void CentreOnScreen(QWidget* w);

}  // namespace tess
