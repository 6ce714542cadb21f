/*
 * Reads a DVD's title tables through libdvdread and turns one title into a flat record, checking
 * table numbers before they serve as indexes. Control runs from an opened disc to its table of
 * titles, then to the title set a title names, then to the chapters and program chains inside that
 * set; each stage relies on the checks of the one before. libdvdread's opens and closes share one
 * process-wide lock, while its last message is kept per thread. Failures come back as false or
 * null, with the reason in an error string that callers may leave out.
 */
#include "dvd_titles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

namespace tess::dvddec {

// The lock is recursive because functions that hold it also destroy disc, IFO and file pointers,
// whose closers take it again on the same thread; a plain mutex would deadlock there. The
// function-local static is built on first use, and C++ makes that thread-safe.
std::recursive_mutex& LibdvdreadLock() {
  static std::recursive_mutex lock;
  return lock;
}

// unique_ptr calls its deleter only for a non-null pointer, so none of the three closers tests for
// null.
void DiscCloser::operator()(dvd_reader_t* d) const {
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  DVDClose(d);
}
void IfoCloser::operator()(ifo_handle_t* h) const {
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  ifoClose(h);
}
void FileCloser::operator()(dvd_file_t* f) const {
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  DVDCloseFile(f);
}

namespace {

// Kept per thread so that two threads opening discs at once do not mix up their messages.
thread_local std::string t_reader_message;

void ReaderLog(void*, dvd_logger_level_t level, const char* format, va_list args) {
  // Only errors and warnings are kept, and each one replaces the last, so the text is the most
  // recent of either kind.
  if (level != DVD_LOGGER_LEVEL_ERROR && level != DVD_LOGGER_LEVEL_WARN) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  t_reader_message = text;
}

// Static storage keeps the address given to DVDOpen2 valid however long a disc handle lives.
const dvd_logger_cb kLogger{ReaderLog};

// The attribute makes the compiler check arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer text is cut to 1023 bytes and still terminated, so a very long path shortens the
  // message rather than overrunning the buffer.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Decodes one byte holding two decimal digits: 0x59 gives 5 * 10 + 9 = 59, while 0x5a is refused
// because its low digit is 10. On failure *out is left untouched.
bool Bcd(uint8_t v, int* out) {
  if ((v >> 4) > 9 || (v & 0x0f) > 9) return false;
  *out = (v >> 4) * 10 + (v & 0x0f);
  return true;
}

// Taking the array by reference keeps sizeof dst at 64; a pointer parameter would give the
// pointer's size. At most 63 bytes are copied over zeroed memory, so the text is always terminated
// and the tail holds no stale bytes.
void CopyText(char (&dst)[64], const std::string& src) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, src.data(), std::min(src.size(), sizeof dst - 1));
}

// The two video attribute bytes of a title set, read from the file itself:
// libdvdread's picture_size takes bits 3-2 of the second byte where the
// resolution is bits 5-3. The file whose first byte agrees with what
// libdvdread parsed is taken (the IFO, else the BUP it fell back to); when
// neither agrees, the bits are rebuilt from libdvdread's fields, which hold
// the same bits under other names.
void VideoAttributeBytes(dvd_reader_t* disc, int vts, const video_attr_t& parsed, uint8_t out[2]) {
  // Packs four two-bit fields, highest first: version 1, format 1, aspect 3 and permitted_df 0
  // give 0x40 + 0x10 + 0x0c = 0x5c.
  const uint8_t byte0 = static_cast<uint8_t>(parsed.mpeg_version << 6 | parsed.video_format << 4 |
                                             parsed.display_aspect_ratio << 2 | parsed.permitted_df);
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  for (dvd_read_domain_t domain : {DVD_READ_INFO_FILE, DVD_READ_INFO_BACKUP_FILE}) {
    FilePtr file(DVDOpenFile(disc, vts, domain));
    if (!file || DVDFileSize(file.get()) < 1) continue;
    uint8_t raw[2];
    // The on-disc file starts with this structure, so the member's offset is also its byte
    // position in the file.
    if (DVDFileSeek(file.get(), offsetof(vtsi_mat_t, vts_video_attr)) < 0) continue;
    if (DVDReadBytes(file.get(), raw, 2) != 2) continue;
    // A mismatch means this copy is not the one the parsed fields came from, so the loop moves on
    // to the backup.
    if (raw[0] != byte0) continue;
    out[0] = raw[0];
    out[1] = raw[1];
    return;
  }
  out[0] = byte0;
  // Resolution 3 shows that the bits survive: it was parsed as bit_rate 1 and picture_size 2,
  // which go back as 0x10 + 0x08 = 0x18, and 0x18 >> 3 is 3 again.
  out[1] = static_cast<uint8_t>(parsed.line21_cc_1 << 7 | parsed.line21_cc_2 << 6 |
                                parsed.unknown1 << 5 | parsed.bit_rate << 4 |
                                parsed.picture_size << 2 | parsed.letterboxed << 1 |
                                parsed.film_mode);
}

