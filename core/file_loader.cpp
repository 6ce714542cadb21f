/*
 * Makes an item for each new path by probing the file through IFileProbe and appends it to the
 * shared ItemListState. LoadFileItems walks the paths and settles the selection; ProbeFileItem
 * handles one file, and the text cutters take its size, duration and overall bit rate from the
 * probe's description. The first decoded picture steers the rest: it decides whether sound is
 * needed for acceptance and whether the video fields are filled from the stream. A rejected file
 * yields null and leaves the list as it was.
 */
#include "core/file_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/number_format.h"

namespace tess {

namespace {

// The value after `key`: from the key's end up to the first of `stops` at or
// after the key's start, searched over 51 positions, less `dropTail`
// characters. Positions outside the text are clipped.
std::string CutAfter(std::string_view text, std::string_view key, std::string_view stops,
                     size_t dropTail) {
  // For "bitrate: 1205 kb/s" followed by a carriage return, end is p + 18 and from is p + 9;
  // dropping 4 characters leaves "1205 ", whose blank the caller trims.
  const size_t p = text.find(key);
  if (p == std::string_view::npos) return {};
  size_t end = p + 51;
  const size_t limit = std::min(text.size(), p + 51);
  for (size_t i = p; i < limit; ++i) {
    if (stops.find(text[i]) != std::string_view::npos) {
      end = i;
      break;
    }
  }
  end = std::min(end, text.size());
  const size_t from = p + key.size() + 1;  // the blank after the colon
  // Catches values shorter than the tail, such as "N/A" with dropTail 4, and a key at the very end
  // of the text, where from would lie past the end and substr would throw.
  if (end < from + dropTail) return {};
  return std::string(text.substr(from, end - dropTail - from));
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Checks the shape only: "99:99:99" passes, since the digits have no range check.
bool IsTime8(std::string_view t) {
  if (t.size() != 8) return false;
  for (size_t i = 0; i < 8; ++i) {
    const bool colon = i == 2 || i == 5;
    if (colon ? t[i] != ':' : !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CutFileSizeText(std::string_view description) {
  std::string s = CutAfter(description, "File Size:", "\r", 0);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string CutFullDurationText(std::string_view description) {
  const size_t p = description.find("Duration: ");
  if (p == std::string_view::npos) return {};
  // 10 is the length of the key and 12 that of a time such as "00:03:25.480"; a shorter remainder
  // is returned as it is.
  return std::string(description.substr(p + 10, 12));
}

// Drops the fraction, so "00:03:25.480" gives "00:03:25"; a missing or non-numeric duration gives
// zeros.
std::string CutDurationText(std::string_view description) {
  const std::string full = CutFullDurationText(description);
  const std::string t = full.substr(0, std::min<size_t>(8, full.size()));
  return IsTime8(t) ? t : "00:00:00";
}

std::string CutOverallBitrateText(std::string_view description) {
  return CutAfter(description, "bitrate:", ",\r", 4);
}

// Prefers a stream rate strictly between 1000 and 5000000, otherwise the overall rate of the
// description, and the stream rate again when that text is empty. Going through whole kilobits
// loses the remainder: 1234567 becomes 1234000. Text that is not a number gives 0.
int64_t SourceVideoBitrate(std::string_view description, int64_t streamRate) {
  std::string number = CutOverallBitrateText(description);
  if ((streamRate > 1000 && streamRate < 5000000) || number.empty())
    number = std::to_string(streamRate / 1000);  // -1 (no rate) gives 0
  const std::optional<int32_t> kbits = ParseInt32(Trim(number));
  return kbits ? static_cast<int64_t>(*kbits) * 1000 : 0;
}

// Dots are replaced too, so "/a/clip.v2.avi" at position 3 becomes "clip_v2_avi_Output_3".
std::string FileItemBaseName(const std::string& path, int position) {
  std::string name = FileNameOf(path);
  std::replace(name.begin(), name.end(), '.', '_');
  return name + "_Output_" + std::to_string(position);
}

// The folder part is removed first, so a dot in a folder name is not taken for an extension. Only
// the last dot counts: "clip.v2.avi" gives "AVI".
std::string FileSourceFormat(const std::string& path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

Bitmap MakeThumbnail(const Bitmap& picture) {
  if (picture.Empty()) return {};
  const int sw = picture.Width(), sh = picture.Height(), sb = picture.BytesPerPixel();
  // The 1.0 keeps small pictures at their own size; larger ones shrink by one factor for both
  // sides, which preserves the proportions.
  const double scale = std::min({1.0, double(kThumbWidth) / sw, double(kThumbHeight) / sh});
  // The lower bound of 1 keeps a very narrow or flat picture from rounding to zero, which would
  // divide by zero in fx or fy.
  const int dw = std::clamp(static_cast<int>(std::lround(sw * scale)), 1, kThumbWidth);
  const int dh = std::clamp(static_cast<int>(std::lround(sh * scale)), 1, kThumbHeight);
  const int ox = (kThumbWidth - dw) / 2, oy = (kThumbHeight - dh) / 2;
  Bitmap out(kThumbWidth, kThumbHeight, 24);  // black
  // Each target pixel averages the source area it covers, partial source
  // pixels at the edges weighted by their share.
  const double fx = double(sw) / dw, fy = double(sh) / dh;
  // With fx = 2.5, target column 0 covers source columns 0 and 1 fully and half of column 2;
  // target column 1 takes the other half of column 2 and all of 3 and 4. The min with sw and sh
  // stops a rounded-up edge from reading past the picture.
  for (int y = 0; y < dh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    uint8_t* dst = out.Row(oy + y) + ox * 3;
    for (int x = 0; x < dw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double acc[3] = {0, 0, 0}, total = 0;
      for (int sy = static_cast<int>(y0); sy < std::min(sh, static_cast<int>(std::ceil(y1))); ++sy) {
        const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        const uint8_t* row = picture.Row(sy);
        for (int sx = static_cast<int>(x0); sx < std::min(sw, static_cast<int>(std::ceil(x1))); ++sx) {
          const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          // Reads the first three bytes of each pixel in their stored order, so a fourth byte is
          // ignored and pictures need at least three bytes per pixel.
          const uint8_t* px = row + sx * sb;
          acc[0] += w * px[0];
          acc[1] += w * px[1];
          acc[2] += w * px[2];
          total += w;
        }
      }
      for (int c = 0; c < 3; ++c)
        dst[x * 3 + c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c] / total), 0L, 255L));
    }
  }
  return out;
}

std::unique_ptr<TDVDItem> ProbeFileItem(IFileProbe& probe, const std::string& path,
                                        const TFormat& profile, int position) {
  // Closes the probe on every way out, including the early null returns and a failed open.
  struct Closer {
    IFileProbe& p;
    ~Closer() { p.CloseFile(); }
  } closer{probe};

  if (!probe.OpenFile(path)) return nullptr;
  probe.SeekTo(100000);
  const bool picture = probe.DecodeNextFrame();
  // Sound alone converts too; a file with neither is passed over.
  if (!picture && probe.AudioStreamCount() <= 0) return nullptr;
  const std::string description = probe.FileInfoText();
  // Needs the full twelve-character text, because the eight characters shown to the user would
  // make every file shorter than a second look alike.
  if (CutFullDurationText(description) == "00:00:00.040") return nullptr;  // a still picture

  auto item = std::make_unique<TDVDItem>();
  TDVDItem& it = *item;
  it.InputName = path;
  it.Checked = true;
  media::TFileStreamInfo file;
  probe.QueryFileInfo(file);
  // An unknown or negative duration becomes 0, so EndTime below never precedes StartTime.
  it.Duration = file.Duration > 0 ? file.Duration : 0;
  it.DurationText = CutDurationText(description);
  it.SourceSizeText = CutFileSizeText(description);

  if (picture) {
    probe.DecodeNextFrame();  // the thumbnail is the picture after the probed one
    Bitmap frame;
    if (probe.FrameToBitmap(frame)) it.Thumbnail = MakeThumbnail(frame);
  }
  ApplyProfile(it, profile);
  if (picture) {
    it.SourceWidth = probe.FrameWidth();
    it.SourceHeight = probe.FrameHeight();
  }
  it.TitleInfo.Width = it.SourceWidth;
  it.TitleInfo.Height = it.SourceHeight;
  it.TitleInfo.AspectCode = 999;
  it.Volume = -1;
  it.Percent = 0;
  it.RowStatus.clear();

  media::TVideoStreamInfo video;
  // Without a decoded picture the stream is not even queried: a file whose video cannot be decoded
  // is treated as sound alone.
  const bool hasVideo = picture && probe.QueryVideoStream(0, video);
  if (hasVideo) {
    it.SourceVideoCodec = video.CodecName;
    for (char& c : it.SourceVideoCodec)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    it.SourceVideoBitrate = SourceVideoBitrate(description, video.BitRate);
    it.SourceFrameRate =
        video.FrameRateDen != 0 ? double(video.FrameRateNum) / video.FrameRateDen : 0.0;
  } else {
    it.SourceVideoBitrate = 0;
    it.SourceFrameRate = 0;
  }
  media::TAudioStreamInfo audio;
  if (probe.QueryAudioStream(0, audio)) {
    it.SourceSampleRate = audio.SampleRate;
    it.SourceAudioBitrate = audio.BitRate;
    it.SourceChannels = audio.Channels;
  } else {
    it.SourceSampleRate = -1;
    it.SourceAudioBitrate = -1;
    it.SourceChannels = -1;
  }
  if (hasVideo) {
    std::string aspect = FormatGeneral(static_cast<double>(video.DisplayAspectRatio));
    // "-1" and "0" stand for an unknown display aspect; the frame's own proportions replace it, so
    // 720 x 576 gives 1.25. If that fails as well, the aspect stays empty.
    if ((aspect == "-1" || aspect == "0") && it.SourceHeight > 0)
      aspect = FormatGeneral(double(it.SourceWidth) / it.SourceHeight);
    it.SourceAspect = (aspect == "-1" || aspect == "0") ? std::string() : aspect;
  }
  it.OutputSizeText = FormatSizeText(EstimateOutputSize(it, false));
  it.StatusText = "Ready";
  it.BaseName = FileItemBaseName(path, position);
  it.OutputName = it.BaseName;
  it.SourceFormat = FileSourceFormat(path);
  it.EndTime = it.Duration;
  it.StartTime = 0;
  return item;
}

int LoadFileItems(ItemListState& state, const TCatalogue& catalogue,
                  const std::vector<std::string>& paths, IFileProbe& probe,
                  const std::function<void()>& pump) {
  auto runPump = [&] {
    // Calling an empty std::function throws, so pump may be left out.
    if (pump) pump();
  };
  // DVD and file items do not mix: titles are removed before the first pump, while items from
  // earlier file loads stay and new ones are added behind them.
  if (state.DvdMode) {
    state.ItemList.clear();
    state.CurrentItem = -1;
  }
  runPump();
  state.DvdMode = false;
  int added = 0;
  for (const std::string& path : paths) {
    runPump();
    // Paths are compared as plain strings. Since accepted items are appended as the loop goes, a
    // path given twice in one call is also caught.
    const bool listed = std::any_of(state.ItemList.begin(), state.ItemList.end(),
                                    [&](const auto& i) { return i->InputName == path; });
    if (listed) continue;
    static const TFormat kNoProfile{};
    // Looked up anew for each file, after events were pumped, so a profile changed meanwhile
    // applies to the files still to come.
    const TFormat& profile =
        catalogue.Valid(catalogue.CurrentProfile) ? catalogue.Current() : kNoProfile;
    // The position is one more than the current list size, so rejected files use up no number:
    // with two items listed, the next accepted file gets 3.
    auto item = ProbeFileItem(probe, path, profile,
                              static_cast<int>(state.ItemList.size()) + 1);
    if (!item) continue;
    runPump();
    state.ItemList.push_back(std::move(item));
    ++added;
  }
  // Runs even when nothing was added: a list that is not empty gets its first item selected,
  // checked and set as the preview. With an empty list the preview fields keep their values.
  if (!state.ItemList.empty()) {
    state.CurrentItem = 0;
    TDVDItem& first = *state.ItemList.front();
    first.Checked = true;
    state.PreviewUrl = first.InputName;
    state.CurrentDuration = first.Duration;
  }
  return added;
}

}  // namespace tess
