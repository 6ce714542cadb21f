// The byte side of a DVD title: the cells of a chapter range read VOBU by
// VOBU from the disc, as one stream of 2048-byte packs for the mpeg demuxer.
//
// Every VOBU starts with a NAV pack whose DSI says where the VOBU ends and,
// inside the interleaved blocks of multi-angle or seamless-branching titles,
// where this angle's next interleaved unit starts (the other angles' units lie
// in between). The sector reads go through SectorReader so the walk can be
// driven by hand-built sectors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "media/dvddec/dvddec_stream.h"

namespace tess::media::dvd {

constexpr int kSectorSize = DVD_STREAM_SECTOR_SIZE;

// What the reader needs of a NAV pack (PCI and DSI); addresses are relative
// to the NAV pack's own sector.
struct NavPack {
  uint32_t vobuStartPtm = 0;   // PCI vobu_s_ptm: first picture shown, 90 kHz
  uint32_t vobuEndPtm = 0;
  uint32_t vobuEnd = 0;        // DSI vobu_ea: last sector of this VOBU
  uint16_t category = 0;       // DSI sml_pbi category (interleaved-unit flags)
  uint32_t ilvuEnd = 0;        // DSI ilvu_ea: last sector of this interleaved unit
  uint32_t nextIlvu = 0;       // DSI ilvu_sa: first sector of this angle's next unit
};

constexpr uint16_t kCategoryInIlvu = 0x4000;
constexpr uint16_t kCategoryUnitEnd = 0x1000;

// False when the sector is not a NAV pack.
bool ParseNavPack(const uint8_t* sector, NavPack* out);

class SectorReader {
 public:
  virtual ~SectorReader() = default;
  // Blocks read, or one of the DVD_STREAM_ results (negative).
  virtual int read(uint32_t sector, int count, uint8_t* buffer) = 0;
  virtual std::string lastError() const = 0;
};

// The sector after the VOBU of the NAV pack at `sector`, or 0 when the cell
// ends there (a VOBU never starts at sector 0 of a title's cells walk, since
// the next one always lies after the current).
uint32_t NextVobuSector(uint32_t sector, const NavPack& nav, const DVDStreamCell& cell);

class TitleByteStream {
 public:
  // vobuMap: the title set's VOBU start sectors, ascending (may be empty).
  TitleByteStream(SectorReader& reader, std::vector<DVDStreamCell> cells, std::vector<uint32_t> vobuMap,
                  int title);

  // Restart the stream at a VOBU start inside a cell; positions count from 0 again.
  void restart(size_t cell, uint32_t sector);
  // Fills buffer with whole packs. Returns bytes (> 0), 0 at the end of the
  // last cell, or a negative value with error() set.
  int read(uint8_t* buffer, int size);

  // Cell whose bytes lie at stream position pos (since the last restart).
  size_t cellAt(int64_t pos) const;
  // vobu_s_ptm of the cell's first VOBU (read from the disc when not seen
  // yet); -1 when it cannot be read.
  int64_t cellFirstPtm(size_t cell);
  // The last VOBU of a cell whose picture starts at or before ptm (a
  // position to restart at for a seek); the cell's first sector otherwise.
  uint32_t vobuBefore(size_t cell, int64_t ptm, int vobusEarlier);

  const std::vector<DVDStreamCell>& cells() const { return cells_; }
  const std::string& error() const { return error_; }

  // The sectors skipped as damaged since the last restart, as inclusive
  // ranges in ascending order of reading.
  struct SectorRange {
    uint32_t first = 0, last = 0;
  };
  const std::vector<SectorRange>& skipped() const { return skipped_; }
  // "32 damaged sectors skipped (sectors 117-148)", empty when none.
  std::string skippedText() const;

  // Raised from another thread, it ends the walk before the next sector read
  // (read gives -1, error() "stopped"): a scratched disc can keep a drive
  // retrying one place for seconds, and nobody waits for the rest of them.
  void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
  bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

  static constexpr int kMaxConsecutiveFailures = 16;

 private:
  int readRetried(uint32_t sector, int count, uint8_t* buffer);
  bool stopNow();  // true, with the walk ended, once the stop flag is up
  bool startVobu(uint8_t* navOut);        // false at the end or on error (error_ set)
  uint32_t nextMappedVobu(uint32_t after) const;
  // A damaged place at first..last is given up.
  void noteFailure(uint32_t first, uint32_t last);
  bool readNav(uint32_t sector, NavPack* nav);

  SectorReader& reader_;
  const std::atomic<bool>* stop_ = nullptr;
  std::vector<DVDStreamCell> cells_;
  std::vector<uint32_t> vobuMap_;
  int title_;
  std::vector<int64_t> firstPtm_;

  size_t cell_ = 0;
  uint32_t nextVobu_ = 0;   // sector of the next VOBU to start, or a mark that the cell is done
  uint32_t cur_ = 1, last_ = 0;  // sectors of the current VOBU still to deliver
  int64_t pos_ = 0;
  struct Segment { int64_t pos; size_t cell; };
  std::vector<Segment> segments_;
  std::vector<SectorRange> skipped_;
  int failures_ = 0;
  uint32_t failedSector_ = 0;
  bool fatal_ = false;
  bool ended_ = false;
  std::string error_;
};

}  // namespace tess::media::dvd
