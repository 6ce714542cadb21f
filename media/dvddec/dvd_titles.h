// Inside the DVD library: opening a source quietly and reading its title
// tables with every number checked before use. Shared by the title
// description (dvddec.cpp) and the stream reader; not exported.
//
// Nothing here keeps state between calls: each caller owns its disc handle,
// and one handle is used by one thread at a time.
#pragma once

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dvddec.h"

namespace tess::dvddec {

struct DiscCloser {
  void operator()(dvd_reader_t* d) const;
};
struct IfoCloser {
  void operator()(ifo_handle_t* h) const;
};
struct FileCloser {
  void operator()(dvd_file_t* f) const;
};
using DiscPtr = std::unique_ptr<dvd_reader_t, DiscCloser>;
using IfoPtr = std::unique_ptr<ifo_handle_t, IfoCloser>;
using FilePtr = std::unique_ptr<dvd_file_t, FileCloser>;

// libdvdread's opens of discs, IFOs and files are not safe side by side,
// even on separate disc handles: under load an image's IFO now and then
// reads as unreadable while another thread opens files of another image.
// Every open and close goes through this lock; block reads of an opened
// file do not need it.
std::recursive_mutex& LibdvdreadLock();

// Opens a DVD source (a folder holding VIDEO_TS, the VIDEO_TS folder itself,
// an image file, a device or its mount point). libdvdread's messages go to a
// log of our own, never to the terminal; its last error message is added to
// *error when the open fails. Opens are serialised: libdvdread sets up global
// state in every open.
DiscPtr OpenDisc(const std::string& path, std::string* error);

// libdvdread's most recent error message on this thread (empty when none).
std::string LastReaderMessage();

// The disc's table of titles (VIDEO_TS.IFO, else VIDEO_TS.BUP).
IfoPtr OpenVideoManager(dvd_reader_t* disc, const std::string& path, std::string* error);

// A title set's IFO, its BUP when the IFO is unreadable.
IfoPtr OpenTitleSet(dvd_reader_t* disc, int vts, std::string* error);

// Playback time in seconds from the BCD time of a PGC or cell. NTSC times
// count 30 nominal frames a second for 29.97 fps material. False when the
// digits are not BCD or the rate code is not one of 25 / 30.
bool PlaybackSeconds(const dvd_time_t& time, double* seconds);

// One title of the disc's title table, resolved to its title set.
struct TitleRef {
  int title = 0;      // from 1
  int vts = 0;        // title set number, from 1
  int ttn = 0;        // title number inside the title set, from 1
  int angles = 0;
};
bool LookupTitle(const ifo_handle_t* vmg, int title, TitleRef* ref, std::string* error);

// A chapter: the program pgn of PGC pgcn of the title set, both from 1.
struct ChapterRef {
  int pgcn = 0;
  int pgn = 0;
};

// The chapters of the title through the title set's PTT table; every PGC and
// program they name is checked (CheckedPgc) first.
bool TitleChapters(const ifo_handle_t* vts_ifo, const TitleRef& ref, int64_t vob_blocks,
                   std::vector<ChapterRef>* chapters, std::string* error);

// PGC pgcn (from 1) of the title set, after checking its program map and cell
// table (programs start at existing cells, in order; first_sector <=
// last_vobu_start_sector <= last_sector < vob_blocks when vob_blocks > 0).
const pgc_t* CheckedPgc(const ifo_handle_t* vts_ifo, int pgcn, int64_t vob_blocks, std::string* error);

// Cells [first, last) (indices from 0) of program pgn (from 1) of a checked PGC.
void ProgramCells(const pgc_t* pgc, int pgn, int* first, int* last);

// Size of the title set's title VOBs in 2048-byte blocks; 0 when unreadable.
int64_t TitleVobBlocks(dvd_reader_t* disc, int vts);

// Fills the record for the title (from 1) of the disc. False, with *error,
// when the title cannot be described.
bool DescribeTitle(dvd_reader_t* disc, const ifo_handle_t* vmg, int title, TDVDTitleInfo* info,
                   std::string* error);

// English name of an ISO 639-1 code ("en" gives "English"); the code itself
// when unknown, "???" when empty or not two letters.
std::string LanguageName(uint16_t code);

// The stream id the mpeg demuxer gives audio stream number n of an IFO audio
// format (AC3 0x80+n, DTS 0x88+n, LPCM 0xa0+n, MPEG audio 0x1c0+n); 0 for a
// format it does not carry.
int AudioStreamId(int audio_format, int n);

// Volume label (UDF, else ISO9660) and a non-zero serial derived from the
// disc's ID. False when the source cannot be opened as a DVD.
bool ReadVolumeLabel(const std::string& path, std::string* label, uint32_t* serial,
                     std::string* error);

}  // namespace tess::dvddec
