// The preview player against the lavfi fixtures, in real time on short
// stretches (StartPosition keeps most runs under a second), with a sound
// sink that records what it is given.
#include "media/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fixture_paths.h"
#include "media/decoder.h"
#include "test_transcoder_util.h"

namespace tess::media {
namespace {

using namespace std::chrono_literals;
using test::MediaFixture;
namespace fixture = test::fixture;

// Polls from the calling thread with no lock of its own, so the predicate may take one. The
// predicate is tested before the clock, so a condition that already holds returns true without a
// sleep, even with a limit of zero.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The log shared by the test body, the sink and the player's callbacks, which may run on different
// threads; hold m for each access to the fields below it.
struct Recorded {
  std::mutex m;
  std::vector<PlayState> states;
  std::vector<int64_t> positions;
  std::vector<std::string> errors;
  std::vector<int16_t> samples;
  int opens = 0, frames = 0, hooked = 0;
  int hookWidth = 0, hookBits = 0;
  bool sinkOpened = false;
};

class RecordingSink : public AudioSink {
 public:
  // With device false, Open reports failure, which stands for a machine without sound output.
  RecordingSink(std::shared_ptr<Recorded> r, bool device) : r_(std::move(r)), device_(device) {}
  bool Open(int, int channels) override {
    std::lock_guard lk(r_->m);
    r_->sinkOpened = device_;
    channels_ = channels;
    return device_;
  }
  void Close() override {}
  // A frame is one sample per channel, interleaved: 4800 stereo frames append 9600 values. Clear
  // leaves the log alone, so it holds what was handed over, even if a seek later discarded it.
  void Write(const int16_t* s, int frames) override {
    std::lock_guard lk(r_->m);
    r_->samples.insert(r_->samples.end(), s, s + size_t(frames) * channels_);
  }
  int64_t QueuedUs() const override { return 0; }  // heard at once: the wall clock paces
  void SetPaused(bool) override {}
  void Clear() override {}

 private:
  std::shared_ptr<Recorded> r_;
  bool device_;
  int channels_ = 2;
};

// Ties a player to its log. The callbacks capture the shared pointer by value and not the rig, so
// the log lives as long as a callback that writes to it. The player is declared after the log and
// is destroyed first.
struct PlayerRig {
  std::shared_ptr<Recorded> rec = std::make_shared<Recorded>();
  std::unique_ptr<TFFPlayer> player;

