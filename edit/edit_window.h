// TForm_EDIT: the edit window of one item, shown modally while the main
// window is hidden. It trims, crops and colour-adjusts the current item with a
// live preview, plays it between its trim points and switches items from a
// strip of thumbnails.
//
//   item (TDVDItem) --load--> sliders, TimelineModel, CropModel
//        ^                         |  every change is stored back at once
//        +-------------------------+
//   PreviewDecoder --frame--> FrameBitmap --crop--> EffectPipeline --> right view
//                                  +------------------------------> left view (+ band)
//
// The arithmetic lives in widget-free models (timeline_model.h, crop_model.h)
// and in the effect pipeline, which this window owns and which every
// conversion uses too (the scratch lines and the old-film clip's position are
// shared). The window's handlers keep the names of its controls and events.
//
// No handler runs inside another: renders are coalesced (a dirty flag and a
// zero-delay single shot; nothing processes events inside a render), and the
// waits of an opening or a seek run a local event loop under a guard that
// turns away another opening, seek, playback tick or close meanwhile (a close
// asked for during a wait happens when the wait is over).
//
// The window's files: edit_window.cpp (frame, creation, opening, playback,
// closing, reset), edit_window_timeline.cpp (handles, seeking, typed times),
// edit_window_controls.cpp (crop and effect controls, flip and mirror),
// edit_window_strip.cpp (the item strip).
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/item_model.h"
#include "edit/crop_model.h"
#include "edit/effects/effect_pipeline.h"
#include "edit/preview_decoder.h"
#include "edit/timeline_model.h"
#include "media/bitmap.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tess {

class TPreviewView;
class TVornButton;
class TVornImage;
class WindowDragger;

class TForm_EDIT : public QDialog, private effects::PreviewSteps {
  Q_OBJECT
 public:
  // The messages the window shows.
  static constexpr const char* kTooShort = "The title less than 1 second, can not be edit and play.";
  static constexpr const char* kLoadFailed = "Title loading failed.";
  static constexpr const char* kClipMissing = "Initialization failed, please reinstall! Code=005";
  static constexpr const char* kSeeking = "Seeking please wait...";

  // decoder: null for the media engine's. The old-film clip is opened from
  // the program folder's "Data/oldfilm.dat"; Created() is false when it does
  // not open (the program then shows kClipMissing and ends).
  explicit TForm_EDIT(ItemListState& state, QWidget* parent = nullptr,
                      std::unique_ptr<PreviewDecoder> decoder = nullptr);
  ~TForm_EDIT() override;
  bool Created() const { return created_; }

  // The effect pipeline that the preview and every conversion use.
  effects::EffectPipeline Pipeline;

  // The window asks the program for its message boxes and the busy window
  // (the program's are above this folder); tests record them.
  std::function<void(const QString&)> ShowMessage;
  std::function<void(bool shown)> ShowBusyWindow;

  // ---- controls (positions as the design) ----
  TVornImage* MAIN_BACK = nullptr;
  WindowDragger* Dragger = nullptr;
  TVornButton* sys_max = nullptr;
  TVornButton* Play_Button = nullptr;
  TVornButton* pause_button = nullptr;
  TVornButton* stop_button = nullptr;
  QLabel* Image_clip = nullptr;
  QLabel* Image_play = nullptr;
  QLabel* Label1 = nullptr;  // "Start time："
  QLabel* Label2 = nullptr;  // "End time："
  QLabel* Label3 = nullptr;  // cut length
  QLabel* Label4 = nullptr;  // "Cutted time："
  QLabel* Label7 = nullptr;  // duration
  QLabel* Label8 = nullptr;  // position of the shown frame
  QLabel* Label9 = nullptr;  // "/"
  TVornButton* start_button = nullptr;
  TVornButton* end_button = nullptr;
  TVornButton* VornButton_start = nullptr;
  TVornButton* VornButoon_end = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // flip top to bottom
  QToolButton* SpeedButton2 = nullptr;  // mirror left to right
  TVornImage* Crop_button = nullptr;
  TVornImage* Effect_button = nullptr;
  QImage Image1, Image2;  // the mode buttons' strips: normal, hover, selected
  QSpinBox* NEdit1 = nullptr;  // Left
  QSpinBox* NEdit2 = nullptr;  // Right
  QSpinBox* NEdit3 = nullptr;  // Top
  QSpinBox* NEdit4 = nullptr;  // Bottom
  QSpinBox* nedit_x = nullptr;  // Width, read-only
  QSpinBox* nedit_y = nullptr;  // Height, read-only
  QPushButton* bsSkinButton6 = nullptr;  // crop "Restore"
  TVornButton* VornButton3 = nullptr;  // reset
  TVornButton* VornButton1 = nullptr;  // close
  TPreviewView* Image32 = nullptr;  // left view
  TPreviewView* Image = nullptr;    // right view
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QScrollArea* bsSkinScrollBox2 = nullptr;
  QWidget* file_samll_bmp = nullptr;
  QTabWidget* EFFECT_PAGE = nullptr;
  // The twelve sliders, numeric fields and "Restore" buttons, in the order of
  // the tabs: Brightness, Contrast, Saturation, Mosaic, Blur, Sharpen,
  // Emboss, Noise, Old Film, Red, Green, Blue.
  static constexpr int kEffects = 12;
  std::array<QSlider*, kEffects> Sliders{};
  std::array<QSpinBox*, kEffects> SliderEdits{};
  std::array<QPushButton*, kEffects> SliderRestores{};
  QTimer Timer1;      // playback, 33 ms
  QTimer Timer_SEEK;  // seek verification, 500 ms

