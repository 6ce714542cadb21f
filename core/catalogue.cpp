/*
 * Reads the profile catalogue, a text with one element to a line, into a list of TFormat sorted
 * and numbered by category, and copies a chosen profile into an item. LoadCatalogue hands the
 * file's text to ParseCatalogue, which cuts it into lines and runs one ProfileReader over each
 * profile in turn. Reading goes by line position, so a missing or extra line shifts what follows
 * or stops the load. A fault leaves as a CatalogueError, without a partial list.
 */
#include "core/catalogue.h"

#include <algorithm>
#include <optional>

#include "core/number_format.h"
#include "core/settings_file.h"

namespace tess {

namespace {

// The parts are views into `text`, which must outlive them. Empty lines are kept so that an index
// plus one is the line number in the file: "a\r\n\r\nb\n" gives "a", "" and "b", with nothing
// after the last break.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// Walks the lines of one profile. Every read names what it expects, so a
// fault is reported with the line it was found on.
class ProfileReader {
 public:
  ProfileReader(const std::vector<std::string_view>& lines, size_t at) : lines_(lines), at_(at) {}

  size_t Position() const { return at_; }

  // Moves on only when a line is handed out, so a fault here is reported at at_, while a caller
  // that rejects the line it got reports at_ - 1. Refusing </Product> keeps a short profile from
  // reading past the end of the list.
  std::string_view Take(std::string_view what) {
    if (at_ >= lines_.size())
      Fail(at_, "the file ends inside a profile (" + std::string(what) + " expected)");
    std::string_view line = lines_[at_];
    if (line.find("</Product>") != std::string_view::npos)
      Fail(at_, "the profile ends early (" + std::string(what) + " expected)");
    return lines_[at_++];
  }

  void Skip(std::string_view what) { Take(what); }

  std::string Text(std::string_view what) {
    std::string_view line = Take(what);
    size_t gt = line.find('>');
    if (gt == std::string_view::npos) Fail(at_ - 1, "element " + std::string(what) + " expected");
    return std::string(ElementText(line));
  }

  int32_t Number(std::string_view what) {
    std::string_view line = Take(what);
    std::optional<int32_t> n;
    if (line.find('>') != std::string_view::npos) n = ParseInt32(ElementText(line));
    if (!n) Fail(at_ - 1, "a whole number expected for " + std::string(what));
    return *n;
  }

  // An optional line: taken when the next line holds `tag`.
  bool Next(std::string_view tag) {
    // Only looks; the line stays until Text, Number or Skip takes it.
    if (at_ >= lines_.size() || lines_[at_].find(tag) == std::string_view::npos) return false;
    return true;
  }

  // Goes by the order of the quoted values, not by attribute names. An unpaired quote ends the
  // search and so counts as a missing value; values past the fifth are ignored.
  void Head(TFormat& f) {
    std::string_view line = Take("profile head");
    std::vector<std::string_view> quoted;
    size_t pos = 0;
    while (quoted.size() < 5) {
      size_t open = line.find('"', pos);
      if (open == std::string_view::npos) break;
      size_t close = line.find('"', open + 1);
      if (close == std::string_view::npos) break;
      quoted.push_back(line.substr(open + 1, close - open - 1));
      pos = close + 1;
    }
    if (quoted.size() < 5) Fail(at_ - 1, "a profile head with five quoted values expected");
    auto id = ParseInt32(quoted[0]);
    auto category = ParseInt32(quoted[4]);
    if (!id) Fail(at_ - 1, "a whole number expected for ID");
    if (!category) Fail(at_ - 1, "a whole number expected for categoryid");
    f.ID = *id;
    f.Format = quoted[1];
    f.FourCC = quoted[2];
    f.Icon = quoted[3];
    f.CategoryID = *category;
  }

  [[noreturn]] static void Fail(size_t index, const std::string& detail) {
    throw CatalogueError(static_cast<int>(index) + 1, detail);
  }

 private:
  // Gives the text between the first '>' and the next '<': "<Width>720</Width>" yields "720". With
  // no '<' after it the result is empty, not the rest of the line.
  static std::string_view ElementText(std::string_view line) {
    size_t gt = line.find('>');
    std::string_view rest = line.substr(gt + 1);
    size_t lt = rest.find('<');
    return lt == std::string_view::npos ? std::string_view() : rest.substr(0, lt);
  }