struct Language {
  const char* code;
  const char* name;
};

// Keys must be lower case, since LanguageName folds its input before comparing. Older codes stand
// beside their replacements, such as "iw" and "he" for Hebrew, so either spelling finds a name.
const Language kLanguages[] = {
    {"aa", "Afar"},       {"ab", "Abkhazian"},  {"af", "Afrikaans"},  {"am", "Amharic"},
    {"ar", "Arabic"},     {"as", "Assamese"},   {"ay", "Aymara"},     {"az", "Azerbaijani"},
    {"ba", "Bashkir"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},  {"bh", "Bihari"},
    {"bi", "Bislama"},    {"bn", "Bengali"},    {"bo", "Tibetan"},    {"br", "Breton"},
    {"bs", "Bosnian"},    {"ca", "Catalan"},    {"co", "Corsican"},   {"cs", "Czech"},
    {"cy", "Welsh"},      {"da", "Danish"},     {"de", "German"},     {"dz", "Dzongkha"},
    {"el", "Greek"},      {"en", "English"},    {"eo", "Esperanto"},  {"es", "Spanish"},
    {"et", "Estonian"},   {"eu", "Basque"},     {"fa", "Persian"},    {"fi", "Finnish"},
    {"fj", "Fijian"},     {"fo", "Faroese"},    {"fr", "French"},     {"fy", "Frisian"},
    {"ga", "Irish"},      {"gd", "Gaelic"},     {"gl", "Galician"},   {"gn", "Guarani"},
    {"gu", "Gujarati"},   {"ha", "Hausa"},      {"he", "Hebrew"},     {"hi", "Hindi"},
    {"hr", "Croatian"},   {"hu", "Hungarian"},  {"hy", "Armenian"},   {"ia", "Interlingua"},
    {"id", "Indonesian"}, {"ie", "Interlingue"}, {"ik", "Inupiak"},   {"in", "Indonesian"},
    {"is", "Icelandic"},  {"it", "Italian"},    {"iu", "Inuktitut"},  {"iw", "Hebrew"},
    {"ja", "Japanese"},   {"ji", "Yiddish"},    {"jw", "Javanese"},   {"ka", "Georgian"},
    {"kk", "Kazakh"},     {"kl", "Greenlandic"}, {"km", "Cambodian"}, {"kn", "Kannada"},
    {"ko", "Korean"},     {"ks", "Kashmiri"},   {"ku", "Kurdish"},    {"ky", "Kirghiz"},
    {"la", "Latin"},      {"lb", "Luxembourgish"}, {"ln", "Lingala"}, {"lo", "Laothian"},
    {"lt", "Lithuanian"}, {"lv", "Latvian"},    {"mg", "Malagasy"},   {"mi", "Maori"},
    {"mk", "Macedonian"}, {"ml", "Malayalam"},  {"mn", "Mongolian"},  {"mo", "Moldavian"},
    {"mr", "Marathi"},    {"ms", "Malay"},      {"mt", "Maltese"},    {"my", "Burmese"},
    {"na", "Nauru"},      {"ne", "Nepali"},     {"nl", "Dutch"},      {"nn", "Norwegian Nynorsk"},
    {"no", "Norwegian"},  {"oc", "Occitan"},    {"om", "Oromo"},      {"or", "Oriya"},
    {"pa", "Punjabi"},    {"pl", "Polish"},     {"ps", "Pashto"},     {"pt", "Portuguese"},
    {"qu", "Quechua"},    {"rm", "Rhaeto-Romance"}, {"rn", "Kirundi"}, {"ro", "Romanian"},
    {"ru", "Russian"},    {"rw", "Kinyarwanda"}, {"sa", "Sanskrit"},  {"sd", "Sindhi"},
    {"sg", "Sangho"},     {"sh", "Serbo-Croatian"}, {"si", "Sinhalese"}, {"sk", "Slovak"},
    {"sl", "Slovenian"},  {"sm", "Samoan"},     {"sn", "Shona"},      {"so", "Somali"},
    {"sq", "Albanian"},   {"sr", "Serbian"},    {"ss", "Siswati"},    {"st", "Sesotho"},
    {"su", "Sundanese"},  {"sv", "Swedish"},    {"sw", "Swahili"},    {"ta", "Tamil"},
    {"te", "Telugu"},     {"tg", "Tajik"},      {"th", "Thai"},       {"ti", "Tigrinya"},
    {"tk", "Turkmen"},    {"tl", "Tagalog"},    {"tn", "Setswana"},   {"to", "Tonga"},
    {"tr", "Turkish"},    {"ts", "Tsonga"},     {"tt", "Tatar"},      {"tw", "Twi"},
    {"ug", "Uighur"},     {"uk", "Ukrainian"},  {"ur", "Urdu"},       {"uz", "Uzbek"},
    {"vi", "Vietnamese"}, {"vo", "Volapuk"},    {"wo", "Wolof"},      {"xh", "Xhosa"},
    {"yi", "Yiddish"},    {"yo", "Yoruba"},     {"za", "Zhuang"},     {"zh", "Chinese"},
    {"zu", "Zulu"},
};

}  // namespace

