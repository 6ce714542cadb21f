// Serving one title's bytes: cell table, stream facts and raw sector reads,
// one libdvdread handle per open.
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dvd_titles.h"
#include "dvddec_stream.h"

#define DVD_STREAM_EXPORT extern "C" __attribute__((visibility("default")))

// Members are destroyed in reverse order of declaration, so the VOB file and both IFO handles are
// closed before the disc they were opened from. Keep `disc` first.
struct DVDStream {
  tess::dvddec::DiscPtr disc;
  tess::dvddec::IfoPtr vmg;
  tess::dvddec::IfoPtr vts;
  tess::dvddec::FilePtr vobs;
  tess::dvddec::TitleRef ref;
  std::vector<tess::dvddec::ChapterRef> chapters;
  uint32_t vobBlocks = 0;  // size of the title VOBs in sectors
  // Holds the message of a failed call on this handle. Failures while opening go to `openError`
  // instead, because the caller gets no handle then.
  std::string error;
};

namespace {

using namespace tess::dvddec;

// One per thread, so a caller must ask for the message of a failed open on the thread that tried
// to open.
thread_local std::string openError;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut, since vsnprintf keeps the last byte for the terminator.
std::string Format(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// A scrambled pack: MPEG-2 pack header followed by a PES whose scrambling
// control bits are set (a decrypting reader clears them).
bool SectorScrambled(const uint8_t* s) {
  // The top two bits of byte 4 must be 01, which marks an MPEG-2 pack header. Any sector without
  // that header counts as not scrambled.
  if (s[0] != 0 || s[1] != 0 || s[2] != 1 || s[3] != 0xBA || (s[4] & 0xC0) != 0x40) return false;
  // The low three bits of byte 13 give the stuffing length after the 14-byte header: 0xF8 puts the
  // PES at 14, 0xFA puts it at 16.
  const int pes = 14 + (s[13] & 7);
  if (pes + 7 > DVD_STREAM_SECTOR_SIZE) return false;
  const uint8_t* p = s + pes;
  if (p[0] != 0 || p[1] != 0 || p[2] != 1) return false;
  const uint8_t id = p[3];
  // Only private stream 1 (0xBD), audio and video (0xC0 to 0xEF) are judged. The first packet of a
  // NAV pack has another id, so such sectors pass.
  const bool media = id == 0xBD || (id >= 0xC0 && id <= 0xEF);
  return media && (p[6] & 0x30) != 0;
}

// The answer only selects the wording of an error in DVDStreamReadBlocks. A copy already in the
// process is tried first, and dlclose gives back the one reference taken here.
bool DecryptionLibraryInstalled() {
  void* lib = dlopen("libdvdcss.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) lib = dlopen("libdvdcss.so.2", RTLD_LAZY);
  if (!lib) return false;
  dlclose(lib);
  return true;
}

}  // namespace

// Each step needs the result of the one before: disc, title table, title set, video files,
// chapters. On an early return the unique_ptr releases whatever was opened, and the reason stays
// in `openError`. On success the caller owns the handle and must pass it to DVDStreamClose.
DVD_STREAM_EXPORT DVDStream* DVDStreamOpen(const char* path, int32_t title) {
  openError.clear();
  auto s = std::make_unique<DVDStream>();
  const std::string source = path ? path : "";
  std::string why;
  s->disc = OpenDisc(source, &openError);
  if (!s->disc) return nullptr;
  s->vmg = OpenVideoManager(s->disc.get(), source, &openError);
  if (!s->vmg || !LookupTitle(s->vmg.get(), title, &s->ref, &openError)) return nullptr;
  s->vts = OpenTitleSet(s->disc.get(), s->ref.vts, &openError);
  if (!s->vts) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
    s->vobs.reset(DVDOpenFile(s->disc.get(), s->ref.vts, DVD_READ_TITLE_VOBS));
  }
  // A file that did not open counts as 0 blocks, so it shares the error path with an empty or
  // unreadable one.
  const ssize_t blocks = s->vobs ? DVDFileSize(s->vobs.get()) : 0;
  if (blocks <= 0) {
    openError = Format("The video of title set %d is unreadable.", s->ref.vts);
    return nullptr;
  }
  s->vobBlocks = static_cast<uint32_t>(blocks);
  // This checks the program chain of every chapter against the video size, which later calls rely
  // on when they index `chapters` and cells.
  if (!TitleChapters(s->vts.get(), s->ref, blocks, &s->chapters, &why)) {
    openError = Format("Title %d: %s", title, why.c_str());
    return nullptr;
  }
  return s.release();
}

// Returns 1 on success and 0 on failure. `facts` is zeroed first, so a failed call leaves no
// values from an earlier title.
DVD_STREAM_EXPORT int32_t DVDStreamGetFacts(DVDStream* s, DVDStreamFacts* facts) {
  if (!s || !facts) return 0;
  std::memset(facts, 0, sizeof *facts);
  // The tracks as the title's record lists them, so that what the program
  // offers is what opens.
  TDVDTitleInfo info;
  if (!DescribeTitle(s->disc.get(), s->vmg.get(), s->ref.title, &info, &s->error)) return 0;
  // `chapters[0]` exists because TitleChapters refuses a title without chapters, and CheckedPgc
  // refuses a chain without cells, which the frame rate below needs.
  const pgc_t* pgc = CheckedPgc(s->vts.get(), s->chapters[0].pgcn, s->vobBlocks, &s->error);
  if (!pgc) return 0;
  facts->ChapterCount = info.ChapterCount;
  facts->AngleCount = s->ref.angles;
  // The top two bits of frame_u hold the rate code. 30 is the nominal figure for 29.97 fps
  // material.
  facts->FramesPerSecond = (pgc->cell_playback[0].playback_time.frame_u >> 6) == 1 ? 25 : 30;
  std::memcpy(facts->Palette, pgc->palette, sizeof facts->Palette);
  facts->AudioCount = info.AudioCount;
  for (int i = 0; i < info.AudioCount; ++i) facts->Audio[i] = DVDStreamAudio{info.Audio[i].ID, info.Audio[i].Channels};
  facts->SubtitleCount = info.SubtitleCount;
  for (int i = 0; i < info.SubtitleCount; ++i) facts->SubtitleID[i] = info.Subtitles[i].ID;
  return 1;
}

// Returns the number of cells in the range even when it exceeds `max`, so a caller can pass null
// `cells` to learn the size and then call again. -1 means failure. Times count from 0 at the first
// cell of `fromChapter`, not from the start of the title.
DVD_STREAM_EXPORT int32_t DVDStreamGetCells(DVDStream* s, int32_t fromChapter, int32_t toChapter,
                                            DVDStreamCell* cells, int32_t max) {
  if (!s) return -1;
  s->error.clear();
  const int count = static_cast<int>(s->chapters.size());
  if (fromChapter < 1 || toChapter < fromChapter || toChapter > count) {
    s->error = Format("Chapters %d to %d are not in title %d (it has %d chapters).", fromChapter, toChapter,
                      s->ref.title, count);
    return -1;
  }
  std::vector<DVDStreamCell> out;
  int64_t start = 0;
  for (int chapter = fromChapter; chapter <= toChapter; ++chapter) {
    const ChapterRef& ref = s->chapters[chapter - 1];
    // Checked when the title was opened: its programs start at existing cells
    // and every cell lies inside the title set's video.
    const pgc_t* pgc = CheckedPgc(s->vts.get(), ref.pgcn, s->vobBlocks, &s->error);
    if (!pgc) return -1;
    int first = 0, last = 0;
    ProgramCells(pgc, ref.pgn, &first, &last);
    // `first` and `last` form a zero-based, half-open range.
    for (int c = first; c < last; ++c) {
      const cell_playback_t& cp = pgc->cell_playback[c];
      // In an angle block the cells are the angles in order: keep the first.
      if (cp.block_type == BLOCK_TYPE_ANGLE_BLOCK &&
          (cp.block_mode == BLOCK_MODE_IN_BLOCK || cp.block_mode == BLOCK_MODE_LAST_CELL))
        continue;
      double seconds = 0;
      // One bad time fails the whole call, because the start of every later cell is the sum of the
      // durations before it.
      if (!PlaybackSeconds(cp.playback_time, &seconds)) {
        s->error = Format("Cell %d of title %d has no valid playback time.", c + 1, s->ref.title);
        return -1;
      }
      DVDStreamCell cell{};
      cell.FirstSector = cp.first_sector;
      cell.LastSector = cp.last_sector;
      cell.StartPts = start;
      // Whole frames of 3600 (25 fps) or 3003 (29.97 fps) ticks: exact in a double.
      cell.DurationPts = std::llround(seconds * DVD_STREAM_PTS_HZ);
      cell.Chapter = chapter;
      cell.Interleaved = cp.interleaved ? 1 : 0;
      // Adding the rounded ticks makes each cell start exactly where the previous one ends. Two
      // cells of 1 s and 12 frames at 25 fps last 133200 ticks each, so the second starts at
      // 133200.
      start += cell.DurationPts;
      out.push_back(cell);
    }
  }
  const int32_t n = static_cast<int32_t>(out.size());
  if (cells)
    for (int32_t i = 0; i < n && i < max; ++i) cells[i] = out[i];
  return n;
}

DVD_STREAM_EXPORT int32_t DVDStreamGetVobuMap(DVDStream* s, uint32_t* sectors, int32_t max) {
  if (!s) return -1;
  const vobu_admap_t* map = s->vts->vts_vobu_admap;
  // A title set without a usable map gives 0, which is no error.
  if (!map || !map->vobu_start_sectors || map->last_byte + 1 < VOBU_ADMAP_SIZE) return 0;
  // `last_byte` is an offset counted from the table's start, so the size is one more. With a
  // 4-byte header, 403 gives (404 - 4) / 4 = 100 entries.
  const int32_t count = static_cast<int32_t>((map->last_byte + 1 - VOBU_ADMAP_SIZE) / 4);
  if (sectors)
    for (int32_t i = 0; i < count && i < max; ++i) sectors[i] = map->vobu_start_sectors[i];
  return count;
}

// Succeeds only as a whole: the result is `count` or a negative code, and a short read is a
// failure. The buffer may have been written to even when a code is returned.
DVD_STREAM_EXPORT int32_t DVDStreamReadBlocks(DVDStream* s, uint32_t sector, int32_t count, uint8_t* buffer) {
  if (!s || !buffer || count <= 0) return DVD_STREAM_READ_ERROR;
  s->error.clear();
  // The sum is formed in 64 bits because sector plus count could wrap in 32.
  if (sector >= s->vobBlocks || static_cast<uint64_t>(sector) + count > s->vobBlocks) {
    s->error = Format("sector %u of title %d lies outside its video files (%u sectors)", sector, s->ref.title,
                      s->vobBlocks);
    return DVD_STREAM_OUT_OF_RANGE;
  }
  const ssize_t got = DVDReadBlocks(s->vobs.get(), static_cast<int>(sector), static_cast<size_t>(count), buffer);
  if (got != count) {
    s->error = Format("read error in title %d at sector %u", s->ref.title, sector);
    return DVD_STREAM_READ_ERROR;
  }
  // A single scrambled pack rejects the whole read, so encrypted data is not reported as a
  // success.
  for (int32_t i = 0; i < count; ++i) {
    if (SectorScrambled(buffer + static_cast<size_t>(i) * DVD_STREAM_SECTOR_SIZE)) {
      s->error = DecryptionLibraryInstalled()
                     ? Format("title %d is encrypted and could not be decrypted (sector %u)", s->ref.title,
                              sector + i)
                     : Format("the disc is encrypted and no decryption library (libdvdcss) is installed "
                              "(title %d, sector %u)", s->ref.title, sector + i);
      return DVD_STREAM_ENCRYPTED;
    }
  }
  return count;
}

DVD_STREAM_EXPORT void DVDStreamClose(DVDStream* s) { delete s; }

// The pointer refers to the stored string, so copy the text before another call on the same
// handle, or another open on the same thread, changes it.
DVD_STREAM_EXPORT const char* DVDStreamLastError(DVDStream* s) {
  return s ? s->error.c_str() : openError.c_str();
}
