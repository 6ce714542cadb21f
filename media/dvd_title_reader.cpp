/*
 * Walks the chosen cells in order and hands their sectors out as one run of 2048-byte packs,
 * leaving out what cannot be read. read() drains the current VOBU (cur_ to last_) and calls
 * startVobu() when that range is empty; startVobu() reads the next NAV pack, sets the new range
 * and already works out where the following VOBU starts. Damage goes through noteFailure(), which
 * records the gap and ends the walk after too many in a row. Once fatal_ is set, only restart()
 * clears it. cellFirstPtm() and vobuBefore() read NAV packs on the side without moving the walk.
 */
#include "media/dvd_title_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tess::media::dvd {
namespace {

// Held in nextVobu_ to make startVobu() move on to the next cell; the 0 that NextVobuSector()
// returns at a cell's end is turned into this.
constexpr uint32_t kCellDone = 0xffffffffu;
// A read not made because the walk was told to stop.
constexpr int kStopped = -100;

// NAV pack layout: pack header (14), system header (24), PCI packet from 38
// (its data after the substream byte at 45), DSI packet from 1024 (data at 1031).
constexpr int kPciPacket = 38;
constexpr int kPciData = 45;
constexpr int kDsiPacket = 1024;
constexpr int kDsiData = 1031;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

bool StartCode(const uint8_t* p, uint8_t id) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id; }

std::string SectorText(int title, uint32_t sector) {
  char text[96];
  std::snprintf(text, sizeof text, "title %d at sector %u", title, sector);
  return text;
}

}  // namespace

// Reads up to byte 1072 of s, so the caller must pass a whole sector. *out is left untouched when
// the result is false.
bool ParseNavPack(const uint8_t* s, NavPack* out) {
  if (!StartCode(s, 0xBA) || !StartCode(s + 14, 0xBB) || !StartCode(s + kPciPacket, 0xBF) ||
      s[kPciData - 1] != 0x00 || !StartCode(s + kDsiPacket, 0xBF) || s[kDsiData - 1] != 0x01)
    return false;
  NavPack nav;
  nav.vobuStartPtm = Be32(s + kPciData + 12);
  nav.vobuEndPtm = Be32(s + kPciData + 16);
  nav.vobuEnd = Be32(s + kDsiData + 8);
  nav.category = Be16(s + kDsiData + 32);
  nav.ilvuEnd = Be32(s + kDsiData + 34);
  nav.nextIlvu = Be32(s + kDsiData + 38);
  *out = nav;
  return true;
}

uint32_t NextVobuSector(uint32_t sector, const NavPack& nav, const DVDStreamCell& cell) {
  uint64_t next;
  if (cell.Interleaved && (nav.category & kCategoryInIlvu)) {
    // Either the flag or the addresses can mark the unit's last VOBU. Within a unit the next VOBU
    // follows directly: sector 1000 with vobuEnd 15 gives 1016. At the unit's end the walk jumps
    // over the other angles: nextIlvu 400 gives 1400.
    const bool unitEnds = (nav.category & kCategoryUnitEnd) || nav.vobuEnd >= nav.ilvuEnd;
    if (!unitEnds) {
      next = uint64_t(sector) + nav.vobuEnd + 1;
    } else {
      // The last unit of the block names no next unit of its own angle.
      if (nav.nextIlvu == 0 || nav.nextIlvu == 0x7fffffff || (nav.nextIlvu & 0x80000000u)) return 0;
      next = uint64_t(sector) + nav.nextIlvu;
    }
  } else {
    next = uint64_t(sector) + nav.vobuEnd + 1;
  }
  // The sums are made in 64 bits, so a huge address from a bad NAV pack cannot wrap round to a low
  // sector; it lands beyond the cell and ends it.
  if (next <= sector || next > cell.LastSector) return 0;
  return static_cast<uint32_t>(next);
}

// The reader is held by reference and must outlive the stream. With no cells, read() returns 0 at
// once.
TitleByteStream::TitleByteStream(SectorReader& reader, std::vector<DVDStreamCell> cells,
                                 std::vector<uint32_t> vobuMap, int title)
    : reader_(reader), cells_(std::move(cells)), vobuMap_(std::move(vobuMap)), title_(title) {
  firstPtm_.assign(cells_.size(), -1);
  if (!cells_.empty()) restart(0, cells_[0].FirstSector);
  else ended_ = true;
}

