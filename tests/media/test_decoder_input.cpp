// The input opener the decoder and the transcoder read through: the timeline,
// sound after a seek, subtitle packets, stream choice, the DVD hand-over, and
// the log and dispatcher it relies on.
#include "media/input_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

#include "media/dispatcher.h"
#include "media/input_file.h"
#include "media/log.h"
#include "tests/media/fixture_paths.h"
#include "tests/media/loopback_listener.h"

namespace {

using namespace tess::media;
using namespace tess::test;

// Runs the input opener and the sources it returns against generated media files, with ffprobe as
// the reference for subtitle packets. Open gives most tests their source, which they seek and read
// item by item until a nonzero result, comparing kinds, streams and microsecond times. Other tests
// call OpenInput directly to look at refusals and their error texts, including names that must not
// reach the network or block. The last two cover the per-thread log and the main-thread
// dispatcher. Both of these and the DVD opener are process-wide settings, so a test that installs
// a handler takes it out again before its locals go.
std::unique_ptr<InputSource> Open(const char* file, OpenOptions options = {}) {
  std::string error;
  auto input = OpenInput(MediaFixture(file), options, &error);
  EXPECT_TRUE(input) << error;
  return input;
}

// Interleaved 16-bit samples of every audio frame from here to the end.
std::vector<int16_t> ReadPcm(InputSource& in, int64_t* firstPts = nullptr) {
  std::vector<int16_t> pcm;
  InputItem item;
  while (in.read(item) == 0) {
    if (item.kind != InputItem::Kind::Audio) continue;
    const AVFrame* f = item.frame;
    EXPECT_EQ(f->format, AV_SAMPLE_FMT_S16);
    // Only the first audio frame finds pcm still empty, so this is the time of the first sample
    // delivered.
    if (firstPts && pcm.empty()) *firstPts = item.ptsUs;
    // S16 is a packed format: all channels lie interleaved in data[0], so the number of values is
    // samples times channels. A planar format would need one pointer per channel, which is why the
    // format is checked first.
    auto* s = reinterpret_cast<const int16_t*>(f->data[0]);
    pcm.insert(pcm.end(), s, s + f->nb_samples * f->ch_layout.nb_channels);
  }
  return pcm;
}

TEST(InputSource, SeekDeliversSoundFromTheTargetSampleOn) {
  OpenOptions options;
  options.decodeVideo = false;
  auto in = Open(fixture::kWav, options);
  ASSERT_TRUE(in);
  std::vector<int16_t> all = ReadPcm(*in);
  // Two seconds at 44100 Hz in two channels make 176400 values. This full read is the reference
  // each tail below is cut from.
  ASSERT_EQ(all.size(), 44100u * 2 * 2);

  for (int64_t target : {0LL, 500000LL, 1234567LL, 1999000LL}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(in->seek(target), 0);
    int64_t first = -1;
    std::vector<int16_t> tail = ReadPcm(*in, &first);
    // av_rescale rounds to the nearest sample: 1234567 µs is 54444.4 samples, so 54444 are
    // skipped, which is 108888 values in stereo, and 67512 must remain.
    size_t sample = static_cast<size_t>(av_rescale(target, 44100, 1000000));
    ASSERT_EQ(tail.size(), all.size() - sample * 2);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + sample * 2));
    EXPECT_NEAR(first, target, 23);  // within one sample
  }
}