  explicit PlayerRig(bool device = true) {
    auto r = rec;
    player = std::make_unique<TFFPlayer>([r, device] { return std::make_unique<RecordingSink>(r, device); });
    auto& p = *player;
    // Without a dispatcher the events come on the thread that raised them.
    p.OnState = [r](PlayState s) {
      std::lock_guard lk(r->m);
      r->states.push_back(s);
    };
    p.OnPosition = [r](int64_t us) {
      std::lock_guard lk(r->m);
      r->positions.push_back(us);
    };
    p.OnFileOpen = [r] {
      std::lock_guard lk(r->m);
      ++r->opens;
    };
    p.OnFrame = [r] {
      std::lock_guard lk(r->m);
      ++r->frames;
    };
    p.OnError = [r](const std::string& e) {
      std::lock_guard lk(r->m);
      r->errors.push_back(e);
    };
    // The size and depth are overwritten at each picture, so a test reads those of the last one;
    // only the count adds up.
    p.VideoHook = [r](Bitmap& b, int64_t) {
      std::lock_guard lk(r->m);
      ++r->hooked;
      r->hookWidth = b.Width();
      r->hookBits = b.BitsPerPixel();
    };
  }
  // An empty log also reads as Stop, so this alone can't tell a stopped player from one that
  // raised no event.
  PlayState LastState() {
    std::lock_guard lk(rec->m);
    return rec->states.empty() ? PlayState::Stop : rec->states.back();
  }
  // Looks at the newest event every 5 ms, not at the history: a state that is soon replaced can be
  // missed. Use it for states that last, such as End.
  bool WaitForState(PlayState s, std::chrono::milliseconds limit = 8s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (LastState() == s) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

TEST(Player, PlaysToTheEndWithRisingPositionsThenRestsForAResumeFromTheStart) {
  PlayerRig rig;
  auto& p = *rig.player;
  p.StartPosition = 1200000;
  ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4))) << p.LastError();
  EXPECT_EQ(p.StartPosition, 0) << "the start position is for one open only";
  ASSERT_TRUE(rig.WaitForState(PlayState::End));
  EXPECT_TRUE(p.IsPausedOrIdle());
  {
    // The lock ends with this block, before ResumePlay. The callbacks take the same non-recursive
    // mutex, so an event raised while the test held it would block, or deadlock on this very
    // thread.
    std::lock_guard lk(rig.rec->m);
    ASSERT_FALSE(rig.rec->positions.empty());
    EXPECT_TRUE(std::is_sorted(rig.rec->positions.begin(), rig.rec->positions.end()));
    EXPECT_GE(rig.rec->positions.front(), 1200000);
    // Pictures are 40 ms apart at 25 fps, so the first one at or after 1.2 s falls within this 50
    // ms window.
    EXPECT_LT(rig.rec->positions.front(), 1250000);
    // The last position is the duration itself: the time of the last picture, about 40 ms earlier,
    // would miss the 1 ms tolerance.
    EXPECT_NEAR(double(rig.rec->positions.back()), double(p.Duration()), 1000.0);
    EXPECT_NEAR(double(p.Duration()), 2000000.0, 50000.0);
    EXPECT_EQ(rig.rec->opens, 1);
    EXPECT_GE(rig.rec->hooked, 15) << "about 20 pictures in 0.8 s at 25 fps";
    EXPECT_EQ(rig.rec->hookWidth, 640);
    EXPECT_EQ(rig.rec->hookBits, 24);
    EXPECT_GT(rig.rec->frames, 0);
    EXPECT_FALSE(rig.rec->samples.empty());
    EXPECT_TRUE(rig.rec->errors.empty());
    ASSERT_GE(rig.rec->states.size(), 2u);
    EXPECT_EQ(rig.rec->states.front(), PlayState::Play);
    rig.rec->positions.clear();
  }
  Bitmap shown = p.CurrentFrameBitmap();
  EXPECT_EQ(shown.Width(), 640);
  EXPECT_EQ(shown.Height(), 480);

  // At the end the position stands near 2000000, so a value below 500000 can only come from the
  // restart. The state is Resume as soon as the call returns and remains so while playing.
  p.ResumePlay();
  EXPECT_EQ(p.State(), PlayState::Resume);
  // Under load the seek to the start may take longer than the play from it.
  EXPECT_TRUE(WaitUntil([&] { return p.PlayPosition() < 500000; })) << "resuming at the end starts over";
  EXPECT_EQ(p.State(), PlayState::Resume);
}

TEST(Player, PlaysSilentWithoutASoundDevice) {
  PlayerRig rig(/*device=*/false);
  auto& p = *rig.player;
  p.StartPosition = 1500000;
  ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4)));
  // The end must be reached with no sink to pace the pictures. Half a second at 25 fps holds about
  // 12 of them, so more than 5 leaves room on a slow machine.
  ASSERT_TRUE(rig.WaitForState(PlayState::End));
  std::lock_guard lk(rig.rec->m);
  EXPECT_TRUE(rig.rec->samples.empty());
  EXPECT_GT(rig.rec->hooked, 5);
}

// A device that plays at half speed: the pictures follow what is heard,
// not the wall clock.
class HalfSpeedSink : public AudioSink {
 public:
  bool Open(int rate, int channels) override {
    rate_ = rate;
    channels_ = channels;
    // Hearing is counted from the open, so the modelled device starts to drain before the first
    // write.
    start_ = std::chrono::steady_clock::now();
    return true;
  }
  void Close() override {}
  // Widened before the product, since 4800 frames times 1000000 overflows an int. At 48000 Hz
  // those frames add 100000 us.
  void Write(const int16_t*, int frames) override { writtenUs_ += int64_t(frames) * 1000000 / rate_; }
  int64_t QueuedUs() const override {
    const int64_t wall = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    // What was written less what was heard at half speed: 300000 us written and 400000 us elapsed
    // leave 100000 queued. Floored at zero, because a device that has run dry doesn't owe sound.
    return std::max<int64_t>(0, writtenUs_ - wall / 2);
  }
  void SetPaused(bool) override {}
  void Clear() override {}

