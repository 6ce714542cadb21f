// The file branch of the input opener: anything libavformat demuxes (a path,
// or a name with a forced format), decoded with libavcodec.
#pragma once

#include <memory>
#include <string>

#include "media/input_source.h"

namespace tess::media {

// A single picture (JPEG, PNG, BMP ...) lasts this long, whatever its demuxer
// says, so every picture format looks alike to the loaders.
inline constexpr int64_t kStillPictureDurationUs = 40000;

// True for the demuxers that read single pictures ("image2", "png_pipe" ...).
bool IsStillPictureFormat(const std::string& demuxerName);

// Opens a file for reading. On failure returns null and sets *error (when not
// null) to a text naming the file and the cause.
std::unique_ptr<InputSource> OpenFileInput(const std::string& name, const OpenOptions& options,
                                           std::string* error);

}  // namespace tess::media