// sector must be the start of a VOBU, since startVobu() expects a NAV pack there. cur_ above last_
// means nothing is left to deliver, so the next read() begins with startVobu(). The cached
// firstPtm_ values stay, as they belong to the disc and not to the position.
void TitleByteStream::restart(size_t cell, uint32_t sector) {
  cell_ = cell;
  nextVobu_ = sector;
  cur_ = 1;
  last_ = 0;
  pos_ = 0;
  segments_.assign(1, Segment{0, cell});
  skipped_.clear();
  failures_ = 0;
  ended_ = cell >= cells_.size();
  fatal_ = false;
  error_.clear();
}

// Takes the last segment starting at or before pos. With segments at 0 and 40960, position 40959
// is in the first and 40960 in the second. If a cell delivered nothing, two segments share a
// position and the later one wins.
size_t TitleByteStream::cellAt(int64_t pos) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                             [](int64_t p, const Segment& s) { return p < s.pos; });
  if (it == segments_.begin()) return segments_.front().cell;
  return std::prev(it)->cell;
}

// Only a read error gets a second try; other results and short counts go back as they are. The
// stop flag is looked at before each try, so a stop does not wait for the retry.
int TitleByteStream::readRetried(uint32_t sector, int count, uint8_t* buffer) {
  if (stopped()) return kStopped;
  int got = reader_.read(sector, count, buffer);
  if (got == DVD_STREAM_READ_ERROR) {
    if (stopped()) return kStopped;
    got = reader_.read(sector, count, buffer);
  }
  return got;
}

bool TitleByteStream::stopNow() {
  if (!stopped()) return false;
  fatal_ = true;
  error_ = "stopped";
  return true;
}

bool TitleByteStream::readNav(uint32_t sector, NavPack* nav) {
  uint8_t buf[kSectorSize];
  return readRetried(sector, 1, buf) == 1 && ParseNavPack(buf, nav);
}

// A failed read is not cached, so the next call tries the disc again. The 64-bit slot keeps -1
// apart from every 32-bit clock value.
int64_t TitleByteStream::cellFirstPtm(size_t cell) {
  if (cell >= cells_.size()) return -1;
  if (firstPtm_[cell] < 0) {
    NavPack nav;
    if (readNav(cells_[cell].FirstSector, &nav)) firstPtm_[cell] = nav.vobuStartPtm;
  }
  return firstPtm_[cell];
}

// With a map of 100, 116, 140, after 116 comes 140, and after 140 comes 0. Callers reject the 0 by
// asking for a sector greater than the current one.
uint32_t TitleByteStream::nextMappedVobu(uint32_t after) const {
  auto it = std::upper_bound(vobuMap_.begin(), vobuMap_.end(), after);
  return it == vobuMap_.end() ? 0 : *it;
}

std::string TitleByteStream::skippedText() const {
  if (skipped_.empty()) return {};
  uint64_t sectors = 0;
  std::string ranges;
  // Only the first four ranges are spelled out, but the sum covers all of them. Ranges 10-12 and
  // 20-20 give "4 damaged sectors skipped (sectors 10-12, 20)".
  constexpr size_t kNamed = 4;
  for (size_t i = 0; i < skipped_.size(); ++i) {
    const SectorRange& r = skipped_[i];
    sectors += uint64_t(r.last) - r.first + 1;
    if (i < kNamed) {
      ranges += (i ? ", " : "") + std::to_string(r.first);
      if (r.last != r.first) ranges += "-" + std::to_string(r.last);
    }
  }
  if (skipped_.size() > kNamed) ranges += " and " + std::to_string(skipped_.size() - kNamed) + " more places";
  return std::to_string(sectors) + " damaged sector" +
         (sectors == 1 ? "" : "s") + " skipped (sector" + (sectors == 1 ? " " : "s ") + ranges + ")";
}

