/*
 * Turns an option text into a settings struct: the text is cut into words, each word is looked up
 * in a table of handlers, and a handler converts its value and stores it in a local result. The
 * tables are built anew in each call because their handlers point into that call's result. It
 * reaches the caller's struct only once the whole text has passed, so a failed parse leaves *out
 * untouched. Output options get further checks after the last word, where one option can depend on
 * another.
 */
#include "media/option_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/parseutils.h>
}

namespace tess::media {

namespace {

bool ParseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old value would refuse a good
  // number.
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The number must fill the text: "12.5" passes, "12.5k" stops at the k and fails. strtod also
  // reads "inf" and "nan", hence the finite test.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseInt(const std::string& text, int* value) {
  double v = 0;
  // "1e3" gives 1000 and "2.5" is refused. The bound keeps the cast below within int.
  if (!ParseDouble(text, &v) || v != std::floor(v) || std::fabs(v) > 1e9) return false;
  *value = static_cast<int>(v);
  return true;
}

std::string InvalidValue(const std::string& option, const std::string& value) {
  return "Invalid value '" + value + "' for option '" + option + "'";
}

// The encoder named by -c:a / -c:v must exist in the libraries we run with, as
// ffmpeg checks it before it opens anything.
bool CheckEncoder(const std::string& name, AVMediaType type, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (!codec) {
    *error = "Unknown encoder '" + name + "'";
    return false;
  }
  // The lookup by name covers every media type, so an audio encoder given to -c:v is found and has
  // to be refused here.
  if (codec->type != type) {
    *error = "Invalid encoder type '" + name + "'";
    return false;
  }
  return true;
}

using Handler = std::function<bool(const std::string& value, std::string* error)>;

struct OptionSpec {
  bool takesValue;
  Handler handler;
};

bool RunOptions(const std::string& text, const std::map<std::string, OptionSpec>& specs,
                std::string* error) {
  std::vector<std::string> words = SplitOptionText(text);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A value after an option that takes none ends here, as the 1 in "-vn 1" does.
    if (word.size() < 2 || word[0] != '-') {
      *error = "Unexpected argument '" + word + "'";
      return false;
    }
    // Any stream specifier stays part of the name, so "b" and "b:v" need an entry each.
    std::string name = word.substr(1);
    auto it = specs.find(name);
    if (it == specs.end()) {
      *error = "Unrecognized option '" + name + "'";
      return false;
    }
    std::string value;
    if (it->second.takesValue) {
      if (i + 1 >= words.size()) {
        *error = "Missing argument for option '" + name + "'";
        return false;
      }
      // Taken without a look at its first character, so "-ss -5" works; the step of i keeps the
      // value from being read as an option.
      value = words[++i];
    }
    if (!it->second.handler(value, error)) return false;
  }
  return true;
}

// -t: a duration of 0 or less counts as not given (-1), so that a task never
// ends "finished" with an empty file.
OptionSpec DurationOption(int64_t* field) {
  return OptionSpec{true, [field](const std::string& v, std::string* e) {
                      int64_t us = 0;
                      // The comma operator sets the message, then returns false; the other
                      // handlers use the same form.
                      if (!ParseTimeUs(v, &us)) return *e = InvalidValue("t", v), false;
                      *field = us > 0 ? us : -1;
                      return true;
                    }};
}

}  // namespace

std::vector<std::string> SplitOptionText(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  // inWord is kept apart from current so that "" still counts as a word: -f "" passes an empty
  // value instead of lacking one.
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      // A quote may open or close inside a word: a"b c"d becomes the one word ab cd.
      quoted = !quoted;
      inWord = true;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inWord) words.push_back(current);
      current.clear();
      inWord = false;
      continue;
    }
    current += c;
    inWord = true;
  }
  // The last word has no blank behind it to push it.
  if (inWord) words.push_back(current);
  return words;
}

