// Every bitmap FFmpeg's scaler writes or reads: the hooks of a conversion,
// the preview's pictures and the decoder's thumbnails, at sizes whose rows
// end off the scaler's SIMD blocks. The scaler is not instrumented, so these
// cases matter most under valgrind's memcheck (the "memcheck." tests of
// CTest run them there); in the sanitizer build they check the results.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "media/decoder.h"
#include "media/player.h"
#include "tests/media/test_transcoder_util.h"

namespace tess::test {
namespace {

using namespace std::chrono_literals;

// A short clip of an odd picture size (4:4:4, since 4:2:0 needs even sizes):
// rows of 719 pixels end inside a SIMD block.
std::string OddClip(const ScratchDir& dir) {
  return MakeClip(dir / "odd.mkv",
                  "-f lavfi -i testsrc=size=719x405:rate=25:duration=0.2 -c:v ffv1 -pix_fmt yuv444p");
}

TEST(ScalerBuffers, HookedConversionsStayInsideTheirBitmaps) {
  ScratchDir dir;
  const std::string clip = OddClip(dir);
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  std::atomic<int> hooked{0};
  auto touch = [&](const media::THookInfo& info) {
    Bitmap& b = *info.FrameBitmap;
    b.Row(b.Height() - 1)[b.Stride() - 1] ^= 1;  // the last byte of the last row is ours
    ++hooked;
  };
  t->OnVideoInputHook = touch;
  t->OnVideoOutputHook = touch;
  media::TOutputOptions input, output;
  input.VideoInputHook = true;
  output.VideoOutputHook = true;
  // The sizes that overran: a 719x405 input hook, a 360x240 output hook.
  const int a = t->AddTask(clip, "");
  const int b = t->AddTask(clip, "");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(t->SetOutput(a, dir / "in.mp4", " -c:v mpeg4 -vf \"scale=360:240\"", input), 0)
      << t->LastErrorText();
  ASSERT_GE(t->SetOutput(b, dir / "out.mp4", " -c:v mpeg4 -vf \"scale=360:240\"", output), 0)
      << t->LastErrorText();
  t->StartTask(2);
  ASSERT_TRUE(log.Wait(300));
  EXPECT_TRUE(log.EndOf(a).Finished) << log.EndOf(a).ErrorText;
  EXPECT_TRUE(log.EndOf(b).Finished) << log.EndOf(b).ErrorText;
  EXPECT_GE(hooked.load(), 8);  // five pictures each
}

TEST(ScalerBuffers, PreviewPicturesStayInsideTheirBitmaps) {
  ScratchDir dir;
  const std::string clip = OddClip(dir);
  for (int bits : {24, 32}) {
    media::TFFPlayer player(nullptr);
    player.BitmapBits = bits;
    std::atomic<int> shown{0};
    player.VideoHook = [&](Bitmap& b, int64_t) {
      EXPECT_EQ(b.Width(), 719);
      ++shown;
    };
    ASSERT_TRUE(player.OpenAndPlay(clip)) << player.LastError();
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (player.State() != media::PlayState::End && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    player.StopPlay();
    EXPECT_GE(shown.load(), 1) << bits << " bits";
  }
}

TEST(ScalerBuffers, ThumbnailsAndSnapshotsStayInsideTheirBitmaps) {
  ScratchDir dir;
  const std::string clip = OddClip(dir);
  for (int bits : {24, 32}) {
    media::TFFDecoder decoder;
    decoder.BitmapBits = bits;
    ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.SeekTo(0, 100000));
    ASSERT_TRUE(decoder.DecodeNextFrame(-1));
    Bitmap bmp;
    ASSERT_TRUE(decoder.FrameToBitmap(bmp));
    EXPECT_EQ(bmp.Width(), 719);
    EXPECT_EQ(bmp.Height(), 405);
    EXPECT_EQ(bmp.BitsPerPixel(), bits);
    decoder.CloseFile();
  }
}

}  // namespace
}  // namespace tess::test
