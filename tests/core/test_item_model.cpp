#include "core/item_model.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/number_format.h"

namespace tess {
namespace {

TEST(ItemModel, MicrosecondsToTimeStr) {
  struct Case { int64_t us; const char* text; };
  const Case cases[] = {
      {0, "00:00:00"},
      {3723000000, "01:02:03"},
      {999999, "00:00:00"},           // below a second is dropped
      {90000000000, "25:00:00"},      // hours do not wrap at 24
      {360000000000000, "100000:00:00"},
      {-1500000, "00:00:-01"},        // a minus on each nonzero part
      {-3723000000, "-01:-02:-03"},
  };
  for (const Case& c : cases) EXPECT_EQ(MicrosecondsToTimeStr(c.us), c.text) << c.us;
}

struct TimeCase {
  const char* text;
  int64_t us;
};

void ExpectTimes(const TimeCase* begin, const TimeCase* end) {
  for (const TimeCase* c = begin; c != end; ++c)
    EXPECT_EQ(TimeStrToMicroseconds(c->text), c->us) << '"' << c->text << '"';
}

TEST(ItemModel, TimeStrToMicrosecondsWithPoint) {
  UserNumberFormat::Scoped point(".");
  const TimeCase cases[] = {
      {"01:02:03", 3723000000},
      {"1:2:3", -1},                 // fewer than eight characters
      {"00:01: 30", 90000000},       // blank after a colon skipped
      {"00:01:3 0", -1},             // a blank inside the number
      {"00 :01:30", 90000000},       // blanks after a number allowed
      {"00:01:30  ", 90000000},
      {"  00:01:30", 90000000},
      {"\t00:\t01:\t30", 90000000},   // control characters too
      {"00:-1:00", -1},              // a part of -1 ends the conversion
      {"00:-1.0:00", -1},
      {"00:ab:00", -1},
      {"00:90:00", 5400000000},      // parts are not limited to 59
      {"00:00:1.5", 1500000},
      {"00:00:1,5", -1},             // not the user's separator
      {"0.5:00:00", 1800000000},
      {"00:00:00.0000005", 0},       // halves to even
      {"00:00:00.0000015", 2},
      {"00:00:00:00", -1},           // four parts
      {"00000000", -1},              // one part
      {"00::0000", -1},              // empty part
      {"99999999999999:00:00", -1},  // does not fit in 64 bits
  };
  ExpectTimes(std::begin(cases), std::end(cases));
}

TEST(ItemModel, TimeStrToMicrosecondsWithComma) {
  UserNumberFormat::Scoped comma(",");
  const TimeCase cases[] = {
      {"00:00:1,5", 1500000},
      {"00:00:1.5", -1},  // a point is a group separator here, not accepted
      {"01:02:03", 3723000000},
      {"00:1,5:00", 90000000},
  };
  ExpectTimes(std::begin(cases), std::end(cases));
}

TEST(ItemModel, FormatSizeText) {
  struct Case { double mb; const char* point; const char* comma; };
  const Case cases[] = {
      {8.46, "8.5 MB", "8,5 MB"},
      {0, "0.0 MB", "0,0 MB"},
      {999.96, "1000.0 MB", "1000,0 MB"},  // below 1000 MB stays in MB
      {1000, "1.0 GB", "1,0 GB"},
      {1234.5, "1.2 GB", "1,2 GB"},
      {0.25, "0.2 MB", "0,2 MB"},          // an exact half goes to the even digit
  };
  for (const Case& c : cases) {
    {
      UserNumberFormat::Scoped point(".");
      EXPECT_EQ(FormatSizeText(c.mb), c.point);
    }
    UserNumberFormat::Scoped comma(",");
    EXPECT_EQ(FormatSizeText(c.mb), c.comma);
  }
}

// The user texts follow the environment's locale when nothing set one.
TEST(ItemModel, UserTextsFollowAGermanEnvironment) {
  const char* old = getenv("LC_ALL");
  std::string saved = old ? old : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  UserNumberFormat::ResetToEnvironment();
  EXPECT_EQ(FormatSizeText(8.46), "8,5 MB");
  EXPECT_EQ(TimeStrToMicroseconds("00:00:1,5"), 1500000);
  EXPECT_EQ(TimeStrToMicroseconds("00:00:1.5"), -1);
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
  UserNumberFormat::ResetToEnvironment();
}

TEST(ItemModel, SizeEstimates) {
  TDVDItem item;
  item.Duration = 60000000;
  item.SourceAudioBitrate = 128000;
  item.SourceVideoBitrate = 1000000;
  EXPECT_DOUBLE_EQ(EstimateSourceSize(item), 8.46);

  struct Case {
    int64_t audio, video;
    const char* encoder;
    bool dvd;
    double mb;
  };
  // 60 s; MB = 60 * (a/8000 + v/8000) / 1000
  const Case cases[] = {
      {192000, 2000000, "H264", true, 60 * (24 + 250) / 1000.0},   // own values
      {-1, 2000000, "-1", false, 60 * (16 + 250) / 1000.0},        // audio as the source
      {-1, -1, "H264", true, 60 * (16 + 375) / 1000.0},            // DVD Smart Fit, H264: 3 Mbit/s
      {-1, -1, "AVC1", true, 60 * (16 + 375) / 1000.0},
      {-1, -1, "h264", true, 60 * (16 + 100) / 1000.0},            // lower case: source x 0.8
      {-1, -1, "XviD", true, 60 * (16 + 100) / 1000.0},
      {-1, -1, "H264", false, 60 * (16 + 125) / 1000.0},           // files: the source rate
      {128000, 0, "", false, 60 * 16 / 1000.0},                    // audio profile
  };
  for (const Case& c : cases) {
    item.AudioBitrate = c.audio;
    item.VideoBitrate = c.video;
    item.VideoEncoder = c.encoder;
    EXPECT_NEAR(EstimateOutputSize(item, c.dvd), c.mb, 1e-9) << c.encoder << " dvd=" << c.dvd;
  }

  // round(SourceVideoBitrate x 0.8) with halves to even: 0.8 x 5 = 4 exactly,
  // 0.8 x 1,000,001 = 800,000.8 -> 800,001.
  item.VideoBitrate = -1;
  item.AudioBitrate = 0;
  item.VideoEncoder = "";
  item.SourceVideoBitrate = 1000001;
  item.Duration = 8000000;  // 8 s: MB = v / 1,000,000
  EXPECT_NEAR(EstimateOutputSize(item, true), 0.800001, 1e-12);
}

}  // namespace
}  // namespace tess
