/*
 * Builds catalogue texts in memory, damages them in chosen places and checks what ParseCatalogue
 * reads or which line its CatalogueError names; a second group holds the shipped format.dat to a
 * table and to rules about its lists. ProfileLines gives one sound profile as lines, Without and
 * Replace alter a copy of it, and Catalogue joins profiles into a file text. The reader goes by
 * line position, so the expected line numbers are counted from the indexes in ProfileLines. The
 * shipped tests start from LoadCatalogue, which reads the file itself.
 */
#include "core/catalogue.h"
#include "core/number_format.h"
#include "core/settings_file.h"
#include "tests/core/hostile_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <string>
#include <vector>

namespace tess {
namespace {

using Lines = std::vector<std::string>;

// One profile in the shipped file's layout, with every optional line.
Lines ProfileLines(int id, const std::string& category) {
  return {
      "\t<FormatInfo ID=\"" + std::to_string(id) + "\" Format=\".mp4\" FourCC=\"MP4 \" Icon=\"mp4\" categoryid=\"" +
          category + "\">",
      "\t\t<Name>Profile " + std::to_string(id) + "</Name>",
      "\t\t&#13;",
      "\t\t<Description>About " + std::to_string(id) + "</Description>",
      "\t\t<Resolution>Smart Fit,320*240</Resolution>",
      "\t\t<FrameRate>Smart Fit,25 fps</FrameRate>",
      "\t\t<VideoBitrate>Smart Fit,512 kbps</VideoBitrate>",
      "\t\t<AudioBitrate>Smart Fit,128 kbps</AudioBitrate>",
      "\t\t<SampleRate>Smart Fit,44100 Hz</SampleRate>",
      "\t\t<Channel>Smart Fit,2 Channels Stereo, 6 Channels</Channel>",
      "\t\t<AudioEnclist>Smart Fit,AAC</AudioEnclist>",
      "\t\t<VideoEnclist>Smart Fit,H264</VideoEnclist>",
      "\t\t<EncParam>",
      "\t\t\t<Width>320</Width>",
      "\t\t\t&#13;",
      "\t\t\t<Height>240</Height>",
      "\t\t\t<VideoBitrate>512000</VideoBitrate>",
      "\t\t\t<FrameRate>23976</FrameRate>",
      "\t\t\t<SampleRate>44100</SampleRate>",
      "\t\t\t<AudioBitrate>128000</AudioBitrate>",
      "\t\t\t<Channels>2</Channels>",
      "\t\t\t<Interpolation>0</Interpolation>",
      "\t\t\t<ResizeStyle>1</ResizeStyle>",
      "\t\t\t<Zoom>1</Zoom>",
      "\t\t\t<AudioEncoder>AAC</AudioEncoder>",
      "\t\t\t<VideoEncoder>H264</VideoEncoder>",
      "\t\t\t<Norm>2</Norm>",
      "\t\t\t<Formate>3</Formate>",
      "\t\t</EncParam>",
      "\t</FormatInfo>",
  };
}

std::string Catalogue(const std::vector<Lines>& profiles, const std::string& eol = "\r\n") {
  std::string text = "<Product>" + eol;
  for (const Lines& p : profiles)
    for (const std::string& l : p) text += l + eol;
  return text + "</Product>" + eol;
}

// Removes every line holding `needle` from a profile.
Lines Without(Lines lines, const std::string& needle) {
  // lines is a by-value copy, so the caller's profile stays whole and can be used for further
  // cases. Later lines move up by one for each line removed.
  std::erase_if(lines, [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  return lines;
}

// Swaps each whole line holding needle for line, tabs included, so the line count and the numbers
// of later lines stay as they were. A tag that occurs twice needs a longer needle:
// "<FrameRate>23976" hits only the value, "<FrameRate>Smart" only the list. A needle that matches
// nothing leaves the profile unchanged.
Lines Replace(Lines lines, const std::string& needle, const std::string& line) {
  for (std::string& l : lines)
    if (l.find(needle) != std::string::npos) l = line;
  return lines;
}

// Gives nearly every line its own value, so a field filled from a neighbouring line shows up. The
// blank at the end of "MP4 " and the one before "6 Channels" must survive, category "01" becomes
// the number 1, and the frame rate is stored in thousandths: 23976 reads as 23.976.
TEST(Catalogue, ReadsEveryFieldByPosition) {
  auto profiles = ParseCatalogue(Catalogue({ProfileLines(1005, "01")}));
  ASSERT_EQ(profiles.size(), 1u);
  const TFormat& f = profiles[0];
  EXPECT_EQ(f.ID, 1005);
  EXPECT_EQ(f.Format, ".mp4");
  EXPECT_EQ(f.FourCC, "MP4 ");
  EXPECT_EQ(f.Icon, "mp4");
  EXPECT_EQ(f.CategoryID, 1);
  EXPECT_EQ(f.Name, "Profile 1005");
  EXPECT_EQ(f.Description, "About 1005");
  EXPECT_EQ(f.Resolution, "Smart Fit,320*240");
  EXPECT_EQ(f.FrameRateList, "Smart Fit,25 fps");
  EXPECT_EQ(f.VideoBitrateList, "Smart Fit,512 kbps");
  EXPECT_EQ(f.AudioBitrateList, "Smart Fit,128 kbps");
  EXPECT_EQ(f.SampleRateList, "Smart Fit,44100 Hz");
  EXPECT_EQ(f.Channel, "Smart Fit,2 Channels Stereo, 6 Channels");
  EXPECT_EQ(f.AudioEnclist, "Smart Fit,AAC");
  EXPECT_EQ(f.VideoEnclist, "Smart Fit,H264");
  EXPECT_EQ(f.Width, 320);
  EXPECT_EQ(f.Height, 240);
  EXPECT_EQ(f.VideoBitrate, 512000);
  EXPECT_DOUBLE_EQ(f.FrameRate, 23.976);
  EXPECT_EQ(f.SampleRate, 44100);
  EXPECT_EQ(f.AudioBitrate, 128000);
  EXPECT_EQ(f.Channels, 2);
  EXPECT_EQ(f.Interpolation, 0);
  EXPECT_EQ(f.ResizeStyle, 1);
  EXPECT_EQ(f.Zoom, 1);
  EXPECT_EQ(f.AudioEncoder, "AAC");
  EXPECT_EQ(f.VideoEncoder, "H264");
  EXPECT_EQ(f.Norm, 2);
  EXPECT_EQ(f.Formate, 3);
}

// The encoder lists, the encoders, Norm and Formate may each be absent, which gives "" or 0. The
// reader must then not consume the line that stands in the absent one's place, or all later fields
// would shift.
TEST(Catalogue, OptionalLines) {
  const Lines full = ProfileLines(1, "01");
  struct Case {
    const char* what;
    Lines lines;
    std::string audioEnclist, videoEnclist, audioEncoder, videoEncoder;
    int32_t norm, formate;
  };
  // An element can be empty in three ways that read the same: no line at all, the short form such
  // as <VideoEncoder/>, and an opening tag directly followed by its closing tag. The last case
  // shows that Formate is recognised without Norm before it: 0 and 3, not 3 and 0.
  const Case cases[] = {
      {"all present", full, "Smart Fit,AAC", "Smart Fit,H264", "AAC", "H264", 2, 3},
      {"no optional line",
       Without(Without(Without(Without(Without(Without(full, "Enclist"), "Encoder>"), "<Norm>"), "<Formate>"),
                       "Encoder/"), "Enclist/"),
       "", "", "", "", 0, 0},
      {"empty forms", Replace(Replace(full, "<VideoEncoder>", "\t\t\t<VideoEncoder/>"), "<AudioEnclist>",
                              "\t\t<AudioEnclist/>"),
       "", "Smart Fit,H264", "AAC", "", 2, 3},
      {"empty element text", Replace(full, "<AudioEncoder>", "\t\t\t<AudioEncoder></AudioEncoder>"),
       "Smart Fit,AAC", "Smart Fit,H264", "", "H264", 2, 3},
      {"audio profile", Without(Without(Without(Without(full, "<VideoEnclist>"), "<VideoEncoder>"), "<Norm>"),
                                "<Formate>"),
       "Smart Fit,AAC", "", "AAC", "", 0, 0},
      {"Formate without Norm", Without(full, "<Norm>"), "Smart Fit,AAC", "Smart Fit,H264", "AAC", "H264", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A second profile after it proves the line count came out right.
    auto profiles = ParseCatalogue(Catalogue({c.lines, ProfileLines(2, "01")}));
    // ASSERT rather than EXPECT, because profiles[1] is read below and must exist.
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].AudioEnclist, c.audioEnclist);
    EXPECT_EQ(profiles[0].VideoEnclist, c.videoEnclist);
    EXPECT_EQ(profiles[0].AudioEncoder, c.audioEncoder);
    EXPECT_EQ(profiles[0].VideoEncoder, c.videoEncoder);
    EXPECT_EQ(profiles[0].Norm, c.norm);
    EXPECT_EQ(profiles[0].Formate, c.formate);
    EXPECT_EQ(profiles[1].ID, 2);
    // Formate is the last optional line of a profile, so reading 3 here shows that the second
    // profile was followed to its end.
    EXPECT_EQ(profiles[1].Formate, 3);
  }
}

// Element text runs from the first ">" of the line to the next "<". So "<Name>x>y</Name>" gives
// "x>y", and a Description line with no "<" after its text gives an empty string instead of an
// error.
TEST(Catalogue, ElementTextAndNumbers) {
  Lines p = ProfileLines(1, "01");
  p = Replace(p, "<FrameRate>Smart", "\t\t<FrameRate/>");           // empty list element
  p = Replace(p, "<Description>", "\t\t<Description>a & b &amp; c");  // no "<" after: empty
  p = Replace(p, "<FrameRate>23976", "\t\t\t<FrameRate>-1</FrameRate>");
  p = Replace(p, "<Name>", "<Name>x>y</Name>");                        // after the first ">"
  auto f = ParseCatalogue(Catalogue({p})).at(0);
  EXPECT_EQ(f.FrameRateList, "");
  EXPECT_EQ(f.Description, "");
  EXPECT_EQ(f.Name, "x>y");
  // -1 goes through the same division by 1000 as other rates and arrives as -0.001. Code that
  // looks for "no fixed rate" must therefore test for a value at or below 0, not for -1.
  EXPECT_DOUBLE_EQ(f.FrameRate, -0.001);
}

// CR LF must count as one break and a lone CR as a full one. If CR LF counted as two, blank lines
// would appear between the elements and the reading by position would fail.
TEST(Catalogue, LineBreaks) {
  const Lines p = ProfileLines(7, "01");
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    auto profiles = ParseCatalogue(Catalogue({p, p}, eol));
    EXPECT_EQ(profiles.size(), 2u) << "line break " << int(eol[0]);
  }
  std::string noFinalBreak = Catalogue({p});
  // Cuts the two bytes of the final CR LF, so the text ends right after "</Product>"; the last
  // line is still a line without a break.
  noFinalBreak.resize(noFinalBreak.size() - 2);
  EXPECT_EQ(ParseCatalogue(noFinalBreak).size(), 1u);
}

// Profiles are ordered by category and keep their file order within one. Categories 05, 02, 03,
// 05, 02, 03 for ids 1 to 6 give ids 2, 5, 3, 6, 1, 4. The categories are then renumbered from 1
// without gaps, so 02, 03 and 05 become 1, 2 and 3.
TEST(Catalogue, StableSortAndRenumbering) {
  auto profiles = ParseCatalogue(Catalogue({ProfileLines(1, "05"), ProfileLines(2, "02"), ProfileLines(3, "03"),
                                            ProfileLines(4, "05"), ProfileLines(5, "02"), ProfileLines(6, "03")}));
  std::vector<int32_t> ids, categories;
  for (const TFormat& f : profiles) {
    ids.push_back(f.ID);
    categories.push_back(f.CategoryID);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 5, 3, 6, 1, 4}));
  EXPECT_EQ(categories, (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));
}

