// Where the media tests find the files tests/fixtures/make_media.sh makes, and
// a way to ask the ffmpeg tools about them (the reference the tests compare
// our engine against).
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

namespace tess::test {

// File names made by make_media.sh.
namespace fixture {
inline constexpr const char* kH264Mp4 = "h264_aac_640x480.mp4";        // 2 s, 25 fps, GOP 12, AAC stereo
inline constexpr const char* kMpeg2Mpg = "mpeg2_ac3_51_720x576.mpg";   // 2 s, 16:9, AC3 5.1, start > 0
inline constexpr const char* kOddMkv = "odd_641x481.mkv";              // H.264 4:4:4, AAC mono
inline constexpr const char* kPortraitMp4 = "portrait_480x640.mp4";
inline constexpr const char* kMp3 = "tone_880.mp3";                    // 44.1 kHz stereo
inline constexpr const char* kWav = "tone_1000.wav";                   // 44.1 kHz stereo s16
inline constexpr const char* kJpeg = "still_640x480.jpg";
inline constexpr const char* kPng = "still_320x240.png";
inline constexpr const char* kBmp = "still_160x120.bmp";
inline constexpr const char* kCoverArtMp3 = "cover_art.mp3";           // tone_880.mp3 + attached JPEG
inline constexpr const char* kSubtitleMkv = "subtitles_320x240.mkv";   // srt + ass streams
inline constexpr const char* kShortVideoMkv = "short_video_320x240.mkv";  // video 0.5 s, audio 2 s
inline constexpr const char* kDottedAvi = "my.video.file.avi";         // mpeg4 + mp3
inline constexpr const char* kUniformMkv = "uniform_808080_320x240.mkv";  // 1 s, ffv1
inline constexpr const char* kCutMp4 = "cut_before_moov.mp4";          // index lost
}  // namespace fixture

inline std::string MediaFixtureDir() {
  const char* env = std::getenv("TESS_FIXTURE_DIR");
  return std::string(env && *env ? env : TESS_FIXTURE_DIR) + "/media";
}

inline std::string MediaFixture(const std::string& name) { return MediaFixtureDir() + "/" + name; }

// Quotes a path for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs a shell command and returns what it wrote on stdout; *status gets the
// exit status (-1 when it could not run).
inline std::string RunCapture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace tess::test
