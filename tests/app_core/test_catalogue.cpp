/*
 * Feeds catalogue texts built in memory to ParseCatalogue and checks either the resulting TFormat
 * list or the line number in the CatalogueError it throws. ProfileLines supplies one well-formed
 * profile as a vector of lines, Without and Replace alter a copy of it, and Catalogue joins the
 * profiles into file text. Because profiles are read by line position, an entry's index in that
 * vector determines the line number an error must report. The last two tests fill a TDVDItem from
 * parsed profiles and check the comma-list helpers.
 */
#include "app/core/catalogue.h"

#include <gtest/gtest.h>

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

// Puts eol after every line, the closing "</Product>" included, so the text normally ends in a
// line break.
std::string Catalogue(const std::vector<Lines>& profiles, const std::string& eol = "\r\n") {
  std::string text = "<Product>" + eol;
  for (const Lines& p : profiles)
    for (const std::string& l : p) text += l + eol;
  return text + "</Product>" + eol;
}

// Removes every line holding `needle` from a profile.
Lines Without(Lines lines, const std::string& needle) {
  std::erase_if(lines, [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  return lines;
}

// Overwrites each line that holds the needle, keeping the line count unchanged. FrameRate,
// VideoBitrate, SampleRate and AudioBitrate occur twice in a profile, as a list and as a number,
// so a needle such as "<FrameRate>23976" includes part of the value to hit just one. The new line
// replaces the old one whole, so it brings its own tabs.
Lines Replace(Lines lines, const std::string& needle, const std::string& line) {
  for (std::string& l : lines)
    if (l.find(needle) != std::string::npos) l = line;
  return lines;
}

TEST(Catalogue, ReadsEveryFieldByPosition) {
  auto profiles = ParseCatalogue(Catalogue({ProfileLines(1005, "01")}));
  ASSERT_EQ(profiles.size(), 1u);
  const TFormat& f = profiles[0];
  EXPECT_EQ(f.ID, 1005);
  EXPECT_EQ(f.Format, ".mp4");
  // The trailing blank belongs to the value and must survive parsing.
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
  // The list is stored as raw text, with the blank before "6 Channels"; only SplitCommaList drops
  // it.
  EXPECT_EQ(f.Channel, "Smart Fit,2 Channels Stereo, 6 Channels");
  EXPECT_EQ(f.AudioEnclist, "Smart Fit,AAC");
  EXPECT_EQ(f.VideoEnclist, "Smart Fit,H264");
  EXPECT_EQ(f.Width, 320);
  EXPECT_EQ(f.Height, 240);
  EXPECT_EQ(f.VideoBitrate, 512000);
  // The file holds thousandths of a frame per second: 23976 / 1000 = 23.976.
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

// Leaving out an optional line must give an empty string or 0 without disturbing the lines behind
// it. If the parser skipped a line that was absent, or failed to skip one that was present, the
// following profile would be read from the wrong place.
TEST(Catalogue, OptionalLines) {
  const Lines full = ProfileLines(1, "01");
  struct Case {
    const char* what;
    Lines lines;
    std::string audioEnclist, videoEnclist, audioEncoder, videoEncoder;
    int32_t norm, formate;
  };
  // A line can be absent, self-closing or present with no text, and all three yield an empty
  // value. The last case drops only Norm, so Formate moves up one line and must still be
  // recognised as 3 instead of being read as Norm.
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
    // An assertion, since the checks below index both profiles.
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].AudioEnclist, c.audioEnclist);
    EXPECT_EQ(profiles[0].VideoEnclist, c.videoEnclist);
    EXPECT_EQ(profiles[0].AudioEncoder, c.audioEncoder);
    EXPECT_EQ(profiles[0].VideoEncoder, c.videoEncoder);
    EXPECT_EQ(profiles[0].Norm, c.norm);
    EXPECT_EQ(profiles[0].Formate, c.formate);
    EXPECT_EQ(profiles[1].ID, 2);
    EXPECT_EQ(profiles[1].Formate, 3);
  }
}

// Exercises how text is cut out of an element: from the first ">" to the next "<", so the value
// "x>y" keeps its own ">". The replaced Name line has no leading tabs, which shows that
// indentation is not required. A FrameRate of -1 is accepted and scaled like any other, to -0.001.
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
  EXPECT_DOUBLE_EQ(f.FrameRate, -0.001);
}

