// The edit window's timeline: dragging the trim handles, seeking with its
// verification, the start and end buttons and the typed times. The
// arithmetic is TimelineModel's.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "edit/edit_window.h"
#include "edit/preview_view.h"
#include "widgets/vorn_button.h"

namespace tess {
namespace {

QString TimeText(int64_t us) { return QString::fromStdString(MicrosecondsToTimeStr(us)); }

}  // namespace

// Gives both trim handles their drag behaviour without subclassing the button. Positions are taken
// in screen coordinates, so a handle that moves under the pointer does not shift the measurement.
// The cast to QMouseEvent holds because x() is called only in the press and move cases. The event
// is passed on afterwards, so the button still handles its own mouse events.
bool TForm_EDIT::eventFilter(QObject* watched, QEvent* event) {
  const bool start = watched == VornButton_start, end = watched == VornButoon_end;
  if (start || end) {
    auto x = [event] { return static_cast<int>(static_cast<QMouseEvent*>(event)->globalPosition().x()); };
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        start ? VornButton_startMouseDown(x()) : VornButoon_endMouseDown(x());
        break;
      case QEvent::MouseMove:
        start ? VornButton_startMouseMove(x()) : VornButoon_endMouseMove(x());
        break;
      case QEvent::MouseButtonRelease:
        start ? VornButton_startMouseUp() : VornButoon_endMouseUp();
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Press gives the model the pointer position a drag starts from, so it has to come before any
// MoveStart.
void TForm_EDIT::VornButton_startMouseDown(int screenX) {
  state_.Dragging = true;
  Timeline.Press(screenX);
}

void TForm_EDIT::VornButoon_endMouseDown(int screenX) {
  state_.Dragging = true;
  Timeline.Press(screenX);
}

void TForm_EDIT::VornButton_startMouseMove(int screenX) {
  if (!state_.Dragging) return;
  Image_play->hide();
  Timeline.MoveStart(screenX);
  if (TDVDItem* it = CurrentItemPtr()) it->StartTime = Timeline.TrimStart();
  // Edit1Change returns at once while this flag is set; without it, each move of the drag would
  // parse the text again and start a seek.
  SettingTimeText = true;
  Edit1->setText(TimeText(Timeline.TrimStart()));
  SettingTimeText = false;
  PlaceTimeline();
}

void TForm_EDIT::VornButoon_endMouseMove(int screenX) {
  if (!state_.Dragging) return;
  Timeline.MoveEnd(screenX);
  if (TDVDItem* it = CurrentItemPtr()) it->EndTime = Timeline.TrimEnd();
  SettingTimeText = true;
  Edit2->setText(TimeText(Timeline.TrimEnd()));
  SettingTimeText = false;
  PlaceTimeline();
}

void TForm_EDIT::VornButton_startMouseUp() { SeekAndShow(Timeline.StartSeekTarget(), true); }

void TForm_EDIT::VornButoon_endMouseUp() { SeekAndShow(Timeline.EndSeekTarget(), false); }

// Shows the picture at a trim point: asks the decoder to seek, waits in a local event loop until
// Timer_SEEKTimer has checked the landing, then decodes and displays one frame.
void TForm_EDIT::SeekAndShow(int64_t target, bool startHandle) {
  // Cleared before the early return, so a drag ends even when its seek is dropped.
  state_.Dragging = false;
  // A seek asked for while another opening or seek waits is dropped; the
  // trim point itself has already been taken.
  if (Waiting() || !CurrentItemPtr()) return;
  Image32->SetNotice(QString::fromLatin1(kSeeking));
  Image->SetNotice(QString::fromLatin1(kSeeking));
  decoder_->SeekTo(target);
  SeekDone = false;
  SeekTicks = 0;
  SeekTarget = target;
  {
    WaitGuard wait(*this, false);
    QEventLoop loop;
    seekLoop_ = &loop;
    Timer_SEEK.start();
    if (!SeekDone) loop.exec();
    // The loop dies with this block, so the pointer is cleared first; Timer_SEEKTimer quits
    // whatever it points to.
    seekLoop_ = nullptr;
    Timer_SEEK.stop();
  }
  if (decoder_->DecodeNextFrame()) {
    decoder_->FrameToBitmap(FrameBitmap);
    Image32->SetPicture(FrameBitmap);
    Label8->setText(TimeText(decoder_->FrameTime()));
    Label8->adjustSize();
    RequestRender();
  }
  Image_play->setGeometry(Timeline.PlayedLeft(), 392, startHandle ? 0 : Timeline.PlayedWidth(decoder_->FrameTime()), 1);
}

void TForm_EDIT::Timer_SEEKTimer() {
  ++SeekTicks;
  // FrameTime describes a decoded picture, so one is decoded to learn where the seek landed. With
  // the target at pixel 100, a frame at 105 is accepted and one at 106 causes a second seek, whose
  // landing is not checked.
  decoder_->DecodeNextFrame();
  const int64_t d = Timeline.Duration();
  // Six timeline pixels or more off: sought once more, and then accepted.
  if (std::abs(TimelineModel::Pixel(decoder_->FrameTime(), d) - TimelineModel::Pixel(SeekTarget, d)) > 5)
    decoder_->SeekTo(SeekTarget);
  SeekDone = true;
  Timer_SEEK.stop();
  if (seekLoop_) seekLoop_->quit();
}

void TForm_EDIT::start_buttonClick() {
  // A refused start leaves the item, text and bar untouched. No seek follows an accepted one, as
  // the frame is already on display.
  if (!Timeline.StartAt(decoder_->FrameTime())) return;
  Image_play->resize(0, 1);
  if (TDVDItem* it = CurrentItemPtr()) it->StartTime = Timeline.TrimStart();
  SettingTimeText = true;
  Edit1->setText(TimeText(Timeline.TrimStart()));
  SettingTimeText = false;
  PlaceTimeline();
  // The shown frame has just become the start, so it is not offered as the end too.
  end_button->setEnabled(false);
}

void TForm_EDIT::end_buttonClick() {
  if (!Timeline.EndAt(decoder_->FrameTime())) return;
  Image_play->resize(Timeline.PlayedWidth(decoder_->FrameTime()), 1);
  if (TDVDItem* it = CurrentItemPtr()) it->EndTime = Timeline.TrimEnd();
  SettingTimeText = true;
  Edit2->setText(TimeText(Timeline.TrimEnd()));
  SettingTimeText = false;
  PlaceTimeline();
  start_button->setEnabled(false);
}

void TForm_EDIT::Edit1Change() {
  if (SettingTimeText) return;
  // The item is tested first, so TypeStart runs only with a current item. Rejected text turns red
  // and leaves the item's StartTime alone.
  if (!CurrentItemPtr() || !Timeline.TypeStart(Edit1->text().toStdString())) {
    Edit1->setStyleSheet(QStringLiteral("color: red;"));
    return;
  }
  Edit1->setStyleSheet(QStringLiteral("color: black;"));
  CurrentItemPtr()->StartTime = Timeline.TrimStart();
  PlaceTimeline();
  // Typing ends like a drag, with a seek to the new start. If a wait is running, the time is
  // stored but the picture stays.
  VornButton_startMouseUp();
}

void TForm_EDIT::Edit2Change() {
  if (SettingTimeText) return;
  if (!CurrentItemPtr() || !Timeline.TypeEnd(Edit2->text().toStdString())) {
    Edit2->setStyleSheet(QStringLiteral("color: red;"));
    return;
  }
  Edit2->setStyleSheet(QStringLiteral("color: black;"));
  CurrentItemPtr()->EndTime = Timeline.TrimEnd();
  PlaceTimeline();
  // The end counterpart also sizes the played bar up to the frame found, where a start seek
  // empties it.
  VornButoon_endMouseUp();
}

}  // namespace tess