 private:
  int rate_ = 48000, channels_ = 2;
  std::atomic<int64_t> writtenUs_{0};
  std::chrono::steady_clock::time_point start_;
};

TEST(Player, PicturesFollowTheSoundClock) {
  TFFPlayer p([] { return std::make_unique<HalfSpeedSink>(); });
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4)));
  ASSERT_TRUE(WaitUntil([&] { return p.PlayPosition() >= 200000; }));
  const int64_t wall = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - opened).count();
  const int64_t at = p.PlayPosition();
  p.StopPlay();
  EXPECT_GT(wall, 350000) << "200 ms of sound take 400 ms to hear";
  // With 400000 us elapsed, about 200000 are heard and the limit is 300000; pictures paced by the
  // wall clock would stand near 400000 and fail.
  EXPECT_LT(at, wall / 2 + 100000);
}

// SDL's dummy driver: a device that takes sound at its real rate.
TEST(Player, SdlDeviceQueuesClearsAndPacesThePictures) {
  // Set before the first sink is opened. It stays set for the process, so it also holds for the
  // player further down.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto sink = MakeSdlAudioSink();
  ASSERT_TRUE(sink->Open(48000, 2));
  std::vector<int16_t> tenth(4800 * 2, 100);
  // Paused before the write so that nothing drains in between and the queue can be compared
  // exactly: 4800 frames at 48000 Hz are 100000 us.
  sink->SetPaused(true);
  sink->Write(tenth.data(), 4800);
  EXPECT_EQ(sink->QueuedUs(), 100000);
  sink->Clear();
  EXPECT_EQ(sink->QueuedUs(), 0);
  sink->Close();
  // A rate of zero must be refused with false.
  EXPECT_FALSE(sink->Open(0, 2));

  TFFPlayer p;
  const auto opened = std::chrono::steady_clock::now();
  p.StartPosition = 1500000;
  ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4)));
  ASSERT_TRUE(WaitUntil([&] { return p.State() == PlayState::End; }));
  const auto took = std::chrono::steady_clock::now() - opened;
  EXPECT_GE(took, 400ms) << "half a second of sound is heard in full";
  EXPECT_NEAR(double(p.PlayPosition()), double(p.Duration()), 1000.0);
}

TEST(Player, SeekWhilePausedShowsThePictureAtThePositionAndStaysPaused) {
  PlayerRig rig;
  auto& p = *rig.player;
  p.BitmapBits = 32;
  ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4), /*paused=*/true));
  EXPECT_EQ(p.State(), PlayState::Pause);
  // Targets between key frames (GOP 12) and on a picture's own time.
  for (int64_t target : {1000000, 520000, 1880000, 0}) {
    // With wait set, the position can be read as soon as the call returns. The range from the
    // target up to 40 ms past it holds just one picture. Keys lie 480 ms apart, so 1880000 has to
    // be decoded forward from the key at 1440000.
    ASSERT_TRUE(p.SeekPlay(4, /*wait=*/true, target));
    EXPECT_GE(p.PlayPosition(), target) << target;
    EXPECT_LT(p.PlayPosition(), target + 40000) << target;
  }
  Bitmap shown = p.CurrentFrameBitmap();
  EXPECT_EQ(shown.BitsPerPixel(), 32);
  EXPECT_FALSE(shown.Empty());
  const int64_t at = p.PlayPosition();
  // Five picture periods, long enough for a player that had started running to move on.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(p.PlayPosition(), at);
  EXPECT_EQ(p.State(), PlayState::Pause);
  // The open and the seeks in pause showed pictures without a sound.
  std::lock_guard lk(rig.rec->m);
  EXPECT_TRUE(rig.rec->samples.empty()) << rig.rec->samples.size();
}

// A clip whose key pictures lie 4 s apart (keys at 0, 4 and 8 s of 9 s at
// 25 fps): a seek to the exact picture decodes up to 99 pictures, a seek to
// the key picture one.
std::string LongGopClip(const test::ScratchDir& dir) {
  // Equal keyint and min-keyint with scene cuts off pin the keys: 100 pictures at 25 fps are
  // exactly 4 s. The expected times in the tests that use this clip rest on it.
  return test::MakeClip(dir / "long_gop.mp4",
                        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=9 -c:v libx264 -preset ultrafast "
                        "-x264-params keyint=100:min-keyint=100:scenecut=0 -pix_fmt yuv420p");
}