// A catalogue of many profiles took 26 s to sort with the exchange sort
// (20,000 profiles); the order must stay the one it gave.
TEST(Catalogue, TwentyThousandProfilesSortInTheirOldOrderWithoutQuadraticWork) {
  constexpr int kProfiles = 20000;
  const char* categories[] = {"07", "03", "05", "01", "03", "09", "05"};
  std::vector<Lines> file;
  // std::map walks its keys in ascending order and each vector keeps insertion order, so this is
  // the expected result of a stable sort, worked out without sorting profiles.
  std::map<int, std::vector<int32_t>> idsByCategory;  // category -> ids in file order
  for (int i = 0; i < kProfiles; ++i) {
    // Within seven consecutive values of i starting at a multiple of 7, i / 7 is constant and i *
    // 5 passes through all remainders of 7, so each slot is used once; i / 7 then rotates the
    // pattern from one block to the next. Category 01 thus comes up once per block and 03 twice,
    // far from sorted.
    const char* category = categories[(i * 5 + i / 7) % 7];
    file.push_back(ProfileLines(i, category));
    idsByCategory[std::stoi(category)].push_back(i);
  }
  const std::string text = Catalogue(file);

  timespec start{}, end{};
  // The clock counts the CPU time of this thread only, so a busy machine does not lengthen the
  // result. The text is built before the first reading and is not part of the measured work.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  const std::vector<TFormat> profiles = ParseCatalogue(text);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;

  ASSERT_EQ(profiles.size(), size_t(kProfiles));
  size_t at = 0;
  int32_t number = 0;
  for (const auto& [category, ids] : idsByCategory) {
    // The five distinct categories 1, 3, 5, 7 and 9 must come back as 1 to 5, so number is the
    // category's rank in the map and not its key.
    ++number;
    for (int32_t id : ids) {
      // ASSERT stops at the first wrong place; otherwise one shifted profile could print thousands
      // of failures.
      ASSERT_EQ(profiles[at].ID, id) << "at " << at;
      ASSERT_EQ(profiles[at].CategoryID, number) << "at " << at;
      ++at;
    }
  }
  // Not a speed goal (bench_catalogue holds that): a bound many times the
  // linear cost, which the quadratic sort exceeds by far even on a fast machine.
  EXPECT_LT(seconds, 10.0) << "sorting did quadratic work";
}