// A range that touches or overlaps the last one extends it: 149-160 after 117-148 becomes 117-160.
// A range starting earlier on the disc gets its own entry, as cells need not lie in ascending
// order. Merged or not, each call counts towards the limit.
void TitleByteStream::noteFailure(uint32_t first, uint32_t last) {
  // Skipping a damaged VOBU keeps the title going, but the user is told.
  if (!skipped_.empty() && first <= uint64_t(skipped_.back().last) + 1 && first >= skipped_.back().first)
    skipped_.back().last = std::max(skipped_.back().last, last);
  else
    skipped_.push_back(SectorRange{first, last});
  const uint32_t sector = first;
  failedSector_ = sector;
  if (++failures_ >= kMaxConsecutiveFailures) {
    fatal_ = true;
    error_ = "the DVD cannot be read: " + std::to_string(failures_) + " damaged places in a row, last in " +
             SectorText(title_, sector);
  }
}

// The NAV pack is read straight into the caller's buffer because it is itself part of the stream.
// After a failed attempt the next one overwrites the same place.
bool TitleByteStream::startVobu(uint8_t* navOut) {
  while (!fatal_) {
    if (nextVobu_ == kCellDone) {
      if (++cell_ >= cells_.size()) {
        ended_ = true;
        if (failures_ > 0) {
          // The title's last VOBUs were unreadable: that is no clean end.
          fatal_ = true;
          error_ = "the DVD cannot be read to the end of the title: damaged in " + SectorText(title_, failedSector_);
        }
        return false;
      }
      nextVobu_ = cells_[cell_].FirstSector;
      segments_.push_back(Segment{pos_, cell_});
    }
    const DVDStreamCell& cell = cells_[cell_];
    const uint32_t sector = nextVobu_;
    const int got = readRetried(sector, 1, navOut);
    if (got == kStopped && stopNow()) return false;
    // Skipping ahead would not help with these results, so they end the walk instead of counting
    // as damage.
    if (got == DVD_STREAM_ENCRYPTED || got == DVD_STREAM_OUT_OF_RANGE) {
      fatal_ = true;
      error_ = reader_.lastError();
      return false;
    }
    NavPack nav;
    if (got != 1) {
      const uint32_t skip = nextMappedVobu(sector);
      // A target outside this cell is refused. At sector 200 with 216 next in the map and the cell
      // ending at 500, 200-215 is given up; with no usable map entry, 200-500 is.
      nextVobu_ = skip > sector && skip <= cell.LastSector ? skip : kCellDone;
      noteFailure(sector, nextVobu_ == kCellDone ? cell.LastSector : skip - 1);
      continue;
    }
    if (!ParseNavPack(navOut, &nav)) {
      if (cell.Interleaved) {
        // Without its NAV pack an interleaved unit cannot be told from the
        // other angles' units: go to the next VOBU the map knows of.
        const uint32_t skip = nextMappedVobu(sector);
        nextVobu_ = skip > sector && skip <= cell.LastSector ? skip : kCellDone;
        noteFailure(sector, nextVobu_ == kCellDone ? cell.LastSector : skip - 1);
        continue;
      }
      // A cell that is not cut into VOBUs as it should be: read it through.
      cur_ = sector + 1;
      last_ = cell.LastSector;
      nextVobu_ = kCellDone;
      return true;
    }
    // Spares cellFirstPtm() a disc read. A walk restarted in mid-cell does not pass here for that
    // cell.
    if (sector == cell.FirstSector) firstPtm_[cell_] = nav.vobuStartPtm;
    cur_ = sector + 1;
    // Clamped so that a wrong vobuEnd cannot run into sectors outside the cell.
    last_ = std::min<uint64_t>(uint64_t(sector) + nav.vobuEnd, cell.LastSector);
    const uint32_t next = NextVobuSector(sector, nav, cell);
    nextVobu_ = next ? next : kCellDone;
    failures_ = 0;
    return true;
  }
  return false;
}

