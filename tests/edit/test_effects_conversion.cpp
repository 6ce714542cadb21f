// Conversions through the real transcoder with the effect pipeline in its
// hooks, as the main window wires them: the option builder decides the hook
// of each task, the task's snapshot decides its strengths, and the changed
// frame is what gets encoded.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "core/option_builder.h"
#include "edit/effects/effect_pipeline.h"
#include "media/transcoder.h"
#include "tests/media/fixture_paths.h"
#include "tests/media/test_transcoder_util.h"
#include "tests/support/file_item.h"

namespace tess::effects {
namespace {

using test::MediaFixture;
using test::RunCapture;
using test::ShellQuote;

// A 320 x 240 uniform grey (0x808080) file to a ".mov" of the given size.
TDVDItem GreyItem(const std::string& name, int width, int height) {
  TDVDItem it = testing::FileItemFor(MediaFixture(test::fixture::kUniformMkv), name, ".mov", 320, 240);
  it.Width = width;
  it.Height = height;
  it.VideoBitrate = 2000000;
  it.SourceVideoCodec = "ffv1";
  it.StartTime = 0;
  it.EndTime = 600000;
  return it;
}

// The middle pixel of the output's last picture as R, G, B.
std::array<int, 3> MiddlePixel(const std::string& path, int w, int h) {
  const std::string raw = RunCapture("ffmpeg -nostdin -v error -sseof -0.2 -i " + ShellQuote(path) +
                                     " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  const size_t at = (static_cast<size_t>(h / 2) * w + w / 2) * 3;
  if (raw.size() < at + 3) return {-1, -1, -1};
  return {static_cast<uint8_t>(raw[at]), static_cast<uint8_t>(raw[at + 1]), static_cast<uint8_t>(raw[at + 2])};
}

TEST(EffectsConversion, HookedFramesCarryTheirTasksEffects) {
  test::ScratchDir dir;
  OptionContext context;
  context.OutputFolder = dir / "";
  context.AudioEncoderIndex = 1;
  std::set<std::string> taken;
  context.TakenNames = &taken;

  struct Job {
    TDVDItem item;
    bool inputHook, outputHook;
    TaskOptions options;
    int task = -1;
  };
  std::vector<Job> jobs;
  jobs.push_back({GreyItem("brighter_up", 640, 480), true, false, {}});     // larger: before scaling
  jobs.push_back({GreyItem("redder_down", 160, 120), false, true, {}});     // smaller: after scaling
  jobs.push_back({GreyItem("plain", 160, 120), false, false, {}});          // no effects: no hook
  jobs[0].item.Brightness = 50;
  jobs[1].item.Red = 100;

  EffectPipeline pipeline;
  test::EventLog log;
  auto transcoder = media::CreateTranscoder();
  log.Attach(*transcoder);
  std::set<std::pair<int, int>> inputSizes, outputSizes;
  std::mutex sizesLock;
  transcoder->OnVideoInputHook = [&](const media::THookInfo& info) {
    {
      std::lock_guard<std::mutex> l(sizesLock);
      inputSizes.insert({info.FrameBitmap->Width(), info.FrameBitmap->Height()});
    }
    pipeline.ApplyTaskEffects(info.Task, *info.FrameBitmap);
  };
  transcoder->OnVideoOutputHook = [&](const media::THookInfo& info) {
    {
      std::lock_guard<std::mutex> l(sizesLock);
      outputSizes.insert({info.FrameBitmap->Width(), info.FrameBitmap->Height()});
    }
    pipeline.ApplyTaskEffects(info.Task, *info.FrameBitmap);
  };

  for (Job& job : jobs) {
    job.options = BuildTaskOptions(job.item, context);
    taken.insert(job.options.OutputFileName);
    EXPECT_EQ(job.options.Output.VideoInputHook, job.inputHook) << job.item.OutputName;
    EXPECT_EQ(job.options.Output.VideoOutputHook, job.outputHook) << job.item.OutputName;
    job.task = transcoder->AddTask(job.options.InputFileName, job.options.InputOptions);
    ASSERT_GE(job.task, 0) << transcoder->LastErrorText();
    ASSERT_GE(transcoder->SetOutput(job.task, job.options.OutputFileName, job.options.Output.Options,
                                    job.options.Output),
              0)
        << transcoder->LastErrorText();
    pipeline.BeginTask(job.task, job.item);
  }
  transcoder->StartTask(3);
  ASSERT_TRUE(log.Wait());
  pipeline.EndTasks();
  for (const Job& job : jobs) ASSERT_TRUE(log.EndOf(job.task).Finished) << log.EndOf(job.task).ErrorText;

  // The hooks saw 24-bit pictures of the smaller size of each task.
  EXPECT_EQ(inputSizes, (std::set<std::pair<int, int>>{{320, 240}}));
  EXPECT_EQ(outputSizes, (std::set<std::pair<int, int>>{{160, 120}}));

  const auto brighter = MiddlePixel(jobs[0].options.OutputFileName, 640, 480);
  const auto redder = MiddlePixel(jobs[1].options.OutputFileName, 160, 120);
  const auto plain = MiddlePixel(jobs[2].options.OutputFileName, 160, 120);
  // 128 grey: Brightness +50 gives 128 + 127 * 50 div 256 = 152; Red +100 228.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(plain[k], 128, 4) << k;
    EXPECT_NEAR(brighter[k], 152, 4) << k;
  }
  EXPECT_NEAR(redder[0], 228, 6);
  EXPECT_NEAR(redder[1], 128, 8);
  EXPECT_NEAR(redder[2], 128, 8);
}

}  // namespace
}  // namespace tess::effects
