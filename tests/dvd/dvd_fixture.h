// The fixture DVDs that tests/fixtures/make_dvd.sh makes under
// TESS_FIXTURE_DIR "/dvd" (see the script's head for what each title holds).
#pragma once

#include <string>

namespace tess::dvdfx {

inline std::string Dir() { return std::string(TESS_FIXTURE_DIR) + "/dvd"; }
inline std::string Path(const char* rel) { return Dir() + "/" + rel; }

// Sources.
inline constexpr const char* kNtscFolder = "ntsc";            // holds VIDEO_TS
inline constexpr const char* kNtscVideoTs = "ntsc/VIDEO_TS";
inline constexpr const char* kNtscIso = "ntsc.iso";
inline constexpr const char* kPalFolder = "pal";
inline constexpr const char* kPalIso = "pal.iso";
inline constexpr const char* kPalNoUdfIso = "pal_noudf.iso";  // ISO9660 only
inline constexpr const char* kDamagedFolder = "damaged";       // VTS 2 IFO+BUP empty
inline constexpr const char* kNtscLabel = "TESS_NTSC";
inline constexpr const char* kPalLabel = "TESS_PAL";

// The clips the discs were authored from, bit-exact (dvdauthor only remuxes):
// the first picture of chapter k of NTSC title 1 is the first picture of
// kNtscTitle1Chapters[k-1]. The three chapters are cut from one continuous
// testsrc2 source, so the picture at title time t is the source's picture at t.
// Chapter 1 on the disc also carries the subpicture (added by spumux); its
// reference clip here has none.
inline constexpr const char* kNtscTitle1Chapters[3] = {
    "clips/ntsc_t1_ch1.mpg", "clips/ntsc_t1_ch2.mpg", "clips/ntsc_t1_ch3.mpg"};
inline constexpr int kNtscTitle1ChapterFrames[3] = {90, 66, 54};  // at 30000/1001
inline constexpr const char* kNtscTitle2Clip = "clips/ntsc_t2.mpg";  // 45 frames, MP2
inline constexpr const char* kNtscTitle3Clip = "clips/ntsc_t3.mpg";  // 36 frames, no audio
inline constexpr const char* kNtscTitle4Clip = "clips/ntsc_t4.mpg";  // 30 frames, 16:9
inline constexpr const char* kPalTitle1Clip = "clips/pal_t1.mpg";    // 50 frames at 25
inline constexpr int kPalChapter2Frame = 30;                          // a GOP start

// NTSC title 1 streams as the mpeg demuxer numbers them.
inline constexpr int kAudio440StereoId = 0x80;  // "en", 2 channels, 440 Hz
inline constexpr int kAudio880SurroundId = 0x81;  // "fr", 6 channels, 880 Hz
inline constexpr int kSubtitleBoxId = 0x20;  // white box 240..479 x 300..399
inline constexpr double kSubtitleBoxFrom = 0.5, kSubtitleBoxTo = 3.0;  // seconds
inline constexpr int kTitle2Mp2Id = 0x1c0;  // NTSC title 2's MP2 track, "de"

}  // namespace tess::dvdfx