TEST(InputSource, PicturesAndSoundShareOneTimelineAfterASeek) {
  // The two containers differ in their clocks: the MPEG file's starts above 0, the MP4's does not,
  // yet the same target must land at the same place in both.
  for (const char* file : {fixture::kH264Mp4, fixture::kMpeg2Mpg}) {
    SCOPED_TRACE(file);
    auto in = Open(file);
    ASSERT_TRUE(in);
    ASSERT_GE(in->videoStream(), 0);
    ASSERT_GE(in->audioStream(), 0);
    ASSERT_EQ(in->seek(1000000), 0);
    int64_t firstVideo = -1, firstAudio = -1, lastAudioEnd = -1;
    int audioFrames = 0;
    InputItem item;
    while (in->read(item) == 0) {
      // The frame carries the item's time too, in microseconds, so a consumer may use either one.
      ASSERT_EQ(item.frame->pts, item.ptsUs);
      if (item.kind == InputItem::Kind::Video) {
        EXPECT_EQ(item.stream, in->videoStream());
        if (firstVideo < 0) firstVideo = item.ptsUs;
      } else if (item.kind == InputItem::Kind::Audio) {
        EXPECT_EQ(item.stream, in->audioStream());
        if (firstAudio < 0) firstAudio = item.ptsUs;
        // Frames follow each other without gaps or overlaps.
        if (lastAudioEnd >= 0) {
          EXPECT_NEAR(item.ptsUs, lastAudioEnd, 30);
        }
        // The frame's duration is in microseconds like its time, so the sum is where the next
        // frame has to begin, give or take the rounding of one sample.
        lastAudioEnd = item.ptsUs + item.frame->pkt_duration;
        ++audioFrames;
      }
    }
    // The first picture at or after the target (the MPEG file's pictures lie 5.333 ms after whole frames).
    EXPECT_GE(firstVideo, 1000000);
    // One picture lasts 40 ms at 25 fps, so a first picture later than this would mean one was
    // skipped.
    EXPECT_LT(firstVideo, 1000000 + 40000);
    EXPECT_NEAR(firstAudio, 1000000, 30);
    EXPECT_GT(audioFrames, 10);
    EXPECT_NEAR(lastAudioEnd, in->durationUs(), 60000);
    // The end stays the end.
    EXPECT_EQ(in->read(item), AVERROR_EOF);
  }
}

// The pictures end at 0.5 s and the sound at 2 s. A source that waits for a picture at or after
// the target before giving out anything would lose the sound here.
TEST(InputSource, SeekPastTheLastPictureStillGivesTheSound) {
  auto in = Open(fixture::kShortVideoMkv);
  ASSERT_TRUE(in);
  ASSERT_EQ(in->seek(1500000), 0);
  int64_t firstAudio = -1, lastEnd = -1;
  InputItem item;
  while (in->read(item) == 0) {
    EXPECT_EQ(item.kind, InputItem::Kind::Audio);
    if (firstAudio < 0) firstAudio = item.ptsUs;
    lastEnd = item.ptsUs + item.frame->pkt_duration;
  }
  EXPECT_NEAR(firstAudio, 1500000, 30);
  EXPECT_NEAR(lastEnd, 2000000, 30000);

  // Within the pictures, both come again.
  ASSERT_EQ(in->seek(200000), 0);
  // The loop below looks at an item before it reads the next, so it needs one to begin with. It
  // stops as soon as both kinds have been seen.
  ASSERT_EQ(in->read(item), 0);
  bool video = false, audio = false;
  do {
    video |= item.kind == InputItem::Kind::Video;
    audio |= item.kind == InputItem::Kind::Audio;
  } while (!(video && audio) && in->read(item) == 0);
  EXPECT_TRUE(video && audio);
}

TEST(InputSource, TimelineStartsAtZeroWhateverTheContainerClock) {
  struct {
    const char* file;
    bool lateStart;  // container clock starts well after 0
  } cases[] = {{fixture::kMpeg2Mpg, true}, {fixture::kMp3, false}, {fixture::kH264Mp4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto in = Open(c.file);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->startTimeUs() > 400000, c.lateStart);
    // Starting at the largest value makes the upper check fail when nothing could be read at all.
    int64_t first = INT64_MAX;
    InputItem item;
    // Sound and pictures come interleaved and the first item need not be the earliest, so the
    // smallest time of the first eight is taken.
    for (int i = 0; i < 8 && in->read(item) == 0; ++i) first = std::min(first, item.ptsUs);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 40000);
  }
}

