// The VOBU walk of the title reader on hand-built sectors: NAV pack fields,
// interleaved angle units, damaged and scrambled reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "media/dvd_title_reader.h"

using namespace tess::media::dvd;

namespace {

// Stores v high byte first, the order NAV pack fields have on a disc. 0x1f3 becomes the bytes 00
// 00 01 f3 whatever the host's own byte order.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
// The same order for 16-bit fields, which here means the DSI's category.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

using Sector = std::vector<uint8_t>;

// A pack whose payload names its sector, so the test can tell what was read.
Sector DataPack(uint32_t id) {
  // Filling with 0xff first makes everything after the two headers ordinary padding bytes.
  Sector s(kSectorSize, 0xff);
  const uint8_t head[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
  std::copy(std::begin(head), std::end(head), s.begin());
  // The length 0x07EC is 2028: 14 bytes of pack header, 6 of packet header and 2028 of padding
  // make one 2048-byte sector.
  const uint8_t padding[] = {0, 0, 1, 0xBE, 0x07, 0xEC};  // padding stream, rest of the pack
  std::copy(std::begin(padding), std::end(padding), s.begin() + 14);
  // Byte 100 lies inside the padding, so the id leaves the pack's structure intact. ReadThrough
  // takes it back from the same offset.
  Put32(&s[100], id);
  return s;
}

// Sector fields are distances from the NAV pack that holds them, not disc addresses: vobuEnd 2 in
// a NAV pack at sector 3 means the VOBU ends at sector 5. Times are in the disc's 90 kHz clock. A
// field left at zero is written as zero.
struct NavFields {
  uint32_t startPtm = 0, endPtm = 0, vobuEnd = 0;
  uint16_t category = 0;
  uint32_t ilvuEnd = 0, nextIlvu = 0;
};

// A NAV pack laid out as on a disc: pack header, system header, PCI, DSI.
Sector NavSector(uint32_t id, const NavFields& f) {
  // Only the 14-byte pack header and the sector size survive from the data pack. The padding is
  // overwritten below.
  Sector s = DataPack(id);
  const uint8_t system[] = {0, 0, 1, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x00, 0xE1, 0xFF,
                            0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
  std::copy(std::begin(system), std::end(system), s.begin() + 14);
  // The packets must abut exactly. The system header fills bytes 14 to 37, and the PCI packet at
  // 38 has 6 header bytes and 0x3D4 (980) of payload, which ends at 1024 where the DSI packet
  // starts. The seventh byte is the substream number, 0 for PCI and 1 for DSI, so the fields begin
  // at 45 and 1031.
  const uint8_t pci[] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
  std::copy(std::begin(pci), std::end(pci), s.begin() + 38);
  std::fill(s.begin() + 45, s.begin() + 1024, 0);
  const uint8_t dsi[] = {0, 0, 1, 0xBF, 0x03, 0xFA, 0x01};
  std::copy(std::begin(dsi), std::end(dsi), s.begin() + 1024);
  std::fill(s.begin() + 1031, s.end(), 0);
  Put32(&s[45], id);  // nv_pck_lbn
  Put32(&s[45 + 12], f.startPtm);
  Put32(&s[45 + 16], f.endPtm);
  // Clearing the PCI wiped the id DataPack had put here. It is written again because ReadThrough
  // looks at byte 100 of NAV and data packs alike.
  Put32(&s[100], id);  // in the PCI's ISRC text, which nothing reads
  Put32(&s[1031 + 4], id);
  Put32(&s[1031 + 8], f.vobuEnd);
  Put16(&s[1031 + 32], f.category);
  Put32(&s[1031 + 34], f.ilvuEnd);
  Put32(&s[1031 + 38], f.nextIlvu);
  return s;
}

// An in-memory disc whose faults are set per sector. A read is all or nothing: one bad sector
// fails the whole request and leaves the buffer untouched, so a reader has to ask for smaller
// pieces to get at the good sectors around it.
class FakeDisc final : public SectorReader {
 public:
  std::vector<Sector> sectors;
  std::chrono::milliseconds readTime{0};  // a drive retrying
  std::map<uint32_t, int> failures;  // sector -> reads that fail (-1: all)
  std::map<uint32_t, bool> scrambled;

  int read(uint32_t sector, int count, uint8_t* buffer) override {
    // The delay is per call, not per sector, and comes before failures too.
    if (readTime.count()) std::this_thread::sleep_for(readTime);
    for (int i = 0; i < count; ++i) {
      const uint32_t at = sector + i;
      if (at >= sectors.size()) return DVD_STREAM_OUT_OF_RANGE;
      // Being in the map is what counts; the stored bool is not looked at.
      if (scrambled.count(at)) {
        error_ = "scrambled at " + std::to_string(at);
        return DVD_STREAM_ENCRYPTED;
      }
      auto f = failures.find(at);
      if (f != failures.end() && f->second != 0) {
        // Only the first failing sector of a request uses up one of its failures. With {5, 1} and
        // {6, 1}, a request for both fails twice, once for each, and succeeds the third time.
        if (f->second > 0) --f->second;
        return DVD_STREAM_READ_ERROR;
      }
    }
    for (int i = 0; i < count; ++i) std::copy(sectors[sector + i].begin(), sectors[sector + i].end(), buffer + i * kSectorSize);
    return count;
  }
  std::string lastError() const override { return error_; }

 private:
  std::string error_;
};

// Ids of the packs a stream delivers, and its final result.
struct Walk {
  std::vector<uint32_t> ids;
  int result = 0;
  std::string error;
};

// Reads until the stream returns 0 for its end or a negative value for an error. The buffer of
// five packs matches neither the VOBUs nor the interleaved units of these discs, so they also get
// split across reads.
Walk ReadThrough(TitleByteStream& stream) {
  Walk w;
  std::vector<uint8_t> buffer(5 * kSectorSize);
  int got;
  while ((got = stream.read(buffer.data(), int(buffer.size()))) > 0) {
    EXPECT_EQ(got % kSectorSize, 0);
    for (int at = 0; at < got; at += kSectorSize)
      w.ids.push_back((uint32_t(buffer[at + 100]) << 24) | (uint32_t(buffer[at + 101]) << 16) |
                      (uint32_t(buffer[at + 102]) << 8) | buffer[at + 103]);
  }
  w.result = got;
  w.error = stream.error();
  return w;
}

DVDStreamCell Cell(uint32_t first, uint32_t last, bool interleaved) {
  DVDStreamCell c{};
  c.FirstSector = first;
  c.LastSector = last;
  c.Interleaved = interleaved;
  return c;
}

// Runs ParseNavPack and libdvdread over the same bytes, so that a wrong offset in the parser shows
// up as a difference. The fields have distinct values, which also exposes two that are swapped.
TEST(DvdNav, NavPackFieldsReadAsLibdvdreadReadsThem) {
  NavFields f;
  f.startPtm = 0x12345678;
  f.endPtm = 0x12349999;
  f.vobuEnd = 0x1f3;
  f.category = kCategoryInIlvu | kCategoryUnitEnd;
  f.ilvuEnd = 0x2f4;
  f.nextIlvu = 0x5e6;
  Sector s = NavSector(77, f);
  NavPack nav;
  ASSERT_TRUE(ParseNavPack(s.data(), &nav));
  pci_t pci;
  dsi_t dsi;
  navRead_PCI(&pci, s.data() + 0x2d);
  navRead_DSI(&dsi, s.data() + DSI_START_BYTE);
  EXPECT_EQ(nav.vobuStartPtm, pci.pci_gi.vobu_s_ptm);
  EXPECT_EQ(nav.vobuEndPtm, pci.pci_gi.vobu_e_ptm);
  EXPECT_EQ(nav.vobuEnd, dsi.dsi_gi.vobu_ea);
  EXPECT_EQ(nav.category, dsi.sml_pbi.category);
  EXPECT_EQ(nav.ilvuEnd, dsi.sml_pbi.ilvu_ea);
  EXPECT_EQ(nav.nextIlvu, dsi.sml_pbi.ilvu_sa);
  // These two compare with the literal input, which shows that NavSector put the fields where
  // libdvdread expects them and that both sides are not merely agreeing on zeros.
  EXPECT_EQ(dsi.dsi_gi.nv_pck_lbn, 77u);
  EXPECT_EQ(nav.vobuStartPtm, 0x12345678u);

  EXPECT_FALSE(ParseNavPack(DataPack(1).data(), &nav));
  s[1024 + 6] = 0x00;  // the DSI's substream byte
  EXPECT_FALSE(ParseNavPack(s.data(), &nav));
}

// Two angles interleaved unit by unit, as a multi-angle title lays them out:
//   A1 = 0..4 (VOBUs 0..2, 3..4)  B1 = 5..8   A2 = 9..11   B2 = 12..14
//   A3 = 15..16 (the last unit)   B3 = 17..18
FakeDisc TwoAngles() {
  FakeDisc disc;
  for (uint32_t i = 0; i < 19; ++i) disc.sectors.push_back(DataPack(i));
  // Replaces the data pack at a sector with a NAV pack, so the sectors must exist already. Start
  // times are 3003 times the sector number, which lets a test name a time by its sector.
  auto nav = [&](uint32_t at, uint32_t vobuEnd, uint16_t cat, uint32_t ilvuEnd, uint32_t nextIlvu) {
    NavFields f;
    f.startPtm = 3003 * at;
    f.vobuEnd = vobuEnd;
    f.category = kCategoryInIlvu | cat;
    f.ilvuEnd = ilvuEnd;
    f.nextIlvu = nextIlvu;
    disc.sectors[at] = NavSector(at, f);
  };
  // Unit A1 has two VOBUs, and both point at the same places: its end is 0 + 4 or 3 + 1, sector 4,
  // and A2 starts at 0 + 9 or 3 + 6, sector 9. Only the second VOBU carries the unit-end flag.
  nav(0, 2, 0, 4, 9);
  nav(3, 1, kCategoryUnitEnd, 1, 6);
  nav(5, 3, kCategoryUnitEnd, 3, 7);
  nav(9, 2, kCategoryUnitEnd, 2, 6);
  nav(12, 2, kCategoryUnitEnd, 2, 5);
  nav(15, 1, kCategoryUnitEnd, 1, 0x7fffffff);
  nav(17, 1, kCategoryUnitEnd, 1, 0x7fffffff);
  return disc;
}

TEST(DvdNav, InterleavedCellReadsOnlyItsOwnAngleUnits) {
  struct Case {
    DVDStreamCell cell;
    std::vector<uint32_t> ids;
  } cases[] = {
      {Cell(0, 16, true), {0, 1, 2, 3, 4, 9, 10, 11, 15, 16}},
      {Cell(5, 18, true), {5, 6, 7, 8, 12, 13, 14, 17, 18}},
      // Not flagged interleaved: the cell's sectors are read straight through.
      {Cell(0, 8, false), {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell.FirstSector);
    FakeDisc disc = TwoAngles();
    TitleByteStream stream(disc, {c.cell}, {}, 1);
    const Walk w = ReadThrough(stream);
    EXPECT_EQ(w.result, 0) << w.error;
    EXPECT_EQ(w.ids, c.ids);
  }
}

// The last argument of vobuBefore is how many VOBUs to go back from the one that holds the time.
// Sector 10's time falls in the VOBU at 9, and one step back is 3 in the same angle, not 5, which
// belongs to B. Times past the end give the last VOBU, and steps before the start stay at the
// first.
TEST(DvdNav, SeekPositionComesFromTheNavPacksOfTheAngle) {
  FakeDisc disc = TwoAngles();
  TitleByteStream stream(disc, {Cell(0, 16, true)}, {}, 1);
  EXPECT_EQ(stream.cellFirstPtm(0), 0);
  EXPECT_EQ(stream.vobuBefore(0, 3003 * 10, 0), 9u);   // inside A2, never a B unit
  EXPECT_EQ(stream.vobuBefore(0, 3003 * 10, 1), 3u);
  EXPECT_EQ(stream.vobuBefore(0, 3003 * 99, 0), 15u);
  EXPECT_EQ(stream.vobuBefore(0, 0, 1), 0u);
}

// A plain title of 40 VOBUs of two packs each, over two cells.
FakeDisc PlainTitle(std::vector<uint32_t>* map) {
  // Even sectors are NAV packs, odd ones data. The start of each VOBU is appended to map, so
  // callers pass an empty vector. Times start at 1000 rather than 0, so a cell's first time can't
  // be mistaken for an unset value.
  FakeDisc disc;
  for (uint32_t i = 0; i < 80; ++i) {
    if (i % 2 == 0) {
      NavFields f;
      f.startPtm = 1000 + 3003 * i;
      f.vobuEnd = 1;
      disc.sectors.push_back(NavSector(i, f));
      map->push_back(i);
    } else {
      disc.sectors.push_back(DataPack(i));
    }
  }
  return disc;
}

// Both ends are included; the sectors in without are left out.
std::vector<uint32_t> Range(uint32_t from, uint32_t to, std::vector<uint32_t> without = {}) {
  std::vector<uint32_t> out;
  for (uint32_t i = from; i <= to; ++i)
    if (std::find(without.begin(), without.end(), i) == without.end()) out.push_back(i);
  return out;
}

// What is lost depends on the pack. A lost data pack costs just itself, but without the NAV pack
// at 10 the extent of its VOBU is unknown, so 11 goes too and reading resumes at 12, the next
// start in the map. After 78 there is no later start to resume at, so the stream ends in an error.
// In the long run each VOBU is one damaged place: 20, 22 and so on, the sixteenth at 50.
TEST(DvdNav, DamagedReadsAreRetriedThenSkippedButNeverEndTheTitleQuietly) {
  struct Case {
    const char* name;
    std::map<uint32_t, int> failures;
    std::vector<uint32_t> ids;
    int result;
    const char* error;
  } cases[] = {
      {"fails once", {{5, 1}, {6, 1}}, Range(0, 79), 0, ""},
      {"data pack lost", {{7, -1}}, Range(0, 79, {7}), 0, ""},
      {"NAV pack lost", {{10, -1}}, Range(0, 79, {10, 11}), 0, ""},
      {"the end lost", {{78, -1}}, Range(0, 77), -1, "damaged in title 3 at sector 78"},
      {"a run of damage", [] {
         std::map<uint32_t, int> m;
         for (uint32_t i = 20; i < 80; ++i) m[i] = -1;
         return m;
       }(),
       Range(0, 19), -1, "16 damaged places in a row, last in title 3 at sector 50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> map;
    FakeDisc disc = PlainTitle(&map);
    disc.failures = c.failures;
    TitleByteStream stream(disc, {Cell(0, 39, false), Cell(40, 79, false)}, map, 3);
    const Walk w = ReadThrough(stream);
    EXPECT_EQ(w.ids, c.ids);
    EXPECT_EQ(w.result, c.result);
    EXPECT_NE(w.error.find(c.error), std::string::npos) << w.error;
  }
}

TEST(DvdNav, AStopEndsTheWalkOfADamagedPlaceBeforeTheNextSlowRead) {
  // Every sector from 20 on fails after 20 ms: without a stop the walk would
  // retry sixteen places (some 700 ms) inside one read.
  std::vector<uint32_t> map;
  FakeDisc disc = PlainTitle(&map);
  for (uint32_t i = 20; i < 80; ++i) disc.failures[i] = -1;
  disc.readTime = std::chrono::milliseconds(20);
  TitleByteStream stream(disc, {Cell(0, 79, false)}, map, 1);
  std::atomic<bool> stop{false};
  stream.setStopFlag(&stop);
  // Sized to end the first read exactly at the damage, so the second read begins inside it and has
  // no good data to return early with.
  std::vector<uint8_t> buffer(20 * kSectorSize);
  int got = stream.read(buffer.data(), int(buffer.size()));
  ASSERT_EQ(got, 20 * kSectorSize);  // sectors 0..19, before the damage
  std::chrono::steady_clock::time_point raised;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // The time is taken before the flag goes up, so the measured wait can't come out too short.
    // The main thread reads it only after the join.
    raised = std::chrono::steady_clock::now();
    stop = true;
  });
  got = stream.read(buffer.data(), int(buffer.size()));
  const auto returned = std::chrono::steady_clock::now();
  stopper.join();
  EXPECT_EQ(got, -1);
  EXPECT_EQ(stream.error(), "stopped");
  // Leaves room for the 20 ms read already under way when the flag is raised, plus some scheduling
  // delay.
  EXPECT_LT(returned - raised, std::chrono::milliseconds(50));
}

// Unlike damage, a scrambled pack is not skipped. Sector 8, the NAV pack of the same VOBU, is
// still delivered before the stream fails with the text of the reader's lastError.
TEST(DvdNav, ScrambledPackStopsTheStreamWithTheReadersText) {
  std::vector<uint32_t> map;
  FakeDisc disc = PlainTitle(&map);
  disc.scrambled[9] = true;
  TitleByteStream stream(disc, {Cell(0, 79, false)}, map, 1);
  const Walk w = ReadThrough(stream);
  EXPECT_EQ(w.ids, Range(0, 8));
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.error, "scrambled at 9");
}

TEST(DvdNav, CellsMapStreamPositionsAndFirstTimes) {
  std::vector<uint32_t> map;
  FakeDisc disc = PlainTitle(&map);
  TitleByteStream stream(disc, {Cell(0, 39, false), Cell(40, 79, false)}, map, 1);
  // Stream positions are bytes delivered so far, so the title is read through before they are
  // mapped back to cells.
  ReadThrough(stream);
  EXPECT_EQ(stream.cellAt(0), 0u);
  EXPECT_EQ(stream.cellAt(39 * kSectorSize), 0u);
  EXPECT_EQ(stream.cellAt(40 * kSectorSize), 1u);
  EXPECT_EQ(stream.cellFirstPtm(1), 1000 + 3003 * 40);
  // Sector 51 is a data pack, so its time belongs to the VOBU that starts at 50; one step back is
  // 48.
  EXPECT_EQ(stream.vobuBefore(1, 1000 + 3003 * 51, 0), 50u);
  EXPECT_EQ(stream.vobuBefore(1, 1000 + 3003 * 51, 1), 48u);
  // Restarting mid-cell counts positions from there.
  stream.restart(1, 60);
  const Walk w = ReadThrough(stream);
  EXPECT_EQ(w.ids, Range(60, 79));
  // Position 0 now stands for sector 60, in the second cell, where before the restart it was in
  // the first.
  EXPECT_EQ(stream.cellAt(0), 1u);
}

}  // namespace
