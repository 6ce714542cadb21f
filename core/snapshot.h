// Snapshots of the preview: the frame rescaled to a DVD title's display
// aspect, the default file name, the file name with its format's extension,
// and the picture writers (JPEG through libjpeg, 24-bit Windows bitmap).
#pragma once

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "media/bitmap.h"

namespace tess {

enum class SnapFormat { Jpeg, Bmp };

// The save dialog's filter list: entry 1 is JPEG, entry 2 BMP.
inline constexpr const char* kSnapFilter = "JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* kSnapNotSaved = "Error, picture has not been saved.";

// The width a frame of `height` takes at the aspect in an aspect text such
// as "HDTV(16:9)": height * a / b rounded half to even, then down to an even
// number. Empty for "Unknown" or any text without a usable "(a:b)".
std::optional<int> SnapshotAspectWidth(int height, const std::string& aspectText);

// A 24-bit copy of a 24- or 32-bit bitmap.
Bitmap To24Bit(const Bitmap& source);

// Resamples with the Hermite filter (a smooth cubic of support 1, widened
// when shrinking so that every source pixel counts). The result is 24-bit.
Bitmap ResampleHermite(const Bitmap& source, int width, int height);

// "Title" + position + "(YYYY-MM-DD HH.MM.SS)", e.g. "Title3(2013-05-07 21.04.59)".
std::string SnapshotDefaultName(int position, const std::tm& local);

// The dialog's filter (1 JPEG, anything else BMP) puts its extension on the
// confirmed name unless the name already ends in it (any letter case); dots
// elsewhere in the name stay.
std::string SnapshotFileName(const std::string& confirmed, int filterIndex);
// ".bmp" in any letter case is a bitmap; anything else is written as JPEG.
SnapFormat SnapshotFormatOf(const std::string& fileName);

// A folder with a trailing "/" (the dialog's initial folder).
std::string WithTrailingSlash(std::string folder);

struct SnapshotWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Write the whole picture to a temporary file beside the target and move it
// into place, so a failed write never leaves a partial picture under the
// chosen name. Throw SnapshotWriteError with the reason.
void WriteJpeg(const Bitmap& picture, const std::string& path, int quality = 100);
void WriteBmp24(const Bitmap& picture, const std::string& path);
void WriteSnapshot(const Bitmap& picture, const std::string& path);

}  // namespace tess
