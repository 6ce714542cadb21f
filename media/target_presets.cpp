/*
 * Fills the open output options for a disc target in one pass: the name is split into norm and
 * disc kind, a missing norm is derived from the input's frame rate, and then shared and per-disc
 * values are set. Both failure returns come before the first write to the options, so a rejected
 * target leaves them unchanged. TranscodeTask::SetOutput calls it after parsing the option text
 * and before preparing the muxer, which needs the format chosen here.
 */
#include "media/target_presets.h"

#include <cmath>

namespace tess::media {

VideoNorm NormFromFrameRate(AVRational rate) {
  // SetOutput passes 0/1 when no input has a frame rate, which ends here as Unknown.
  if (rate.num <= 0 || rate.den <= 0) return VideoNorm::Unknown;
  double fps = av_q2d(rate);
  // The tolerance absorbs rounded rates: 2997/100 still matches 30000/1001, while 15 fps matches
  // nothing.
  auto near = [fps](double v) { return std::fabs(fps - v) < 0.01; };
  if (near(25) || near(50)) return VideoNorm::Pal;
  if (near(24000.0 / 1001) || near(30000.0 / 1001) || near(60000.0 / 1001) || near(24) ||
      near(30) || near(60))
    return VideoNorm::Ntsc;
  return VideoNorm::Unknown;
}

bool ApplyTargetPreset(AVRational inputRate, OutputOptionSet* o, std::string* error) {
  if (o->target.empty()) return true;
  std::string kind = o->target;
  VideoNorm norm = VideoNorm::Unknown;
  bool film = false;  // NTSC sizes and GOP, but the 24000/1001 of film
  if (kind.rfind("pal-", 0) == 0) {
    norm = VideoNorm::Pal;
    kind = kind.substr(4);
  } else if (kind.rfind("ntsc-", 0) == 0) {
    norm = VideoNorm::Ntsc;
    kind = kind.substr(5);
  } else if (kind.rfind("film-", 0) == 0) {
    norm = VideoNorm::Ntsc;
    film = true;
    kind = kind.substr(5);
  }
  // The prefix is gone by now, so a bare "pal-" leaves an empty kind and is rejected.
  if (kind != "vcd" && kind != "svcd" && kind != "dvd") {
    *error = "Unknown target: " + o->target;
    return false;
  }
  // A prefix outranks the input: pal-dvd stays PAL for a 30 fps source. Without one, a 24 fps
  // source gives NTSC at 30000/1001, since only film- selects 24000/1001.
  if (norm == VideoNorm::Unknown) norm = NormFromFrameRate(inputRate);
  if (norm == VideoNorm::Unknown) {
    *error = "Could not determine norm (PAL/NTSC) for target '" + o->target +
             "': the input frame rate is neither PAL nor NTSC; use pal-" + kind + " or ntsc-" + kind;
    return false;
  }
  const bool pal = norm == VideoNorm::Pal;
  auto setText = [](std::string& field, const char* value) {
    if (field.empty()) field = value;
  };
  auto set = [](auto& field, auto value) {
    if (!field) field = value;
  };
  set(o->frameRate, pal ? AVRational{25, 1} : film ? AVRational{24000, 1001} : AVRational{30000, 1001});
  set(o->gopSize, pal ? 15 : 18);
  if (kind == "vcd") {
    setText(o->format, "vcd");
    setText(o->videoCodec, "mpeg1video");
    setText(o->audioCodec, "mp2");
    // Width 0 means no size was given; width and height are filled as a pair.
    if (o->width == 0) {
      o->width = 352;
      o->height = pal ? 288 : 240;
    }
    set(o->videoBitRate, int64_t{1150000});
    set(o->maxRate, int64_t{1150000});
    set(o->minRate, int64_t{1150000});
    set(o->bufferSize, int64_t{40 * 1024 * 8});
    set(o->audioBitRate, int64_t{224000});
    set(o->sampleRate, 44100);
    set(o->channels, 2);
    set(o->packetSize, 2324);
    set(o->muxRate, int64_t{1411200});
    // Two and a bit sectors of preload, as the standard players expect.
    set(o->muxPreloadUs, int64_t{(36000 + 3 * 1200) * 1000000LL / 90000});
  } else if (kind == "svcd") {
    setText(o->format, "svcd");
    setText(o->videoCodec, "mpeg2video");
    setText(o->audioCodec, "mp2");
    setText(o->pixelFormat, "yuv420p");
    if (o->width == 0) {
      o->width = 480;
      o->height = pal ? 576 : 480;
    }
    set(o->videoBitRate, int64_t{2040000});
    set(o->maxRate, int64_t{2516000});
    set(o->minRate, int64_t{0});
    set(o->bufferSize, int64_t{224 * 1024 * 8});
    o->scanOffset = true;
    set(o->audioBitRate, int64_t{224000});
    set(o->sampleRate, 44100);
    set(o->packetSize, 2324);
  } else {
    setText(o->format, "dvd");
    setText(o->videoCodec, "mpeg2video");
    setText(o->audioCodec, "ac3");
    setText(o->pixelFormat, "yuv420p");
    if (o->width == 0) {
      o->width = 720;
      o->height = pal ? 576 : 480;
    }
    set(o->videoBitRate, int64_t{6000000});
    set(o->maxRate, int64_t{9000000});
    set(o->minRate, int64_t{0});
    set(o->bufferSize, int64_t{224 * 1024 * 8});
    set(o->packetSize, 2048);
    set(o->muxRate, int64_t{10080 * 1000});
    set(o->audioBitRate, int64_t{448000});
    set(o->sampleRate, 48000);
  }
  // Must follow the branches above, which would fill an emptied codec again.
  if (o->noVideo) o->videoCodec.clear();
  return true;
}

}  // namespace tess::media