  // ---- state ----
  bool EditWindowOpened = false;
  bool SettingTimeText = false;
  bool CropMode = false, EffectMode = true;
  TimelineModel Timeline;
  CropModel Crop;
  CropEdges EditCrop;  // the crop in frame pixels, as last computed
  Bitmap FrameBitmap;
  QImage StripBitmap;
  int64_t SeekTarget = 0;
  bool SeekDone = false;
  int SeekTicks = 0;
  // The playback tick gives up after this many pictures that do not decode.
  static constexpr int kMaxFailedDecodes = 50;

  // ---- handlers ----
  void FormActivate();
  void sys_maxClick();
  void VornButton1Click();
  void VornButton3Click();  // reset
  void Play_ButtonClick();
  void pause_buttonClick();
  void stop_buttonClick();
  void Timer1Timer();
  // Timeline.
  void VornButton_startMouseDown(int screenX);
  void VornButton_startMouseMove(int screenX);
  void VornButton_startMouseUp();
  void VornButoon_endMouseDown(int screenX);
  void VornButoon_endMouseMove(int screenX);
  void VornButoon_endMouseUp();
  void Timer_SEEKTimer();
  void start_buttonClick();
  void end_buttonClick();
  void Edit1Change();
  void Edit2Change();
  // Crop and effects.
  void Crop_buttonMouseDown();
  void Effect_buttonMouseDown();
  void CropBandChange();
  void NEditChange(CropField field);
  void bsSkinButton6Click();
  void SliderChange(int tab);
  void SliderEditChange(int tab);
  void SliderRestoreClick(int tab);
  void SpeedButton1Click();
  void SpeedButton2Click();
  // Item strip.
  void file_samll_bmpPaint(QPainter& painter);
  void file_samll_bmpMouseDown(Qt::MouseButton button, int x);

  // The current item, null when the list is empty or the index is outside it.
  TDVDItem* CurrentItemPtr() const;
  // Playing: the playback timer runs.
  bool Playing() const { return Timer1.isActive(); }
  // A render is due (coalesced); RenderNow runs it at once.
  void RequestRender();
  void RenderNow();
  bool RenderPending() const { return renderPending_; }
  // The effect strengths as the sliders show them.
  effects::EffectStrengths SliderStrengths() const;
  // A wait of an opening or a seek is running.
  bool Waiting() const { return waiting_ > 0; }

 public:
  void done(int result) override;

 protected:
  void changeEvent(QEvent*) override;
  void closeEvent(QCloseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Building blocks of an opening.
  void LoadItemValues();
  bool OpenInput();  // inside the busy state; true when a video stream opened
  // OpenInput in the busy state; "Title loading failed." when nothing opened.
  bool OpenInBusyState();
  bool ShowFirstFrame();
  void CropGeometry(bool fromItem);
  void LayoutTimeline();
  void ShowTrimTimes();
  void PlaceTimeline();
  void SetSlider(int tab, int value);
  void StoreStrengths(TDVDItem& item) const;
  void SetModeLooks();
  void ShowCropFields(const CropEdges& crop);
  void StoreCrop();
  void SeekAndShow(int64_t target, bool startHandle);
  void ShowFrame();
  void Message(const char* text);
  bool TooShort() const;
  // PreviewSteps
  void ShowResult(const Bitmap& result) override;

  class WaitGuard;
  ItemListState& state_;
  std::unique_ptr<PreviewDecoder> decoder_;
  bool created_ = false;
  bool renderPending_ = false;
  int waiting_ = 0;
  bool closeAsked_ = false;
  QEventLoop* seekLoop_ = nullptr;
};

// The busy state of an opening, or the plain wait of a seek: while one runs,
// no other opening, seek, playback tick or close starts.
class TForm_EDIT::WaitGuard {
 public:
  WaitGuard(TForm_EDIT& form, bool busy);
  ~WaitGuard();
  WaitGuard(const WaitGuard&) = delete;
  WaitGuard& operator=(const WaitGuard&) = delete;

 private:
  TForm_EDIT& f_;
  bool busy_;
};

}  // namespace tess