std::string LastReaderMessage() { return t_reader_message; }

DiscPtr OpenDisc(const std::string& path, std::string* error) {
  // Without this, a message left by an earlier disc could be appended to this failure.
  t_reader_message.clear();
  // libdvdread prints to the terminal and leaks when the path is missing, so
  // that case never reaches it.
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    SetError(error, Format("The DVD source \"%s\" does not exist.", path.c_str()));
    return nullptr;
  }
  dvd_reader_t* disc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
    disc = DVDOpen2(nullptr, &kLogger, path.c_str());
  }
  if (!disc) {
    std::string text = Format("Unable to open \"%s\" as a DVD.", path.c_str());
    if (!t_reader_message.empty()) text += " " + t_reader_message;
    SetError(error, text);
  }
  return DiscPtr(disc);
}

IfoPtr OpenVideoManager(dvd_reader_t* disc, const std::string& path, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  IfoPtr vmg(ifoOpen(disc, 0));
  // Both tables are required here because callers read the title count from tt_srpt without
  // testing it again.
  if (vmg && vmg->vmgi_mat && vmg->tt_srpt) return vmg;
  char label[33] = {};
  // From here on the code only picks the error text. A folder has no UDF volume either, so the
  // missing file system is blamed only when the source is a regular file.
  const bool udf = DVDUDFVolumeInfo(disc, label, sizeof label, nullptr, 0) == 0;
  struct stat st;
  const bool is_file = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (!udf && is_file) {
    SetError(error, Format("\"%s\" has no UDF file system; DVD images made without UDF cannot be read.",
                           path.c_str()));
  } else {
    SetError(error, Format("\"%s\" holds no readable DVD: VIDEO_TS.IFO and VIDEO_TS.BUP are missing or damaged.",
                           path.c_str()));
  }
  return nullptr;
}

IfoPtr OpenTitleSet(dvd_reader_t* disc, int vts, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  IfoPtr ifo(ifoOpen(disc, vts));
  // DescribeTitle reads vtsi_mat unchecked, so it must be present. The chapter and program chain
  // tables may still be missing; TitleChapters and CheckedPgc test those.
  if (!ifo || !ifo->vtsi_mat) {
    SetError(error, Format("The IFO and BUP of title set %d are unreadable.", vts));
    return nullptr;
  }
  return ifo;
}