TEST(InputSource, StillPicturesLastOneFrameTime) {
  for (const char* file : {fixture::kJpeg, fixture::kPng, fixture::kBmp}) {
    SCOPED_TRACE(file);
    auto in = Open(file);
    ASSERT_TRUE(in);
    EXPECT_TRUE(IsStillPictureFormat(in->formatName())) << in->formatName();
    EXPECT_EQ(in->durationUs(), kStillPictureDurationUs);
    InputItem item;
    ASSERT_EQ(in->seek(0), 0);  // before the first read, too
    ASSERT_EQ(in->read(item), 0);
    EXPECT_EQ(item.ptsUs, 0);
    // A still gives exactly one item; the end must follow at once and not the same picture again.
    EXPECT_EQ(in->read(item), AVERROR_EOF);
    // Back to the picture again, although picture pipes cannot seek.
    ASSERT_EQ(in->seek(0), 0);
    ASSERT_EQ(in->read(item), 0);
    EXPECT_EQ(item.kind, InputItem::Kind::Video);
    EXPECT_EQ(item.ptsUs, 0);
    EXPECT_EQ(in->read(item), AVERROR_EOF);
    // After its only picture's time there is nothing.
    ASSERT_EQ(in->seek(100000), 0);
    EXPECT_EQ(in->read(item), AVERROR_EOF);
  }
  // FFmpeg names its picture demuxers after the format, as in png_pipe. A film container's list of
  // names does not count, and neither does the bare suffix without a format before it.
  EXPECT_FALSE(IsStillPictureFormat("mov,mp4,m4a,3gp,3g2,mj2"));
  EXPECT_FALSE(IsStillPictureFormat("_pipe"));
}

// (stream, pts, duration) in µs of every subtitle packet, as ffprobe reads them.
std::vector<std::array<int64_t, 3>> ReferenceSubtitlePackets(const char* file) {
  // The output has one bare line per packet, beginning with the stream index. Should ffprobe fail,
  // the list comes back empty, which the caller's check for four packets catches.
  std::string out = RunCapture("ffprobe -v error -select_streams s -show_entries "
                               "packet=stream_index,pts_time,duration_time -of csv=p=0 " +
                               ShellQuote(MediaFixture(file)));
  std::vector<std::array<int64_t, 3>> packets;
  std::stringstream ss(out);
  std::string line;
  while (std::getline(ss, line)) {
    int stream = 0;
    double pts = 0, duration = 0;
    // A line on which a field is not a number, such as a missing duration, gives fewer than three
    // values and is left out.
    if (std::sscanf(line.c_str(), "%d,%lf,%lf", &stream, &pts, &duration) == 3)
      packets.push_back({stream, std::llround(pts * 1e6), std::llround(duration * 1e6)});
  }
  // Sorted by stream, then by time, so that the order in which packets of different streams are
  // interleaved does not matter. The test sorts its own list in the same way.
  std::sort(packets.begin(), packets.end());
  return packets;
}

TEST(InputSource, SubtitlePacketsComeOnlyWhenAsked) {
  auto expected = ReferenceSubtitlePackets(fixture::kSubtitleMkv);
  ASSERT_EQ(expected.size(), 4u);
  for (bool pass : {false, true}) {
    SCOPED_TRACE(pass);
    OpenOptions options;
    options.passSubtitles = pass;
    auto in = Open(fixture::kSubtitleMkv, options);
    ASSERT_TRUE(in);
    // ffprobe reports times on the container's clock and the source counts from its start. The two
    // lists can only be compared because that start is 0 in this file.
    ASSERT_EQ(in->startTimeUs(), 0);
    // The subtitle streams are listed in both rounds; passSubtitles decides only whether their
    // packets are delivered.
    ASSERT_EQ(in->streams().size(), 4u);
    EXPECT_EQ(in->streams()[2].codecName, "subrip");
    EXPECT_EQ(in->streams()[2].language, "eng");
    EXPECT_EQ(in->streams()[3].codecName, "ass");
    ASSERT_NE(in->streams()[3].codecpar, nullptr);
    std::vector<std::array<int64_t, 3>> subs;
    InputItem item;
    while (in->read(item) == 0) {
      if (item.kind != InputItem::Kind::Subtitle) continue;
      ASSERT_NE(item.packet, nullptr);
      // A subtitle item carries a packet, not a decoded frame, and its time and duration are
      // already converted to microseconds.
      EXPECT_EQ(item.packet->pts, item.ptsUs);
      EXPECT_EQ(item.packet->time_base.den, 1000000);
      subs.push_back({item.stream, item.ptsUs, item.packet->duration});
    }
    std::sort(subs.begin(), subs.end());
    if (pass) {
      EXPECT_EQ(subs, expected);
    } else {
      EXPECT_TRUE(subs.empty());
    }
  }
}

