/*
 * Builds the items of a DVD source in two passes over its title records: the first finds the
 * longest duration, the second makes, probes and appends an item for each accepted title.
 * LoadDvdTitles runs the loop, and the small functions before it each work out one part of an item
 * from the values handed to them. Within a title the order matters: the record comes first, then
 * the profile, then the probe's facts, and the size estimates follow once those are stored. Events
 * are pumped on the way, so handlers can see the list while it is still growing. A title that
 * fails to open still becomes an item, with the no-picture values.
 */
#include "core/dvd_title_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/number_format.h"

namespace tess {
namespace {

// Ceiling in bit/s for the rate ApplyProbeFacts stores: a stream rate of 9800000 without a text
// rate is stored as 7500000.
constexpr int64_t kMaxSourceVideoBitrate = 7500000;

// right and bottom are exclusive, and both loops are clipped to the bitmap. Bytes are written
// blue, green, red, and the step of 3 requires a 24-bit bitmap.
void FillRect(Bitmap& bmp, int left, int top, int right, int bottom, uint8_t r, uint8_t g, uint8_t b) {
  for (int y = std::max(top, 0); y < std::min(bottom, bmp.Height()); ++y) {
    uint8_t* row = bmp.Row(y);
    for (int x = std::max(left, 0); x < std::min(right, bmp.Width()); ++x) {
      row[x * 3] = b;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = r;
    }
  }
}

// A one-pixel outline just inside the rectangle.
void FrameRect(Bitmap& bmp, int left, int top, int right, int bottom, uint8_t r, uint8_t g, uint8_t b) {
  FillRect(bmp, left, top, right, top + 1, r, g, b);
  FillRect(bmp, left, bottom - 1, right, bottom, r, g, b);
  FillRect(bmp, left, top, left + 1, bottom, r, g, b);
  FillRect(bmp, right - 1, top, right, bottom, r, g, b);
}

// The rate text of the decoder's description: what follows "bitrate: " up
// to the next comma or line end, within 50 characters of its start.
std::string InfoTextRate(const std::string& info) {
  static const std::string kKey = "bitrate: ";
  const size_t p = info.find(kKey);
  if (p == std::string::npos) return {};
  // With no comma or carriage return in the window the span stays 51 long and count becomes 38;
  // substr shortens that when the text ends earlier.
  size_t e = p + 51;
  for (size_t k = p; k <= p + 50 && k < info.size(); ++k) {
    if (info[k] == ',' || info[k] == '\r') {
      e = k;
      break;
    }
  }
  // The count the rate text may take: the span up to e less the key and
  // the four characters after the number (" kb/" in "7500 kb/s").
  const long long count = static_cast<long long>(e) - static_cast<long long>(p) - 13;
  // In "bitrate: N/A," the comma is 12 characters after p, so count is -1 and the rate counts as
  // absent.
  if (count <= 0) return {};
  return info.substr(p + kKey.size(), static_cast<size_t>(count));
}

std::string TrackEntry(const char (&description)[64], int32_t id) {
  // strnlen stops at the array's 64 bytes, so a description that fills it without a terminating
  // zero is not read past its end.
  std::string text(description, strnlen(description, sizeof description));
  if (text == "???") text = "Unknow";
  char buf[32];
  std::snprintf(buf, sizeof buf, "[0x%x]", static_cast<unsigned>(id));
  return text + buf;
}

}  // namespace

// Works byte by byte and keeps the length; the bytes of multi-byte UTF-8 characters never equal
// one of these ASCII signs, so they pass unchanged.
std::string CleanVolumeLabel(const std::string& label) {
  std::string out = label;
  for (char& c : out) {
    switch (c) {
      case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

void ApplyProbeFacts(TDVDItem& item, bool opened, const DvdProbeFacts& facts) {
  if (!opened) {
    item.SourceVideoBitrate = 0;
    item.SourceFrameRate = 0;
    item.SourceSampleRate = -1;
    item.SourceChannels = -1;
    item.SourceAudioBitrate = 128000;
    item.SourceAspect = "-1";
    return;
  }
  std::string rate = InfoTextRate(facts.InfoText);
  const int64_t b = facts.VideoBitrate;
  // A text rate that is no whole number counts as absent.
  std::optional<int32_t> kbits = rate.empty() ? std::nullopt : ParseInt32(rate);
  // The stream's own rate wins when it lies strictly between 1000 and 5000000, or when the text
  // gives no number. A stream rate of 9800000 beside a text rate of 6000 therefore yields 6000000,
  // and an unknown rate of -1 without text yields 0, since -1 / 1000 truncates to 0.
  if ((b > 1000 && b < 5000000) || !kbits) kbits = static_cast<int32_t>(b / 1000);
  // Widened to 64 bits before multiplying, because a large text rate times 1000 would overflow an
  // int32_t.
  item.SourceVideoBitrate = std::min<int64_t>(static_cast<int64_t>(*kbits) * 1000, kMaxSourceVideoBitrate);
  item.SourceFrameRate = facts.FrameRateDen != 0
                             ? static_cast<double>(facts.FrameRateNum) / static_cast<double>(facts.FrameRateDen)
                             : 0.0;
  item.SourceSampleRate = facts.SampleRate;
  item.SourceChannels = facts.Channels;
  item.SourceAudioBitrate = item.SourceChannels > 2 ? 384000 : 128000;
  item.SourceAspect = FormatGeneral(static_cast<double>(facts.Aspect));
}

Bitmap DrawTitleTile(int32_t n, const std::string& durationText, const TileTextPainter& text) {
  Bitmap tile(64, 49, 24);  // zeroed: black
  FillRect(tile, 5, 5, 59, 44, 0, 100, 0);
  FrameRect(tile, 5, 5, 59, 44, 0, 0, 0);
  if (text) text(tile, "Title " + std::to_string(n), 15, 11, durationText, 11, 25);
  // Drawn after the text so that the border covers any text running into it; it also replaces the
  // black outline, which has the same rectangle.
  FrameRect(tile, 5, 5, 59, 44, 200, 200, 200);
  return tile;
}

std::vector<std::string> DvdSubtitleEntries(const TDVDTitleInfo& info) {
  std::vector<std::string> out;
  // Clamped so that a negative or oversized count cannot index outside the Subtitles array.
  const int count = std::clamp(info.SubtitleCount, 0, DVD_MAX_SUBTITLES);
  for (int k = 0; k < count; ++k) out.push_back(TrackEntry(info.Subtitles[k].Description, info.Subtitles[k].ID));
  // Inserted last so that out.empty() still tells whether there were streams. Stream k ends up at
  // entry k + 1.
  out.insert(out.begin(), out.empty() ? "N/A" : "Disable");
  return out;
}

std::vector<std::string> DvdAudioEntries(const TDVDTitleInfo& info) {
  std::vector<std::string> out;
  const int count = std::clamp(info.AudioCount, 0, DVD_MAX_AUDIO);
  for (int k = 0; k < count; ++k) out.push_back(TrackEntry(info.Audio[k].Description, info.Audio[k].ID));
  out.insert(out.begin(), out.empty() ? "N/A" : "Disable");
  return out;
}

DvdLoadResult LoadDvdTitles(ItemListState& state, const DvdLoadRequest& request, DvdTitleLibrary& lib,
                            DvdTitleProbe& probe, DvdLoadProgress& progress) {
  DvdLoadResult result;
  // Dereferenced without a check, so Profile must be set even when TitleCount is 0.
  const TFormat& profile = *request.Profile;
  const int32_t count = request.TitleCount;

  state.ItemList.clear();
  // Reset together with the list, so that handlers run by ProcessEvents find no index into items
  // that are gone.
  state.CurrentItem = -1;

  const VolumeInfo volume = lib.Volume(request.SourcePath);
  // Serial 0 stands for no volume; the label is then empty and the names begin with the
  // underscore, as in "_Title1".
  const std::string label = volume.Serial == 0 ? std::string() : CleanVolumeLabel(volume.Label);

  double longest = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    TDVDTitleInfo scratch{};
    if (lib.GetTitle(i, scratch) && scratch.Duration > longest) longest = scratch.Duration;
  }

  progress.Show(request.AllTitles ? count : 1);
  for (int32_t i = 0; i < count; ++i) {
    if (progress.StopRequested()) {
      result.Stopped = true;
      break;
    }
    if (request.AllTitles) {
      progress.Step(i, "Add: " + std::to_string(i) + " / " + std::to_string(count));
    } else {
      progress.Step(1, "Add: 1 / 1");
    }
    progress.ProcessEvents();

    const int32_t n = i + 1;
    auto item = std::make_unique<TDVDItem>();
    // A title without a record is skipped, but n still follows the library's index, so later
    // titles keep their own numbers.
    if (!lib.GetTitle(i, item->TitleInfo)) continue;
    const TDVDTitleInfo& t = item->TitleInfo;
    // Exact comparison works because longest was copied from one of these same records. Titles
    // tied for the longest are all kept.
    if (!request.AllTitles && t.Duration != longest) continue;

    item->Checked = t.Duration == longest;
    item->Duration = RoundHalfEven(t.Duration * 1000000.0).value_or(0);
    item->DurationText = MicrosecondsToTimeStr(item->Duration);
    item->Thumbnail = DrawTitleTile(n, item->DurationText, request.TileText);
    ApplyProfile(*item, profile);
    item->SourceWidth = t.Width;
    item->SourceHeight = t.Height;
    item->Volume = -1;
    item->Percent = 0;
    item->RowStatus.clear();
    item->SourceFormat = "DVD";
    item->BaseName = label + "_Title" + std::to_string(n);
    item->OutputName = item->BaseName;
    item->EndTime = item->Duration;
    item->StartTime = 0;

    // The first chapter that gives a picture tells the source facts; the
    // item itself keeps chapter 1 as its start.
    const bool hasAudio = t.AudioCount > 0;
    TDVDOpenParams probeParams;
    probeParams.Title = n;
    probeParams.ToChapter = t.ChapterCount;
    probeParams.AudioID = hasAudio ? t.Audio[0].ID : 0;
    probeParams.AudioChannels = 2;
    bool opened = false;
    // Returning false reports that the chapter gave no picture. opened keeps the outcome of the
    // latest attempt, so a chapter that opens without a decodable picture can still supply facts.
    // PreviewUrl is left at the last URL tried.
    FirstChapterThatOpens(request.SourcePath, probeParams, 1, t.ChapterCount, [&](const std::string& url) {
      state.PreviewUrl = url;
      progress.ProcessEvents();
      opened = probe.Open(url);
      if (!opened) {
        // Once set, the flag stays for the whole load, even if another chapter or title opens
        // later.
        if (probe.LastError().find("encrypted") != std::string::npos) result.Encrypted = true;
        return false;
      }
      return probe.DecodePicture();
    });
    // No chapter at all: nothing was probed, so nothing of another title
    // may be read.
    ApplyProbeFacts(*item, opened, opened ? probe.Facts() : DvdProbeFacts{});
    item->SourceSizeText = FormatSizeText(EstimateSourceSize(*item));
    item->OutputSizeText = FormatSizeText(EstimateOutputSize(*item, true));

    item->StatusText = "Ready";
    // "N/A" alone in the track list is entry 0.
    item->AudioIndex = hasAudio ? 1 : 0;
    item->SubtitleIndex = 0;
    item->OpenParams.Title = n;
    item->OpenParams.FromChapter = 1;
    item->OpenParams.ToChapter = t.ChapterCount;
    item->OpenParams.AudioID = hasAudio ? t.Audio[0].ID : 0;
    item->OpenParams.SubtitleID = 0;
    // One or two channels are kept and more are reduced to 2: a mono track gives 1, a 6-channel
    // track 2, and a title without audio 2.
    item->OpenParams.AudioChannels = hasAudio && t.Audio[0].Channels <= 2 ? t.Audio[0].Channels : 2;
    item->OpenParams.Deinterlace = false;

    progress.ProcessEvents();
    state.ItemList.push_back(std::move(item));
  }
  progress.Close();

  result.ItemsMade = static_cast<int32_t>(state.ItemList.size());
  state.CurrentItem = result.ItemsMade > 0 ? 0 : -1;
  // An empty result takes precedence over encryption, unless the user stopped; a stopped load can
  // still report an encrypted disc.
  if (result.ItemsMade == 0 && !result.Stopped) {
    result.Message = kNoDvdTitleMessage;
  } else if (result.Encrypted) {
    result.Message = kDvdEncryptedMessage;
  }
  return result;
}

}  // namespace tess