bool PlaybackSeconds(const dvd_time_t& time, double* seconds) {
  int h, m, s, f;
  // The top two bits of frame_u are the rate code and must be masked off before the BCD test.
  // 01:02:03 with frame_u 0x52 has rate 1 and 12 frames, giving 3723 + 12 / 25 = 3723.48 seconds.
  // *seconds is written only on success.
  if (!Bcd(time.hour, &h) || !Bcd(time.minute, &m) || !Bcd(time.second, &s) ||
      !Bcd(time.frame_u & 0x3f, &f) || m > 59 || s > 59)
    return false;
  const int64_t whole = int64_t(h) * 3600 + m * 60 + s;
  switch (time.frame_u >> 6) {
    case 1:  // 25 fps
      if (f >= 25) return false;
      *seconds = double(whole) + f / 25.0;
      return true;
    // The digits count frames rather than real seconds, so the whole time is turned into frames
    // first: one nominal hour is 108000 frames, which last 3603.6 seconds.
    case 3:  // 30 nominal frames a second of 30000/1001 material
      if (f >= 30) return false;
      *seconds = double(whole * 30 + f) * 1001.0 / 30000.0;
      return true;
    // Rates 0 and 2 are refused, so an all-zero time field counts as invalid, not as zero seconds.
    default:
      return false;
  }
}

bool LookupTitle(const ifo_handle_t* vmg, int title, TitleRef* ref, std::string* error) {
  if (!vmg || !vmg->tt_srpt || !vmg->vmgi_mat || !vmg->tt_srpt->title) {
    SetError(error, "The disc's title table is unreadable.");
    return false;
  }
  if (title < 1 || title > vmg->tt_srpt->nr_of_srpts) {
    SetError(error, Format("Title %d is not on the disc (it has %d titles).", title,
                           int(vmg->tt_srpt->nr_of_srpts)));
    return false;
  }
  const title_info_t& t = vmg->tt_srpt->title[title - 1];
  // Only the lower bound of vts_ttn can be tested here; the upper bound lies in the title set's
  // own table and is tested in TitleChapters.
  if (t.title_set_nr < 1 || t.title_set_nr > vmg->vmgi_mat->vmg_nr_of_title_sets || t.vts_ttn < 1) {
    SetError(error, Format("Title %d names title set %d, title %d, which the disc does not hold.",
                           title, int(t.title_set_nr), int(t.vts_ttn)));
    return false;
  }
  ref->title = title;
  ref->vts = t.title_set_nr;
  ref->ttn = t.vts_ttn;
  // A stored angle count of 0 is treated as a single angle.
  ref->angles = std::max<int>(1, t.nr_of_angles);
  return true;
}

// The returned pointer points into vts_ifo and is valid only while that handle stays open. A
// vob_blocks of 0 skips the comparison with the video's size.
const pgc_t* CheckedPgc(const ifo_handle_t* vts_ifo, int pgcn, int64_t vob_blocks, std::string* error) {
  const pgcit_t* pgcit = vts_ifo ? vts_ifo->vts_pgcit : nullptr;
  if (!pgcit || !pgcit->pgci_srp || pgcn < 1 || pgcn > pgcit->nr_of_pgci_srp) {
    SetError(error, Format("Program chain %d is not in the title set.", pgcn));
    return nullptr;
  }
  const pgc_t* pgc = pgcit->pgci_srp[pgcn - 1].pgc;
  if (!pgc || pgc->nr_of_programs < 1 || pgc->nr_of_cells < 1 || !pgc->program_map ||
      !pgc->cell_playback) {
    SetError(error, Format("Program chain %d has no programs or cells.", pgcn));
    return nullptr;
  }
  int previous = 0;
  for (int i = 0; i < pgc->nr_of_programs; ++i) {
    const int cell = pgc->program_map[i];
    // Starts must rise strictly, from cell 1 at the earliest: a map of 1, 4, 4 fails at the third
    // program. ProgramCells relies on this, as a repeated start would give an empty range and a
    // falling one a negative range.
    if (cell <= previous || cell > pgc->nr_of_cells) {
      SetError(error, Format("Program %d of program chain %d starts at cell %d of %d.", i + 1, pgcn,
                             cell, int(pgc->nr_of_cells)));
      return nullptr;
    }
    previous = cell;
  }
  // Each refusal names the field that failed: a disc's author (or a damaged
  // IFO) is found by it.
  for (int i = 0; i < pgc->nr_of_cells; ++i) {
    const cell_playback_t& c = pgc->cell_playback[i];
    if (c.first_sector > c.last_vobu_start_sector) {
      SetError(error, Format("Cell %d of program chain %d starts at sector %u, after the start of its "
                             "last VOBU at sector %u.", i + 1, pgcn, c.first_sector,
                             c.last_vobu_start_sector));
      return nullptr;
    }
    if (c.last_vobu_start_sector > c.last_sector) {
      SetError(error, Format("Cell %d of program chain %d starts its last VOBU at sector %u, after its "
                             "last sector %u.", i + 1, pgcn, c.last_vobu_start_sector, c.last_sector));
      return nullptr;
    }
    // Sectors count from 0, so the last usable one is vob_blocks - 1. Widening to 64 bits keeps
    // large unsigned sector numbers from turning negative.
    if (vob_blocks > 0 && int64_t(c.last_sector) >= vob_blocks) {
      SetError(error, Format("Cell %d of program chain %d ends at sector %u, outside the video of %lld "
                             "sectors.", i + 1, pgcn, c.last_sector, static_cast<long long>(vob_blocks)));
      return nullptr;
    }
  }
  return pgc;
}

