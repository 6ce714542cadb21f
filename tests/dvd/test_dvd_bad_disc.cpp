// A disc that reads slowly or not at all in places, put between the fixture
// title and its readers: stopping the preview or a conversion never waits for
// the drive's retries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "media/player.h"
#include "media/transcoder.h"
#include "test_dvd_stream_helpers.h"
#include "tests/media/test_transcoder_util.h"

namespace tess {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads as the disc does until `bad` is raised; from then on every read
// takes a while and fails, as a scratched place does in a drive that retries.
class ScratchedDisc final : public media::dvd::SectorReader {
 public:
  ScratchedDisc(std::unique_ptr<media::dvd::SectorReader> disc, const std::atomic<bool>* bad,
                std::atomic<int>* badReads)
      : disc_(std::move(disc)), bad_(bad), badReads_(badReads) {}
  int read(uint32_t sector, int count, uint8_t* buffer) override {
    if (!bad_->load()) return disc_->read(sector, count, buffer);
    ++*badReads_;
    std::this_thread::sleep_for(kRetryTime);
    return DVD_STREAM_READ_ERROR;
  }
  std::string lastError() const override { return "unreadable"; }
  static constexpr auto kRetryTime = 20ms;

 private:
  std::unique_ptr<media::dvd::SectorReader> disc_;
  const std::atomic<bool>* bad_;
  std::atomic<int>* badReads_;
};

struct ScratchedDiscs {
  std::atomic<bool> bad{false};
  std::atomic<int> badReads{0};
  ScratchedDiscs() {
    media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
    media::SetDvdSectorReaderWrapper([this](std::unique_ptr<media::dvd::SectorReader> disc, const media::DvdUrl&) {
      return std::make_unique<ScratchedDisc>(std::move(disc), &bad, &badReads);
    });
  }
  ~ScratchedDiscs() { media::SetDvdSectorReaderWrapper(nullptr); }
  // Waits until a reader is inside the damaged place, a few reads deep.
  void WaitForRetries() {
    const auto until = Clock::now() + 5s;
    while (badReads < 3 && Clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_GE(badReads.load(), 3) << "nobody read the damaged place";
  }
};

std::string TitleOneUrl() {
  return dvdtest::Url(dvdfx::Path(dvdfx::kNtscIso), 1, 1, 3, dvdfx::kAudio440StereoId, 0, 2, 0);
}

// The title reader gives up only after many damaged places in a row, each
// retried: some seconds of a real drive. A stop must not wait for them.
constexpr auto kStopLimit = 100ms;

TEST(DvdBadDisc, PreviewStopsWithinATenthOfASecondWhileTheDiscRetries) {
  ScratchedDiscs discs;
  media::TFFPlayer player(nullptr);
  ASSERT_TRUE(player.OpenAndPlay(TitleOneUrl())) << player.LastError();
  // The disc goes bad after the open; the seek makes the player read again.
  discs.bad = true;
  player.SeekPlay(0, false, 3000000);
  discs.WaitForRetries();
  const auto from = Clock::now();
  player.StopPlay(true);
  const auto took = Clock::now() - from;
  EXPECT_LT(took, kStopLimit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST(DvdBadDisc, ConversionStopsWithinATenthOfASecondWhileTheDiscRetries) {
  ScratchedDiscs discs;
  test::ScratchDir dir;
  test::EventLog log;
  auto transcoder = media::CreateTranscoder();
  log.Attach(*transcoder);
  const int task = transcoder->AddTask(TitleOneUrl(), "");
  ASSERT_GE(task, 0) << transcoder->LastErrorText();
  ASSERT_GE(transcoder->SetOutput(task, dir / "out.mp4", "-c:v mpeg4 -c:a aac", {}), 0)
      << transcoder->LastErrorText();
  discs.bad = true;
  transcoder->StartTask(1);
  discs.WaitForRetries();
  const auto from = Clock::now();
  transcoder->StopTasks(true);
  const auto took = Clock::now() - from;
  EXPECT_LT(took, kStopLimit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  ASSERT_TRUE(log.Wait(10));
  const media::TTerminateInfo end = log.EndOf(task);
  EXPECT_FALSE(end.Finished);
  EXPECT_FALSE(end.Failed) << end.ErrorText;  // stopped, not failed
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp4"));
}

// Fails every read that touches a range of sectors, as a scratch does.
class DamagedRange final : public media::dvd::SectorReader {
 public:
  DamagedRange(std::unique_ptr<media::dvd::SectorReader> disc, uint32_t first, uint32_t last)
      : disc_(std::move(disc)), first_(first), last_(last) {}
  int read(uint32_t sector, int count, uint8_t* buffer) override {
    if (sector <= last_ && sector + uint32_t(count) > first_) return DVD_STREAM_READ_ERROR;
    return disc_->read(sector, count, buffer);
  }
  std::string lastError() const override { return "unreadable"; }

 private:
  std::unique_ptr<media::dvd::SectorReader> disc_;
  uint32_t first_, last_;
};

TEST(DvdBadDisc, ATitleWithDamagedSectorsFinishesWithAWarningNamingTitleAndSectors) {
  media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
  test::ScratchDir dir;
  struct Case {
    const char* name;
    uint32_t first, last;  // 0, 0: an undamaged disc
    const char* warning;
  } const cases[] = {
      {"undamaged", 0, 0, ""},
      {"32 sectors", 300, 331, "DVD title 1 of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.last > 0) {
      media::SetDvdSectorReaderWrapper([&c](std::unique_ptr<media::dvd::SectorReader> disc, const media::DvdUrl&) {
        return std::make_unique<DamagedRange>(std::move(disc), c.first, c.last);
      });
    }
    const std::string output = dir / (std::string(c.name) + ".mp4");
    const media::TTerminateInfo end = test::ConvertOne(TitleOneUrl(), "", output, " -c:v mpeg4 -c:a aac");
    media::SetDvdSectorReaderWrapper(nullptr);
    EXPECT_TRUE(end.Finished) << end.ErrorText;
    EXPECT_TRUE(std::filesystem::exists(output));
    if (!*c.warning) {
      EXPECT_EQ(end.WarningText, "");
      continue;
    }
    EXPECT_NE(end.WarningText.find(c.warning), std::string::npos) << end.WarningText;
    EXPECT_NE(end.WarningText.find("damaged sectors skipped (sectors 300-"), std::string::npos) << end.WarningText;
  }
}

}  // namespace
}  // namespace tess