// A FIFO as format.dat hung the start-up; /dev/zero filled the memory.
TEST(Catalogue, AFifoDeviceFolderOrHugeFileIsRefusedWithCode003) {
  namespace fs = std::filesystem;
  // Each hostile file gets sound catalogue text to work with, so a refusal has to come from the
  // kind or size of the file and not from malformed content.
  for (const testing::HostileFile& c : testing::HostileStartupFiles(Catalogue({ProfileLines(1, "01")}))) {
    SCOPED_TRACE(c.name);
    std::string folder = (fs::temp_directory_path() / "tess-catalogue-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so folder holds the real name only
    // after this call. Each case gets a new folder.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/format.dat";
    ASSERT_TRUE(c.make(path));
    // Opening or reading such a file may block, so the load runs in a child process that is killed
    // after 10 seconds. The child cannot report through gtest; its exit code carries the outcome,
    // and 98 would mean that something other than a CatalogueError was thrown.
    const int result = testing::RunWithin(10, [&] {
      try {
        LoadCatalogue(path);
        return 3;
      } catch (const CatalogueError& e) {
        return e.Line() == 0 && e.StartupMessage() == kCatalogueFailure ? 0 : 2;
      }
    });
    EXPECT_EQ(result, 0) << "-1: hung; 2: another message; 3: loaded";
    fs::remove_all(folder);
  }
}

// Each case damages one line and expects the number of that line, both in Line() and in the text
// shown at start-up.
TEST(Catalogue, MalformedContentNamesTheLine) {
  // Line numbers from 1: line 1 "<Product>", the first profile's head on 2.
  const Lines p = ProfileLines(1, "01");
  const int width = 2 + 13, head2 = 2 + static_cast<int>(p.size());
  Lines shortProfile = Without(p, "<Name>");
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  // Numbers must be whole and in range: "wide", an empty element, 240.5 and 4294967296 (2 to the
  // 32nd) are all refused. Longer needles such as "<VideoBitrate>512000" leave the list line of
  // the same tag alone, since changing that one would not be a number error.
  const Case cases[] = {
      {"letters for Width", Catalogue({Replace(p, "<Width>", "\t\t\t<Width>wide</Width>")}), width},
      {"empty Width", Catalogue({Replace(p, "<Width>", "\t\t\t<Width/>")}), width},
      {"decimal Height", Catalogue({Replace(p, "<Height>", "\t\t\t<Height>240.5</Height>")}), width + 2},
      {"number too large", Catalogue({Replace(p, "<VideoBitrate>512000", "\t\t\t<VideoBitrate>4294967296</VideoBitrate>")}),
       width + 3},
      {"no quotes for the ID", Catalogue({Replace(p, "<FormatInfo", "\t<FormatInfo ID=1 Format=\".avi\">")}), 2},
      {"ID no number", Catalogue({Replace(p, "<FormatInfo", "\t<FormatInfo ID=\"x\" Format=\".avi\" FourCC=\"\" Icon=\"\" categoryid=\"01\">")}), 2},
      {"category no number", Catalogue({Replace(p, "<FormatInfo", "\t<FormatInfo ID=\"1\" Format=\".avi\" FourCC=\"\" Icon=\"\" categoryid=\"\">")}), 2},
      {"a list line without element", Catalogue({Replace(p, "<Resolution>", "Smart Fit,320*240")}), 2 + 4},
      {"a line missing shifts the next ones", Catalogue({shortProfile}), 2 + 1},
      {"second profile broken", Catalogue({p, Replace(p, "<Zoom>", "\t\t\t<Zoom>one</Zoom>")}), head2 + 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseCatalogue(c.text);
      // Reached only when nothing was thrown. ADD_FAILURE records it and goes on, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_EQ(e.StartupMessage(), "Initialization failed, please reinstall! Code=003\nError in line " +
                                        std::to_string(c.line) + " of format.dat");
    }
  }
}