TEST(Catalogue, LineBreaks) {
  const Lines p = ProfileLines(7, "01");
  // "\r\n" has to count as one break; taken as two, it would insert empty lines and shift every
  // position. Both profiles carry ID 7, so the expected size of 2 also shows that duplicates are
  // kept.
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    auto profiles = ParseCatalogue(Catalogue({p, p}, eol));
    EXPECT_EQ(profiles.size(), 2u) << "line break " << int(eol[0]);
  }
  std::string noFinalBreak = Catalogue({p});
  // Cuts off the final "\r\n", leaving "</Product>" as an unterminated last line that must still
  // be recognised.
  noFinalBreak.resize(noFinalBreak.size() - 2);
  EXPECT_EQ(ParseCatalogue(noFinalBreak).size(), 1u);
}

// Profiles are ordered by category and keep file order within one: category 02 holds IDs 2 and 5,
// 03 holds 3 and 6, 05 holds 1 and 4. The categories are then renumbered without gaps, so 2, 3 and
// 5 become 1, 2 and 3.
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

TEST(Catalogue, MalformedContentNamesTheLine) {
  // Line numbers from 1: line 1 "<Product>", the first profile's head on 2.
  const Lines p = ProfileLines(1, "01");
  // Gives width = 15 and head2 = 2 + 30 = 32. Height is two lines below Width because a "&#13;"
  // line lies between them, and the second profile's Zoom is on 32 + 23 = 55.
  const int width = 2 + 13, head2 = 2 + static_cast<int>(p.size());
  Lines shortProfile = Without(p, "<Name>");
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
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
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_EQ(e.StartupMessage(), "Initialization failed, please reinstall! Code=003\nError in line " +
                                        std::to_string(c.line) + " of format.dat");
    }
  }
}

// When the text runs out, the error names the last line that exists; when "</Product>" comes too
// early, it names that line.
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

TEST(Catalogue, UnreadableFileGivesTheOneLineMessage) {
  try {
    LoadCatalogue("/nonexistent/format.dat");
    FAIL() << "no error";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(e.Line(), 0);
    EXPECT_EQ(e.StartupMessage(), "Initialization failed, please reinstall! Code=003");
  }
}

TEST(Catalogue, ApplyProfileCopiesOnlyTheProfileValues) {
  auto profiles = ParseCatalogue(Catalogue({ProfileLines(1, "01"), ProfileLines(2, "01")}));
  // These fields get values of their own beforehand, so that ApplyProfile overwriting or resetting
  // one of them would show in the checks below.
  TDVDItem item;
  item.Volume = 200;
  item.StartTime = 5;
  item.EndTime = 9;
  item.Brightness = -50;
  item.Percent = 40;
  item.AspectRatio = "16:9";
  item.SourceWidth = 720;
  item.StatusText = "Done";
  // The last argument is a position in the vector counted from 0, not a profile ID: 1 selects
  // "Profile 2".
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
  // With two profiles only 0 and 1 are valid; the position just past the end and a negative one
  // both throw.
  EXPECT_THROW(ApplyProfile(item, profiles, 2), std::out_of_range);
  EXPECT_THROW(ApplyProfile(item, profiles, -1), std::out_of_range);
}

TEST(Catalogue, CommaListsAndOccursWithin) {
  struct Case { const char* list; std::vector<std::string> entries; };
  // Blanks directly after a comma are dropped, while empty entries are kept, so "," gives two of
  // them. An empty list gives no entry at all instead of one empty one.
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

  EXPECT_TRUE(OccursWithin(".dvd", ".vcd.svcd.dvd"));
  EXPECT_TRUE(OccursWithin(".vcd", ".vcd.svcd.dvd"));
  EXPECT_FALSE(OccursWithin(".dv5", ".vcd.svcd.dvd"));
  // An empty text never occurs, unlike with std::string::find, which would find it at position 0.
  EXPECT_FALSE(OccursWithin("", ".vcd.svcd.dvd"));
  EXPECT_FALSE(OccursWithin("", ""));
}

}  // namespace
}  // namespace tess