// A program ends where the next one starts, and the last ends with the chain. With a map of 1, 4,
// 7 and 9 cells, program 2 gives [3, 6) and program 3 gives [6, 9). pgn must already be within 1
// to nr_of_programs, as TitleChapters ensures for the chapters it returns.
void ProgramCells(const pgc_t* pgc, int pgn, int* first, int* last) {
  *first = pgc->program_map[pgn - 1] - 1;
  *last = pgn < pgc->nr_of_programs ? pgc->program_map[pgn] - 1 : pgc->nr_of_cells;
}

bool TitleChapters(const ifo_handle_t* vts_ifo, const TitleRef& ref, int64_t vob_blocks,
                   std::vector<ChapterRef>* chapters, std::string* error) {
  const vts_ptt_srpt_t* srpt = vts_ifo ? vts_ifo->vts_ptt_srpt : nullptr;
  // ref must come from LookupTitle, which guarantees that ttn is at least 1; only the upper bound
  // is tested before indexing.
  if (!srpt || !srpt->title || ref.ttn > srpt->nr_of_srpts) {
    SetError(error, Format("Title %d has no chapter table in title set %d.", ref.title, ref.vts));
    return false;
  }
  const ttu_t& ttu = srpt->title[ref.ttn - 1];
  // Refusing an empty table means that success always yields at least one chapter, which
  // DescribeTitle needs for chapters[0].
  if (ttu.nr_of_ptts < 1 || !ttu.ptt) {
    SetError(error, Format("Title %d has no chapters.", ref.title));
    return false;
  }
  // On a later failure the vector keeps the chapters accepted so far, so its contents count only
  // when the result is true.
  chapters->clear();
  for (int i = 0; i < ttu.nr_of_ptts; ++i) {
    const ptt_info_t& p = ttu.ptt[i];
    const pgc_t* pgc = CheckedPgc(vts_ifo, p.pgcn, vob_blocks, error);
    if (!pgc) return false;
    if (p.pgn < 1 || p.pgn > pgc->nr_of_programs) {
      SetError(error, Format("Chapter %d of title %d names program %d of %d.", i + 1, ref.title,
                             int(p.pgn), int(pgc->nr_of_programs)));
      return false;
    }
    chapters->push_back({p.pgcn, p.pgn});
  }
  return true;
}

int64_t TitleVobBlocks(dvd_reader_t* disc, int vts) {
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  // Declared after the lock, so the file is closed while the lock is still held.
  FilePtr vob(DVDOpenFile(disc, vts, DVD_READ_TITLE_VOBS));
  if (!vob) return 0;
  const ssize_t blocks = DVDFileSize(vob.get());
  return blocks > 0 ? blocks : 0;
}

std::string LanguageName(uint16_t code) {
  // The first letter is in the high byte: 0x656e becomes "en".
  const char c[3] = {char(code >> 8), char(code & 0xff), 0};
  auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
  const char key[3] = {lower(c[0]), lower(c[1]), 0};
  // A code of 0 or one with a non-letter stops here; two letters not in the table, such as "xx",
  // are returned as they are.
  if (key[0] < 'a' || key[0] > 'z' || key[1] < 'a' || key[1] > 'z') return "???";
  for (const Language& l : kLanguages)
    if (std::strcmp(l.code, key) == 0) return l.name;
  return key;
}

