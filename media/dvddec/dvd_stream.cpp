// Serving one title's bytes: cell table, stream facts and raw sector reads,
// one libdvdread handle per open.
#include "dvddec_stream.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
}

#define DVD_STREAM_EXPORT extern "C" __attribute__((visibility("default")))

struct DVDStream {
  dvd_reader_t* reader = nullptr;
  ifo_handle_t* vmg = nullptr;
  ifo_handle_t* vts = nullptr;
  dvd_file_t* vobs = nullptr;
  int title = 0;           // from 1
  int ttn = 0;             // title number within its title set
  int vtsNumber = 0;
  uint32_t vobBlocks = 0;  // size of the title VOBs in sectors
  std::string error;
};

namespace {

thread_local std::string openError;

void DiscardLog(void*, dvd_logger_level_t, const char*, va_list) {}
const dvd_logger_cb kQuietLogger = {DiscardLog};

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

int Bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0f); }

// A cell's playback time in 90 kHz ticks. NTSC times count 30 nominal frames a
// second while the picture runs at 30000/1001, so every nominal second and
// frame lasts 1001/1000 of its face value.
int64_t PlaybackTicks(const dvd_time_t& t) {
  const int rateBits = (t.frame_u >> 6) & 3;
  const int64_t seconds = Bcd(t.hour) * 3600LL + Bcd(t.minute) * 60 + Bcd(t.second);
  const int frames = Bcd(t.frame_u & 0x3f);
  if (rateBits == 1) return seconds * 90000 + frames * 3600;  // 25 fps
  return (seconds * 30 + frames) * 3003;                      // 30000/1001 fps
}

// A scrambled pack: MPEG-2 pack header followed by a PES whose scrambling
// control bits are set (a decrypting reader clears them).
bool SectorScrambled(const uint8_t* s) {
  if (s[0] != 0 || s[1] != 0 || s[2] != 1 || s[3] != 0xBA || (s[4] & 0xC0) != 0x40) return false;
  const int pes = 14 + (s[13] & 7);
  if (pes + 7 > DVD_STREAM_SECTOR_SIZE) return false;
  const uint8_t* p = s + pes;
  if (p[0] != 0 || p[1] != 0 || p[2] != 1) return false;
  const uint8_t id = p[3];
  const bool media = id == 0xBD || (id >= 0xC0 && id <= 0xEF);
  return media && (p[6] & 0x30) != 0;
}

bool DecryptionLibraryInstalled() {
  void* lib = dlopen("libdvdcss.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) lib = dlopen("libdvdcss.so.2", RTLD_LAZY);
  if (!lib) return false;
  dlclose(lib);
  return true;
}

void CloseStream(DVDStream* s) {
  if (!s) return;
  if (s->vobs) DVDCloseFile(s->vobs);
  if (s->vts) ifoClose(s->vts);
  if (s->vmg) ifoClose(s->vmg);
  if (s->reader) DVDClose(s->reader);
  delete s;
}

// The PGC of a chapter and its cell range (1-based, inclusive), each index
// checked against the tables it points into.
bool ChapterCells(DVDStream* s, int chapter, pgc_t** pgcOut, int* firstCell, int* lastCell) {
  const vts_ptt_srpt_t* ptt = s->vts->vts_ptt_srpt;
  if (!ptt || s->ttn < 1 || s->ttn > ptt->nr_of_srpts) {
    s->error = Format("title %d has no chapter table", s->title);
    return false;
  }
  const ttu_t& tt = ptt->title[s->ttn - 1];
  if (chapter < 1 || chapter > tt.nr_of_ptts) {
    s->error = Format("title %d has no chapter %d", s->title, chapter);
    return false;
  }
  const int pgcn = tt.ptt[chapter - 1].pgcn;
  const int pgn = tt.ptt[chapter - 1].pgn;
  const pgcit_t* pgcit = s->vts->vts_pgcit;
  if (!pgcit || pgcn < 1 || pgcn > pgcit->nr_of_pgci_srp || !pgcit->pgci_srp[pgcn - 1].pgc) {
    s->error = Format("chapter %d of title %d points to a missing program chain %d", chapter, s->title, pgcn);
    return false;
  }
  pgc_t* pgc = pgcit->pgci_srp[pgcn - 1].pgc;
  if (!pgc->program_map || !pgc->cell_playback || pgn < 1 || pgn > pgc->nr_of_programs) {
    s->error = Format("chapter %d of title %d points to a missing program %d", chapter, s->title, pgn);
    return false;
  }
  const int first = pgc->program_map[pgn - 1];
  const int last = pgn < pgc->nr_of_programs ? pgc->program_map[pgn] - 1 : pgc->nr_of_cells;
  if (first < 1 || first > last || last > pgc->nr_of_cells) {
    s->error = Format("chapter %d of title %d has a damaged cell map", chapter, s->title);
    return false;
  }
  *pgcOut = pgc;
  *firstCell = first;
  *lastCell = last;
  return true;
}

}  // namespace

