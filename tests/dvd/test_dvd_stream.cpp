// Decoding "opendvd:" URLs over the fixture discs, checked against the clips
// the discs were authored from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "test_dvd_stream_helpers.h"

namespace fs = std::filesystem;
using namespace tess;
using dvdtest::Open;
using dvdtest::Url;

namespace {

// The exact value is 33366.67 us, so one rounded step is a third of a microsecond too long; the
// checks that use it allow 2 us. Multiplied over a title the error would add up, which is why
// whole ranges go through NtscFramesUs.
constexpr int64_t kNtscFrameUs = 33367;  // 1001/30000 s, rounded

// Multiplies in 64 bits before the single division, so the result is truncated once and never
// drifts: 90 frames give 3003000 us and 210 give 7007000 us.
int64_t NtscFramesUs(int frames) { return int64_t(frames) * 1001 * 1000000 / 30000; }

std::string Ntsc(const char* rel = dvdfx::kNtscIso) { return dvdfx::Path(rel); }

// Plays title 1 across all three chapters from the image, from the folder and with deinterlacing
// on. All cases must give the same picture count and times, so deinterlacing has to put out one
// picture for each one it takes in.
TEST(DvdStream, TitleTimelineIsContinuousAndEndsAtItsIfoDuration) {
  struct Case {
    std::string source;
    int deinterlace;
  } cases[] = {{Ntsc(dvdfx::kNtscIso), 0}, {Ntsc(dvdfx::kNtscFolder), 0}, {Ntsc(dvdfx::kNtscIso), 1}};
  // Pictures of the three chapters, 210 in all, or 7.007 s.
  const int frames = 90 + 66 + 54;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " deinterlace " + std::to_string(c.deinterlace));
    std::string error;
    auto input = Open(Url(c.source, 1, 1, 3, dvdfx::kAudio440StereoId, 0, 2, c.deinterlace), &error);
    ASSERT_TRUE(input) << error;
    EXPECT_NEAR(input->durationUs(), NtscFramesUs(frames), 1);
    // Must stop the test when it fails, because the next lines index streams 0 and 1.
    ASSERT_GE(input->streams().size(), 2u);
    EXPECT_EQ(input->streams()[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(input->streams()[1].type, AVMEDIA_TYPE_AUDIO);
    const auto d = dvdtest::ReadAll(*input);
    // A read error would also end ReadAll, so the result tells a clean end from a broken one.
    EXPECT_EQ(d.result, AVERROR_EOF) << input->lastError();
    ASSERT_EQ(d.pictures.size(), size_t(frames));
    EXPECT_EQ(d.pictures.front().ptsUs, 0);
    for (size_t i = 1; i < d.pictures.size(); ++i)
      ASSERT_GT(d.pictures[i].ptsUs, d.pictures[i - 1].ptsUs) << "picture " << i;
    // Evenly spaced: no jump back or gap at the cell boundaries.
    for (size_t i = 1; i < d.pictures.size(); ++i)
      ASSERT_NEAR(d.pictures[i].ptsUs - d.pictures[i - 1].ptsUs, kNtscFrameUs, 2) << "picture " << i;
    // Picture 209 starts at 6973633 us; one frame later is 7007000 us, the end that the duration
    // promises.
    EXPECT_NEAR(d.pictures.back().ptsUs + kNtscFrameUs, input->durationUs(), 2);
    ASSERT_FALSE(d.audioPts.empty());
    // Sound frames do not line up with pictures, so the first may start up to 50 ms on either side
    // of zero.
    EXPECT_LT(std::abs(d.audioPts.front()), 50000);
    EXPECT_LT(d.audioPts.back(), input->durationUs());
  }
}

// Opens a single chapter and compares its first picture byte for byte with the reference clip.
// Times must restart at zero for the chosen range, wherever the chapter lies in the title.
TEST(DvdStream, ChapterRangeStartsWithItsClipsFirstPicture) {
  struct Case {
    std::string source;
    int chapter;
    const char* clip;
    int skipFrames;  // the clip's picture the chapter starts with
    // Length of the chapter alone. The PAL case is 20 pictures of 40000 us, or 0.8 s.
    int64_t durationUs;
  } cases[] = {
      {Ntsc(), 3, dvdfx::kNtscTitle1Chapters[2], 0, NtscFramesUs(54)},
      {Ntsc(dvdfx::kNtscFolder), 2, dvdfx::kNtscTitle1Chapters[1], 0, NtscFramesUs(66)},
      {dvdfx::Path(dvdfx::kPalIso), 2, dvdfx::kPalTitle1Clip, dvdfx::kPalChapter2Frame, 20 * 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " chapter " + std::to_string(c.chapter));
    const auto clip = dvdtest::ClipPictures(dvdfx::Path(c.clip));
    // Guards the clip[c.skipFrames] access below, also when the clip could not be opened and the
    // list is empty.
    ASSERT_GT(clip.size(), size_t(c.skipFrames));
    std::string error;
    // Deinterlace stays at its default of 0; filtering would change the planes and spoil the exact
    // comparison.
    auto input = Open(Url(c.source, 1, c.chapter, c.chapter, 0, 0), &error);
    ASSERT_TRUE(input) << error;
    EXPECT_NEAR(input->durationUs(), c.durationUs, 1);
    EXPECT_EQ(input->streams().size(), 1u);  // AudioID=0: no sound
    // Stops after one picture, so d.result stays 0 here and says nothing about the end of the
    // chapter.
    const auto d = dvdtest::ReadAll(*input, 1);
    ASSERT_EQ(d.pictures.size(), 1u) << input->lastError();
    EXPECT_EQ(d.pictures[0].ptsUs, 0);
    EXPECT_TRUE(d.pictures[0].planes == clip[c.skipFrames].planes);
  }
}

// Seeks one open input back and forth and checks time, content and leading sound of what comes
// next. Times after a seek still count from the start of the title, not from the target.
TEST(DvdStream, SeekShowsThePictureOfTheTarget) {
  // The title's three clips are cut from one source: picture n of the title
  // is picture n of the clips laid end to end.
  std::vector<dvdtest::Picture> title;
  for (const char* clip : dvdfx::kNtscTitle1Chapters) {
    auto pictures = dvdtest::ClipPictures(dvdfx::Path(clip));
    title.insert(title.end(), pictures.begin(), pictures.end());
  }
  // Keeps title[frame] in range below: the largest target, 6.95 s, leads to picture 209, the last
  // one.
  ASSERT_EQ(title.size(), 210u);
  std::string error;
  auto input = Open(Url(Ntsc(), 1, 1, 3, dvdfx::kAudio440StereoId, 0), &error);
  ASSERT_TRUE(input) << error;
  // The order matters: it jumps back twice, to 1.0 and 0.0, then forward into chapter 2, which
  // starts at 3.003 s, and last to the final picture.
  for (double seconds : {5.0, 1.0, 0.0, 3.2, 6.95}) {
    SCOPED_TRACE(seconds);
    const int64_t target = int64_t(seconds * 1e6);
    ASSERT_EQ(input->seek(target), 0) << input->lastError();
    // The first picture at or after the target.
    const int frame = int(std::ceil(seconds * 30000 / 1001 - 1e-9));
    media::InputItem item;
    bool sawAudioBefore = false;
    int ret;
    // Skips sound until the first picture, noting any that starts more than 40 ms before the
    // target. A sound frame that merely spans the target is allowed. The loop also ends on an
    // error or at the end, which the check of ret below catches.
    while ((ret = input->read(item)) == 0 && item.kind != media::InputItem::Kind::Video)
      sawAudioBefore = sawAudioBefore || item.ptsUs + 40000 < target;
    ASSERT_EQ(ret, 0) << input->lastError();
    EXPECT_FALSE(sawAudioBefore);
    EXPECT_NEAR(item.ptsUs, NtscFramesUs(frame), 2);
    // The time passed to ToPicture is unused, since only the planes are compared.
    EXPECT_TRUE(dvdtest::ToPicture(item.frame, 0).planes == title[frame].planes) << "picture " << frame;
  }
}

// Tells the tracks apart by their tone and checks that a downmix changes the decoded frames but
// not what the stream list reports about the track.
TEST(DvdStream, AudioIdPicksTheTrackAndDownmixes) {
  struct Case {
    // The count asked for in the URL; 0 keeps the track's own, as the last case shows with 6
    // channels in and 6 out.
    int audioId, channels;
    double hz;
    int trackChannels, decodedChannels;
    bool withPicture = true;
  } cases[] = {
      {dvdfx::kAudio440StereoId, 2, 440, 2, 2},
      {dvdfx::kAudio440StereoId, 2, 440, 2, 2, false},  // sound only, as for an audio profile
      {dvdfx::kAudio880SurroundId, 2, 880, 6, 2},
      {dvdfx::kAudio880SurroundId, 1, 880, 6, 1},
      {dvdfx::kAudio880SurroundId, 0, 880, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.audioId) + " to " + std::to_string(c.channels));
    std::string error;
    media::OpenOptions options;
    options.decodeVideo = c.withPicture;
    auto input = Open(Url(Ntsc(), 1, 1, 1, c.audioId, 0, c.channels), &error, options);
    ASSERT_TRUE(input) << error;
    // Holds without picture decoding too: the video stream stays listed, so the sound is still at
    // index 1.
    ASSERT_EQ(input->streams().size(), 2u);
    EXPECT_EQ(input->streams()[1].channels, c.trackChannels);
    EXPECT_EQ(input->streams()[1].dvdStreamId, c.audioId);
    const auto d = dvdtest::ReadAll(*input);
    EXPECT_EQ(d.pictures.size(), c.withPicture ? 90u : 0u);
    EXPECT_EQ(d.soundChannels, c.decodedChannels);
    ASSERT_FALSE(d.audioPts.empty());
    EXPECT_LT(std::abs(d.audioPts.front()), 50000);
    // More than one second at 48 kHz, from a chapter of about three, so the tone is measured on
    // enough samples.
    ASSERT_GT(d.sound.size(), 48000u);
    EXPECT_NEAR(dvdtest::ToneHz(d.sound, d.sampleRate), c.hz, 15);
  }
}