TEST(Catalogue, MalformedStructure) {
  const Lines p = ProfileLines(1, "01");
  std::string all = Catalogue({p});
  std::string noEnd = all.substr(0, all.find("</Product>"));
  std::string cut = all.substr(0, all.find("<ResizeStyle>"));
  std::string endsEarly = "<Product>\r\n" + p[0] + "\r\n" + p[1] + "\r\n</Product>\r\n";
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"no </Product>", noEnd, 1 + static_cast<int>(p.size())},
      {"the file ends inside a profile", cut, 2 + 22},
      {"</Product> inside a profile", endsEarly, 4},
      {"no profile at all", "<Product>\r\n</Product>\r\n", 2},
      {"empty file", "", 1},
      {"only the first line", "<Product>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseCatalogue(c.text);
      ADD_FAILURE() << "no error";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
    }
  }
}

// A file that cannot be opened has no line to blame: Line() is 0 and the message lacks the second
// line that malformed content gets.
TEST(Catalogue, UnreadableFileGivesTheOneLineMessage) {
  try {
    LoadCatalogue("/nonexistent/format.dat");
    FAIL() << "no error";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(e.Line(), 0);
    EXPECT_EQ(e.StartupMessage(), "Initialization failed, please reinstall! Code=003");
  }
}

// The item first gets unusual values in fields that a profile must not touch, so overwriting them
// with defaults would be noticed.
TEST(Catalogue, ApplyProfileCopiesOnlyTheProfileValues) {
  auto profiles = ParseCatalogue(Catalogue({ProfileLines(1, "01"), ProfileLines(2, "01")}));
  TDVDItem item;
  item.Volume = 200;
  item.StartTime = 5;
  item.EndTime = 9;
  item.Brightness = -50;
  item.Percent = 40;
  item.AspectRatio = "16:9";
  item.SourceWidth = 720;
  item.StatusText = "Done";
  // The last argument is a position in the vector, not an ID: position 1 is the profile with ID 2,
  // hence "Profile 2". With two profiles, 2 is the first position out of range, and it throws just
  // as -1 does.
  ApplyProfile(item, profiles, 1);
  EXPECT_EQ(item.ProfileName, "Profile 2");
  EXPECT_EQ(item.Format, ".mp4");
  EXPECT_EQ(item.Width, 320);
  EXPECT_EQ(item.Height, 240);
  EXPECT_EQ(item.VideoBitrate, 512000);
  EXPECT_DOUBLE_EQ(item.FrameRate, 23.976);
  EXPECT_EQ(item.SampleRate, 44100);
  EXPECT_EQ(item.AudioBitrate, 128000);
  EXPECT_EQ(item.Channels, 2);
  EXPECT_EQ(item.AudioEncoder, "AAC");
  EXPECT_EQ(item.VideoEncoder, "H264");
  EXPECT_EQ(item.Volume, 200);
  EXPECT_EQ(item.StartTime, 5);
  EXPECT_EQ(item.EndTime, 9);
  EXPECT_EQ(item.Brightness, -50);
  EXPECT_EQ(item.Percent, 40);
  EXPECT_EQ(item.AspectRatio, "16:9");
  EXPECT_EQ(item.SourceWidth, 720);
  EXPECT_EQ(item.StatusText, "Done");
  EXPECT_THROW(ApplyProfile(item, profiles, 2), std::out_of_range);
  EXPECT_THROW(ApplyProfile(item, profiles, -1), std::out_of_range);
}

// A blank straight after a comma is dropped, so " 6 Channels" becomes "6 Channels", while the
// blank in "a ," stays. Two commas in a row give an empty entry. An empty list has no entries at
// all, but "," has two empty ones.
TEST(Catalogue, CommaListsAndOccursWithin) {
  struct Case { const char* list; std::vector<std::string> entries; };
  const Case cases[] = {
      {"Smart Fit,1 Channel Mono,2 Channels Stereo, 6 Channels",
       {"Smart Fit", "1 Channel Mono", "2 Channels Stereo", "6 Channels"}},
      {"2500 kbps,,3000 kbps", {"2500 kbps", "", "3000 kbps"}},
      {"a ,b", {"a ", "b"}},  // blanks inside or after an entry stay
      {"0*0", {"0*0"}},
      {"", {}},
      {",", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommaList(c.list), c.entries) << c.list;

  // A plain substring test in which a match at the very start counts too. An empty needle must
  // give false, even in an empty text, although std::string::find would report it at position 0; a
  // profile without an extension thus matches no group.
  EXPECT_TRUE(OccursWithin(".dvd", ".vcd.svcd.dvd"));
  EXPECT_TRUE(OccursWithin(".vcd", ".vcd.svcd.dvd"));
  EXPECT_FALSE(OccursWithin(".dv5", ".vcd.svcd.dvd"));
  EXPECT_FALSE(OccursWithin("", ".vcd.svcd.dvd"));
  EXPECT_FALSE(OccursWithin("", ""));
}

}  // namespace
}  // namespace tess

