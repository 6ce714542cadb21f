/*
 * Converts durations to time texts and back, estimates file sizes from bit rates, and spells the
 * URLs that DVD titles are opened with. The functions keep no state of their own; typed times and
 * size texts follow the user's decimal separator through the number format code. Both size
 * estimates end in SizeMegabytes and differ only in the rates they pass.
 */
#include "core/item_model.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/number_format.h"

namespace tess {

namespace {

// Blanks and control characters, skipped at the start of a time text and
// right after each colon.
bool IsSkippable(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Decimal units: bit/s / 1000 / 8 is kB/s, and the last / 1000 makes it MB. 60 s at 128,000 and
// 872,000 bit/s is 60 * (16 + 109) / 1000 = 7.5.
double SizeMegabytes(int64_t duration, double audioBitrate, double videoBitrate) {
  return (static_cast<double>(duration) / 1000000.0) *
         (audioBitrate / 1000.0 / 8.0 + videoBitrate / 1000.0 / 8.0) / 1000.0;
}

}  // namespace

// Fractions of a second are cut, not rounded, and hours do not wrap at 24: 3,725,900,000 gives
// "01:02:05".
std::string MicrosecondsToTimeStr(int64_t microseconds) {
  int64_t seconds = microseconds / 1000000;
  long long hours = seconds / 60 / 60;
  long long minutes = (seconds / 60) % 60;
  long long secs = seconds % 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", hours, minutes, secs);
  return buf;
}

int64_t TimeStrToMicroseconds(const std::string& text) {
  if (text.size() < 8) return -1;

  std::vector<std::string_view> parts;
  std::string_view rest(text);
  for (;;) {
    while (!rest.empty() && IsSkippable(rest.front())) rest.remove_prefix(1);
    size_t colon = rest.find(':');
    // Without a further colon substr takes the whole rest, so the last part is stored before the
    // loop ends. A trailing colon leaves an empty part, which the number parser refuses.
    parts.push_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (parts.size() != 3) return -1;

  std::optional<double> value[3];
  for (int i = 0; i < 3; ++i) {
    value[i] = ParseUserDecimal(parts[i]);
    if (!value[i] || *value[i] == -1.0) return -1;
  }
  // Each product in the order it has always been computed in, so that the
  // halves fall the same way.
  const double products[3] = {*value[0] * 60 * 60 * 1000000, *value[1] * 60 * 1000000,
                              1000000 * *value[2]};
  int64_t total = 0;
  for (double product : products) {
    std::optional<int64_t> part = RoundHalfEven(product);
    // A part too large for 64 bits and a sum that overflows both end as the -1 of an invalid time.
    if (!part || __builtin_add_overflow(total, *part, &total)) return -1;
  }
  return total;
}

std::string FormatSizeText(double megabytes) {
  // The unit is chosen on the unrounded value with a step of 1000: 850 stays in MB, 1500 becomes
  // 1.5 GB.
  if (megabytes < 1000.0) return FormatUserFixed(megabytes, 1) + " MB";
  return FormatUserFixed(megabytes / 1000.0, 1) + " GB";
}

double EstimateSourceSize(const TDVDItem& item) {
  return SizeMegabytes(item.Duration, static_cast<double>(item.SourceAudioBitrate),
                       static_cast<double>(item.SourceVideoBitrate));
}

double EstimateOutputSize(const TDVDItem& item, bool dvdMode) {
  double audio = static_cast<double>(item.AudioBitrate == -1 ? item.SourceAudioBitrate
                                                             : item.AudioBitrate);
  double video;
  if (item.VideoBitrate != -1) {
    video = static_cast<double>(item.VideoBitrate);
  } else if (dvdMode) {
    // Exact comparison, as the option builder makes it: after a run has
    // lower-cased the encoder name, both count the source rate.
    if (item.VideoEncoder == "H264" || item.VideoEncoder == "AVC1") {
      video = 3000000.0;
    } else {
      // A source of 6,000,000 bit/s counts as 4,800,000. The option builder uses the same 0.8 and
      // the same 3000 kbit/s, so a change here has to be made there too.
      video = static_cast<double>(
          RoundHalfEven(static_cast<double>(item.SourceVideoBitrate) * 0.8).value_or(0));
    }
  } else {
    video = static_cast<double>(item.SourceVideoBitrate);
  }
  return SizeMegabytes(item.Duration, audio, video);
}

std::string DvdOpenUrl(const std::string& source, const TDVDOpenParams& p, int32_t fromChapter) {
  char buf[200];
  // Only the numbers go through buf, and six of at most 11 characters plus the fixed text stay
  // below 200. The source has no length limit because it is joined outside.
  std::snprintf(buf, sizeof buf,
                "|Title=%d,FromChapter=%d,ToChapter=%d,AudioID=%d,SubtitleID=%d,AudioChannels=%d,Deinterlace=%d",
                p.Title, fromChapter, p.ToChapter, p.AudioID, p.SubtitleID, p.AudioChannels, p.Deinterlace ? 1 : 0);
  return "opendvd:" + source + buf;
}

int32_t FirstChapterThatOpens(const std::string& source, const TDVDOpenParams& params, int32_t first,
                              int32_t last, const std::function<bool(const std::string& url)>& opens) {
  for (int32_t c = first; c <= last; ++c) {
    if (opens(DvdOpenUrl(source, params, c))) return c;
  }
  return 0;
}

}  // namespace tess
