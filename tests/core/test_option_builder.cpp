// The option builder as a table: one item and context per row, the exact
// option texts, output name and switches expected. Every row runs under the C
// locale and under a locale with a decimal comma; the texts must not change.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <set>
#include <string>

#include "core/option_builder.h"
#include "tests/support/file_item.h"

namespace tess {
namespace {

// A file item as the first worked example of the builder describes it: 640 x 480 source,
// ".mp4" profile values chosen by the user, trimmed to 0 .. 60 s.
TDVDItem FileItem() {
  // What is not set here, such as the 25 frames and the 4:3 aspect seen in kPlain, comes from
  // FileItemFor or the item's defaults.
  TDVDItem it = testing::FileItemFor("/media/clip.mp4", "clip_mp4_Output_1", ".mp4", 640, 480);
  it.VideoBitrate = 1000000;
  it.SourceVideoCodec = "h264";
  // The base for the Smart Fit rows, where the item's video rate is -1. An H.264 source with the
  // encoder left alone keeps it, 2000k; an "mpeg4" source going to "H264" gets 1300k.
  it.SourceVideoBitrate = 2000000;
  it.SourceSampleRate = 44100;
  it.SourceChannels = 2;
  it.StartTime = 0;
  // Times are in microseconds, and the length is end minus start: 60,000,000 - 0 becomes "-t 60".
  it.EndTime = 60000000;
  return it;
}

// The same, to a profile without rules of its own (".mov" with the audio
// encoder list not at its first entry), so that a row shows one change.
TDVDItem PlainItem() {
  TDVDItem it = FileItem();
  // With ".mp4" the builder adds "-c:a aac -astrict experimental -c:v libx264"; with ".mov" and
  // this context it names no encoder, which keeps the expected texts short.
  it.Format = ".mov";
  return it;
}
// The whole text for an unchanged PlainItem. Rows use it where their change must show only in the
// input options, the file name or the hook flags, so a new default in the builder changes all of
// them at once.
const char* const kPlain = " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 60 -vf \"scale=640:480\"";

// An audio profile (".mp3") for an audio file.
TDVDItem AudioItem() {
  // Starts from a bare item, so no size or video rate is set and the expected texts hold no
  // picture options. The double blank after "-vn" in those texts is part of the exact result.
  TDVDItem it;
  it.TitleInfo.AspectCode = 999;
  it.InputName = "/media/song.wav";
  it.OutputName = "song_wav_Output_1";
  it.Format = ".mp3";
  // Differs from the source's 48000, so the row that sets -1 shows that the source rate is then
  // taken.
  it.SampleRate = 44100;
  // The rows change this to show which rates pass: 64, 128 and 192 kbit/s are kept, while 256000
  // and -1 both give 128k.
  it.AudioBitrate = 128000;
  // More than two channels are reduced to two, whether asked for or taken from the source with -1.
  // A mono source stays at one, and a source with 0 channels drops "-ac" altogether.
  it.Channels = 2;
  // No volume change: "-vol" appears only in the row that sets 256.
  it.Volume = -1;
  it.AudioEncoder = "MP3";
  it.SourceSampleRate = 48000;
  it.SourceChannels = 2;
  it.EndTime = 60000000;
  return it;
}

// A 720 x 576 16:9 DVD title.
TDVDItem DvdTitle() {
  // A wide picture sent to a 4:3 size, so black bars are needed. For the same shape at 640 x 480
  // the height must grow to 576 x (16/9) / (4/3) = 768, and half of the extra 192 lines goes above
  // the picture: "pad=720:768:0:96".
  TDVDItem it;
  it.TitleInfo.AspectCode = 1;
  it.InputName = "opendvd:/discs/film.iso|Title=3,FromChapter=1,ToChapter=4,AudioID=128,SubtitleID=0,"
                 "AudioChannels=2,Deinterlace=0";
  it.OutputName = "FILM_Title3";
  it.Format = ".mp4";
  it.SourceWidth = 720;
  it.SourceHeight = 576;
  // With -1 for both sides the title's own 720 x 576 is used. In ".mp4" that row keeps "-aspect
  // 16:9" and gets no bars, while ".avi" with 720 x 576 given gets bars and the aspect 1.25, which
  // is 720 / 576.
  it.Width = 640;
  it.Height = 480;
  it.VideoBitrate = 1500000;
  it.FrameRate = 25;
  it.SampleRate = 48000;
  it.AudioBitrate = 128000;
  it.Channels = 2;
  it.Volume = -1;
  // No encoder is chosen, yet ".mp4" still names aac and libx264; the other formats used with this
  // title name none.
  it.AudioEncoder = "-1";
  it.VideoEncoder = "-1";
  it.AspectRatio = "Auto";
  it.SourceAspect = "1.77777777777778";
  // The base for Smart Fit on a DVD. The encoder text is compared with its case: "H264" gives a
  // fixed 3000k, whereas "h264" scales this value to 4000k.
  it.SourceVideoBitrate = 5000000;
  it.SourceFrameRate = 25;
  it.SourceSampleRate = 48000;
  it.SourceChannels = 6;
  it.EndTime = 10000000;
  return it;
}

OptionContext FileContext() {
  OptionContext c;
  c.OutputFolder = "/out";
  // Not the first entry of the audio encoder list, as PlainItem relies on. The remaining fields
  // keep their defaults, and a row changes what it needs through Ctx.
  c.AudioEncoderIndex = 1;
  return c;
}

// Built on FileContext, so both share the folder and the encoder index and only the DVD rules
// differ.
OptionContext DvdContext() {
  OptionContext c = FileContext();
  c.DvdMode = true;
  return c;
}

// Item and context are functions, not values, because BuildTaskOptions writes into the item. Each
// run must start from a fresh one, or the second locale would see what the first left behind.
struct Row {
  const char* name;
  std::function<TDVDItem()> item;
  std::function<OptionContext()> context;
  // Compared character by character, with the leading blank and any double blanks. A null pointer
  // skips the check, for rows that are only about the file name.
  const char* output;        // the output option text
  const char* input;         // the input option text
  // Folder and last extension of the item's output name are dropped, so "x/a:b.c" gives
  // "/out/a:b.mov". Format ".dvd" adds the norm and ends in ".mpg", as in "_pal_dvd.mpg", and
  // ".MKV" is written in small letters.
  const char* file = "";     // the output file name; "" leaves it unchecked
  // 0 demands that both hooks are off. An effect on a 640 x 480 source written at the same size
  // uses the output hook; a 320 x 240 source enlarged to 640 x 480 uses the input hook.
  int hook = 0;              // 1 input hook, 2 output hook
};

// Captures the base function and the change by value, since the returned function stays in the
// table long after this call. The change is applied to a new item on each call and never reaches
// the base.
template <class F>
std::function<TDVDItem()> With(TDVDItem (*base)(), F change) {
  return [=] {
    TDVDItem it = base();
    change(it);
    return it;
  };
}
// The same for contexts. Pointers set by a change, such as TakenNames, must lead to something that
// lives as long as the table.
template <class F>
std::function<OptionContext()> Ctx(OptionContext (*base)(), F change) {
  return [=] {
    OptionContext c = base();
    change(c);
    return c;
  };
}

// Stands before the table and at namespace scope because a row stores its address. The entries are
// full paths with folder and extension, the form in which the builder compares names.
const std::set<std::string> kTakenFirst = {"/out/clip_mp4_Output_1.mp4"};

// Source frame rates, taken when the item's own is 0 or -0.001, follow a rule best read from the
// rows: 12 and 29.97 pass, 23.976 is cut to 23.97, and 11.9, 30 and 50 all fall back to 23.97. Row
// names become test names, so they must be unique and hold only letters, digits and underscores.
const Row kRows[] = {
    // The Part's examples.
    {"FileMp4", FileItem, FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264 -aspect 4:3 -t 60"
     " -vf \"scale=640:480\"",
     " -ss 0", "/out/clip_mp4_Output_1.mp4"},
    {"DvdWideTo640x480", DvdTitle, DvdContext,
     " -b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264"
     " -aspect 1.33333333333333 -t 10 -vf \"pad=720:768:0:96:black,scale=640:480\"",
     " -ss 0", "/out/FILM_Title3.mp4"},
    {"DvdWideOwnSizeMp4", With(DvdTitle, [](TDVDItem& i) { i.Width = i.Height = -1; }), DvdContext,
     " -b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264 -aspect 16:9 -t 10"
     " -vf \"scale=720:576\"",
     " -ss 0"},
    // The title's own 16:9 would stretch the letterboxed picture again.
    {"DvdWideOwnSizeAviKeepsPaddedAspect",
     With(DvdTitle, [](TDVDItem& i) { i.Width = 720, i.Height = 576, i.Format = ".avi"; }), DvdContext,
     " -b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -aspect 1.25 -t 10"
     " -vf \"pad=720:816:0:120:black,scale=720:576\"",
     " -ss 0", "/out/FILM_Title3.avi"},
    {"ChannelsSixGiveTwo", With(AudioItem, [](TDVDItem& i) { i.Channels = 6; }), FileContext,
     " -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0", "/out/song_wav_Output_1.mp3"},
    {"ChannelsAsSixChannelSource", With(AudioItem, [](TDVDItem& i) { i.Channels = -1, i.SourceChannels = 6; }),
     FileContext, " -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"ChannelsAsMonoSource", With(AudioItem, [](TDVDItem& i) { i.Channels = -1, i.SourceChannels = 1; }),
     FileContext, " -b:a 128k -ac 1 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"ChannelsAsSourceWithoutSound", With(AudioItem, [](TDVDItem& i) { i.Channels = -1, i.SourceChannels = 0; }),
     FileContext, " -b:a 128k -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"SampleRateAsSource", With(AudioItem, [](TDVDItem& i) { i.SampleRate = -1; }), FileContext,
     " -b:a 128k -ac 2 -ar 48000 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"AudioBitrate64k", With(AudioItem, [](TDVDItem& i) { i.AudioBitrate = 64000; }), FileContext,
     " -b:a 64k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"AudioBitrate192k", With(AudioItem, [](TDVDItem& i) { i.AudioBitrate = 192000; }), FileContext,
     " -b:a 192k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"AudioBitrate256kGives128k", With(AudioItem, [](TDVDItem& i) { i.AudioBitrate = 256000; }), FileContext,
     " -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"AudioBitrateAsSourceGives128k", With(AudioItem, [](TDVDItem& i) { i.AudioBitrate = -1; }), FileContext,
     " -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 60", " -vn -ss 0"},
    {"SourceRate23976Truncated", With(PlainItem, [](TDVDItem& i) { i.FrameRate = -0.001, i.SourceFrameRate = 23.976; }),
     FileContext, " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 23.97 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SourceRate12", With(PlainItem, [](TDVDItem& i) { i.FrameRate = 0, i.SourceFrameRate = 12; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 12 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SourceRate2997", With(PlainItem, [](TDVDItem& i) { i.FrameRate = -0.001, i.SourceFrameRate = 29.97; }),
     FileContext, " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 29.97 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SourceRate30", With(PlainItem, [](TDVDItem& i) { i.FrameRate = -0.001, i.SourceFrameRate = 30; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 23.97 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SourceRate50", With(PlainItem, [](TDVDItem& i) { i.FrameRate = -0.001, i.SourceFrameRate = 50; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 23.97 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SourceRate11_9", With(PlainItem, [](TDVDItem& i) { i.FrameRate = -0.001, i.SourceFrameRate = 11.9; }),
     FileContext, " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 23.97 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SmartFitH264SourceKeepEncoder", With(PlainItem, [](TDVDItem& i) { i.VideoBitrate = -1; }), FileContext,
     " -b:v 2000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SmartFitH264SourceSmartFitEncoder",
     With(PlainItem, [](TDVDItem& i) { i.VideoBitrate = -1, i.VideoEncoder = "Smart Fit"; }), FileContext,
     " -b:v 3000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SmartFitMpeg4SourceToH264",
     With(PlainItem,
          [](TDVDItem& i) { i.VideoBitrate = -1, i.VideoEncoder = "H264", i.SourceVideoCodec = "mpeg4"; }),
     FileContext,
     " -b:v 1300k -b:a 128k -ac 2 -ar 44100 -r 25 -c:v libx264 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"SmartFitDvdH264", With(DvdTitle, [](TDVDItem& i) { i.VideoBitrate = -1, i.VideoEncoder = "H264"; }),
     DvdContext,
     " -b:v 3000k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264"
     " -aspect 1.33333333333333 -t 10 -vf \"pad=720:768:0:96:black,scale=640:480\"",
     " -ss 0"},
    {"SmartFitDvdOther", With(DvdTitle, [](TDVDItem& i) { i.VideoBitrate = -1, i.VideoEncoder = "h264"; }),
     DvdContext,
     " -b:v 4000k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264"
     " -aspect 1.33333333333333 -t 10 -vf \"pad=720:768:0:96:black,scale=640:480\"",
     " -ss 0"},
    {"VbrHighest", PlainItem, Ctx(FileContext, [](OptionContext& c) { c.VbrChecked = true, c.VbrIndex = 0; }),
     " -qscale 0.01  -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"VbrMedium", PlainItem, Ctx(FileContext, [](OptionContext& c) { c.VbrChecked = true, c.VbrIndex = 1; }),
     " -qscale 4  -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"VbrLowest", PlainItem, Ctx(FileContext, [](OptionContext& c) { c.VbrChecked = true, c.VbrIndex = 2; }),
     " -qscale 100  -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"ThreeGp",
     With(FileItem,
          [](TDVDItem& i) {
            // The target shape is 176 / 144 = 1.2222, so a picture 640 wide needs 640 / 1.2222 =
            // 523.6 lines, taken as 524. The 44 extra lines are split into bars of 22.
            i.Format = ".3gp", i.Width = 176, i.Height = 144, i.VideoBitrate = 160000, i.FrameRate = 15;
            // This rate leaves the usual "-b:a 128k" in place and adds "-b:a 12.2k" after it;
            // ffmpeg uses the last of a repeated option.
            i.SampleRate = 8000, i.AudioBitrate = 12000, i.Channels = 1, i.AudioEncoder = "AAC";
            i.VideoEncoder = "H263", i.AspectRatio = "Auto";
          }),
     FileContext,
     " -b:v 160k -b:a 128k -b:a 12.2k -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263"
     " -aspect 1.22222222222222 -t 60 -vf \"pad=640:524:0:22:black,scale=176:144\"",
     " -ss 0", "/out/clip_mp4_Output_1.3gp"},
    {"DiscDvdPal", With(FileItem, [](TDVDItem& i) { i.Format = ".dvd"; }),
     Ctx(FileContext, [](OptionContext& c) { c.NormIndex = 1, c.NormText = "PAL"; }),
     " -b:v 1000k -b:a 128k -target pal-dvd -ac 2 -ar 44100 -aspect 1.25 -t 60"
     " -vf \"pad=640:512:0:16:black,scale=720:576\"",
     " -ss 0", "/out/clip_mp4_Output_1_pal_dvd.mpg"},
    {"DiscDvdAutoNorm", With(FileItem, [](TDVDItem& i) { i.Format = ".dvd"; }), FileContext,
     " -b:v 1000k -b:a 128k -target dvd -ac 2 -ar 44100 -aspect 4:3 -t 60 -vf \"scale=640:480\"", " -ss 0",
     "/out/clip_mp4_Output_1_auto_dvd.mpg"},
    // A video file to an audio profile: no picture options, but its aspect still passes.
    {"AudioProfileFromVideoFile",
     With(AudioItem, [](TDVDItem& i) { i.InputName = "/media/clip.mp4", i.SourceAspect = "1.33333333333333"; }),
     FileContext, " -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -aspect 1.33333333333333 -t 60", " -ss 0"},
    {"NameTakenTwice", FileItem, Ctx(FileContext, [](OptionContext& c) {
       // Plays the part of the disk: the plain name and the first numbered one exist, so the
       // builder has to go on to 2.
       c.FileExists = [](const std::string& n) {
         // The number is replaced, not appended again: the result is "_(new_2)", not
         // "_(new_1)_(new_2)".
         return n == "/out/clip_mp4_Output_1.mp4" || n == "/out/clip_mp4_Output_1_(new_1).mp4";
       };
     }),
     nullptr, " -ss 0", "/out/clip_mp4_Output_1_(new_2).mp4"},
    {"UpperCaseMp3InputHasNoVideo", With(PlainItem, [](TDVDItem& i) { i.InputName = "/media/SONG.MP3"; }),
     FileContext, kPlain, " -vn -ss 0"},
    {"StartTimeWithPoint", With(PlainItem, [](TDVDItem& i) { i.StartTime = 1500000, i.EndTime = 4250000; }),
     FileContext, " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 4:3 -t 2.75 -vf \"scale=640:480\"",
     " -ss 1.5"},
    {"BrightnessSmallerOutputUsesOutputHook", With(PlainItem, [](TDVDItem& i) { i.Brightness = -50; }),
     FileContext, kPlain, " -ss 0", "", 2},
    // The edit window's flip or mirror is applied in the hook, strengths or not.
    {"FlipWithoutStrengthsUsesAHook", PlainItem, Ctx(FileContext, [](OptionContext& c) { c.FlipOrMirror = true; }),
     kPlain, " -ss 0", "", 2},
    {"OldFilmLargerOutputUsesInputHook",
     With(PlainItem, [](TDVDItem& i) { i.OldFilm = 1, i.SourceWidth = 320, i.SourceHeight = 240; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 1.33333333333333 -t 60 -vf \"scale=640:480\"", " -ss 0",
     "", 1},
    {"VolumeSubtitlesOffThreads",
     With(FileItem, [](TDVDItem& i) { i.Volume = 256, i.SubtitleIndex = 1; }),
     Ctx(FileContext, [](OptionContext& c) { c.ProcessorCount = 4, c.HasLibfaac = true; }),
     " -vol 256 -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libfaac -c:v libx264 -aspect 4:3 -t 60 -sn"
     " -vf \"scale=640:480\" -threads 4",
     " -ss 0"},
    {"MkvCopiesSubtitles", With(FileItem, [](TDVDItem& i) { i.Format = ".MKV"; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:v libx264 -aspect 4:3 -t 60 -c:s copy"
     " -vf \"scale=640:480\"",
     " -ss 0", "/out/clip_mp4_Output_1.mkv"},
    {"DivxKeepsGivenRate", With(PlainItem, [](TDVDItem& i) { i.VideoEncoder = "DivX"; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:v mpeg4 -tag:v DIVX -vstrict unofficial -aspect 4:3 -t 60"
     " -vf \"scale=640:480\"",
     " -ss 0"},
    {"CropThenPadThenScale",
     With(FileItem,
          [](TDVDItem& i) {
            // The crop is right minus left by bottom minus top, 560 - 80 by 480 - 0. The square of
            // 480 then needs 480 x 4/3 = 640 columns, so each side gets a bar of 80. That 80 in
            // the pad only happens to equal the crop's left edge. The filters must stay in this
            // order, as the pad is worked out from the cropped size.
            i.Format = ".mov", i.Cropped = true, i.CropEditLeft = 80, i.CropEditRight = 560, i.CropEditTop = 0;
            i.CropEditBottom = 480;
          }),
     FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 1.33333333333333 -t 60"
     " -vf \"crop=480:480:80:0,pad=640:480:80:0:black,scale=640:480\"",
     " -ss 0"},

    // Decisions.
    {"WmInputKeepsPicture", With(PlainItem, [](TDVDItem& i) { i.InputName = "/media/talk.wm"; }), FileContext,
     kPlain, " -ss 0"},
    {"ColonIsPartOfTheName",
     With(PlainItem, [](TDVDItem& i) { i.InputName = "/media/a:b.mp3", i.OutputName = "x/a:b.c"; }), FileContext,
     kPlain, " -vn -ss 0", "/out/a:b.mov"},
    {"NoExtensionAfterLastSlash", With(PlainItem, [](TDVDItem& i) { i.InputName = "/media/x.mp3/clip"; }),
     FileContext, kPlain, " -ss 0"},
    {"NameGivenToEarlierTaskIsTaken", FileItem,
     Ctx(FileContext, [](OptionContext& c) { c.TakenNames = &kTakenFirst; }), nullptr, " -ss 0",
     "/out/clip_mp4_Output_1_(new_1).mp4"},
    {"MergedInputCarriesItsLengthAndChain",
     With(DvdTitle, [](TDVDItem& i) { i.StartTime = 2000000, i.EndTime = 7000000; }),
     Ctx(DvdContext, [](OptionContext& c) { c.MergeMode = true; }),
     " -b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264"
     " -aspect 1.33333333333333",
     " -ss 2 -t 5 -vf \"pad=720:768:0:96:black,scale=640:480\""},
    {"NtscMpgPadsTheInputPicture",
     With(DvdTitle,
          [](TDVDItem& i) {
            // Output is 720 / 480 = 1.5, so the wide title gets bars: 680 lines are the title's
            // 576 plus 52 above and below. With a disc target the text has no "-r", since "-target
            // ntsc-dvd" brings its own frame rate.
            i.Format = ".mpg", i.Width = 720, i.Height = 480, i.VideoBitrate = -1, i.FrameRate = -0.001;
            i.AudioBitrate = -1;
          }),
     Ctx(DvdContext, [](OptionContext& c) { c.NormIndex = 2, c.NormText = "NTSC"; }),
     " -b:v 4000k -b:a 128k -target ntsc-dvd -ac 2 -ar 48000 -aspect 1.5 -t 10"
     " -vf \"pad=720:680:0:52:black,scale=720:480\"",
     " -ss 0", "/out/FILM_Title3.mpg"},
    {"NoSampleRateNoLengthNoAspect",
     With(PlainItem,
          [](TDVDItem& i) {
            // Each value that cannot be found drops its option instead of writing a zero: no
            // sample rate anywhere means no "-ar", and an end of 0 means no "-t".
            i.SampleRate = -1, i.SourceSampleRate = 0, i.EndTime = 0, i.AspectRatio = "Auto";
            // With "Auto" the aspect is read from this text, and "0" leaves "-aspect" out.
            i.SourceAspect = "0";
          }),
     FileContext, " -b:v 1000k -b:a 128k -ac 2 -r 25 -vf \"scale=640:480\"", " -ss 0"},
    {"UnreadableAspectLeftOut",
     With(PlainItem, [](TDVDItem& i) { i.AspectRatio = "Auto", i.SourceAspect = "-1"; }), FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -t 60 -vf \"scale=640:480\"", " -ss 0"},
    {"DefaultEncoderNamesNone",
     With(FileItem, [](TDVDItem& i) { i.Format = ".avi", i.VideoEncoder = "Default", i.AudioEncoder = "Default"; }),
     FileContext,
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 1.33333333333333 -t 60 -vf \"scale=640:480\"",
     " -ss 0"},
    {"EmptyCropRectangleCutsNothing", With(PlainItem, [](TDVDItem& i) { i.Cropped = true; }), FileContext, kPlain,
     " -ss 0"},
    {"ZeroSourceSizeAddsNoPad",
     With(PlainItem,
          [](TDVDItem& i) {
            // No shape can be worked out from a size of 0 x 0, so no bars are added. The output
            // size still gives the aspect, 640 / 480.
            i.Format = ".avi", i.SourceWidth = 0, i.SourceHeight = 0, i.SourceAspect = "";
            i.AspectRatio = "Auto";
          }),
     FileContext, " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -aspect 1.33333333333333 -t 60 -vf \"scale=640:480\"",
     " -ss 0"},
};

struct Case {
  // Points into kRows, which lives as long as the program, so copies of a Case stay cheap and
  // valid.
  const Row* row;
  // A comma would spoil the texts with fractions: the row running from 1,500,000 to 4,250,000 must
  // give "-ss 1.5" and "-t 2.75" in both locales.
  bool commaLocale;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case. Without it a
// failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.row->name << (c.commaLocale ? " (comma)" : " (point)"); }

class OptionBuilderTable : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (GetParam().commaLocale) {
      // A failed ASSERT in SetUp keeps the test body from running, so a missing locale is reported
      // once and not as a wrong option text.
      ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 is not installed";
      // Confirms that the C library now really uses the comma, as the rows would otherwise only
      // repeat the point run.
      ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
  }
  // Runs after a failed SetUp as well. The locale belongs to the whole process, so without this a
  // later point row could run with a comma.
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_P(OptionBuilderTable, BuildsExactTexts) {
  const Row& row = *GetParam().row;
  TDVDItem item = row.item();
  OptionContext ctx = row.context();
  TaskOptions t = BuildTaskOptions(item, ctx);
  if (row.output) {
    EXPECT_EQ(t.Output.Options, row.output);
  }
  // Checked in every row. In merge mode the length and the filters move here from the output text:
  // 2,000,000 to 7,000,000 gives "-ss 2 -t 5", followed by the pad and scale.
  EXPECT_EQ(t.InputOptions, row.input);
  // Compared with a newly built item, because the build may have changed the one passed in.
  EXPECT_EQ(t.InputFileName, row.item().InputName);
  if (*row.file) {
    EXPECT_EQ(t.OutputFileName, row.file);
  }
  // Both flags are compared in every row, so a hook switched on where none is expected fails too.
  EXPECT_EQ(t.Output.VideoInputHook, row.hook == 1);
  EXPECT_EQ(t.Output.VideoOutputHook, row.hook == 2);
  EXPECT_EQ(t.Output.Join, ctx.MergeMode);
  EXPECT_EQ(t.Output.HookBitmapBits, 24);
}

// Runs the full table with the point first and then with the comma. The loop takes each row by
// reference, since its address is what the Case keeps.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (bool comma : {false, true})
    for (const Row& r : kRows) cases.push_back({&r, comma});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionBuilderTable, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The suffix keeps the two runs of a row apart; GoogleTest refuses
                           // repeated names.
                           return std::string(info.param.row->name) + (info.param.commaLocale ? "_Comma" : "_Point");
                         });

// What the build leaves in the item, and how a second build of the same item
// reads it.
TEST(OptionBuilderWriteBack, SourceSizeAndEncoderNamesPersist) {
  TDVDItem item = DvdTitle();
  // -1 asks for the source size, which the build then stores in the item, so a later build sees
  // 720 x 576 as if it had been chosen.
  item.Width = item.Height = -1;
  item.VideoBitrate = -1;
  item.VideoEncoder = "H264";
  item.AudioEncoder = "Smart Fit";
  OptionContext ctx = DvdContext();

  // The item is passed without a copy, and the checks below read the changes from it. Callers that
  // need the original values must keep their own copy.
  TaskOptions first = BuildTaskOptions(item, ctx);
  EXPECT_EQ(item.Width, 720);
  EXPECT_EQ(item.Height, 576);
  EXPECT_EQ(item.VideoEncoder, "h264");
  // "Smart Fit" is stored as an empty name, whereas a real encoder name or "Default" is only put
  // into small letters.
  EXPECT_EQ(item.AudioEncoder, "");
  // find returning 0 means that the text begins with this option; the rest is printed if it does
  // not.
  EXPECT_EQ(first.Output.Options.find(" -b:v 3000k"), 0u) << first.Output.Options;

  // The lower-case name no longer matches "H264": 5,000,000 x 0.8.
  TaskOptions second = BuildTaskOptions(item, ctx);
  EXPECT_EQ(second.Output.Options.find(" -b:v 4000k"), 0u) << second.Output.Options;
  EXPECT_EQ(item.VideoEncoder, "h264");

  TDVDItem other = PlainItem();
  other.VideoEncoder = "Default";
  BuildTaskOptions(other, FileContext());
  EXPECT_EQ(other.VideoEncoder, "default");
}

}  // namespace
}  // namespace tess