// n must stay below 8 for the ranges to remain apart: AC3 stream 8 would be 0x88, the first DTS
// id. The caller checks this.
int AudioStreamId(int audio_format, int n) {
  switch (audio_format) {
    case 0: return 0x80 + n;         // AC3
    case 2: case 3: return 0x1c0 + n;  // MPEG-1 / MPEG-2 audio: 0xc0+n in the IFO's numbering
    case 4: return 0xa0 + n;         // LPCM
    case 6: return 0x88 + n;         // DTS
    default: return 0;
  }
}

bool DescribeTitle(dvd_reader_t* disc, const ifo_handle_t* vmg, int title, TDVDTitleInfo* info,
                   std::string* error) {
  TitleRef ref;
  if (!LookupTitle(vmg, title, &ref, error)) return false;
  // Errors from the helpers that speak of title sets or chains land here first, so that the title
  // number can be put in front of them.
  std::string why;
  IfoPtr vts = OpenTitleSet(disc, ref.vts, &why);
  if (!vts) {
    SetError(error, Format("Title %d: %s", title, why.c_str()));
    return false;
  }
  const int64_t blocks = TitleVobBlocks(disc, ref.vts);
  // The stop at 0 matters beyond the message: CheckedPgc takes 0 as an unknown size and would skip
  // its check of where cells end.
  if (blocks == 0) {
    SetError(error, Format("Title %d: the video of title set %d is unreadable.", title, ref.vts));
    return false;
  }
  std::vector<ChapterRef> chapters;
  if (!TitleChapters(vts.get(), ref, blocks, &chapters, &why)) {
    SetError(error, Format("Title %d: %s", title, why.c_str()));
    return false;
  }
  // The result needs no null test, because TitleChapters has accepted this same chain with the
  // same block count. The first chapter's chain supplies the audio and subpicture controls for the
  // whole title.
  const pgc_t* pgc = CheckedPgc(vts.get(), chapters[0].pgcn, blocks, nullptr);

  // Duration: every program chain the chapters pass through, once each. A
  // chain whose own time is not valid BCD counts its cells' times.
  double duration = 0;
  std::vector<int> counted;
  for (const ChapterRef& c : chapters) {
    // Chapters in chains 1, 1, 2 add the time of chain 1 once and that of chain 2 once.
    if (std::find(counted.begin(), counted.end(), c.pgcn) != counted.end()) continue;
    counted.push_back(c.pgcn);
    const pgc_t* p = CheckedPgc(vts.get(), c.pgcn, blocks, nullptr);
    double seconds = 0;
    if (PlaybackSeconds(p->playback_time, &seconds)) {
      duration += seconds;
      continue;
    }
    // Cells whose own time is invalid add nothing, so the total can fall short but the title is
    // still described.
    for (int i = 0; i < p->nr_of_cells; ++i)
      if (PlaybackSeconds(p->cell_playback[i].playback_time, &seconds)) duration += seconds;
  }

  const vtsi_mat_t* mat = vts->vtsi_mat;
  uint8_t attr[2];
  VideoAttributeBytes(disc, ref.vts, mat->vts_video_attr, attr);
  const bool pal = ((attr[0] >> 4) & 3) == 1;
  const int resolution = (attr[1] >> 3) & 7;
  static const int kWidths[4] = {720, 704, 352, 352};
  const int aspect = (attr[0] >> 2) & 3;

  // The loops below count up from the zeroed AudioCount and SubtitleCount, so this must come
  // before them.
  std::memset(info, 0, sizeof *info);
  info->Duration = duration;
  info->Width = resolution < 4 ? kWidths[resolution] : 0;
  // Resolution 3 has half the lines: 352x288 for PAL and 352x240 otherwise. Codes 4 to 7 are
  // outside the width table and give a size of 0x0.
  info->Height = resolution < 4 ? (pal ? 576 : 480) / (resolution == 3 ? 2 : 1) : 0;
  // Byte 0x5c has aspect bits 3 and gives code 1; bits 1 and 2 both give 2, the unknown value.
  info->AspectCode = aspect == 0 ? 0 : aspect == 3 ? 1 : 2;

  // Audio: only the streams the program chain enables, in its order.
  const int audio_streams = std::min<int>(mat->nr_of_vts_audio_streams, 8);
  for (int n = 0; n < 8 && info->AudioCount < DVD_MAX_AUDIO; ++n) {
    const uint16_t control = pgc->audio_control[n];
    // Bit 15 marks the slot as enabled. The slot must also have an attribute entry, since format
    // and language are read from there.
    if (!(control & 0x8000) || n >= audio_streams) continue;
    // The slot n picks the attributes, while the control word names the actual stream, and the two
    // can differ: slot 0 with control 0x8100 is stream 1, which for AC3 gives id 0x81.
    const int number = (control >> 8) & 0x1f;
    const audio_attr_t& a = mat->vts_audio_attr[n];
    const int id = number < 8 ? AudioStreamId(a.audio_format, number) : 0;
    // Skipping before AudioCount grows keeps the output array free of gaps.
    if (id == 0) continue;
    TDVDAudioInfo& out = info->Audio[info->AudioCount++];
    out.ID = id;
    // The field stores the channel count less one, so 5 means six channels.
    out.Channels = a.channels + 1;
    CopyText(out.Description, a.lang_type == 1 ? LanguageName(a.lang_code) : "???");
  }

  // Subpictures: the stream number that goes with the title's aspect.
  const int subp_streams = std::min<int>(mat->nr_of_vts_subp_streams, 32);
  for (int n = 0; n < 32 && info->SubtitleCount < DVD_MAX_SUBTITLES; ++n) {
    const uint32_t control = pgc->subp_control[n];
    if (!(control & 0x80000000u) || n >= subp_streams) continue;
    // One slot holds a separate stream number for each display shape. Control 0x80010200 gives
    // stream 1 (id 0x21) for 16:9 and stream 0 (id 0x20) otherwise, so AspectCode has to be set
    // before this loop. An unknown aspect takes the 4:3 number.
    const int number = int(control >> (info->AspectCode == 1 ? 16 : 24)) & 0x1f;
    const subp_attr_t& s = mat->vts_subp_attr[n];
    TDVDSubtitleInfo& out = info->Subtitles[info->SubtitleCount++];
    out.ID = 0x20 + number;
    CopyText(out.Description, s.type == 1 ? LanguageName(s.lang_code) : "???");
  }

  info->ChapterCount = int32_t(chapters.size());
  return true;
}

