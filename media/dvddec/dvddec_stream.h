/* The DVD library's entry points for serving one title's bytes to the
 * program's input layer ("opendvd:" URLs).
 *
 * Each DVDStreamOpen gets its own disc handle, so several tasks can read one
 * source at the same time; a handle itself is used by one thread at a time.
 * Sector numbers are logical blocks of 2048 bytes within the title set's
 * title VOBs, as the cell table gives them. The program binds these by name
 * at run time (it never links the library). */
#ifndef TESS_DVDDEC_STREAM_H
#define TESS_DVDDEC_STREAM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DVD_STREAM_SECTOR_SIZE 2048
#define DVD_STREAM_PTS_HZ 90000

/* Results of DVDStreamReadBlocks besides a block count. */
#define DVD_STREAM_READ_ERROR (-1)     /* the drive or file could not read */
#define DVD_STREAM_ENCRYPTED (-2)      /* scrambled sectors nothing decrypted */
#define DVD_STREAM_OUT_OF_RANGE (-3)   /* outside the title set's VOBs */

typedef struct DVDStream DVDStream; /* opaque */

typedef struct DVDStreamCell {
  uint32_t FirstSector;   /* first sector of the cell, inclusive */
  uint32_t LastSector;    /* last sector of the cell, inclusive */
  int64_t StartPts;       /* start on the range's timeline, 90 kHz, 0 at the first cell */
  int64_t DurationPts;    /* the IFO's playback time, 90 kHz */
  int32_t Chapter;        /* chapter number (from 1) the cell belongs to */
  int32_t Interleaved;    /* 1: other angles or branches are interleaved in the
                             range: walk it VOBU by VOBU through the NAV packets */
} DVDStreamCell;

typedef struct DVDStreamAudio {
  int32_t ID;             /* stream id as the mpeg demuxer reports it */
  int32_t Channels;
} DVDStreamAudio;

typedef struct DVDStreamFacts {
  int32_t ChapterCount;
  int32_t AngleCount;
  int32_t FramesPerSecond; /* 25 or 30 (nominal, NTSC runs at 30000/1001) */
  uint32_t Palette[16];    /* the first chapter's PGC palette as stored: 0x00YYCrCb */
  int32_t AudioCount;
  DVDStreamAudio Audio[8];
  int32_t SubtitleCount;
  int32_t SubtitleID[32];  /* 0x20 + stream number for the title's aspect */
} DVDStreamFacts;

/* Opens title (from 1) of a source (VIDEO_TS folder, ISO image, device or
 * mount point). NULL on failure; DVDStreamLastError(NULL) then says why (the
 * text is the calling thread's). */
typedef DVDStream* (*DVDStreamOpenFn)(const char* path, int32_t title);
/* 1 on success, 0 on failure. */
typedef int32_t (*DVDStreamGetFactsFn)(DVDStream* stream, DVDStreamFacts* facts);
/* Cells of chapters from..to (inclusive, from 1), angle 1, in playback order.
 * With cells NULL returns the count only. Returns the number of cells (which
 * may exceed max: only max are written) or -1 on failure. */
typedef int32_t (*DVDStreamGetCellsFn)(DVDStream* stream, int32_t fromChapter, int32_t toChapter,
                                       DVDStreamCell* cells, int32_t max);
/* The title set's VOBU start sectors, ascending (the IFO's VOBU address map).
 * Same counting as DVDStreamGetCells; 0 when the map is missing. */
typedef int32_t (*DVDStreamGetVobuMapFn)(DVDStream* stream, uint32_t* sectors, int32_t max);
/* Reads count sectors from sector into buffer (count * 2048 bytes). Returns
 * the number of blocks read or one of the DVD_STREAM_ results above. */
typedef int32_t (*DVDStreamReadBlocksFn)(DVDStream* stream, uint32_t sector, int32_t count,
                                         uint8_t* buffer);
typedef void (*DVDStreamCloseFn)(DVDStream* stream);
/* Text of the handle's last failure ("" when none); with NULL, the calling
 * thread's last failed open. Valid until the next call on the handle/thread. */
typedef const char* (*DVDStreamLastErrorFn)(DVDStream* stream);

#ifdef __cplusplus
}
#endif

#endif /* TESS_DVDDEC_STREAM_H */