// Runs the same pictures with and without the subtitle against the undecorated clip, so both a
// missing box and an unwanted one show up.
TEST(DvdStream, SubtitleIsBurnedInOnlyWhenChosen) {
  const auto clip = dvdtest::ClipPictures(dvdfx::Path(dvdfx::kNtscTitle1Chapters[0]));
  ASSERT_EQ(clip.size(), 90u);
  // The box shows from 0.5 s to 3.0 s: pictures 15 (0.5005 s) to 89 (2.97 s).
  const int firstBoxed = 15, lastBoxed = 89;
  for (int subtitle : {dvdfx::kSubtitleBoxId, 0}) {
    SCOPED_TRACE(subtitle);
    std::string error;
    auto input = Open(Url(Ntsc(), 1, 1, 2, 0, subtitle), &error);
    ASSERT_TRUE(input) << error;
    const auto d = dvdtest::ReadAll(*input, 100);
    ASSERT_EQ(d.pictures.size(), 100u);
    // The reference clip covers only chapter 1, so the ten pictures read from chapter 2 are not
    // compared.
    for (int n = 0; n < 90; ++n) {
      SCOPED_TRACE(n);
      const auto& shown = d.pictures[n];
      if (subtitle && n >= firstBoxed && n <= lastBoxed) {
        ASSERT_GT(shown.lumaMean(240, 300, 480, 400), 234);
        // The clip itself is darker here, so the brightness measured above must come from the box.
        ASSERT_LT(clip[n].lumaMean(240, 300, 480, 400), 200);
        // Outside the box the picture is untouched.
        ASSERT_EQ(shown.lumaMean(0, 0, 720, 300), clip[n].lumaMean(0, 0, 720, 300));
      } else {
        ASSERT_TRUE(shown.planes == clip[n].planes);
      }
    }
  }
}