TEST(InputSource, CoverArtIsNoVideoStream) {
  auto in = Open(fixture::kCoverArtMp3);
  ASSERT_TRUE(in);
  ASSERT_EQ(in->streams().size(), 2u);
  // With only two streams, the cover is whichever one has the video type, so the test does not
  // depend on their order.
  const StreamFacts& cover = in->streams()[in->streams()[0].type == AVMEDIA_TYPE_VIDEO ? 0 : 1];
  EXPECT_TRUE(cover.attachedPicture);
  EXPECT_EQ(in->videoStream(), -1);
  EXPECT_GE(in->audioStream(), 0);
  InputItem item;
  while (in->read(item) == 0) EXPECT_EQ(item.kind, InputItem::Kind::Audio);

  // Asked for by number, a stream of the wrong kind is refused with a reason.
  OpenOptions options;
  options.audioStream = cover.index;
  std::string error;
  EXPECT_FALSE(OpenInput(MediaFixture(fixture::kCoverArtMp3), options, &error));
  EXPECT_NE(error.find("not an audio stream"), std::string::npos) << error;
}

TEST(InputSource, DvdNamesGoToTheRegisteredOpener) {
  const std::string url = "opendvd:/media/disc|Title=2,FromChapter=1,ToChapter=3,AudioID=128,"
                          "SubtitleID=0,AudioChannels=2,Deinterlace=0";
  std::string error;
  // No opener is registered at this point, so the name has to fail with a reason and not be tried
  // as a file.
  EXPECT_FALSE(OpenInput(url, {}, &error));
  EXPECT_NE(error.find("DVD support is not available"), std::string::npos);

  std::string seenUrl;
  bool seenSubtitles = false;
  // The opener gets the whole name, prefix and title options included, and its own error text must
  // reach the caller unchanged.
  SetDvdInputOpener([&](const std::string& u, const OpenOptions& o, std::string* e) {
    seenUrl = u;
    seenSubtitles = o.passSubtitles;
    *e = "Title 2 is damaged";
    return std::unique_ptr<InputSource>();
  });
  OpenOptions options;
  options.passSubtitles = true;
  EXPECT_FALSE(OpenInput(url, options, &error));
  EXPECT_EQ(seenUrl, url);
  EXPECT_TRUE(seenSubtitles);
  EXPECT_EQ(error, "Title 2 is damaged");

  // A file whose name merely contains the prefix is still a file.
  seenUrl.clear();
  EXPECT_FALSE(OpenInput(MediaFixture("x_opendvd:y.mp4"), {}, &error));
  EXPECT_TRUE(seenUrl.empty());
  // The registered opener refers to this test's local strings and would outlive them if it stayed
  // in place.
  SetDvdInputOpener(nullptr);
}

TEST(InputSource, FileNamesNeverReachOtherProtocols) {
  // A local file named like a protocol URL is read as that file.
  std::string dir = testing::TempDir() + "tess_protocol_names_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string odd = dir + "/concat:x.mp4";
  std::filesystem::copy_file(MediaFixture(fixture::kH264Mp4), odd,
                             std::filesystem::copy_options::overwrite_existing);
  std::string error;
  auto in = OpenInput(odd, {}, &error);
  ASSERT_TRUE(in) << error;
  // The MP4 has one video and one audio stream; finding both shows that the content of the oddly
  // named file was really read.
  EXPECT_EQ(in->streams().size(), 2u);
  in.reset();
  std::filesystem::remove_all(dir);
}