// Reads a number, a prefix, an i for powers of 1024 and a B for bytes, all but the number
// optional: "2MB" is 2 * 1000000 * 8 = 16000000.
bool ParseBitRate(const std::string& text, int64_t* bitsPerSecond) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || !std::isfinite(v)) return false;
  std::string rest(end);
  double scale = 1;
  size_t pos = 0;
  if (pos < rest.size()) {
    static const std::string prefixes = "kKMG";
    size_t p = prefixes.find(rest[pos]);
    if (p != std::string::npos) {
      // The place in prefixes doubles as the power: M is 2 and G is 3, while k at 0 and K at 1
      // both have to give 1.
      int power = p <= 1 ? 1 : static_cast<int>(p);
      bool binary = pos + 1 < rest.size() && rest[pos + 1] == 'i';
      scale = std::pow(binary ? 1024.0 : 1000.0, power);
      pos += binary ? 2 : 1;
    }
  }
  if (pos < rest.size() && rest[pos] == 'B') {
    scale *= 8;
    ++pos;
  }
  if (pos != rest.size()) return false;
  double bits = v * scale;
  // Tested after scaling, so a product that overflows to infinity is refused too, and the rounding
  // below fits int64_t.
  if (bits < 0 || bits > 1e12) return false;
  *bitsPerSecond = static_cast<int64_t>(std::llround(bits));
  return true;
}

// Plain seconds are tried first; "1:30" stops strtod at the colon and goes on to av_parse_time,
// which gives 90000000.
bool ParseTimeUs(const std::string& text, int64_t* us) {
  if (text.empty()) return false;
  double seconds = 0;
  if (ParseDouble(text, &seconds)) {
    if (std::fabs(seconds) > 1e9) return false;
    *us = static_cast<int64_t>(std::llround(seconds * 1e6));
    return true;
  }
  int64_t parsed = 0;
  // The last argument 1 asks for a duration; 0 would read the text as a date.
  if (av_parse_time(&parsed, text.c_str(), 1) < 0) return false;
  *us = parsed;
  return true;
}

bool ParseInputOptions(const std::string& text, InputOptionSet* out, std::string* error) {
  InputOptionSet result;
  // A flag's handler returns the true it assigns, which RunOptions takes as success.
  std::map<std::string, OptionSpec> specs = {
      {"vn", {false, [&](const std::string&, std::string*) { return result.noVideo = true; }}},
      {"ss", {true, [&](const std::string& v, std::string* e) {
         int64_t us = 0;
         if (!ParseTimeUs(v, &us)) return *e = InvalidValue("ss", v), false;
         // A negative start is no error: "-ss -5" starts at 0.
         result.startUs = us > 0 ? us : 0;
         return true;
       }}},
      {"t", DurationOption(&result.durationUs)},
      {"vf", {true, [&](const std::string& v, std::string*) {
         result.videoFilters = v;
         return true;
       }}},
  };
  if (!RunOptions(text, specs, error)) return false;
  *out = result;
  return true;
}