DVD_STREAM_EXPORT DVDStream* DVDStreamOpen(const char* path, int32_t title) {
  openError.clear();
  if (!path || !*path) {
    openError = "no DVD source given";
    return nullptr;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    openError = Format("cannot open the DVD source \"%s\": %s", path, strerror(errno));
    return nullptr;
  }
  auto* s = new DVDStream;
  s->title = title;
  s->reader = DVDOpen2(nullptr, &kQuietLogger, path);
  if (!s->reader) {
    openError = Format("cannot open the DVD source \"%s\"", path);
    CloseStream(s);
    return nullptr;
  }
  s->vmg = ifoOpen(s->reader, 0);
  if (!s->vmg || !s->vmg->tt_srpt) {
    openError = Format("cannot read the title table of \"%s\" (no readable VIDEO_TS.IFO; an ISO "
                       "image needs a UDF file system)", path);
    CloseStream(s);
    return nullptr;
  }
  const tt_srpt_t* tt = s->vmg->tt_srpt;
  if (title < 1 || title > tt->nr_of_srpts) {
    openError = Format("title %d is not on the DVD (it has %d titles)", title, tt->nr_of_srpts);
    CloseStream(s);
    return nullptr;
  }
  s->vtsNumber = tt->title[title - 1].title_set_nr;
  s->ttn = tt->title[title - 1].vts_ttn;
  if (s->vtsNumber < 1 || s->vtsNumber > 99) {
    openError = Format("title %d points to a missing title set %d", title, s->vtsNumber);
    CloseStream(s);
    return nullptr;
  }
  s->vts = ifoOpen(s->reader, s->vtsNumber);
  if (!s->vts || !s->vts->vtsi_mat || !s->vts->vts_pgcit || !s->vts->vts_ptt_srpt) {
    openError = Format("cannot read the title set %d of title %d (IFO and BUP unreadable)", s->vtsNumber, title);
    CloseStream(s);
    return nullptr;
  }
  s->vobs = DVDOpenFile(s->reader, s->vtsNumber, DVD_READ_TITLE_VOBS);
  if (!s->vobs) {
    openError = Format("cannot open the video files of title set %d", s->vtsNumber);
    CloseStream(s);
    return nullptr;
  }
  const ssize_t blocks = DVDFileSize(s->vobs);
  if (blocks <= 0) {
    openError = Format("the video files of title set %d are empty", s->vtsNumber);
    CloseStream(s);
    return nullptr;
  }
  s->vobBlocks = static_cast<uint32_t>(blocks);
  return s;
}

DVD_STREAM_EXPORT int32_t DVDStreamGetFacts(DVDStream* s, DVDStreamFacts* facts) {
  if (!s || !facts) return 0;
  std::memset(facts, 0, sizeof *facts);
  pgc_t* pgc = nullptr;
  int first = 0, last = 0;
  if (!ChapterCells(s, 1, &pgc, &first, &last)) return 0;
  const ttu_t& tt = s->vts->vts_ptt_srpt->title[s->ttn - 1];
  facts->ChapterCount = tt.nr_of_ptts;
  facts->AngleCount = s->vmg->tt_srpt->title[s->title - 1].nr_of_angles;
  facts->FramesPerSecond = ((pgc->cell_playback[first - 1].playback_time.frame_u >> 6) & 3) == 1 ? 25 : 30;
  std::memcpy(facts->Palette, pgc->palette, sizeof facts->Palette);

  const vtsi_mat_t* mat = s->vts->vtsi_mat;
  for (int i = 0; i < 8 && i < mat->nr_of_vts_audio_streams; ++i) {
    const uint16_t control = pgc->audio_control[i];
    if (!(control & 0x8000)) continue;
    const int number = (control >> 8) & 7;
    const audio_attr_t& a = mat->vts_audio_attr[i];
    int id;
    switch (a.audio_format) {
      case 0: id = 0x80 + number; break;   // AC3
      case 2: case 3: id = 0x1c0 + number; break;  // MPEG audio, as the demuxer numbers it
      case 4: id = 0xa0 + number; break;   // LPCM
      case 6: id = 0x88 + number; break;   // DTS
      default: continue;
    }
    DVDStreamAudio& out = facts->Audio[facts->AudioCount++];
    out.ID = id;
    out.Channels = a.channels + 1;
  }
  const bool wide = mat->vts_video_attr.display_aspect_ratio == 3;
  for (int i = 0; i < 32 && i < mat->nr_of_vts_subp_streams; ++i) {
    const uint32_t control = pgc->subp_control[i];
    if (!(control & 0x80000000u)) continue;
    const int number = wide ? (control >> 16) & 0x1f : (control >> 24) & 0x1f;
    facts->SubtitleID[facts->SubtitleCount++] = 0x20 + number;
  }
  return 1;
}