bool ReadVolumeLabel(const std::string& path, std::string* label, uint32_t* serial,
                     std::string* error) {
  // Both outputs are cleared first, so a failed open leaves an empty label and serial 0.
  label->clear();
  *serial = 0;
  DiscPtr disc = OpenDisc(path, error);
  if (!disc) return false;
  // Held for the rest of the function because DVDDiscID opens the IFO files itself. It is declared
  // after disc, so it is released before the disc closer takes it again.
  std::lock_guard<std::recursive_mutex> lock(LibdvdreadLock());
  char volid[33] = {};
  unsigned char volset[128] = {};
  // A UDF volume that answers with an empty label also falls through to the ISO9660 one.
  if (DVDUDFVolumeInfo(disc.get(), volid, sizeof volid, volset, sizeof volset) != 0 || !volid[0]) {
    std::memset(volid, 0, sizeof volid);
    DVDISOVolumeInfo(disc.get(), volid, sizeof volid, volset, sizeof volset);
  }
  *label = volid;
  while (!label->empty() && label->back() == ' ') label->pop_back();

  // The serial comes from the disc's ID (a digest of its IFO files); a disc
  // whose IFOs cannot be read falls back to its volume set identifier and
  // label, so that a readable volume never reports 0.
  unsigned char id[16] = {};
  // This is the 32-bit FNV-1a hash: xor in a byte, then multiply, with unsigned wraparound as part
  // of the method. Changing the constants or the mixing order would change the serial of every
  // disc.
  uint32_t h = 2166136261u;
  auto mix = [&h](const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  };
  if (DVDDiscID(disc.get(), id) == 0) {
    mix(id, sizeof id);
  } else {
    // The whole buffer is mixed, not just its text. It starts zeroed, so unused bytes do not vary
    // from run to run.
    mix(volset, sizeof volset);
    mix(reinterpret_cast<const unsigned char*>(label->data()), label->size());
  }
  *serial = h ? h : 1;
  return true;
}

}  // namespace tess::dvddec