// The picture the decoder gives at a position, for comparing with what the
// player shows.
Bitmap ExactPicture(const std::string& clip, int64_t at, int64_t* time) {
  TFFDecoder decoder;
  Bitmap b;
  // The chain stops at the first step that fails and leaves the bitmap empty; callers check the
  // returned time before they compare pictures.
  if (decoder.OpenFile(clip) && decoder.SeekTo(4, at) && decoder.DecodeNextFrame(-1)) decoder.FrameToBitmap(b);
  *time = decoder.FrameTime();
  return b;
}

// Mean absolute difference of two 24-bit pictures of one size; 255 when
// their sizes differ.
double MeanDifference(const Bitmap& a, const Bitmap& b) {
  // The empty test also keeps the division below from a zero divisor. Past this line both bitmaps
  // have the same size.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 255;
  int64_t sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) sum += std::abs(int(a.Row(y)[x]) - int(b.Row(y)[x]));
  // Only the three bytes of each pixel count, not the padding at the end of a row. Pictures that
  // differ by 1 in each byte give 1.0.
  return double(sum) / (int64_t(a.Width()) * 3 * a.Height());
}

TEST(Player, AKeySeekShowsTheKeyPictureAndAnExactSeekThePictureItself) {
  test::ScratchDir dir;
  const std::string clip = LongGopClip(dir);
  PlayerRig rig(/*device=*/false);
  auto& p = *rig.player;
  ASSERT_TRUE(p.OpenAndPlay(clip, /*paused=*/true)) << p.LastError();
  struct Case {
    int flags;
    int64_t target, shows;
  };
  // Flags 0 goes back to the key at or before the target, so 3990000 shows 0 although the key at
  // 4000000 is nearer. Flags 4 takes the first picture at or after it: 6500000 lies between
  // 6480000 and 6520000 and shows the latter.
  for (Case c : {Case{0, 6500000, 4000000}, Case{0, 3990000, 0}, Case{4, 6500000, 6520000}, Case{0, 8100000, 8000000},
                 Case{4, 3990000, 4000000}}) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " to " << c.target);
    ASSERT_TRUE(p.SeekPlay(c.flags, /*wait=*/true, c.target));
    EXPECT_EQ(p.PlayPosition(), c.shows);
    int64_t time = -1;
    const Bitmap want = ExactPicture(clip, c.shows, &time);
    // Proves that the reference is the picture meant, before the player's picture is measured
    // against it.
    ASSERT_EQ(time, c.shows);
    EXPECT_LT(MeanDifference(p.CurrentFrameBitmap(), want), 1.0);
  }
  EXPECT_EQ(p.State(), PlayState::Pause);
}

// Seeks asked for while a key picture is being decoded (the player's thread
// is held in the video hook) wait for it; then only the latest is served.
TEST(Player, KeySeeksThatComeDuringADecodeAreServedOnlyByTheLatest) {
  test::ScratchDir dir;
  const std::string clip = LongGopClip(dir);
  TFFPlayer p([] { return std::unique_ptr<AudioSink>(); });
  std::mutex m;
  std::condition_variable cv;
  bool held = false, inHook = false;
  std::vector<int64_t> shown;
  // Records the picture, reports that the thread is inside, then stays while held is set. The wait
  // gives up the mutex so the test can go on, and its 10 s limit keeps a failed test from holding
  // the player's thread for good.
  p.VideoHook = [&](Bitmap&, int64_t pts) {
    std::unique_lock lk(m);
    shown.push_back(pts);
    inHook = true;
    cv.notify_all();
    cv.wait_for(lk, 10s, [&] { return !held; });
    inHook = false;
  };
  ASSERT_TRUE(p.OpenAndPlay(clip, /*paused=*/true));
  ASSERT_TRUE(WaitUntil([&] { return !p.CurrentFrameBitmap().Empty(); }));
  {
    // Armed only once the opening picture has been shown, and the list emptied, so that what
    // follows comes from the seeks.
    std::lock_guard lk(m);
    held = true;
    shown.clear();
  }
  // Must not wait: the player's thread is about to be held in the hook, and only this thread can
  // release it.
  ASSERT_TRUE(p.SeekPlay(0, false, 5000000));
  {
    std::unique_lock lk(m);
    // The next seeks may be sent only once the thread is known to be in the hook; sent sooner, one
    // could replace the first seek.
    ASSERT_TRUE(cv.wait_for(lk, 8s, [&] { return inHook; }));
  }
  // The last target, 6 s, has its key at 4000000. Serving 1 s would add 0 to the list, and 8.5 s
  // would add 8000000.
  for (int64_t at : {1000000, 8500000, 6000000}) ASSERT_TRUE(p.SeekPlay(0, false, at));
  {
    // Changed under the mutex, so the notify can't slip in between the hook's check of held and
    // its sleep.
    std::lock_guard lk(m);
    held = false;
  }
  cv.notify_all();
  auto count = [&] {
    std::lock_guard lk(m);
    return shown.size();
  };
  ASSERT_TRUE(WaitUntil([&] { return count() >= 2; }));
  std::this_thread::sleep_for(150ms);  // nothing more comes
  std::lock_guard lk(m);
  EXPECT_EQ(shown, (std::vector<int64_t>{4000000, 4000000})) << "1 s and 8.5 s are dropped";
}