bool ParseOutputOptions(const std::string& text, OutputOptionSet* out, std::string* error) {
  OutputOptionSet result;
  // name and field are captured by value, as these parameters are gone when the handler runs. name
  // stays a bare pointer, so pass a literal.
  auto bitRate = [&](const char* name, std::optional<int64_t>* field) {
    return OptionSpec{true, [name, field](const std::string& v, std::string* e) {
                        int64_t bits = 0;
                        if (!ParseBitRate(v, &bits)) return *e = InvalidValue(name, v), false;
                        *field = bits;
                        return true;
                      }};
  };
  // Stores the text unchecked, even when empty, so a later -c:v "" takes back an earlier choice.
  auto text_ = [](std::string* field) {
    return OptionSpec{true, [field](const std::string& v, std::string*) {
                        *field = v;
                        return true;
                      }};
  };
  auto qscale = OptionSpec{true, [&](const std::string& v, std::string* e) {
                             double q = 0;
                             if (!ParseDouble(v, &q) || q < 0) return *e = InvalidValue("qscale", v), false;
                             result.qscale = q;
                             return true;
                           }};
  // Spellings that share a field overwrite each other: "-b:v 2M -b 1M" ends at 1000000.
  std::map<std::string, OptionSpec> specs = {
      {"vol", {true, [&](const std::string& v, std::string* e) {
         int vol = 0;
         if (!ParseInt(v, &vol) || vol < 0) return *e = InvalidValue("vol", v), false;
         result.volume = vol;
         return true;
       }}},
      {"qscale", qscale},
      {"qscale:v", qscale},
      {"q", qscale},
      {"q:v", qscale},
      {"b:v", bitRate("b:v", &result.videoBitRate)},
      {"b", bitRate("b", &result.videoBitRate)},
      {"b:a", bitRate("b:a", &result.audioBitRate)},
      {"ab", bitRate("ab", &result.audioBitRate)},
      {"f", text_(&result.format)},
      {"vn", {false, [&](const std::string&, std::string*) { return result.noVideo = true; }}},
      {"sn", {false, [&](const std::string&, std::string*) { return result.noSubtitles = true; }}},
      {"target", text_(&result.target)},
      {"ac", {true, [&](const std::string& v, std::string* e) {
         int n = 0;
         if (!ParseInt(v, &n) || n < 0 || n > 64) return *e = InvalidValue("ac", v), false;
         // 0 reads as not given and also undoes an earlier -ac.
         if (n > 0) result.channels = n; else result.channels.reset();
         return true;
       }}},
      {"ar", {true, [&](const std::string& v, std::string* e) {
         int n = 0;
         if (!ParseInt(v, &n)) return *e = InvalidValue("ar", v), false;
         // 0 or less reads as "as the source" rather than an encoder failure.
         if (n > 0) result.sampleRate = n; else result.sampleRate.reset();
         return true;
       }}},
      {"r", {true, [&](const std::string& v, std::string* e) {
         AVRational rate{0, 1};
         // Takes "25", a fraction such as "30000/1001" or a name such as "ntsc".
         if (av_parse_video_rate(&rate, v.c_str()) < 0 || rate.num <= 0 || rate.den <= 0)
           return *e = InvalidValue("r", v), false;
         result.frameRate = rate;
         return true;
       }}},
      {"c:a", text_(&result.audioCodec)},
      {"acodec", text_(&result.audioCodec)},
      {"c:v", text_(&result.videoCodec)},
      {"vcodec", text_(&result.videoCodec)},
      {"c:s", text_(&result.subtitleCodec)},
      {"astrict", text_(&result.audioStrict)},
      {"vstrict", text_(&result.videoStrict)},
      {"tag:v", text_(&result.videoTag)},
      {"pix_fmt", text_(&result.pixelFormat)},
      {"aspect", {true, [&](const std::string& v, std::string* e) {
         AVRational q{0, 1};
         // The parser can return zero or negative ratios without an error, so the signs are tested
         // here.
         if (av_parse_ratio(&q, v.c_str(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
           return *e = InvalidValue("aspect", v), false;
         result.aspect = q;
         return true;
       }}},
      {"t", DurationOption(&result.durationUs)},
      {"vf", text_(&result.videoFilters)},
      {"threads", {true, [&](const std::string& v, std::string* e) {
         int n = 0;
         // "auto" is stored as 0, which still differs from an option left out.
         if (v == "auto") n = 0;
         else if (!ParseInt(v, &n) || n < 0) return *e = InvalidValue("threads", v), false;
         result.threads = n;
         return true;
       }}},
  };
  if (!RunOptions(text, specs, error)) return false;

  // Done after the whole text is read, since -vn may follow -c:v, and before the lookup, so a
  // dropped encoder name is not checked.
  if (result.noVideo) result.videoCodec.clear();
  if (!result.videoCodec.empty()) {
    // "copy" names no encoder; without this branch it would be reported as an unknown one.
    if (result.videoCodec == "copy") return *error = "Stream copy of video is not supported", false;
    if (!CheckEncoder(result.videoCodec, AVMEDIA_TYPE_VIDEO, error)) return false;
  }
  if (!result.audioCodec.empty()) {
    if (result.audioCodec == "copy") return *error = "Stream copy of audio is not supported", false;
    if (!CheckEncoder(result.audioCodec, AVMEDIA_TYPE_AUDIO, error)) return false;
  }
  if (!result.subtitleCodec.empty() && result.subtitleCodec != "copy" &&
      !CheckEncoder(result.subtitleCodec, AVMEDIA_TYPE_SUBTITLE, error))
    return false;
  // Up to four characters pass as they are; a longer tag must be a number to its end, so
  // "0x12345678" passes and "abcde" fails. Only the text is kept.
  if (!result.videoTag.empty() && result.videoTag.size() > 4) {
    char* end = nullptr;
    std::strtoul(result.videoTag.c_str(), &end, 0);
    if (*end != '\0') return *error = InvalidValue("tag:v", result.videoTag), false;
  }
  *out = result;
  return true;
}

}  // namespace tess::media