// ---- The catalogue that ships with the program ----

namespace tess {
namespace {

// Built from the source folder fixed at compile time, so the tests find the file from whatever
// folder they are started in.
std::string ShippedPath() { return std::string(TESS_SOURCE_DIR) + "/assets/program/format.dat"; }

// One expected profile as stored in the file. -1, or "-1" for an encoder, stands for "as the
// source" and goes with a list that starts with "Smart Fit"; a width of 0 marks an audio profile.
// Only frameRate needs converting before it is compared.
struct ShippedRow {
  int32_t id;
  const char* format;
  const char* fourcc;  // as stored, trailing blanks included
  const char* icon;
  int32_t category;
  const char* name;
  int32_t width, height;
  int64_t videoBitrate;
  int32_t frameRate;  // the file's value, before the division by 1000
  int64_t sampleRate, audioBitrate;
  int32_t channels;
  const char* audioEncoder;  // "" for a missing element
  const char* videoEncoder;
  int32_t norm, formate;     // 0 when missing
};

// clang-format off
const ShippedRow kShipped[38] = {
  {1001, ".avi", "AVI ", "avi", 1, "AVI - Audio Video Interleaved(*.avi)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 0, 0},
  {1003, ".mpg", "MPG2", "mpg", 1, "MPG video for television(*.mpg)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 2, 3},
  {1005, ".mp4", "MP4 ", "mp4", 1, "MP4 video format with H.264 and MPEG-4 configure(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1007, ".wmv", "WMV ", "wmv", 1, "WMV - Windows Media Video(*.wmv)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 0, 0},
  {1009, ".mkv", "MKV ", "mkv", 1, "MKV(Matroska) Video (*.mkv)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 0, 0},
  {1011, ".mov", "MOV ", "mov", 1, "MOV - Apple QuickTime(*.mov)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 0, 0},
  {1013, ".m4v", "M4V ", "m4v", 1, "M4V - MPEG-4 Video(*.m4v)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 0, 0},
  {1015, ".asf", "asf ", "asf", 1, "ASF - Advanced Streaming Format(*.asf)", -1, -1, -1, -1, -1, -1, -1, "-1", "-1", 0, 0},
  {1017, ".dv", "dv ", "dv", 1, "DV-Digital Video Format(*.dv)", 720, 576, 9000000, 25000, 48000, 128000, 2, "PCM_S16LE", "DVVIDEO", 1, 0},
  {1019, ".3gp", "3GP ", "3gp", 1, "3GP - 3rd Generation Partnership Project(*.3gp)", 176, 144, 160000, 15000, 8000, 12000, 1, "AAC", "H263", 0, 0},
  {1021, ".3g2", "3GP2", "3gp2", 1, "3GPP - 3rd Generation Partnership Project 2(*.3g2)", 352, 288, 160000, 15000, 8000, 12000, 1, "AAC", "Xvid", 0, 0},
  {1051, ".mp3", "MP3 ", "mp3", 2, "MP3 - MPEG Layer-3 Audio(*.mp3)", 0, 0, 0, 0, 44100, 128000, 2, "MP3", "", 0, 0},
  {1053, ".ac3", "ac3 ", "ac3", 2, "AC3 - Dolby Digital AC-3(*.ac3)", 0, 0, 0, 0, 44100, 128000, 2, "AC3", "", 0, 0},
  {1055, ".aac", "AAC ", "aac", 2, "AAC - Advanced Audio Coding(*.aac)", 0, 0, 0, 0, 44100, 128000, 2, "AAC", "", 0, 0},
  {1057, ".wma", "WMA ", "wma", 2, "WMA - Windows Media audio(*.wma)", 0, 0, 0, 0, 44100, 128000, 2, "WMAV2", "", 0, 0},
  {1059, ".wav", "WAV ", "wav", 2, "WAV - Waveform Audio(*.wav)", 0, 0, 0, 0, 44100, 128000, 2, "PCM_S16LE", "", 0, 0},
  {1061, ".mka", "MKA ", "mka", 2, "MKA(Matroska) Audio(*.mka)", 0, 0, 0, 0, 44100, 128000, 2, "MP2", "", 0, 0},
  {1063, ".ogg", "OGG ", "ogg", 2, "OGG - Ogg Vorbis Audio(*.ogg)", 0, 0, 0, 0, 44100, 128000, 2, "FLAC", "", 0, 0},
  {1065, ".au", "AU  ", "au", 2, "SUN AU Format(*.au)", 0, 0, 0, 0, 44100, 192000, 2, "PCM_S16BE", "", 0, 0},
  {1067, ".aiff", "aiff", "aiff", 2, "AIFF-Audio Interchange File Format(*.aiff)", 0, 0, 0, 0, 44100, 128000, 2, "PCM_S16BE", "", 0, 0},
  {1069, ".flac", "flac", "flac", 2, "FLAC-Free Lossless Audio Codec(*.flac)", 0, 0, 0, 0, 48000, 192000, 2, "FLAC", "", 0, 0},
  {1071, ".m4a", "M4A ", "m4a", 2, "M4A - MPEG-4 Audio(*.m4a)", 0, 0, 0, 0, 44100, 128000, 2, "AAC", "", 0, 0},
  {1251, ".mp4", "iPhone5", "iphone5", 3, "iPhone 5 Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1253, ".mp4", "iPhone4s", "iphone4s", 3, "iPhone 4S Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1255, ".mp4", "iPhone4", "iphone4", 3, "iPhone 4 Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1257, ".mp4", "iPhone1-3gs", "iphone3gs", 3, "iPhone 1-3GS Video(*.mp4)", 640, 480, 1200000, 30000, 44100, 128000, 2, "AAC", "MPEG4", 0, 0},
  {1258, ".mp4", "iPadmini", "ipadmini", 3, "iPad mini video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1259, ".mp4", "TheNewiPad", "newipad", 3, "The New iPad video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1261, ".mp4", "iPad2", "ipad2", 3, "iPad 2 video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1263, ".mp4", "iPad", "ipad", 3, "iPad video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1265, ".mp4", "iPodTouch5", "itouch5", 3, "iPod Touch 5 Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1267, ".mp4", "iPodTouch4", "itouch4", 3, "iPod Touch 4 Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1269, ".mp4", "iPodTouch1-3", "itouch3", 3, "iPod Touch 1-3 Video(*.mp4)", 640, 480, 1200000, 30000, 44100, 128000, 2, "AAC", "MPEG4", 0, 0},
  {1271, ".mp4", "iPodnano", "ipodnano", 3, "iPod nano Video(*.mp4)", 320, 240, 512000, 30000, 44100, 128000, 2, "AAC", "MPEG4", 0, 0},
  {1273, ".mp4", "iPodclassic", "ipodclassic", 3, "iPod classic Video(*.mp4)", 320, 240, 512000, 30000, 44100, 128000, 2, "AAC", "MPEG4", 0, 0},
  {1275, ".mp4", "TheNewAppleTV", "newappletv", 3, "The New Apple TV Video(*.mp4)", -1, -1, -1, -1, -1, -1, 2, "AAC", "H264", 0, 0},
  {1277, ".mp4", "AppleTV2", "appletv2", 3, "Apple TV 2 Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
  {1279, ".mp4", "AppleTV", "appletv", 3, "Apple TV Video(*.mp4)", -1, -1, -1, -1, -1, -1, -1, "AAC", "H264", 0, 0},
};
// clang-format on

std::string ReadText(const std::string& path) {
  // Binary mode keeps CR and LF as they are on disk, which the layout test depends on. A file that
  // does not open yields an empty string, so callers must check for that.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares whole entries, case included: "H26" is not found in a list that offers "H264".
bool Has(const std::vector<std::string>& entries, const std::string& e) {
  return std::find(entries.begin(), entries.end(), e) != entries.end();
}

TEST(ShippedCatalogue, HoldsTheThirtyEightProfilesOfTheTable) {
  std::vector<TFormat> profiles = LoadCatalogue(ShippedPath());
  // The count must be right before the loop, which indexes both the table and the vector up to 37.
  ASSERT_EQ(profiles.size(), 38u);
  // Compares by position, so the order after sorting is checked as well as the values. The table
  // is laid out the same way: category 1 in rows 0 to 10, category 2 in 11 to 21, category 3 from
  // 22 on.
  for (size_t i = 0; i < 38; ++i) {
    const ShippedRow& r = kShipped[i];
    const TFormat& f = profiles[i];
    SCOPED_TRACE("profile " + std::to_string(i) + " " + r.name);
    EXPECT_EQ(f.ID, r.id);
    EXPECT_EQ(f.Format, r.format);
    EXPECT_EQ(f.FourCC, r.fourcc);
    EXPECT_EQ(f.Icon, r.icon);
    EXPECT_EQ(f.CategoryID, r.category);
    EXPECT_EQ(f.Name, r.name);
    // Only the first profile has a description of its own; the others repeat their name.
    EXPECT_EQ(f.Description, i == 0 ? "Developed by open source organization,with fine sound quality and "
                                      "excellent picture quality"
                                    : r.name);
    EXPECT_EQ(f.Width, r.width);
    EXPECT_EQ(f.Height, r.height);
    EXPECT_EQ(f.VideoBitrate, r.videoBitrate);
    // 25000 in the table is 25 frames per second and -1 becomes -0.001, as in the reader.
    EXPECT_DOUBLE_EQ(f.FrameRate, r.frameRate / 1000.0);
    EXPECT_EQ(f.SampleRate, r.sampleRate);
    EXPECT_EQ(f.AudioBitrate, r.audioBitrate);
    EXPECT_EQ(f.Channels, r.channels);
    EXPECT_EQ(f.AudioEncoder, r.audioEncoder);
    EXPECT_EQ(f.VideoEncoder, r.videoEncoder);
    EXPECT_EQ(f.Norm, r.norm);
    EXPECT_EQ(f.Formate, r.formate);
    EXPECT_EQ(f.Interpolation, 0);
    EXPECT_EQ(f.ResizeStyle, 1);
    // Zoom has no column in the table: it is 0 for four audio profiles, .mka, .au, .aiff and
    // .flac, and 1 for the rest.
    EXPECT_EQ(f.Zoom, (i == 16 || i == 18 || i == 19 || i == 20) ? 0 : 1);
  }
  EXPECT_EQ(profiles[0].Format, ".avi");
  EXPECT_EQ(profiles[22].Name, "iPhone 5 Video(*.mp4)");  // the first Apple device
}

// Guards the file's bytes and its irregular spots, which readers of the lists have to cope with.
// An editor that changes line breaks or tidies the lists would make this test fail.
TEST(ShippedCatalogue, KeepsItsLayout) {
  const std::string text = ReadText(ShippedPath());
  ASSERT_FALSE(text.empty());
  // CR LF after every line, no lone CR or LF.
  size_t crlf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR must have an LF after it and an LF a CR before it; the two checks together rule out
    // either one standing alone. The bounds are tested first, so a CR as the last byte fails
    // without reading past the end.
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at byte " << i;
      ++crlf;
    } else if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "lone LF at byte " << i;
    }
  }
  // 11 is the length of "<Product>" plus CR LF, and 12 that of "</Product>" plus CR LF, so nothing
  // may stand before the first tag or after the last break.
  EXPECT_EQ(text.substr(0, 11), "<Product>\r\n");
  EXPECT_EQ(text.substr(text.size() - 12), "</Product>\r\n");
  EXPECT_NE(text.find("\t\t<FrameRate/>\r\n"), std::string::npos);

  std::vector<TFormat> p = LoadCatalogue(ShippedPath());
  ASSERT_EQ(p.size(), 38u);
  // Profile 0's lists, exactly.
  EXPECT_EQ(p[0].Resolution, "Smart Fit,240*160,320*240,352*288,480*272,480*320,480*368,512*384,640*480,720*480,720*576,1280*720");
  EXPECT_EQ(p[0].FrameRateList, "Smart Fit,12 fps,15 fps,20 fps,23.97 fps,24 fps,25 fps,29.97 fps,30 fps");
  EXPECT_EQ(p[0].VideoBitrateList, "Smart Fit,256 kbps,384 kbps,512 kbps,640 kbps,768 kbps,900 kbps,1500 kbps,2000 kbps,2500 kbps,3000 kbps,3500 kbps,4000 kbps,6000 kbps");
  EXPECT_EQ(p[0].AudioBitrateList, "Smart Fit,64 kbps,80 kbps,96 kbps,128 kbps,160 kbps,192 kbps,256 kbps,320 kbps");
  EXPECT_EQ(p[0].SampleRateList, "Smart Fit,22050 Hz,32000 Hz,44100 Hz,48000 Hz");
  EXPECT_EQ(p[0].Channel, "Smart Fit,1 Channel Mono,2 Channels Stereo");
  EXPECT_EQ(p[0].AudioEnclist, "Smart Fit,MP3");
  EXPECT_EQ(p[0].VideoEnclist, "Smart Fit,XviD,DivX,H264");

  // Positions 11 to 21 are the audio profiles. They still carry the video lines, with "0*0" as the
  // only size, because the reader needs a line in each of those places.
  for (size_t i = 11; i <= 21; ++i) {
    SCOPED_TRACE("audio profile " + std::to_string(i));
    EXPECT_EQ(p[i].Resolution, "0*0");
    EXPECT_TRUE(p[i].VideoEnclist.empty());
    EXPECT_FALSE(p[i].AudioEnclist.empty());
    // The reader goes by position and ignores the tag here, so in these six profiles the bitrate
    // text "0 kbps" lands in FrameRateList and "0 fps" in VideoBitrateList. Swapping the lines in
    // the file, or reading by tag, would change both.
    bool swapped = i <= 15 || i == 17;  // their VideoBitrate line comes first
    if (swapped) {
      EXPECT_EQ(p[i].FrameRateList, "0 kbps");
      EXPECT_EQ(p[i].VideoBitrateList, "0 fps");
    } else if (i == 18) {
      EXPECT_EQ(p[i].FrameRateList, "");  // <FrameRate/>
    } else {
      EXPECT_NE(p[i].FrameRateList.find('0'), std::string::npos);
    }
  }
  // The doubled comma is part of these three lists and gives an empty entry between 2500 and 3000
  // kbps when they are split.
  for (size_t i = 22; i <= 24; ++i)
    EXPECT_NE(p[i].VideoBitrateList.find("2500 kbps,,3000 kbps"), std::string::npos) << i;
  size_t withSix = 0;
  for (const TFormat& f : p) {
    // A blank after a comma only before "6 Channels".
    for (const std::string* list : {&f.Resolution, &f.FrameRateList, &f.VideoBitrateList, &f.AudioBitrateList,
                                    &f.SampleRateList, &f.Channel, &f.AudioEnclist, &f.VideoEnclist}) {
      // 12 is the length of ", 6 Channels". The search goes on one character after each hit, so
      // each comma with a blank after it is looked at, even several in one list.
      for (size_t at = list->find(", "); at != std::string::npos; at = list->find(", ", at + 1))
        EXPECT_EQ(list->substr(at, 12), ", 6 Channels") << f.Name << ": " << *list;
    }
    if (f.Channel.find(", 6 Channels") != std::string::npos) ++withSix;
  }
  // Shows that the blank before "6 Channels" really occurs; without such a list the loop above
  // would pass with nothing to check.
  EXPECT_GT(withSix, 0u);
}

// What the settings panel selects for a profile's own values (the entry of
// the same text, else the first): each value is offered, or it means "as
// the source" and the list offers "Smart Fit" first.
TEST(ShippedCatalogue, OffersEachProfilesOwnValues) {
  for (const TFormat& f : LoadCatalogue(ShippedPath())) {
    SCOPED_TRACE(f.Name);
    auto offered = [&](const std::string& list, const std::string& text, bool asSource) {
      auto entries = SplitCommaList(list);
      // For a value meaning "as the source" the text is ignored and only the first entry counts.
      // at(0) throws on an empty list, which fails the test instead of reading past the end.
      if (asSource) EXPECT_EQ(entries.at(0), "Smart Fit") << list;
      else EXPECT_TRUE(Has(entries, text)) << text << " not in " << list;
    };
    // A width of -1 still means video; only 0 marks an audio profile, whose video lists are not
    // checked.
    bool video = f.Width != 0;
    if (video) {
      offered(f.Resolution, std::to_string(f.Width) + "*" + std::to_string(f.Height), f.Width == -1);
      offered(f.VideoBitrateList, std::to_string(f.VideoBitrate / 1000) + " kbps", f.VideoBitrate == -1);
      // The rate -1 has become -0.001 by now, so the test is for 0 or less and not for -1 as with
      // the other values. 30000 in the file gives 30 and the text "30 fps".
      offered(f.FrameRateList, FormatGeneral(f.FrameRate) + " fps", f.FrameRate <= 0);
      offered(f.VideoEnclist, f.VideoEncoder, f.VideoEncoder == "-1");
    }
    // Divides by 1000.0 so that a fraction of a kilobit would show in the text instead of being
    // cut off; 128000 gives "128 kbps".
    offered(f.AudioBitrateList, FormatGeneral(f.AudioBitrate / 1000.0) + " kbps", f.AudioBitrate == -1);
    offered(f.SampleRateList, std::to_string(f.SampleRate) + " Hz", f.SampleRate == -1);
    const char* channels[] = {"", "1 Channel Mono", "2 Channels Stereo"};
    // Channels serves as an index only when positive, since -1 would read before the array. The
    // array has names for 1 and 2, so a profile with a higher fixed count needs a new name here.
    offered(f.Channel, f.Channels > 0 ? channels[f.Channels] : "", f.Channels == -1);
    offered(f.AudioEnclist, f.AudioEncoder, f.AudioEncoder == "-1");
  }
}

// Only choices the container and codec take: entries in their list's form,
// no DivX in the MPEG-4 family's containers, H.263 and DV only at their own
// sizes, no DTS anywhere.
TEST(ShippedCatalogue, OffersOnlyWorkableChoices) {
  const std::vector<std::string> h263Sizes = {"128*96", "176*144", "352*288", "704*576", "1408*1152"};
  for (const TFormat& f : LoadCatalogue(ShippedPath())) {
    SCOPED_TRACE(f.Name);
    bool video = f.Width != 0;
    auto entries = [](const std::string& list) { return SplitCommaList(list); };
    // Checks that each entry is a number followed by suffix: "23.97 fps" leaves "23.97", which
    // must parse. "Smart Fit" and the empty entry from a doubled comma are let through. An ASSERT
    // inside the lambda leaves only the lambda, so the checks of the other lists still run.
    auto formed = [&](const std::string& list, const std::string& suffix) {
      for (const std::string& e : entries(list)) {
        if (e == "Smart Fit" || e.empty()) continue;
        // The entry must be longer than the suffix, or the subtraction in the next lines would
        // wrap around below zero or leave no digits.
        ASSERT_GT(e.size(), suffix.size()) << e;
        EXPECT_EQ(e.substr(e.size() - suffix.size()), suffix) << e;
        EXPECT_TRUE(ParseDecimal(e.substr(0, e.size() - suffix.size()))) << e;
      }
    };
    if (video) {
      for (const std::string& e : entries(f.Resolution)) {
        if (e == "Smart Fit") continue;
        size_t star = e.find('*');
        ASSERT_NE(star, std::string::npos) << e;
        auto w = ParseInt32(e.substr(0, star)), h = ParseInt32(e.substr(star + 1));
        // Both halves must have parsed before they are dereferenced below. Both sides must also be
        // positive and even: 480*368 passes, 481*368 would not.
        ASSERT_TRUE(w && h) << e;
        EXPECT_TRUE(*w > 0 && *h > 0 && *w % 2 == 0 && *h % 2 == 0) << e;
      }
      formed(f.FrameRateList, " fps");
      formed(f.VideoBitrateList, " kbps");
    }
    formed(f.AudioBitrateList, " kbps");
    formed(f.SampleRateList, " Hz");
    for (const std::string& e : entries(f.Channel))
      EXPECT_TRUE(e == "Smart Fit" || e == "1 Channel Mono" || e == "2 Channels Stereo" || e == "6 Channels") << e;
    // Joins the two lists to search them in one pass. An audio profile's empty video list adds
    // just an empty entry, which cannot contain "DTS".
    for (const std::string& e : entries(f.AudioEnclist + "," + f.VideoEnclist))
      EXPECT_EQ(e.find("DTS"), std::string::npos) << e;

    const bool mp4Family = f.Format == ".mp4" || f.Format == ".m4v" || f.Format == ".3gp" || f.Format == ".3g2";
    if (mp4Family) {
      EXPECT_FALSE(Has(entries(f.VideoEnclist), "DivX")) << f.VideoEnclist;
    }
    // The codec counts whether it is the profile's own encoder or merely offered. The two 3GPP
    // formats are held to these sizes even if neither is the case. "Smart Fit" is not skipped in
    // this loop, so such a list must name fixed sizes only.
    const bool h263 = f.VideoEncoder == "H263" || Has(entries(f.VideoEnclist), "H263");
    if (h263 || f.Format == ".3gp" || f.Format == ".3g2") {
      for (const std::string& e : entries(f.Resolution)) EXPECT_TRUE(Has(h263Sizes, e)) << e;
    }
    // DV allows just the 576-line picture at 25 frames and the 480-line one at 29.97, so here too
    // "Smart Fit" is no valid entry for size or rate, and stereo is the only channel choice.
    if (f.Format == ".dv") {
      for (const std::string& e : entries(f.Resolution)) EXPECT_TRUE(e == "720*576" || e == "720*480") << e;
      for (const std::string& e : entries(f.FrameRateList)) EXPECT_TRUE(e == "25 fps" || e == "29.97 fps") << e;
      EXPECT_EQ(f.Channel, "2 Channels Stereo");
    }
  }
}

}  // namespace
}  // namespace tess