// A picture tagged BT.709 full range shows in the preview in the colours
// the decoder gives it everywhere else (thumbnails, snapshots, the edit
// window), not converted as untagged BT.601.
TEST(Player, TaggedColoursMatchTheDecoders) {
  test::ScratchDir dir;
  const std::string clip =
      test::MakeClip(dir / "bt709.mkv",
                     "-f lavfi -i color=c=0x20c040:size=64x48:rate=25:duration=0.4 -vf "
                     "scale=out_color_matrix=bt709:out_range=pc -c:v ffv1 -pix_fmt yuv444p "
                     "-color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range pc");
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip));
  ASSERT_TRUE(decoder.DecodeNextFrame(-1));
  Bitmap want;
  ASSERT_TRUE(decoder.FrameToBitmap(want));

  PlayerRig rig(/*device=*/false);
  ASSERT_TRUE(rig.player->OpenAndPlay(clip, /*paused=*/true));
  // The open may return before the first picture is ready, even when paused.
  ASSERT_TRUE(WaitUntil([&] { return !rig.player->CurrentFrameBitmap().Empty(); }));
  const Bitmap shown = rig.player->CurrentFrameBitmap();
  ASSERT_EQ(shown.Width(), want.Width());
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(shown.Row(24)[32 * 3 + c], want.Row(24)[32 * 3 + c], 2) << "channel " << c;
}

TEST(Player, PauseHoldsThePositionAndResumeGoesOn) {
  PlayerRig rig;
  auto& p = *rig.player;
  ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4)));
  ASSERT_TRUE(WaitUntil([&] { return p.PlayPosition() > 200000; }));
  p.PausePlay();
  EXPECT_TRUE(p.IsPausedOrIdle());
  std::this_thread::sleep_for(60ms);  // a picture already due may still show
  const int64_t held = p.PlayPosition();
  std::this_thread::sleep_for(300ms);
  // The 300 ms slept are over seven picture periods, so a clock still running would show here.
  EXPECT_EQ(p.PlayPosition(), held);
  p.ResumePlay();
  EXPECT_FALSE(p.IsPausedOrIdle());
  const auto resumed = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return p.PlayPosition() > held + 100000; }));
  const int64_t since = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - resumed).count();
  // With held at 240000 and 100000 us since the resume, the limit is 420000; a player catching up
  // the 300 ms pause would be at 640000 or more. The 80000 allow for two pictures.
  EXPECT_LT(p.PlayPosition(), held + since + 80000) << "the pause time is not made up for";
}