DVD_STREAM_EXPORT int32_t DVDStreamGetCells(DVDStream* s, int32_t fromChapter, int32_t toChapter,
                                            DVDStreamCell* cells, int32_t max) {
  if (!s) return -1;
  s->error.clear();
  if (fromChapter > toChapter) {
    s->error = Format("chapter range %d-%d of title %d is empty", fromChapter, toChapter, s->title);
    return -1;
  }
  std::vector<DVDStreamCell> out;
  int64_t start = 0;
  for (int chapter = fromChapter; chapter <= toChapter; ++chapter) {
    pgc_t* pgc = nullptr;
    int first = 0, last = 0;
    if (!ChapterCells(s, chapter, &pgc, &first, &last)) return -1;
    for (int c = first; c <= last; ++c) {
      const cell_playback_t& cp = pgc->cell_playback[c - 1];
      // In an angle block the cells are the angles in order: keep the first.
      if (cp.block_type == BLOCK_TYPE_ANGLE_BLOCK &&
          (cp.block_mode == BLOCK_MODE_IN_BLOCK || cp.block_mode == BLOCK_MODE_LAST_CELL))
        continue;
      if (cp.first_sector > cp.last_sector || cp.last_sector >= s->vobBlocks) {
        s->error = Format("cell %d of title %d lies outside its video files (sectors %u-%u of %u)", c,
                          s->title, cp.first_sector, cp.last_sector, s->vobBlocks);
        return -1;
      }
      DVDStreamCell cell{};
      cell.FirstSector = cp.first_sector;
      cell.LastSector = cp.last_sector;
      cell.StartPts = start;
      cell.DurationPts = PlaybackTicks(cp.playback_time);
      cell.Chapter = chapter;
      cell.Interleaved = cp.interleaved ? 1 : 0;
      start += cell.DurationPts;
      out.push_back(cell);
    }
  }
  const int32_t count = static_cast<int32_t>(out.size());
  if (cells)
    for (int32_t i = 0; i < count && i < max; ++i) cells[i] = out[i];
  return count;
}

DVD_STREAM_EXPORT int32_t DVDStreamGetVobuMap(DVDStream* s, uint32_t* sectors, int32_t max) {
  if (!s) return -1;
  const vobu_admap_t* map = s->vts->vts_vobu_admap;
  if (!map || !map->vobu_start_sectors || map->last_byte + 1 < VOBU_ADMAP_SIZE) return 0;
  const int32_t count = static_cast<int32_t>((map->last_byte + 1 - VOBU_ADMAP_SIZE) / 4);
  if (sectors)
    for (int32_t i = 0; i < count && i < max; ++i) sectors[i] = map->vobu_start_sectors[i];
  return count;
}

DVD_STREAM_EXPORT int32_t DVDStreamReadBlocks(DVDStream* s, uint32_t sector, int32_t count, uint8_t* buffer) {
  if (!s || !buffer || count <= 0) return DVD_STREAM_READ_ERROR;
  s->error.clear();
  if (sector >= s->vobBlocks || static_cast<uint64_t>(sector) + count > s->vobBlocks) {
    s->error = Format("sector %u of title %d lies outside its video files (%u sectors)", sector, s->title,
                      s->vobBlocks);
    return DVD_STREAM_OUT_OF_RANGE;
  }
  const ssize_t got = DVDReadBlocks(s->vobs, static_cast<int>(sector), static_cast<size_t>(count), buffer);
  if (got != count) {
    s->error = Format("read error in title %d at sector %u", s->title, sector);
    return DVD_STREAM_READ_ERROR;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (SectorScrambled(buffer + static_cast<size_t>(i) * DVD_STREAM_SECTOR_SIZE)) {
      s->error = DecryptionLibraryInstalled()
                     ? Format("title %d is encrypted and could not be decrypted (sector %u)", s->title,
                              sector + i)
                     : Format("the disc is encrypted and no decryption library (libdvdcss) is installed "
                              "(title %d, sector %u)", s->title, sector + i);
      return DVD_STREAM_ENCRYPTED;
    }
  }
  return count;
}

DVD_STREAM_EXPORT void DVDStreamClose(DVDStream* s) { CloseStream(s); }

DVD_STREAM_EXPORT const char* DVDStreamLastError(DVDStream* s) {
  return s ? s->error.c_str() : openError.c_str();
}
