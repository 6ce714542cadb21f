// Reading of a task's option texts, in the FFmpeg command-line syntax, into
// the settings the pipeline carries out. Only the options the option builder
// writes are known; anything else is refused with ffmpeg's own wording, so a
// typing error shows up when the task is set up rather than as a silent
// default in the output file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace tess::media {

struct InputOptionSet {
  bool noVideo = false;          // -vn
  int64_t startUs = 0;           // -ss
  int64_t durationUs = -1;       // -t, -1 when not given (also for <= 0)
  std::string videoFilters;      // -vf: this input's own picture chain (merge)
};

struct OutputOptionSet {
  // As written in the option text.
  std::optional<int> volume;                 // -vol, 256 = unchanged
  std::optional<double> qscale;              // -qscale
  std::optional<int64_t> videoBitRate;       // -b:v, bit/s
  std::optional<int64_t> audioBitRate;       // -b:a, bit/s
  std::string format;                        // -f
  bool noVideo = false;                      // -vn
  bool noSubtitles = false;                  // -sn
  std::string target;                        // -target, as written
  std::optional<int> channels;               // -ac
  std::optional<int> sampleRate;             // -ar (> 0 only)
  std::optional<AVRational> frameRate;       // -r
  std::string audioCodec;                    // -c:a
  std::string videoCodec;                    // -c:v (dropped with -vn)
  std::string subtitleCodec;                 // -c:s ("copy")
  std::string audioStrict;                   // -astrict
  std::string videoStrict;                   // -vstrict
  std::string videoTag;                      // -tag:v
  std::optional<AVRational> aspect;          // -aspect, display aspect
  int64_t durationUs = -1;                   // -t, -1 when not given (also for <= 0)
  std::string videoFilters;                  // -vf, quotes stripped
  std::optional<int> threads;                // -threads

  // Filled by a -target preset where the text left them open.
  int width = 0, height = 0;                 // picture size after the -vf chain
  std::optional<int> gopSize;
  std::optional<int64_t> maxRate, minRate, bufferSize;
  std::string pixelFormat;
  std::optional<int> packetSize;
  std::optional<int64_t> muxRate;
  std::optional<int64_t> muxPreloadUs;
  bool scanOffset = false;
};

// Splits an option text at blanks (several in a row count as one); a double
// quoted part stays one piece with its quotes removed.
std::vector<std::string> SplitOptionText(const std::string& text);

// Parses a bit rate with ffmpeg's suffixes ("128k", "12.2k", "2M", "1Ki").
bool ParseBitRate(const std::string& text, int64_t* bitsPerSecond);
// Parses a time in seconds ("12.5") or as [-][HH:]MM:SS[.m...] into µs.
bool ParseTimeUs(const std::string& text, int64_t* us);

// Both return false with *error set to a text such as "Unrecognized option
// 'x'" or "Unknown encoder 'x'". A repeated option's last value wins.
bool ParseInputOptions(const std::string& text, InputOptionSet* out, std::string* error);
bool ParseOutputOptions(const std::string& text, OutputOptionSet* out, std::string* error);

}  // namespace tess::media