// A subtitle is sent once, when it begins, so a seek to 2.5 s has to recover the box that started
// at 0.5 s. The last seek, to 4.0 s, must not keep the box from the seeks before.
TEST(DvdStream, SeekLandsOnASubtitleAlreadyShowing) {
  std::string error;
  auto input = Open(Url(Ntsc(), 1, 1, 3, 0, dvdfx::kSubtitleBoxId), &error);
  ASSERT_TRUE(input) << error;
  for (double seconds : {2.5, 1.2, 4.0}) {
    SCOPED_TRACE(seconds);
    ASSERT_EQ(input->seek(int64_t(seconds * 1e6)), 0) << input->lastError();
    const auto d = dvdtest::ReadAll(*input, 1);
    ASSERT_EQ(d.pictures.size(), 1u) << input->lastError();
    // The start belongs to the showing time and the end does not.
    const bool boxed = seconds >= dvdfx::kSubtitleBoxFrom && seconds < dvdfx::kSubtitleBoxTo;
    EXPECT_EQ(d.pictures[0].lumaMean(240, 300, 480, 400) > 234, boxed);
  }
}

// The two URLs use different chapters, tracks and subtitles of one image, so state shared between
// inputs would mix up their output.
TEST(DvdStream, TwoThreadsReadingOneImageSeeWhatOneSees) {
  const std::string urls[2] = {Url(Ntsc(), 1, 1, 3, dvdfx::kAudio880SurroundId, dvdfx::kSubtitleBoxId, 2),
                               Url(Ntsc(), 1, 2, 3, dvdfx::kAudio440StereoId, 0, 2)};
  // Makes no check of its own: a failed open leaves the result empty, which the comparisons after
  // the joins detect.
  auto decode = [](const std::string& url, dvdtest::Decoded* out) {
    std::string error;
    auto input = Open(url, &error);
    if (input) *out = dvdtest::ReadAll(*input);
  };
  dvdtest::Decoded alone[2], together[2];
  for (int i = 0; i < 2; ++i) decode(urls[i], &alone[i]);
  // Each thread opens its own input and writes its own array element, so no lock is needed here.
  std::thread a(decode, urls[0], &together[0]), b(decode, urls[1], &together[1]);
  // Both joins must come before the results are read.
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    // Without this, two failed opens would compare as equal.
    ASSERT_FALSE(alone[i].pictures.empty());
    ASSERT_EQ(alone[i].pictures.size(), together[i].pictures.size());
    for (size_t p = 0; p < alone[i].pictures.size(); ++p) {
      ASSERT_EQ(alone[i].pictures[p].ptsUs, together[i].pictures[p].ptsUs);
      ASSERT_TRUE(alone[i].pictures[p].planes == together[i].pictures[p].planes) << "url " << i << " picture " << p;
    }
    EXPECT_TRUE(alone[i].sound == together[i].sound);
  }
}

