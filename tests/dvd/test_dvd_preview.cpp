// The preview player over a DVD title of the fixture disc: the same player
// the main window uses, opening the "opendvd:" URL the window builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "media/player.h"
#include "test_dvd_stream_helpers.h"

namespace tess {
namespace {

using namespace std::chrono_literals;

// Plays one chapter through the real player with a sink that only counts the sound frames handed
// to it, so no audio device is needed. The player's callbacks collect positions and states in
// lists guarded by a mutex, and the test polls the last state until it is the end. Only then are
// the order of positions, the duration, the sound count and the last picture checked. A paused
// seek from the finished state and a stop follow, so the order of the steps matters.
class SilentSink : public media::AudioSink {
 public:
  explicit SilentSink(std::atomic<int64_t>* frames) : frames_(frames) {}
  bool Open(int, int) override { return true; }
  void Close() override {}
  void Write(const int16_t*, int frames) override { *frames_ += frames; }
  // Reports an empty queue, as the frames are dropped as soon as they are counted.
  int64_t QueuedUs() const override { return 0; }
  void SetPaused(bool) override {}
  void Clear() override {}

 private:
  std::atomic<int64_t>* frames_;
};

TEST(DvdPreview, ATitleChapterPlaysToItsEndAndSeeksWithinAPicture) {
  media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
  std::atomic<int64_t> soundFrames{0};
  // The counter is declared before the player and so outlives it and the sinks that point to it.
  media::TFFPlayer player([&] { return std::make_unique<SilentSink>(&soundFrames); });
  std::mutex m;
  std::vector<int64_t> positions;
  std::vector<media::PlayState> states;
  player.OnPosition = [&](int64_t p) {
    std::lock_guard lk(m);
    positions.push_back(p);
  };
  player.OnState = [&](media::PlayState s) {
    std::lock_guard lk(m);
    states.push_back(s);
  };
  auto ended = [&] {
    std::lock_guard lk(m);
    return !states.empty() && states.back() == media::PlayState::End;
  };

  // NTSC title 1 from its third chapter: 54 pictures at 30000/1001.
  const std::string url =
      dvdtest::Url(dvdfx::Path(dvdfx::kNtscIso), 1, 3, 3, dvdfx::kAudio440StereoId, 0, 2, 0);
  player.StartPosition = 1000000;
  ASSERT_TRUE(player.OpenAndPlay(url)) << player.LastError();
  // The chapter lasts about 1.8 s and play starts at 1 s, so the limit is only reached when the
  // end state fails to come.
  const auto until = std::chrono::steady_clock::now() + 8s;
  while (!ended() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ended());
  {
    std::lock_guard lk(m);
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.front(), 1000000);
    EXPECT_NEAR(double(positions.back()), double(player.Duration()), 1000.0);
  }
  // 54 pictures of 1001/30000 s make 1801800 microseconds, with 2 allowed for rounding.
  EXPECT_NEAR(double(player.Duration()), 54 * 1001 * 1000000.0 / 30000, 2.0);
  EXPECT_GT(soundFrames.load(), 0);
  const Bitmap shown = player.CurrentFrameBitmap();
  EXPECT_EQ(shown.Width(), 720);
  EXPECT_EQ(shown.Height(), 480);

  // Sought from its end, the title rests paused at the new place.
  ASSERT_TRUE(player.SeekPlay(0, true, 500000));
  EXPECT_EQ(player.State(), media::PlayState::Pause);
  EXPECT_GE(player.PlayPosition(), 500000);
  // One picture lasts about 33367 microseconds. Picture 15, counted from 0, is at 500500, the
  // first one not before the requested 500000.
  EXPECT_LT(player.PlayPosition(), 500000 + 33367 + 2);
  player.StopPlay();
  EXPECT_EQ(player.State(), media::PlayState::Stop);
}

}  // namespace
}  // namespace tess
