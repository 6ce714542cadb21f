// A run of three items from the real main window, offscreen: Run, the status
// line and the locked controls while it converts, the finished outputs.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <QToolButton>
#include <memory>

#include "app/forms.h"
#include "app/main_window.h"
#include "edit/edit_window.h"
#include "widgets/vorn_image.h"
#include "widgets/vorn_button.h"
#include "tests/app/qt_app.h"
#include "tests/core/test_conversion_items.h"
#include "tests/media/test_transcoder_util.h"

namespace tess {
namespace {

// A main window on a fake desktop whose conversions write into out, without
// the finishing sound.
struct ConvertingWindow {
  test::ScratchDir out;
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  int afterActions = 0;

  ConvertingWindow() {
    settings.values["Setup/OutputDIR"] = out / "";
    settings.values["Setup/Sound"] = "0";
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    form->ConversionHooks.AfterConversion = [this] { ++afterActions; };
  }
};

// An item of the clip to the MP4 profile: H.264 at 768 kb/s, 25 pictures a
// second, AAC stereo at 44.1 kHz.
std::unique_ptr<TDVDItem> Mp4Item(const std::string& clip, int number, int64_t duration, int width, int height) {
  return test::Mp4ItemOf(clip, number, duration, width, height, 768000, 128000);
}

TEST(ConvertWindow, ThreeItemsConvertFromTheWindow) {
  test::ScratchDir in;
  // Long enough for a few status ticks while three tasks run side by side.
  const std::string clip = test::MakeClip(in / "holiday.mp4",
                                          "-f lavfi -i testsrc2=size=640x480:rate=25:duration=12 -f lavfi -i "
                                          "sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 -preset "
                                          "ultrafast -pix_fmt yuv420p -c:a aac -shortest");
  ConvertingWindow w;
  TForm1& form = *w.form;
  const test::ScratchDir& out = w.out;
  testing::FakeDesktop& desktop = w.desktop;
  ASSERT_TRUE(form.Created());
  form.show();
  for (int i = 1; i <= 3; ++i) {
    auto item = Mp4Item(clip, i, 12000000, 480, 360);
    // The source facts a load shows in the row.
    item->SourceSizeText = "1.9 MB";
    item->DurationText = "00:00:12";
    item->SourceFormat = "MP4";
    item->OutputSizeText = "1.1 MB";
    item->TitleInfo.Width = 640;
    item->TitleInfo.Height = 480;
    form.State.ItemList.push_back(std::move(item));
  }
  // As a load leaves the list: the empty-list picture gone, the rows drawn.
  form.LOGO_panel->hide();
  form.State.CurrentItem = 0;
  form.PaintBox1Paint();
  QTest::mouseClick(form.RUN_Button, Qt::LeftButton, {}, QPoint(52, 52));
  ASSERT_TRUE(form.Conversion()->Running()) << (desktop.messages.empty() ? "" : desktop.messages[0].toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.lblStatus->text().isEmpty() || !form.Conversion()->Running(); },
                              60000));
  ASSERT_TRUE(form.Conversion()->Running()) << "the run ended before its first status tick";

  // While it runs: the status line, the cancel button in place of Run, the
  // window's own controls locked but close and minimise usable.
  const QRegularExpression status(
      "^\\d{1,3}%,  CurrentTask:[1-3]/3,  FPS: \\d+,  Elapsed time: \\d\\d:\\d\\d:\\d\\d,/ Remaining time: "
      "(\\?\\?:\\?\\?:\\?\\?|\\d\\d:\\d\\d:\\d\\d)$");
  EXPECT_TRUE(status.match(form.lblStatus->text()).hasMatch()) << form.lblStatus->text().toStdString();
  EXPECT_TRUE(form.cancel_Button->isVisible() && form.cancel_Button->isEnabled());
  EXPECT_FALSE(form.RUN_Button->isVisible());
  EXPECT_FALSE(form.VornButton1->isEnabled());
  EXPECT_FALSE(form.Option_button->isEnabled());
  EXPECT_TRUE(form.CloseButton->isEnabled());
  EXPECT_TRUE(form.VornButton6->isEnabled());
  for (const auto& item : form.State.ItemList) {
    EXPECT_GE(item->Percent, 0);
    EXPECT_LE(item->Percent, 100);
    if (item->Percent < 100) {
      EXPECT_TRUE(item->RowStatus == "Waiting..." || item->RowStatus.rfind("Elapsed time: ", 0) == 0)
          << item->RowStatus;
    }
  }
  const QString shots = QStringLiteral(TESS_PROGRAM_DIR "/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(form.grab().save(shots + "/convert_running.png"));

  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Conversion()->Running(); }, 240000));
  EXPECT_TRUE(desktop.messages.empty()) << desktop.messages[0].toStdString();
  EXPECT_EQ(w.afterActions, 1);
  EXPECT_TRUE(form.RUN_Button->isVisible() && form.RUN_Button->isEnabled());
  EXPECT_FALSE(form.cancel_Button->isVisible());
  EXPECT_TRUE(form.VornButton1->isEnabled());
  EXPECT_FALSE(form.Timer1->isActive());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(form.State.ItemList[i - 1]->Percent, 100);
    const std::string file = out / ("holiday_mp4_Output_" + std::to_string(i) + ".mp4");
    test::Probed p = test::ProbeOutput(file);
    ASSERT_TRUE(p.ok) << file;
    const test::ProbedStream* v = p.first("video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ((*v)["codec_name"], "h264");
    EXPECT_EQ(v->num("width"), 480);
    EXPECT_EQ(v->num("height"), 360);
    EXPECT_NEAR(p.duration, 12.0, 0.1);
  }
  EXPECT_EQ(form.State.LastOutputFile.rfind(out / "holiday_mp4_Output_", 0), 0u);
}

// The main window converts through the edit window's pipeline: the mirror
// the user left down there is in the output, though no strength is set.
TEST(ConvertWindow, TheEditWindowsMirrorReachesTheOutput) {
  test::ScratchDir in;
  const std::string clip = test::MakeClip(in / "halves.mp4",
                                          "-f lavfi -i color=c=red:s=160x120:r=25:d=1 -vf "
                                          "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill -c:v libx264 -preset "
                                          "ultrafast -pix_fmt yuv420p");
  ConvertingWindow w;
  TForm1& form = *w.form;
  ASSERT_TRUE(form.Created());
  TForm_EDIT edit(form.State);
  Form_EDIT = &edit;
  form.State.ItemList.push_back(Mp4Item(clip, 1, 1000000, 160, 120));
  form.State.CurrentItem = 0;
  edit.SpeedButton2->click();  // mirror, left in the edit window
  form.show();
  form.RUN_ButtonClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Conversion()->Running(); }, 120000));
  EXPECT_EQ(w.afterActions, 1);
  Form_EDIT = nullptr;
  const std::string raw = test::RunCapture("ffmpeg -nostdin -v error -i " +
                                           test::ShellQuote(w.out / "halves_mp4_Output_1.mp4") +
                                           " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(raw.size(), 160u * 120u * 3u);
  const auto at = [&](int x, int k) { return static_cast<uint8_t>(raw[(60u * 160u + x) * 3u + k]); };
  EXPECT_GT(at(20, 2), 180);  // blue now at the left
  EXPECT_LT(at(20, 0), 80);
  EXPECT_GT(at(140, 0), 180);  // red at the right
  EXPECT_LT(at(140, 2), 80);
}

}  // namespace
}  // namespace tess