// Covers errors of syntax, of value ranges and of the disc itself. Malformed URLs are spelled out
// by hand because Url() writes every key with a number.
TEST(DvdStream, BadUrlsFailWithTheirReason) {
  const std::string iso = Ntsc();
  struct Case {
    std::string url;
    // A part of the expected message, not all of it. Stream numbers in messages are decimal, so
    // 0x82 is reported as 130.
    const char* error;
  } cases[] = {
      {"opendvd:" + iso, "no \"|\" separates the source"},
      {"opendvd:|Title=1,FromChapter=1,ToChapter=1,AudioID=0,SubtitleID=0,AudioChannels=2,Deinterlace=0",
       "names no source"},
      {"opendvd:" + iso + "|Title=1,FromChapter=1,ToChapter=1,AudioID=0,SubtitleID=0,AudioChannels=2",
       "the key \"Deinterlace\" is missing"},
      {"opendvd:" + iso + "|Title=1,FromChapter=1,ToChapter=1,AudioID=0x80,SubtitleID=0,AudioChannels=2,Deinterlace=0",
       "AudioID=\"0x80\" is not a decimal number"},
      {"opendvd:" + iso + "|Title=1,FromChapter=1,ToChapter=1,AudioID=,SubtitleID=0,AudioChannels=2,Deinterlace=0",
       "AudioID=\"\" is not a decimal number"},
      {"opendvd:" + iso + "|Title=1,FromChapter=1,ToChapter=1,AudioID=0,SubtitleID=0,AudioChannels=2,Deinterlace=0,"
                          "Title=2",
       "key \"Title\" is given twice"},
      {"opendvd:" + iso + "|Title=1,FromChapter=1,ToChapter=1,AudioID=0,SubtitleID=0,AudioChannels=2,Angle=1,"
                          "Deinterlace=0",
       "unknown key \"Angle\""},
      {"opendvd:" + iso + "|Title,FromChapter=1", "\"Title\" is not a key=value pair"},
      {Url(iso, 0, 1, 1), "Title=0 is out of range"},
      {Url(iso, 1, 0, 1), "FromChapter=0 is out of range"},
      {Url(iso, 1, 3, 2), "ToChapter=2 is before FromChapter=3"},
      {Url(iso, 1, 1, 1, 0, 0, 2, 2), "Deinterlace=2 is neither 0 nor 1"},
      {Url(iso, 1, 1, 1, 0, 0, -1), "AudioChannels=-1 is negative"},
      {Url(iso, 9, 1, 1), "Title 9 is not on the disc (it has 4 titles)."},
      {Url(iso, 1, 4, 4), "FromChapter=4 is out of range (title 1 has 3 chapters)"},
      {Url(iso, 1, 2, 4), "ToChapter=4 is out of range"},
      {Url(iso, 1, 1, 1, 0x82), "AudioID=130 is not an audio stream of the title (it has 128, 129)"},
      {Url(iso, 3, 1, 1, 0x80), "AudioID=128 is not an audio stream of the title (it has 448)"},
      {Url(iso, 1, 1, 1, 0, 0x21), "SubtitleID=33 is not a subtitle stream of the title (it has 32)"},
      {Url(dvdfx::Path("missing.iso"), 1, 1, 1), "missing.iso\" does not exist."},
      {Url(dvdfx::Path(dvdfx::kPalNoUdfIso), 1, 1, 1), "has no UDF file system"},
      {Url(dvdfx::Path(dvdfx::kDamagedFolder), 2, 1, 1), "The IFO and BUP of title set 2 are unreadable."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    EXPECT_FALSE(Open(c.url, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The source ends at the bar before the keys, so earlier bars and commas belong to the path.
TEST(DvdStream, SourcePathMayHoldBarsAndCommas) {
  // The process number keeps test runs at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("tess dvd|a,b " + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path link = dir / "disc|1,2";
  fs::create_directory_symlink(dvdfx::Path(dvdfx::kNtscFolder), link);
  std::string error;
  auto input = Open(Url(link.string(), 1, 3, 3), &error);
  EXPECT_TRUE(input) << error;
  // Removes the link itself and leaves the fixture folder it points to alone. The check above does
  // not abort, so this runs after a failure too.
  fs::remove_all(dir);
}

TEST(DvdStream, ScrambledDiscSaysNoDecryptionLibraryIsInstalled) {
  // A copy of the disc whose packs carry the scrambling flags that a
  // decrypting reader clears.
  const fs::path dir = fs::temp_directory_path() / ("tess_scrambled_" + std::to_string(getpid()));
  fs::create_directories(dir / "VIDEO_TS");
  // Real copies are needed, since the video file is changed below.
  for (const auto& e : fs::directory_iterator(dvdfx::Path(dvdfx::kNtscVideoTs)))
    fs::copy_file(e.path(), dir / "VIDEO_TS" / e.path().filename());
  {
    // Opening for both reading and writing keeps the contents. The enclosing block closes the
    // file, so the changes are on disk before the disc is opened.
    std::fstream vob(dir / "VIDEO_TS" / "VTS_01_1.VOB", std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> sector(2048);
    // Goes through the file one 2048-byte sector at a time and ends at the first incomplete read.
    for (std::streamoff at = 0; vob.seekg(at).read(sector.data(), 2048); at += 2048) {
      // The pack header takes 14 bytes and the start code prefix 3, so byte 17 is the stream id.
      // The cast matters where char is signed, as 0xE0 would be negative.
      if (uint8_t(sector[17]) != 0xE0) continue;  // video PES right after the pack header
      // Byte 20 is the first PES flag byte, and its bits 4 and 5 are the scrambling control: 0x80
      // becomes 0x90. The payload stays as it was.
      sector[20] = char(uint8_t(sector[20]) | 0x10);
      vob.seekp(at).write(sector.data(), 2048);
    }
  }
  std::string error;
  EXPECT_FALSE(Open(Url(dir.string(), 1, 1, 3), &error));
  EXPECT_NE(error.find("the disc is encrypted and no decryption library (libdvdcss) is installed"), std::string::npos)
      << error;
  fs::remove_all(dir);
}

}  // namespace
