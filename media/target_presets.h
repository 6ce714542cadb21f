// The disc targets of -target (vcd, svcd, dvd, with or without the pal-,
// ntsc- or film- prefix; film is NTSC sizes at 24000/1001): the muxer, codecs, picture size, frame rate, GOP, bit rates,
// buffer and mux settings the players of those discs expect. The preset only
// fills what the option text left open, so an explicit option always wins.
#pragma once

#include <string>

extern "C" {
#include <libavutil/rational.h>
}

#include "media/option_parser.h"

namespace tess::media {

enum class VideoNorm { Unknown, Pal, Ntsc };

// The norm a frame rate belongs to: 25 or 50 fps PAL; 23.976, 29.97, 59.94
// (and their whole-number neighbours 24, 30, 60) NTSC.
VideoNorm NormFromFrameRate(AVRational rate);

// Fills the open fields of *options from the preset named by options->target.
// A target without a prefix takes its norm from inputRate. Returns false with
// *error when the target is unknown or the norm cannot be determined.
bool ApplyTargetPreset(AVRational inputRate, OutputOptionSet* options, std::string* error);

}  // namespace tess::media