TEST(InputSource, NamesThatAreNoLocalFileNeverReachANetworkProtocol) {
  // It listens on a free port of this machine and counts connections, so an attempt to reach the
  // network shows up as a number and not only as a failed open.
  LoopbackListener listener;
  ASSERT_GT(listener.port(), 0);
  const std::string names[] = {
      "http://" + listener.address() + "/clip.mp4",
      "tcp://" + listener.address(),
      "rtmp://" + listener.address() + "/live",
  };
  for (const std::string& name : names) {
    std::string error;
    EXPECT_FALSE(OpenInput(name, {}, &error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
  // A local playlist that points outwards stays local too.
  std::string dir = testing::TempDir() + "tess_playlist_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string playlist = dir + "/list.m3u8";
  FILE* f = std::fopen(playlist.c_str(), "w");
  ASSERT_TRUE(f);
  std::fprintf(f, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://%s/seg.ts\n#EXT-X-ENDLIST\n",
               listener.address().c_str());
  std::fclose(f);
  std::string error;
  auto in = OpenInput(playlist, {}, &error);
  InputItem item;
  // Opening the playlist may succeed or fail, and neither is checked. If it opens, the segment
  // might be fetched only on the first read, so one read is made.
  if (in) in->read(item);
  in.reset();
  std::filesystem::remove_all(dir);
  // The listener accepts on its own thread, which polls in rounds of 20 ms. Without this pause a
  // connection just made could be missed by the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(listener.connections(), 0);
}

// Opens name on a thread of its own; when that has not returned within two
// seconds, unblocks a FIFO it may wait on and says it hung (the thread is
// left to itself then).
bool OpensWithoutWaiting(const std::string& name, std::string* error) {
  struct State {
    std::mutex m;
    bool done = false;
    std::string error;
  };
  // The thread may outlive this function when the open hangs, so it shares ownership of the state
  // and has its own copy of the name; references to locals would dangle.
  auto state = std::make_shared<State>();
  std::thread([state, name] {
    std::string e;
    OpenInput(name, {}, &e);
    // The lock is taken only after the open has returned. Held during it, the lock would block
    // done() and the two second limit would never be noticed.
    std::lock_guard<std::mutex> lock(state->m);
    state->error = e;
    state->done = true;
  }).detach();
  auto done = [&] {
    std::lock_guard<std::mutex> lock(state->m);
    return state->done;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!done()) {
    // A writer that says nothing and leaves: a reader waiting on a FIFO sees its end.
    const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    return false;
  }
  std::lock_guard<std::mutex> lock(state->m);
  *error = state->error;
  return true;
}

TEST(InputSource, FifosDevicesAndFoldersAreRefusedWithoutWaitingOnThem) {
  std::string dir = testing::TempDir() + "tess_special_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // It has an ordinary media name, so only the kind of file can give it away. Nothing ever writes
  // to it, so a plain open for reading would wait without end.
  const std::string fifo = dir + "/clip.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string name;
    const char* cause;
  } const cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir, "a folder"},
      {dir + "/absent.mp4", "No such file"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Returning in time is not enough: the checks after this one want both the name and the cause
    // in the message.
    EXPECT_TRUE(OpensWithoutWaiting(c.name, &error)) << c.name << " held the opener";
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

TEST(InputSource, ARaisedStopEndsOpensReadsAndSeeksAtOnce) {
  // The source keeps a pointer to this flag, so the flag has to live longer than the source; being
  // declared first, it is destroyed last.
  std::atomic<bool> stop{true};
  OpenOptions options;
  options.stop = &stop;
  std::string error;
  EXPECT_FALSE(OpenInput(MediaFixture(fixture::kH264Mp4), options, &error));
  EXPECT_NE(error.find("stopped"), std::string::npos) << error;

  stop = false;
  auto in = OpenInput(MediaFixture(fixture::kH264Mp4), options, &error);
  ASSERT_TRUE(in) << error;
  InputItem item;
  ASSERT_EQ(in->read(item), 0);
  stop = true;
  // A stop has its own code, different from AVERROR_EOF, so a caller can tell an interrupted read
  // from the end of the file.
  EXPECT_EQ(in->read(item), AVERROR_EXIT);
  EXPECT_NE(in->lastError().find("stopped"), std::string::npos) << in->lastError();
  EXPECT_EQ(in->seek(0), AVERROR_EXIT);
}

// Kind and time of everything read to the end.
std::vector<std::pair<InputItem::Kind, int64_t>> ReadAll(InputSource& in) {
  std::vector<std::pair<InputItem::Kind, int64_t>> items;
  InputItem item;
  while (in.read(item) == 0) items.emplace_back(item.kind, item.ptsUs);
  return items;
}

TEST(InputSource, AnUnreadSourceTakesTheOptionsOfALaterOpen) {
  // Opened as a probe does (everything, one thread each, no stop flag),
  // then reopened as a run does: sound only, its own threads and stop flag.
  OpenOptions probe;
  probe.decoderThreads = 1;
  auto in = Open(fixture::kMpeg2Mpg, probe);
  ASSERT_TRUE(in);
  ASSERT_TRUE(in->reopenable());
  std::atomic<bool> stop{false};
  OpenOptions run;
  run.decodeVideo = false;
  run.decoderThreads = 3;
  run.stop = &stop;
  // Reopening is possible only while nothing has been read from the source; the first read below
  // ends that.
  ASSERT_TRUE(in->Reopen(run));

  // What it gives is what a source opened with those options gives: nothing
  // the probe's search read is lost or doubled.
  auto fresh = Open(fixture::kMpeg2Mpg, run);
  ASSERT_TRUE(fresh);
  InputItem item;
  ASSERT_EQ(in->read(item), 0);
  EXPECT_EQ(item.kind, InputItem::Kind::Audio);
  auto rest = ReadAll(*in);
  // The first item was read separately to look at its kind. It is put back in front so that the
  // comparison covers everything from the beginning.
  rest.insert(rest.begin(), {item.kind, item.ptsUs});
  const auto expected = ReadAll(*fresh);
  // Two empty lists would also be equal, so there must be a fair number of items before the
  // comparison means anything.
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(rest, expected);

  // Read once, a source keeps its options; the stop flag it took is obeyed.
  EXPECT_FALSE(in->reopenable());
  EXPECT_FALSE(in->Reopen(probe));
  ASSERT_EQ(in->seek(0), 0);
  // This is the flag handed over by Reopen. The refused second Reopen named no flag, so the stop
  // also shows that the refusal left the options alone.
  stop = true;
  EXPECT_EQ(in->read(item), AVERROR_EXIT);
}

TEST(FfmpegLog, KeepsEachThreadsOwnLinesQuietly) {
  InstallFfmpegLog();
  // Other tests in this process may have left lines on this thread, and the exact list is compared
  // further down.
  ClearRecentLog();
  // FFmpeg may write one line in several calls. The pieces are joined, and the line counts as
  // finished at its newline.
  av_log(nullptr, AV_LOG_ERROR, "first %s", "part");
  av_log(nullptr, AV_LOG_ERROR, " of a line\n");
  av_log(nullptr, AV_LOG_INFO, "not kept\n");
  EXPECT_EQ(LastLogLine(), "first part of a line");

  std::string other;
  std::thread([&] {
    av_log(nullptr, AV_LOG_ERROR, "elsewhere\n");
    other = LastLogLine();
  }).join();
  EXPECT_EQ(other, "elsewhere");
  // This thread's list has neither the other thread's line nor the info line, which is below the
  // level that is kept.
  EXPECT_EQ(RecentLogLines(), std::vector<std::string>{"first part of a line"});

  std::vector<std::string> seen;
  SetLogHandler([&](int, const std::string& line) { seen.push_back(line); }, AV_LOG_INFO);
  av_log(nullptr, AV_LOG_INFO, "shown\n");
  av_log(nullptr, AV_LOG_DEBUG, "too detailed\n");
  // Taking the handler out stops it from writing into the local list; the next message must not
  // arrive there.
  SetLogHandler(nullptr, AV_LOG_QUIET);
  av_log(nullptr, AV_LOG_INFO, "after\n");
  EXPECT_EQ(seen, std::vector<std::string>{"shown"});
}

TEST(Dispatcher, RunsAtOnceOrThroughTheInstalledLoop) {
  int ran = 0;
  // With no dispatcher installed, the function runs inside the call, on the calling thread.
  PostToMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);

  std::vector<std::function<void()>> queue;
  SetMainThreadDispatcher([&](std::function<void()> fn) { queue.push_back(std::move(fn)); });
  // Joining before the queue is looked at means it needs no lock, and the function must still be
  // waiting in it, not run on the posting thread.
  std::thread([&] { PostToMainThread([&] { ran += 10; }); }).join();
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(queue.size(), 1u);
  queue[0]();
  EXPECT_EQ(ran, 11);
  // The dispatcher pushes into a local queue, so it has to go before the queue does.
  SetMainThreadDispatcher(nullptr);
}

}  // namespace
