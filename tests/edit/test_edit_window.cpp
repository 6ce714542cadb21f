// The edit window through its own handlers, headless, over a scripted
// decoder (and the real one on a fixture): opening on activation, the DVD
// chapter search, the messages, playback states, seeking with its
// verification, reset, closing, and the item strip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>

#include "core/file_loader.h"
#include "edit/edit_window.h"
#include "media/decoder.h"
#include "edit/preview_view.h"
#include "tests/media/fixture_paths.h"
#include "widgets/vorn_button.h"

namespace tess {
namespace {

// Builds the edit window around a scripted input and calls its handlers directly, so opening,
// trimming, seeking and playback can be checked without a real video. Harness holds the shared
// ItemListState, the window and the messages it shows, and keeps a raw pointer to the decoder,
// which logs its opens, seeks and decodes. A test sets up items and decoder first, calls
// FormActivate to open the current item, then works the controls and compares item, fields and
// log. Rendering is queued, so events must be processed before the picture is read. The last two
// tests use media fixtures and the real decoder instead. Times are in microseconds.
constexpr int64_t kSec = 1000000;

// A virtual input: a picture every 40 ms from 0 to Duration, each filled with
// a grey that tells its time.
class ScriptedDecoder final : public PreviewDecoder {
 public:
  int64_t Duration = 10 * kSec;
  // 40000 us is 25 pictures a second. GreyAt assumes the same step by default, so a test that
  // changes Step has to pass it there too.
  int64_t Step = 40000;
  int Width = 160, Height = 120;
  // Which names hold video; null: all.
  std::function<bool(const std::string&)> HasVideo;
  // The first seek lands this far from its target.
  int64_t FirstSeekOff = 0;
  std::vector<std::string> Opened;
  std::vector<int64_t> Seeks;
  int Decodes = 0;

  // The name is logged even when the open fails, so Opened shows the full order of attempts. A new
  // open starts again at time 0 and clears the end flag.
  bool OpenFile(const std::string& name) override {
    Opened.push_back(name);
    open_ = !HasVideo || HasVideo(name);
    next_ = 0;
    eos_ = false;
    return open_;
  }
  void CloseFile() override { open_ = false; }
  // Lands on the first picture at or after the target: 1900000 is rounded up to 1920000.
  // FirstSeekOff counts while the log holds exactly one entry, so clearing Seeks arms it again for
  // the next seek.
  bool SeekTo(int64_t us) override {
    Seeks.push_back(us);
    next_ = us + (Seeks.size() == 1 ? FirstSeekOff : 0);
    next_ = (next_ + Step - 1) / Step * Step;
    eos_ = false;
    return open_;
  }
  // The picture at Duration itself is still delivered, and the call after it fails and sets the
  // end flag. A closed input fails without setting that flag, so callers can meet a failure that
  // is not an end.
  bool DecodeNextFrame() override {
    ++Decodes;
    if (!open_) return false;
    if (next_ > Duration) {
      eos_ = true;
      return false;
    }
    time_ = next_;
    next_ += Step;
    return true;
  }
  // The grey is the picture number modulo 200, plus 20: 200000 us is picture 5 and gives 25.
  // Values run from 20 to 219, so they repeat every 8 s at the default step and are never 0.
  bool FrameToBitmap(Bitmap& bmp) override {
    bmp.Resize(Width, Height);
    const uint8_t v = static_cast<uint8_t>(time_ / Step % 200 + 20);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width * 3; ++x) bmp.Row(y)[x] = v;
    return true;
  }
  int64_t FrameTime() const override { return time_; }
  bool EndOfStream() const override { return eos_; }
  int VideoStreamCount() const override { return open_ ? 1 : 0; }
  int64_t VideoDuration() const override { return open_ ? Duration : -1; }
  static uint8_t GreyAt(int64_t t, int64_t step = 40000) { return static_cast<uint8_t>(t / step % 200 + 20); }

 private:
  bool open_ = false, eos_ = false;
  int64_t next_ = 0, time_ = 0;
};

// The cut covers the whole input, from the item's default start to duration. The thumbnail has a
// size but no drawn content; tests that look at it fill it themselves.
std::unique_ptr<TDVDItem> FileItem(const std::string& name, int64_t duration) {
  auto it = std::make_unique<TDVDItem>();
  it->InputName = name;
  it->Duration = duration;
  it->EndTime = duration;
  it->Thumbnail = Bitmap(48, 36);
  return it;
}

// The state is declared before the window, so it is destroyed after the window that works on it.
// ShowMessage captures this, so a Harness must stay where it was built.
struct Harness {
  ItemListState state;
  ScriptedDecoder* decoder = nullptr;
  std::unique_ptr<TForm_EDIT> edit;
  std::vector<QString> messages;

