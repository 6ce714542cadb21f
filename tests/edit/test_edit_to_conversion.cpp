// From the edit window to the output file: a fixture item trimmed, cropped
// and given three point effects through the window's own handlers, then
// converted by the real transcoder with the window's pipeline in its hook.
// The output lasts the cut, has the crop's size, and its picture of the
// previewed source frame is the preview's picture (within lossy coding).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>
#include <set>

#include "core/option_builder.h"
#include "edit/edit_window.h"
#include "edit/preview_view.h"
#include "media/transcoder.h"
#include "tests/media/fixture_paths.h"
#include "tests/media/test_transcoder_util.h"
#include "tests/support/file_item.h"

namespace tess {
namespace {

constexpr int64_t kSec = 1000000;

TDVDItem H264Item() {
  TDVDItem it = testing::FileItemFor(test::MediaFixture(test::fixture::kH264Mp4), "edited", ".mov", 640, 480);
  it.Duration = 2 * kSec;
  it.EndTime = 2 * kSec;
  it.VideoBitrate = 8000000;
  it.VideoEncoder = "libx264";
  it.AspectRatio = "";
  it.SourceVideoCodec = "h264";
  return it;
}

// Peak signal-to-noise ratio of the luma of two RGB pictures of one size, in
// dB. Luma, because 4:2:0 coding halves the chroma of a picture whose colours
// the effects changed pixel by pixel, which no encoder setting undoes.
double LumaPsnr(const QImage& a, const std::string& rgb) {
  double sum = 0;
  const int w = a.width(), h = a.height();
  if (rgb.size() < static_cast<size_t>(w) * h * 3) return 0;
  auto luma = [](double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = a.pixel(x, y);
      const size_t at = (static_cast<size_t>(y) * w + x) * 3;
      const double d = luma(qRed(p), qGreen(p), qBlue(p)) -
                       luma(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2]));
      sum += d * d;
    }
  const double mse = sum / (double(w) * h);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string OutputFrame(const std::string& path, int n) {
  return test::RunCapture("ffmpeg -nostdin -v error -i " + test::ShellQuote(path) + " -vf \"select=eq(n\\," +
                          std::to_string(n) + ")\" -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// One conversion of the item as the main window wires it, with the edit
// window's pipeline in the hook; keeps the hook's picture of source frame 5
// before and after the effects.
struct Converted {
  TaskOptions Options;
  Bitmap HookIn, HookOut;
  bool Finished = false;
};

Converted Convert(TForm_EDIT& edit, TDVDItem& item, const std::string& folder, bool flipOrMirror) {
  Converted c;
  OptionContext context;
  context.OutputFolder = folder;
  context.AudioEncoderIndex = 1;
  context.FlipOrMirror = flipOrMirror;
  std::set<std::string> taken;
  context.TakenNames = &taken;
  c.Options = BuildTaskOptions(item, context);
  const TaskOptions& o = c.Options;
  EXPECT_TRUE(o.Output.VideoInputHook || o.Output.VideoOutputHook);
  EXPECT_EQ(o.Output.Options.find("pad="), std::string::npos) << o.Output.Options;
  auto transcoder = media::CreateTranscoder();
  test::EventLog log;
  log.Attach(*transcoder);
  int hooked = 0;
  auto hook = [&](const media::THookInfo& info) {
    const bool keep = hooked++ == 5;
    if (keep) c.HookIn = *info.FrameBitmap;
    edit.Pipeline.ApplyTaskEffects(info.Task, *info.FrameBitmap);
    if (keep) c.HookOut = *info.FrameBitmap;
  };
  transcoder->OnVideoInputHook = hook;
  transcoder->OnVideoOutputHook = hook;
  const int task = transcoder->AddTask(o.InputFileName, o.InputOptions);
  if (task < 0 || transcoder->SetOutput(task, o.OutputFileName, o.Output.Options, o.Output) < 0) {
    ADD_FAILURE() << transcoder->LastErrorText();
    return c;
  }
  edit.Pipeline.BeginTask(task, item);
  transcoder->StartTask(1);
  c.Finished = log.Wait() && log.EndOf(task).Finished;
  EXPECT_TRUE(c.Finished) << log.EndOf(task).ErrorText;
  edit.Pipeline.EndTasks();
  return c;
}

// The list as the main window hands it to the edit window: the clip alone,
// current.
ItemListState ClipList() {
  ItemListState state;
  state.ItemList.push_back(std::make_unique<TDVDItem>(H264Item()));
  state.CurrentItem = 0;
  state.CurrentDuration = 2 * kSec;
  return state;
}

TEST(EditToConversion, TheOutputIsTheCutTheCropAndThePreviewsPicture) {
  ItemListState state = ClipList();
  TDVDItem& item = *state.ItemList[0];
  TForm_EDIT edit(state);
  ASSERT_TRUE(edit.Created());
  edit.Timer_SEEK.setInterval(1);
  edit.FormActivate();
  ASSERT_EQ(edit.FrameBitmap.Width(), 640);

  // The cut: from the start to one second.
  edit.Edit2->setText("00:00:01");
  ASSERT_EQ(item.EndTime, 1 * kSec);
  // The crop: the band's corners dragged in to a 4:3 crop (which the option
  // builder does not pad) with even sides.
  edit.Crop_buttonMouseDown();
  const BandRect whole = edit.Crop.Band();
  BandRect chosen = whole;
  for (int left = 20; left < 60 && chosen == whole; ++left)
    for (int top = 10; top < 40 && chosen == whole; ++top)
      for (int right = 10; right < 40 && chosen == whole; ++right)
        for (int bottom = 10; bottom < 40; ++bottom) {
          const BandRect b = edit.Crop.Dragged(edit.Crop.Dragged(whole, BandGrip::TopLeft, left, top),
                                               BandGrip::BottomRight, -right, -bottom);
          edit.Crop.SetBand(b);
          const CropEdges e = edit.Crop.FromBand();
          // Even edges: the transcoder crops the 4:2:0 picture, whose colour
          // samples cover two pixels; an odd edge shifts them by half a pixel.
          if (e.Width() * 3 == e.Height() * 4 && e.Width() % 4 == 0 && e.Height() % 2 == 0 && e.Left % 2 == 0 &&
              e.Top % 2 == 0) {
            chosen = b;
            break;
          }
        }
  ASSERT_FALSE(chosen == whole);
  edit.Crop.SetBand(chosen);
  edit.CropBandChange();
  const int cropW = item.CropEditRight - item.CropEditLeft, cropH = item.CropEditBottom - item.CropEditTop;
  ASSERT_TRUE(item.Cropped);
  ASSERT_EQ(cropW % 2, 0);
  ASSERT_EQ(cropH % 2, 0);
  ASSERT_LT(cropW, 600);
  // Three point effects, typed into their fields.
  edit.SliderEdits[0]->setValue(60);    // Brightness
  edit.SliderEdits[2]->setValue(-120);  // Saturation
  edit.SliderEdits[9]->setValue(80);    // Red
  edit.stop_buttonClick();              // the start frame again: 0.2 s, source frame 5
  edit.RenderNow();
  const QImage preview = edit.Image->Picture().convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(preview.size(), QSize(cropW, cropH));
  QImage plain = ToImage(edit.FrameBitmap).copy(item.CropEditLeft, item.CropEditTop, cropW, cropH);
  edit.done(QDialog::Accepted);
  EXPECT_EQ(item.Brightness, 60);
  EXPECT_EQ(item.Saturation, -120);
  EXPECT_EQ(item.Red, 80);

  // The conversion at the crop's size.
  item.Width = cropW;
  item.Height = cropH;
  test::ScratchDir dir;
  const Converted converted = Convert(edit, item, dir / "", false);
  ASSERT_TRUE(converted.Finished);
  const TaskOptions& o = converted.Options;
  const Bitmap& hookIn = converted.HookIn;
  const Bitmap& hookOut = converted.HookOut;

  // Across the boundary: the transcoder hands its hook the picture the
  // preview decoded, and the pipeline makes of it what the preview showed.
  const QImage plainBgr = ToImage(edit.FrameBitmap).copy(item.CropEditLeft, item.CropEditTop, cropW, cropH);
  ASSERT_EQ(hookIn.Width(), cropW);
  EXPECT_EQ(ToImage(hookIn), plainBgr);
  EXPECT_EQ(ToImage(hookOut).convertToFormat(QImage::Format_RGB888), preview);

  const test::Probed probed = test::ProbeOutput(o.OutputFileName);
  ASSERT_TRUE(probed.ok);
  const test::ProbedStream* video = probed.first("video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->num("width"), cropW);
  EXPECT_EQ(video->num("height"), cropH);
  EXPECT_NEAR(probed.duration, 1.0, 0.1);

  // Output frame 5 is source frame 5: the preview's picture, not the plain one.
  const std::string frame5 = OutputFrame(o.OutputFileName, 5);
  const double withEffects = LumaPsnr(preview, frame5), withoutEffects = LumaPsnr(plain, frame5);
  EXPECT_GT(withEffects, 38.0);  // 42.6 dB measured
  EXPECT_LT(withoutEffects, withEffects - 10);
  RecordProperty("psnr_preview_db", std::to_string(withEffects));
  RecordProperty("psnr_plain_db", std::to_string(withoutEffects));
  std::printf("PSNR preview %.2f dB, plain %.2f dB, crop %dx%d\n", withEffects, withoutEffects, cropW, cropH);
}

// Without a crop every effect but the random ones, and the mirror, give the
// conversion's hook exactly the preview's picture.
TEST(EditToConversion, WithoutACropTheHookMakesThePreviewsPictureExactly) {
  ItemListState state = ClipList();
  TDVDItem& item = *state.ItemList[0];
  TForm_EDIT edit(state);
  edit.Timer_SEEK.setInterval(1);
  edit.FormActivate();
  edit.Edit2->setText("00:00:01");
  const int values[TForm_EDIT::kEffects] = {30, -40, 60, 2, 1, 2, 0, 0, 0, -20, 10, 25};
  for (int i = 0; i < TForm_EDIT::kEffects; ++i) edit.Sliders[static_cast<size_t>(i)]->setValue(values[i]);
  edit.SpeedButton2->click();  // mirror
  ASSERT_TRUE(edit.Pipeline.Mirror());
  edit.stop_buttonClick();
  edit.RenderNow();
  const QImage preview = edit.Image->Picture();
  const QImage plain = ToImage(edit.FrameBitmap);
  edit.done(QDialog::Accepted);
  item.Width = 640;
  item.Height = 480;
  test::ScratchDir dir;
  const Converted c = Convert(edit, item, dir / "", edit.Pipeline.Flip() || edit.Pipeline.Mirror());
  ASSERT_TRUE(c.Finished);
  EXPECT_EQ(ToImage(c.HookIn), plain);
  EXPECT_EQ(ToImage(c.HookOut), preview);
  EXPECT_NE(preview, plain);
}

}  // namespace
}  // namespace tess
