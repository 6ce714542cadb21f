/* The DVD library's interface, shared by the library and the program.
 *
 * The program never links the library: it loads "libdvddec.so" from its "Data"
 * folder at run time and binds these entry points by name. The title record
 * is a fixed binary layout of 3960 bytes (little-endian), zeroed by the caller
 * before the library fills it; the offsets are checked below. */
#ifndef TESS_DVDDEC_H
#define TESS_DVDDEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TDVDAudioInfo {
  int32_t Reserved;        /* a leading word the program does not use */
  int32_t ID;              /* stream id as the mpeg demuxer reports it */
  int32_t Reserved2;
  int32_t Channels;
  int32_t Reserved3;
  char Description[64];    /* 8-bit text ending at the first zero byte */
} TDVDAudioInfo;

typedef struct TDVDSubtitleInfo {
  int32_t Reserved;
  int32_t ID;
  int32_t Reserved2;
  char Description[64];
} TDVDSubtitleInfo;

#define DVD_MAX_AUDIO 8
#define DVD_MAX_SUBTITLES 32

typedef struct TDVDTitleInfo {
  double Duration;         /* seconds */
  uint8_t Reserved0[8];
  int32_t Width;
  int32_t Height;
  int32_t Reserved1;
  int32_t AspectCode;      /* 0 = 4:3, 1 = 16:9, other = unknown */
  int32_t AudioCount;      /* 0..8 */
  TDVDAudioInfo Audio[DVD_MAX_AUDIO];
  int32_t SubtitleCount;   /* 0..32 */
  TDVDSubtitleInfo Subtitles[DVD_MAX_SUBTITLES];
  int32_t ChapterCount;
  uint8_t Reserved2[3960 - 3148];
} TDVDTitleInfo;

#ifdef __cplusplus
#define TESS_DVD_STATIC_ASSERT static_assert
#else
#define TESS_DVD_STATIC_ASSERT _Static_assert
#endif
TESS_DVD_STATIC_ASSERT(sizeof(TDVDAudioInfo) == 84, "TDVDAudioInfo is 84 bytes");
TESS_DVD_STATIC_ASSERT(sizeof(TDVDSubtitleInfo) == 76, "TDVDSubtitleInfo is 76 bytes");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, Width) == 16, "Width at 16");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, Height) == 20, "Height at 20");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, AspectCode) == 28, "AspectCode at 28");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, AudioCount) == 32, "AudioCount at 32");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, Audio) == 36, "Audio at 36");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, SubtitleCount) == 708, "SubtitleCount at 708");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, Subtitles) == 712, "Subtitles at 712");
TESS_DVD_STATIC_ASSERT(offsetof(TDVDTitleInfo, ChapterCount) == 3144, "ChapterCount at 3144");
TESS_DVD_STATIC_ASSERT(sizeof(TDVDTitleInfo) == 3960, "TDVDTitleInfo is 3960 bytes");

/* The three entry points the program binds at start-up. */
typedef int32_t (*DVDInitializeFn)(void);                          /* 0 = failure */
typedef int32_t (*DVDEnumTitleFn)(const char* path);               /* title count; <= 0 none */
typedef int32_t (*DVDGetTitleFn)(int32_t index, TDVDTitleInfo* info); /* 0 = failure */
typedef int32_t (*DVDGetLibVersionFn)(void);

/* Further entry points of the library, bound by name like the three above.
 *
 * DVDGetLastError: the text of the calling thread's last failure of an entry
 * point (empty after a success); copies at most size - 1 bytes and a zero
 * byte, returns the text's full length.
 * DVDReadVolumeLabel: the volume label of a source libdvdread can open (UDF,
 * else ISO9660; at most 32 bytes) and a non-zero 32-bit serial derived from
 * the disc's ID; 0 with an empty label and serial 0 when it cannot. */
typedef int32_t (*DVDGetLastErrorFn)(char* buffer, int32_t size);
typedef int32_t (*DVDReadVolumeLabelFn)(const char* path, char* label, int32_t size,
                                        uint32_t* serial);

/* Further entry points for serving "opendvd:" URLs are declared in
 * dvddec_stream.h by the library's own code. */

#ifdef __cplusplus
}
#endif

#endif /* TESS_DVDDEC_H */