  explicit Harness(int items = 2, int64_t duration = 10 * kSec) {
    for (int i = 0; i < items; ++i) state.ItemList.push_back(FileItem("file" + std::to_string(i) + ".mp4", duration));
    state.CurrentItem = 0;
    state.CurrentDuration = duration;
    auto d = std::make_unique<ScriptedDecoder>();
    // The pointer is taken before the move, since d is null afterwards. It is good for as long as
    // the window keeps the decoder.
    decoder = d.get();
    decoder->Duration = duration;
    edit = std::make_unique<TForm_EDIT>(state, nullptr, std::move(d));
    edit->ShowMessage = [this](const QString& m) { messages.push_back(m); };
    // Seeks wait on this timer, so one millisecond keeps the tests quick.
    edit->Timer_SEEK.setInterval(1);
  }
  TDVDItem& Item(int i) { return *state.ItemList[static_cast<size_t>(i)]; }
  // Slider and seek handlers only ask for a render; the picture changes once the event loop has
  // run.
  void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Samples the centre pixel. A missing picture gives 0, which no scripted picture can have, so
  // the two cannot be mistaken for each other. One channel is enough because the scripted pictures
  // are grey.
  uint8_t RightViewGrey() const {
    const QImage& p = edit->Image->Picture();
    return p.isNull() ? 0 : static_cast<uint8_t>(qBlue(p.pixel(p.width() / 2, p.height() / 2)));
  }
};

TEST(EditWindow, CreatesWithTheOldFilmClip) {
  Harness h;
  EXPECT_TRUE(h.edit->Created());
  EXPECT_TRUE(h.edit->Pipeline.HasOldFilmClip());
  EXPECT_EQ(h.edit->size(), QSize(750, 608));
  EXPECT_TRUE(h.edit->EffectMode);
  EXPECT_FALSE(h.edit->CropMode);
  EXPECT_EQ(h.edit->Label1->text(), QString::fromUtf8("Start time\xEF\xBC\x9A"));
}

// With two items, the indexes -1 and 7 are both out of range and fall back to item 0.
TEST(EditWindow, ActivationOpensTheCurrentItemOnce) {
  struct Case {
    int current;
    std::string opened;
  } cases[] = {{1, "file1.mp4"}, {-1, "file0.mp4"}, {7, "file0.mp4"}};
  for (const Case& c : cases) {
    Harness h;
    h.state.CurrentItem = c.current;
    h.edit->FormActivate();
    EXPECT_EQ(h.decoder->Opened, std::vector<std::string>{c.opened}) << c.current;
    EXPECT_EQ(h.state.PreviewUrl, c.opened);
    EXPECT_TRUE(h.edit->EditWindowOpened);
    // A second activation of the same showing opens nothing.
    h.edit->FormActivate();
    EXPECT_EQ(h.decoder->Opened.size(), 1u);
  }
  // After a close, the next showing opens again; while closed, nothing opens.
  Harness h;
  h.edit->FormActivate();
  h.edit->done(QDialog::Accepted);
  EXPECT_TRUE(h.state.EditWindowClosed);
  EXPECT_FALSE(h.edit->EditWindowOpened);
  h.edit->FormActivate();
  EXPECT_EQ(h.decoder->Opened.size(), 1u);
  // Closing set this flag and activation does not clear it by itself, so whoever shows the window
  // again has to. The count therefore stays at 1 above and reaches 2 below.
  h.state.EditWindowClosed = false;
  h.edit->FormActivate();
  EXPECT_EQ(h.decoder->Opened.size(), 2u);
}

TEST(EditWindow, AnEmptyListOpensNothing) {
  // CurrentItem is still 0 here although the list is empty, so the handlers cannot take the index
  // as proof that an item exists.
  Harness h(0);
  h.edit->FormActivate();
  EXPECT_TRUE(h.decoder->Opened.empty());
  EXPECT_EQ(h.edit->CurrentItemPtr(), nullptr);
  h.edit->VornButton3Click();
  h.edit->file_samll_bmpMouseDown(Qt::LeftButton, 10);
  h.edit->done(QDialog::Accepted);  // stores nowhere
  EXPECT_TRUE(h.messages.empty());
}

TEST(EditWindow, AStartOfZeroSeeksToATenthOfASecondAndShowsZero) {
  Harness h;
  h.edit->FormActivate();
  ASSERT_FALSE(h.decoder->Seeks.empty());
  // A start of 0 is shown from the picture at 0.2 s, while the item and the start field keep 0.
  EXPECT_EQ(h.decoder->Seeks.front(), 200000);
  EXPECT_EQ(h.edit->Edit1->text(), "00:00:00");
  EXPECT_EQ(h.Item(0).StartTime, 0);
  EXPECT_EQ(h.edit->Edit2->text(), "00:00:10");
  EXPECT_EQ(h.edit->Label7->text(), "00:00:10");
  // The cut is the item's, from 0, though the picture is the one at 0.2 s.
  h.edit->Edit2->setText("00:00:05");
  // The length is 5 s minus 0. Were the 0.2 s of the preview taken as the start, it would be 4.8
  // s.
  EXPECT_EQ(h.edit->Label3->text(), "00:00:05");
  h.edit->stop_buttonClick();
  EXPECT_EQ(h.decoder->Seeks.back(), 200000);
  h.Settle();
  EXPECT_EQ(h.RightViewGrey(), ScriptedDecoder::GreyAt(200000));
}

TEST(EditWindow, ADvdTitleTriesItsChaptersUntilOneHasVideo) {
  Harness h(1);
  h.state.DvdMode = true;
  h.state.DvdSourcePath = "/media/disc";
  TDVDItem& it = h.Item(0);
  it.TitleInfo.ChapterCount = 4;
  // These values reappear in the URL as title 3, last chapter 4, audio 129, subtitle 0, two
  // channels and deinterlacing. The 2 in second place does not set where the search begins:
  // FromChapter counts up from 1.
  it.OpenParams = {3, 2, 4, 129, 0, 2, true};
  // Only the URL starting at chapter 3 has video, so the search must fail twice, succeed on the
  // third open and leave chapter 4 untried.
  h.decoder->HasVideo = [](const std::string& url) { return url.find("FromChapter=3") != std::string::npos; };
  h.edit->FormActivate();
  const std::string base = "opendvd:/media/disc|Title=3,FromChapter=";
  const std::string rest = ",ToChapter=4,AudioID=129,SubtitleID=0,AudioChannels=2,Deinterlace=1";
  EXPECT_EQ(h.decoder->Opened, (std::vector<std::string>{base + "1" + rest, base + "2" + rest, base + "3" + rest}));
  EXPECT_EQ(h.state.PreviewUrl, base + "3" + rest);
  EXPECT_TRUE(h.messages.empty());

  // No chapter with video: every one is tried, then the message.
  Harness none(1);
  none.state.DvdMode = true;
  none.Item(0).TitleInfo.ChapterCount = 2;
  none.decoder->HasVideo = [](const std::string&) { return false; };
  none.edit->FormActivate();
  // Two chapters mean two opens, but the user gets a single message for the whole search, not one
  // per chapter.
  EXPECT_EQ(none.decoder->Opened.size(), 2u);
  EXPECT_EQ(none.messages, std::vector<QString>{TForm_EDIT::kLoadFailed});
  EXPECT_FALSE(none.edit->NEdit1->isEnabled());  // no picture: no crop
}

// The limit is half a second, inclusive: 500000 is too short and 500001 goes on to be opened. Only
// then does missing video matter and lead to the load message.
TEST(EditWindow, TooShortAndUnloadableItemsGetTheirMessages) {
  struct Case {
    int64_t duration;
    bool video;
    const char* message;
  } cases[] = {{500000, true, TForm_EDIT::kTooShort},
               {0, true, TForm_EDIT::kTooShort},
               {500001, false, TForm_EDIT::kLoadFailed},
               {500001, true, nullptr}};
  for (const Case& c : cases) {
    Harness h(1, c.duration);
    h.decoder->HasVideo = [&](const std::string&) { return c.video; };
    h.edit->FormActivate();
    if (c.message) EXPECT_EQ(h.messages, std::vector<QString>{c.message}) << c.duration;
    else EXPECT_TRUE(h.messages.empty()) << c.duration;
    // The timeline of a duration of 0 stands at its design places.
    if (c.duration == 0) EXPECT_EQ(h.edit->VornButoon_end->x(), 722);
  }
}

TEST(EditWindow, PlayPauseStopAndTheEndOfTheCut) {
  Harness h(1, 2 * kSec);
  h.Item(0).StartTime = 400000;
  h.Item(0).EndTime = 1200000;
  h.edit->FormActivate();
  // Sums up the playback state in one string, so a mismatch shows at once which button disagrees.
  auto state = [&] {
    return std::string(h.edit->Playing() ? "playing" : "stopped") + (h.edit->Play_Button->isVisible() ? " play" : "") +
           (h.edit->pause_button->isVisible() ? " pause" : "") + (h.edit->stop_button->isEnabled() ? " stop" : "");
  };
  // isVisible is false for children of a hidden window, so the button checks in state need the
  // window shown.
  h.edit->show();
  EXPECT_EQ(state(), "stopped play");
  h.edit->Play_ButtonClick();
  EXPECT_EQ(state(), "playing pause stop");
  h.edit->Timer1.stop();  // ticks by hand
  // An interval of 100 s leaves the timer running but keeps it from firing during the test, so
  // pictures advance only through the direct calls to Timer1Timer.
  h.edit->Timer1.start(100000);
  h.edit->Timer1Timer();
  EXPECT_TRUE(h.edit->start_button->isEnabled());
  EXPECT_EQ(h.edit->Label8->text(), "00:00:00");
  h.edit->pause_buttonClick();
  EXPECT_EQ(state(), "stopped play stop");
  h.edit->Play_ButtonClick();
  h.edit->Timer1.start(100000);
  // Two pictures a tick: from 0.44 s the end at 1.2 s is passed within 10 ticks.
  for (int i = 0; i < 12 && h.edit->Playing(); ++i) h.edit->Timer1Timer();
  EXPECT_EQ(state(), "stopped play");
  // Passing the end of the cut rewinds to its start at 0.4 s, not to the start of the input, and
  // puts the buttons back as they were before playing.
  EXPECT_EQ(h.decoder->Seeks.back(), 400000);
  EXPECT_EQ(h.edit->Label8->text(), "00:00:00");
  EXPECT_FALSE(h.edit->start_button->isEnabled());
  h.Settle();
  EXPECT_EQ(h.RightViewGrey(), ScriptedDecoder::GreyAt(400000));

  // The input ending before the cut's end stops playback too.
  h.Item(0).EndTime = 2 * kSec;
  h.edit->Timeline.Load(2 * kSec, 1800000, 2 * kSec);
  // The seek is rounded up to 1.92 s, so three pictures are left, at 1.92, 1.96 and 2.00 s, before
  // the decoder reports its end.
  h.decoder->SeekTo(1900000);
  h.edit->Play_ButtonClick();
  h.edit->Timer1.start(100000);
  for (int i = 0; i < 5 && h.edit->Playing(); ++i) h.edit->Timer1Timer();
  EXPECT_FALSE(h.edit->Playing());
  h.edit->hide();
}

TEST(EditWindow, APlaybackTickGivesUpOnAnInputThatStopsDecoding) {
  Harness h(1, 2 * kSec);
  h.edit->FormActivate();
  h.edit->Play_ButtonClick();
  h.edit->Timer1.start(100000);
  h.decoder->CloseFile();  // every decode fails from now on, without an end
  const int before = h.decoder->Decodes;
  h.edit->Timer1Timer();
  // A tick that kept decoding until a picture or an end of stream came would never return here,
  // since this input gives neither. The bound proves that it gives up.
  EXPECT_LE(h.decoder->Decodes - before, 2);
  EXPECT_TRUE(h.edit->Playing());  // a failed first decode waits for the next tick
}

TEST(EditWindow, SeekVerificationSeeksOnceMoreWhenSixPixelsOff) {
  // 703 s: a timeline pixel is a second.
  struct Case {
    // With 703 s on 703 pixels, an offset in seconds is also one in pixels. Landing at 105 s for a
    // target of 100 s is accepted; landing at 106 s is 6 pixels off and causes one more seek,
    // which then lands exactly.
    int64_t off;
    size_t seeks;
  } cases[] = {{5 * kSec, 1}, {-5 * kSec, 1}, {6 * kSec, 2}, {-6 * kSec, 2}};
  for (const Case& c : cases) {
    Harness h(1, 703 * kSec);
    h.Item(0).StartTime = 100 * kSec;
    h.decoder->FirstSeekOff = 0;
    h.edit->FormActivate();
    // Drops the seek made by the opening, so the next one is again the first and gets the offset.
    h.decoder->Seeks.clear();
    h.decoder->FirstSeekOff = c.off;
    // Pressing and releasing without a move leaves the start at 100 s but still seeks to it.
    h.edit->VornButton_startMouseDown(0);
    h.edit->VornButton_startMouseUp();
    EXPECT_EQ(h.decoder->Seeks.size(), c.seeks) << c.off;
    EXPECT_EQ(h.decoder->Seeks.front(), 100 * kSec) << c.off;
    if (c.seeks == 2) EXPECT_EQ(h.decoder->Seeks.back(), 100 * kSec) << c.off;
    EXPECT_FALSE(h.edit->Waiting());
    EXPECT_FALSE(h.state.Dragging);
  }
}

// Clicks, a reset and a close that come while a seek waits do not nest
// another opening or seek; the close happens once the wait is over.
TEST(EditWindow, NothingNestsInsideASeeksWait) {
  Harness h(2, 60 * kSec);
  h.edit->FormActivate();
  h.edit->show();
  // The wait has to outlast the 10 ms shot below, otherwise the handlers would run after the seek
  // and prove nothing about nesting.
  h.edit->Timer_SEEK.setInterval(100);
  const size_t opened = h.decoder->Opened.size();
  bool ran = false;
  QTimer::singleShot(10, h.edit.get(), [&] {
    ran = true;
    EXPECT_TRUE(h.edit->Waiting());
    // Without the wait, x = 80 would pick item 1, as a strip slot is 74 pixels wide. CurrentItem
    // staying 0 below shows that the click was dropped.
    h.edit->file_samll_bmpMouseDown(Qt::LeftButton, 80);
    h.edit->VornButton3Click();
    h.edit->VornButoon_endMouseUp();
    h.edit->close();
    EXPECT_TRUE(h.edit->isVisible());
  });
  h.edit->VornButton_startMouseDown(0);
  h.edit->VornButton_startMouseUp();
  // The expectations inside the shot count only if it ran. Without this check, a seek that never
  // ran the event loop would pass unnoticed.
  EXPECT_TRUE(ran);
  EXPECT_EQ(h.state.CurrentItem, 0);
  EXPECT_EQ(h.decoder->Opened.size(), opened);
  EXPECT_EQ(h.decoder->Seeks.size(), 2u);  // the opening's and this one
  h.Settle();
  EXPECT_FALSE(h.edit->isVisible());
  EXPECT_TRUE(h.state.EditWindowClosed);
}

TEST(EditWindow, DraggingAndTypingTrimPointsStoreThemAndSeek) {
  Harness h(1, 703 * kSec);
  h.edit->FormActivate();
  h.edit->VornButton_startMouseDown(1000);
  h.edit->VornButton_startMouseMove(1100);
  // 100 pixels of mouse travel are 100 s at this duration. The start handle stands at 11 plus the
  // seconds, hence 111, and the end handle at 22 plus the seconds, hence 322 for 300 s below.
  EXPECT_EQ(h.edit->VornButton_start->x(), 111);
  EXPECT_EQ(h.Item(0).StartTime, 100 * kSec);
  EXPECT_EQ(h.edit->Edit1->text(), "00:01:40");
  h.edit->VornButton_startMouseUp();
  EXPECT_EQ(h.decoder->Seeks.back(), 100 * kSec);
  EXPECT_EQ(h.edit->Label8->text(), "00:01:40");
  h.edit->Edit2->setText("00:05:00");
  EXPECT_EQ(h.Item(0).EndTime, 300 * kSec);
  EXPECT_EQ(h.edit->VornButoon_end->x(), 322);
  // The length follows both trim points: 300 s minus 100 s is 200 s, or 3:20.
  EXPECT_EQ(h.edit->Label3->text(), "00:03:20");
  h.edit->Edit2->setText("00:01:00");  // before the start: refused
  // One minute lies before the start at 1:40. The field keeps the typed text and turns red, while
  // the item keeps its last valid end.
  EXPECT_EQ(h.Item(0).EndTime, 300 * kSec);
  EXPECT_TRUE(h.edit->Edit2->styleSheet().contains("red"));
}

TEST(EditWindow, ResetPutsEveryEditBack) {
  Harness h(1, 60 * kSec);
  TDVDItem& it = h.Item(0);
  it.StartTime = 10 * kSec;
  it.EndTime = 20 * kSec;
  it.Brightness = 40;
  it.Mosaic = 3;
  h.edit->FormActivate();
  // Crop mode comes first, so that the reset has a real crop to undo besides the trim points and
  // the strengths.
  h.edit->Crop_buttonMouseDown();
  h.edit->Crop.SetBand({50, 50, 150, 150});
  h.edit->CropBandChange();
  EXPECT_TRUE(it.Cropped);
  h.edit->VornButton3Click();
  EXPECT_EQ(it.StartTime, 0);
  EXPECT_EQ(it.EndTime, 60 * kSec);
  EXPECT_EQ(it.Brightness, 0);
  EXPECT_EQ(it.Mosaic, 0);
  EXPECT_FALSE(it.Cropped);
  EXPECT_EQ(h.edit->Crop.Band(), h.edit->Crop.WholeView());
  EXPECT_EQ(h.edit->Edit2->text(), "00:01:00");
}

TEST(EditWindow, ClosingStoresTheStrengthsAndStripSwitchesKeepThem) {
  Harness h(3);
  h.Item(1).Contrast = -20;
  h.edit->FormActivate();
  h.edit->Sliders[0]->setValue(60);   // Brightness of item 0
  h.edit->SliderEdits[3]->setValue(100);  // Mosaic beyond its range
  // The typed 100 is held to the slider's maximum of 30, and the field and the slider agree
  // afterwards.
  EXPECT_EQ(h.edit->Sliders[3]->value(), 30);
  EXPECT_EQ(h.edit->SliderEdits[3]->value(), 30);
  h.edit->file_samll_bmpMouseDown(Qt::LeftButton, 74 + 5);  // item 1
  EXPECT_EQ(h.state.CurrentItem, 1);
  EXPECT_EQ(h.edit->Sliders[0]->value(), 0);
  EXPECT_EQ(h.edit->Sliders[1]->value(), -20);
  h.edit->Sliders[9]->setValue(-70);  // Red of item 1
  // Item 2 has no video: its own values still show, nothing of item 1's goes there.
  h.decoder->HasVideo = [](const std::string& n) { return n != "file2.mp4"; };
  h.edit->file_samll_bmpMouseDown(Qt::LeftButton, 2 * 74);
  EXPECT_EQ(h.messages, std::vector<QString>{TForm_EDIT::kLoadFailed});
  // The sliders must move to item 2 even though its load failed. If Red still stood at -70, the
  // close below could store item 1's value in item 2.
  EXPECT_EQ(h.edit->Sliders[9]->value(), 0);
  h.edit->done(QDialog::Accepted);
  EXPECT_EQ(h.Item(0).Brightness, 60);
  EXPECT_EQ(h.Item(0).Mosaic, 30);
  EXPECT_EQ(h.Item(1).Red, -70);
  EXPECT_EQ(h.Item(1).Contrast, -20);
  EXPECT_EQ(h.Item(2).Red, 0);
  EXPECT_EQ(h.Item(2).Brightness, 0);
}

// The index is x / 74, held within the list: 73 gives 0, 74 gives 1, and 5000 gives 67, cut to the
// last item, 3. A left click at -20 gives 0. The right button changes nothing, although x = 150
// would be item 2.
TEST(EditWindow, StripClicksMapToItems) {
  struct Case {
    Qt::MouseButton button;
    int x;
    int want;
  } cases[] = {{Qt::LeftButton, 73, 0}, {Qt::LeftButton, 74, 1}, {Qt::LeftButton, 5000, 3},
               {Qt::RightButton, 150, 0}, {Qt::LeftButton, -20, 0}};
  for (const Case& c : cases) {
    Harness h(4);
    h.edit->FormActivate();
    h.edit->file_samll_bmpMouseDown(c.button, c.x);
    EXPECT_EQ(h.state.CurrentItem, c.want) << c.x;
  }
  // A too-short item is refused and the former one stays current.
  Harness h(2);
  // 0.4 s is below the half-second limit. The refusal must also leave CurrentDuration alone, or
  // the timeline would no longer match the item still shown.
  h.Item(1).Duration = 400000;
  h.edit->FormActivate();
  h.edit->file_samll_bmpMouseDown(Qt::LeftButton, 80);
  EXPECT_EQ(h.state.CurrentItem, 0);
  EXPECT_EQ(h.state.CurrentDuration, 10 * kSec);
  EXPECT_EQ(h.messages, std::vector<QString>{TForm_EDIT::kTooShort});
}

TEST(EditWindow, StripPaintsTheCurrentItemOnBlue) {
  Harness h(3);
  h.state.CurrentItem = 1;
  for (int i = 0; i < 3; ++i) {
    Bitmap& t = h.Item(i).Thumbnail;
    for (int y = 0; y < t.Height(); ++y)
      for (int x = 0; x < t.Width() * 3; ++x) t.Row(y)[x] = 255;  // white
  }
  h.Item(2).Thumbnail.Clear();  // a missing thumbnail is skipped
  h.edit->FormActivate();
  // QImage does not initialise its pixels, so the black expected below must come from the paint
  // handler itself.
  QImage canvas(h.edit->file_samll_bmp->width(), 51, QImage::Format_RGB32);
  QPainter p(&canvas);
  h.edit->file_samll_bmpPaint(p);
  p.end();
  EXPECT_EQ(h.edit->file_samll_bmp->width(), 74 * 3 + 10);
  EXPECT_EQ(canvas.pixel(74 + 10, 4), qRgb(0, 50, 250));      // item 1's blue ground
  EXPECT_EQ(canvas.pixel(74 + 7, 20), qRgb(180, 180, 180));   // its outline
  EXPECT_EQ(canvas.pixel(10, 4), qRgb(0, 0, 0));              // item 0 on black
  // Thumbnails start 19 pixels into their 74-pixel slot and 7 down; the extra 5 puts the sample
  // well inside.
  EXPECT_EQ(canvas.pixel(19 + 5, 7 + 5), qRgb(255, 255, 255)); // item 0's thumbnail
  EXPECT_EQ(canvas.pixel(74 + 19 + 5, 7 + 5), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(2 * 74 + 19 + 5, 7 + 5), qRgb(0, 0, 0));
}

TEST(EditWindow, CropFieldsFollowTheBandAndTypedEdges) {
  Harness h(1);
  // The size is set before activation because opening decodes the picture that the crop fields are
  // scaled to.
  h.decoder->Width = 724;
  h.decoder->Height = 454;  // two frame pixels a view pixel
  EXPECT_FALSE(h.edit->NEdit1->isEnabled());  // nothing shown yet
  h.edit->FormActivate();
  h.edit->Crop_buttonMouseDown();
  EXPECT_TRUE(h.edit->Image32->BandShown());
  EXPECT_TRUE(h.edit->NEdit1->isEnabled());
  EXPECT_EQ(h.edit->NEdit2->value(), 724);
  EXPECT_FALSE(h.Item(0).Cropped);
  h.edit->Crop.SetBand({10, 20, 110, 120});
  h.edit->CropBandChange();
  // Band edges are view pixels and the fields are frame pixels, twice as many: left 10 becomes 20,
  // the width of 100 becomes 200, and right 110 becomes 220.
  EXPECT_EQ(h.edit->NEdit1->value(), 20);
  EXPECT_EQ(h.edit->nedit_x->value(), 200);
  EXPECT_TRUE(h.Item(0).Cropped);
  EXPECT_EQ(h.Item(0).CropEditRight, 220);
  h.edit->NEdit1->setValue(215);  // within 10 of the right: 20 left of it
  EXPECT_EQ(h.Item(0).CropEditLeft, 200);
  EXPECT_TRUE(h.edit->nedit_x->isReadOnly());
  h.Settle();
  EXPECT_EQ(h.edit->Image->Picture().width(), 20);  // the preview shows the crop only
  h.edit->bsSkinButton6Click();
  EXPECT_FALSE(h.Item(0).Cropped);
  EXPECT_EQ(h.Item(0).CropEditRight, 724);
  h.edit->Effect_buttonMouseDown();
  EXPECT_FALSE(h.edit->Image32->BandShown());
  // The window is never shown in this test, so isVisible would be false; isVisibleTo asks whether
  // the page would show along with the window.
  EXPECT_TRUE(h.edit->EFFECT_PAGE->isVisibleTo(h.edit.get()));
}

TEST(EditWindow, RendersAreCoalesced) {
  Harness h(1);
  h.edit->FormActivate();
  h.Settle();
  // Three changes before the event loop runs leave one pending render, which must use the last
  // values: Brightness 20, not 10, and Red 30.
  h.edit->Sliders[0]->setValue(10);
  h.edit->Sliders[0]->setValue(20);
  h.edit->Sliders[9]->setValue(30);
  EXPECT_TRUE(h.edit->RenderPending());
  h.Settle();
  EXPECT_FALSE(h.edit->RenderPending());
  // The view shows what the pipeline makes of the frame with the sliders' values.
  effects::EffectPipeline reference;
  effects::EffectStrengths s;
  s.Brightness = 20;
  s.Red = 30;
  // A copy, because ApplyEffects changes its bitmap in place and FrameBitmap is still needed for
  // the last comparison.
  Bitmap want = h.edit->FrameBitmap;
  reference.ApplyEffects(want, true, s);
  EXPECT_EQ(h.edit->Image->Picture(), ToImage(want));
  // Guards against an empty success, where neither the window nor the reference had changed the
  // frame.
  EXPECT_NE(h.edit->Image->Picture(), ToImage(h.edit->FrameBitmap));
}

TEST(EditWindow, OpensAndPlaysARealFile) {
  ItemListState state;
  state.ItemList.push_back(FileItem(test::MediaFixture(test::fixture::kH264Mp4), 2 * kSec));
  state.CurrentItem = 0;
  state.CurrentDuration = 2 * kSec;
  // No decoder is passed in, so the window works with its own on the fixture file.
  TForm_EDIT edit(state);
  std::vector<QString> messages;
  edit.ShowMessage = [&](const QString& m) { messages.push_back(m); };
  edit.Timer_SEEK.setInterval(1);
  edit.FormActivate();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(edit.FrameBitmap.Width(), 640);
  EXPECT_EQ(edit.FrameBitmap.Height(), 480);
  EXPECT_EQ(edit.Crop.BitmapOffsetX(), 29);  // 4:3 in 362 x 227: 303 wide, centred
  edit.Edit2->setText("00:00:01");  // seeks there
  EXPECT_EQ(edit.Label8->text(), "00:00:01");
  EXPECT_EQ(state.ItemList[0]->EndTime, 1 * kSec);
  edit.stop_buttonClick();
  edit.Play_ButtonClick();
  EXPECT_TRUE(edit.Playing());
  edit.Timer1.start(100000);
  // The cap of 40 ticks ends the loop even if playback never stops; the check below then fails
  // instead of the test hanging.
  for (int i = 0; i < 40 && edit.Playing(); ++i) edit.Timer1Timer();
  EXPECT_FALSE(edit.Playing());  // played to the end of the cut
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

// The window as a user sees it, in effect mode and in crop mode with a band,
// written to the build's screenshots folder (docs/screenshots holds copies).
TEST(EditWindowLook, EffectModeAndCropModeScreenshots) {
  ItemListState state;
  for (const char* name : {test::fixture::kH264Mp4, test::fixture::kPortraitMp4, test::fixture::kOddMkv}) {
    auto it = FileItem(test::MediaFixture(name), 2 * kSec);
    media::TFFDecoder d;
    Bitmap frame;
    // The steps depend on each other and stop at the first failure. The item then keeps the plain
    // 48 x 36 bitmap from FileItem, and the test goes on.
    if (d.OpenFile(it->InputName) && d.SeekTo(0, 500000) && d.DecodeNextFrame(-1) && d.FrameToBitmap(frame))
      it->Thumbnail = MakeThumbnail(frame);
    state.ItemList.push_back(std::move(it));
  }
  state.CurrentItem = 0;
  state.CurrentDuration = 2 * kSec;
  TForm_EDIT edit(state);
  edit.Timer_SEEK.setInterval(1);
  edit.show();
  edit.FormActivate();
  edit.Edit2->setText("00:00:01");
  edit.Sliders[2]->setValue(-90);  // Saturation
  edit.Sliders[9]->setValue(70);   // Red
  edit.Sliders[0]->setValue(25);   // Brightness
  edit.EFFECT_PAGE->setCurrentIndex(2);
  // Lets the queued render finish, so that the grab shows the slider values just set.
  QApplication::processEvents();
  const QString shots = QStringLiteral(TESS_PROGRAM_DIR "/screenshots");
  QDir().mkpath(shots);
  const QImage effects = edit.grab().toImage();
  EXPECT_TRUE(effects.save(shots + "/edit_effects.png"));

  edit.Crop_buttonMouseDown();
  // The corners are dragged one after the other: the top left moves inwards by 60 and 35, and the
  // resulting band is the input for moving the bottom right by -45 and -30. The final band is
  // therefore smaller on all four sides.
  BandRect b = edit.Crop.Dragged(edit.Crop.Band(), BandGrip::TopLeft, 60, 35);
  edit.Crop.SetBand(edit.Crop.Dragged(b, BandGrip::BottomRight, -45, -30));
  edit.CropBandChange();
  QApplication::processEvents();
  const QImage crop = edit.grab().toImage();
  EXPECT_TRUE(crop.save(shots + "/edit_crop.png"));
  EXPECT_TRUE(state.ItemList[0]->Cropped);
  // Two equal pictures would mean that switching to crop mode changed nothing visible.
  EXPECT_NE(effects, crop);
  edit.hide();
}

}  // namespace
}  // namespace tess