// size must hold at least one sector; a tail smaller than a sector stays unused.
int TitleByteStream::read(uint8_t* buffer, int size) {
  int filled = 0;
  while (size - filled >= kSectorSize && !fatal_) {
    if (cur_ > last_) {
      if (ended_ || !startVobu(buffer + filled)) break;
      filled += kSectorSize;
      pos_ += kSectorSize;
      continue;
    }
    const int room = (size - filled) / kSectorSize;
    // Bounded by the buffer, the VOBU and 64 sectors: with 1001-1015 left and room for 32, it asks
    // for 15. The cap also lets the stop flag be seen between chunks.
    const int count = static_cast<int>(std::min<uint64_t>({uint64_t(room), uint64_t(last_) - cur_ + 1, 64}));
    const int got = readRetried(cur_, count, buffer + filled);
    if (got == kStopped && stopNow()) break;
    if (got == count) {
      failures_ = 0;
      cur_ += count;
      filled += count * kSectorSize;
      pos_ += int64_t(count) * kSectorSize;
      continue;
    }
    if (got == DVD_STREAM_ENCRYPTED || got == DVD_STREAM_OUT_OF_RANGE) {
      fatal_ = true;
      error_ = reader_.lastError();
      break;
    }
    // If 1005 is bad in 1001-1015, 1001 to 1004 are delivered singly, each after a failed larger
    // read, and then 1005-1015 is given up.
    if (count > 1) {
      // Find the damaged sector itself: deliver what reads, one pack at a time.
      const int one = readRetried(cur_, 1, buffer + filled);
      if (one == kStopped && stopNow()) break;
      if (one == 1) {
        cur_ += 1;
        filled += kSectorSize;
        pos_ += kSectorSize;
        continue;
      }
      if (one == DVD_STREAM_ENCRYPTED) {
        fatal_ = true;
        error_ = reader_.lastError();
        break;
      }
    }
    // Damaged: give up the rest of this VOBU and go on with the next.
    noteFailure(cur_, last_);
    // Empties the range so the loop goes on to startVobu(), whose target was set from this VOBU's
    // NAV pack. pos_ stays put: positions count delivered bytes only.
    cur_ = last_ + 1;
  }
  // Packs already gathered are handed over first; the error or the end is reported by the next
  // call.
  if (filled > 0) return filled;
  if (fatal_) return -1;
  return 0;
}

uint32_t TitleByteStream::vobuBefore(size_t cell, int64_t ptm, int vobusEarlier) {
  const DVDStreamCell& c = cells_[cell];
  // The VOBUs of this cell, by the map when it has them, else by walking.
  std::vector<uint32_t> starts;
  if (!c.Interleaved && !vobuMap_.empty()) {
    auto lo = std::lower_bound(vobuMap_.begin(), vobuMap_.end(), c.FirstSector);
    auto hi = std::upper_bound(vobuMap_.begin(), vobuMap_.end(), c.LastSector);
    starts.assign(lo, hi);
    if (starts.empty() || starts.front() != c.FirstSector) starts.insert(starts.begin(), c.FirstSector);
    // Presentation times rise through a cell: halve the range on NAV packs.
    size_t lowIndex = 0, highIndex = starts.size();  // answer in [lowIndex, highIndex)
    while (highIndex - lowIndex > 1) {
      const size_t mid = (lowIndex + highIndex) / 2;
      NavPack nav;
      // An unreadable NAV pack stops the search at the best start proven so far, which may be
      // earlier than the true one but not past ptm, unless it is the cell's first.
      if (!readNav(starts[mid], &nav)) break;
      if (int64_t(nav.vobuStartPtm) <= ptm) lowIndex = mid;
      else highIndex = mid;
    }
    return starts[lowIndex >= size_t(vobusEarlier) ? lowIndex - vobusEarlier : 0];
  }
  uint32_t sector = c.FirstSector;
  std::vector<uint32_t> seen;
  for (int guard = 0; guard < 1000000; ++guard) {
    NavPack nav;
    if (!readNav(sector, &nav) || int64_t(nav.vobuStartPtm) > ptm) break;
    seen.push_back(sector);
    sector = NextVobuSector(sector, nav, c);
    if (sector == 0) break;  // the cell ends
  }
  if (seen.empty()) return c.FirstSector;
  // Steps back from the last VOBU seen, stopping at the first: five seen and vobusEarlier 1 gives
  // index 3.
  return seen[seen.size() > size_t(vobusEarlier) ? seen.size() - 1 - vobusEarlier : 0];
}

}  // namespace tess::media::dvd