TEST(Player, StopsFromEveryStateAndReopens) {
  enum class From { Playing, Paused, Ended, Idle };
  for (From from : {From::Playing, From::Paused, From::Ended, From::Idle}) {
    SCOPED_TRACE(int(from));
    PlayerRig rig;
    auto& p = *rig.player;
    if (from != From::Idle) {
      // Starting 0.2 s before the end reaches End quickly.
      p.StartPosition = from == From::Ended ? 1800000 : 0;
      ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4), from == From::Paused));
    }
    if (from == From::Ended) {
      ASSERT_TRUE(rig.WaitForState(PlayState::End));
    }
    if (from == From::Playing) {
      std::this_thread::sleep_for(100ms);
    }
    p.StopPlay(false);
    EXPECT_EQ(p.State(), PlayState::Stop);
    EXPECT_TRUE(p.IsPausedOrIdle());
    EXPECT_TRUE(p.CurrentFrameBitmap().Empty());
    // Without an open file a seek must fail at once, even when asked to wait.
    EXPECT_FALSE(p.SeekPlay(0, true, 0));
    // An idle player may have raised no event, and LastState would then give Stop anyway and prove
    // nothing.
    if (from != From::Idle) {
      EXPECT_EQ(rig.LastState(), PlayState::Stop);
    }
    // The same player object is opened again, so whatever the stop left behind would show here.
    ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kH264Mp4), true));
    EXPECT_EQ(p.State(), PlayState::Pause);
  }
}

TEST(Player, AnUnreadableInputGivesAnErrorAndStaysStopped) {
  const std::string junk = ::testing::TempDir() + "player_junk.mp4";
  {
    std::ofstream(junk, std::ios::binary) << std::string(4096, '\x5a');
  }
  // Two ways to fail: a file that exists but holds no media, and a path that can't be opened.
  for (const std::string& name : {junk, std::string("/nonexistent/clip.mp4")}) {
    PlayerRig rig;
    auto& p = *rig.player;
    EXPECT_FALSE(p.OpenAndPlay(name)) << name;
    EXPECT_EQ(p.State(), PlayState::Stop);
    EXPECT_FALSE(p.LastError().empty());
    std::lock_guard lk(rig.rec->m);
    // One failure is reported once, and the size is asserted before the element is read. No state
    // event is expected, as the player never left Stop.
    ASSERT_EQ(rig.rec->errors.size(), 1u) << name;
    EXPECT_EQ(rig.rec->errors[0], p.LastError());
    EXPECT_TRUE(rig.rec->states.empty());
  }
}

TEST(Player, VolumeAndMuteScaleTheSoundSamples) {
  struct Case {
    int volume;
    bool mute;
  };
  int peakFull = 0;
  // Full volume has to come first: its peak is the yardstick for the half volume case.
  for (Case c : {Case{128, false}, Case{64, false}, Case{80, true}}) {
    PlayerRig rig;
    auto& p = *rig.player;
    p.AudioVolume = c.volume;
    p.Mute = c.mute;
    p.StartPosition = 1600000;
    ASSERT_TRUE(p.OpenAndPlay(MediaFixture(fixture::kWav)));
    ASSERT_TRUE(rig.WaitForState(PlayState::End));
    // Declared after the rig, so the lock is released before the player is destroyed and its last
    // events can still be logged.
    std::lock_guard lk(rig.rec->m);
    // Keeps the muted case honest: an empty recording would have a peak of 0 too.
    ASSERT_GT(rig.rec->samples.size(), 10000u);
    int peak = 0;
    for (int16_t s : rig.rec->samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_TRUE(std::is_sorted(rig.rec->positions.begin(), rig.rec->positions.end()));
    if (c.volume == 128) {
      peakFull = peak;
      EXPECT_GT(peak, 2000);
    } else if (c.mute) {
      EXPECT_EQ(peak, 0);
    } else {
      // For a full peak of 8000 the half must be 4000 within 162.
      EXPECT_NEAR(peak, peakFull / 2, peakFull / 50 + 2);
    }
  }

  std::vector<int16_t> s{32767, -32768, 1000, -3};
  ApplyVolume(s.data(), s.size(), 200, false);  // above the range: full
  EXPECT_EQ(s, (std::vector<int16_t>{32767, -32768, 1000, -3}));
  ApplyVolume(s.data(), s.size(), 32, false);
  // 32 of 128 is a quarter, with fractions cut toward zero: 32767 gives 8191.75 and becomes 8191,
  // and -3 gives -0.75 and becomes 0, where an arithmetic shift would leave -1.
  EXPECT_EQ(s, (std::vector<int16_t>{8191, -8192, 250, 0}));
}

}  // namespace
}  // namespace tess::media