  // The caller's vector, not a copy: it has to outlive the reader.
  const std::vector<std::string_view>& lines_;
  size_t at_;
};

// The calls must stay in the order of the file's lines. Outside the optional elements no tag name
// is checked, so a call moved or left out would put values into the wrong fields.
TFormat ReadProfile(ProfileReader& r) {
  TFormat f;
  r.Head(f);
  f.Name = r.Text("Name");
  r.Skip("the line after Name");
  f.Description = r.Text("Description");
  f.Resolution = r.Text("the resolution list");
  f.FrameRateList = r.Text("the frame-rate list");
  f.VideoBitrateList = r.Text("the video-bit-rate list");
  f.AudioBitrateList = r.Text("the audio-bit-rate list");
  f.SampleRateList = r.Text("the sample-rate list");
  f.Channel = r.Text("the channel list");
  // An optional element may be filled, an empty tag, or absent. "<AudioEnclist>" does not match
  // "<AudioEnclist/>", so the empty form needs its own test; it leaves the field untouched, as an
  // absent line does.
  if (r.Next("<AudioEnclist>")) f.AudioEnclist = r.Text("AudioEnclist");
  if (r.Next("<AudioEnclist/>")) r.Skip("AudioEnclist");
  if (r.Next("<VideoEnclist>")) f.VideoEnclist = r.Text("VideoEnclist");
  if (r.Next("<VideoEnclist/>")) r.Skip("VideoEnclist");
  r.Skip("the line before Width");
  f.Width = r.Number("Width");
  r.Skip("the line after Width");
  f.Height = r.Number("Height");
  f.VideoBitrate = r.Number("VideoBitrate");
  // Stored in thousandths: 29970 becomes 29.97.
  f.FrameRate = r.Number("FrameRate") / 1000.0;
  f.SampleRate = r.Number("SampleRate");
  f.AudioBitrate = r.Number("AudioBitrate");
  f.Channels = r.Number("Channels");
  f.Interpolation = r.Number("Interpolation");
  f.ResizeStyle = r.Number("ResizeStyle");
  f.Zoom = r.Number("Zoom");
  if (r.Next("<AudioEncoder>")) f.AudioEncoder = r.Text("AudioEncoder");
  if (r.Next("<AudioEncoder/>")) r.Skip("AudioEncoder");
  if (r.Next("<VideoEncoder>")) f.VideoEncoder = r.Text("VideoEncoder");
  if (r.Next("<VideoEncoder/>")) r.Skip("VideoEncoder");
  if (r.Next("<Norm>")) f.Norm = r.Number("Norm");
  if (r.Next("<Formate>")) f.Formate = r.Number("Formate");
  r.Skip("the end of the encoding values");
  r.Skip("the end of the profile");
  return f;
}

}  // namespace

CatalogueError::CatalogueError(int line, std::string detail)
    : std::runtime_error(line > 0 ? std::string(kCatalogueFileName) + ", line " + std::to_string(line) +
                                        ": " + detail
                                  : detail),
      line_(line),
      detail_(std::move(detail)) {}

std::string CatalogueError::StartupMessage() const {
  std::string message(kCatalogueFailure);
  if (line_ > 0) message += "\nError in line " + std::to_string(line_) + " of " + std::string(kCatalogueFileName);
  return message;
}

std::vector<TFormat> ParseCatalogue(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::vector<TFormat> profiles;
  size_t at = 1;  // line 0 is never looked at
  for (;;) {
    // Each pass takes at least the head line or throws, so the loop ends. The test for no lines
    // keeps size() - 1 from wrapping round.
    if (at >= lines.size())
      ProfileReader::Fail(lines.empty() ? 0 : lines.size() - 1, "no line holds </Product>");
    if (lines[at].find("</Product>") != std::string_view::npos) break;
    ProfileReader reader(lines, at);
    profiles.push_back(ReadProfile(reader));
    at = reader.Position();
  }
  if (profiles.empty()) ProfileReader::Fail(at, "the catalogue holds no profile");

  // Stable by category: profiles of one category keep their file order,
  // which the settings' stored indexes rely on. The same order as the
  // exchange sort of old, without its quadratic number of passes.
  std::stable_sort(profiles.begin(), profiles.end(),
                   [](const TFormat& a, const TFormat& b) { return a.CategoryID < b.CategoryID; });

  // Turns the categories into a run from 1 without gaps: sorted 3, 3, 7 becomes 1, 1, 2.
  // `previous` keeps the old number, as the field is overwritten; the test for i == 0 covers a
  // first category of 0, which equals the starting `previous`.
  int32_t number = 0;
  int32_t previous = 0;
  for (size_t i = 0; i < profiles.size(); ++i) {
    if (i == 0 || profiles[i].CategoryID != previous) ++number;
    previous = profiles[i].CategoryID;
    profiles[i].CategoryID = number;
  }
  return profiles;
}

std::vector<TFormat> LoadCatalogue(const std::string& path) {
  std::string text;
  switch (ReadRegularFile(path, kStartupFileLimit, text)) {
    case FileReadStatus::Ok:
      return ParseCatalogue(text);
    case FileReadStatus::NotRegular:
      throw CatalogueError(0, path + " is not a regular file");
    case FileReadStatus::TooLarge:
      throw CatalogueError(0, path + " is larger than a catalogue may be");
    case FileReadStatus::Missing:
    case FileReadStatus::Failed:
      break;
  }
  throw CatalogueError(0, "cannot read " + path);
}

void ApplyProfile(TDVDItem& item, const TFormat& profile) {
  item.ProfileName = profile.Name;
  item.Format = profile.Format;
  item.Width = profile.Width;
  item.Height = profile.Height;
  item.VideoBitrate = profile.VideoBitrate;
  item.FrameRate = profile.FrameRate;
  item.SampleRate = profile.SampleRate;
  item.AudioBitrate = profile.AudioBitrate;
  item.Channels = profile.Channels;
  item.AudioEncoder = profile.AudioEncoder;
  item.VideoEncoder = profile.VideoEncoder;
}

void ApplyProfile(TDVDItem& item, const std::vector<TFormat>& profiles, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= profiles.size())
    throw std::out_of_range("profile index outside the catalogue");
  ApplyProfile(item, profiles[static_cast<size_t>(index)]);
}

// Drops leading spaces only and keeps empty entries: "a, b,,c " gives "a", "b", "" and "c ". An
// empty list gives no entries, while a single comma gives two empty ones.
std::vector<std::string> SplitCommaList(std::string_view list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string_view entry = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    entries.emplace_back(entry);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return entries;
}

// The search would find an empty needle in every text, so it is refused first. A part of a word
// counts: "mp4" occurs within "mp4v".
bool OccursWithin(std::string_view needle, std::string_view text) {
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

}  // namespace tess
