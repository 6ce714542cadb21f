// Decoded pictures as 24- or 32-bit BGR bitmaps, for the decoder's pictures
// and the preview player's alike.
#pragma once

#include "media/bitmap.h"

struct AVFrame;
struct SwsContext;

namespace tess::media {

class FrameBitmapConverter {
 public:
  // scaleFlags: the swscale filter used when the size changes (SWS_*).
  explicit FrameBitmapConverter(int scaleFlags);
  ~FrameBitmapConverter();
  FrameBitmapConverter(const FrameBitmapConverter&) = delete;
  FrameBitmapConverter& operator=(const FrameBitmapConverter&) = delete;

  // Converts frame into bmp at width x height with bits 24 or 32. Pictures
  // tagged as BT.709 or full range are converted as tagged, as the ffmpeg
  // tool's scaler does; untagged ones as BT.601 limited range.
  bool Convert(const AVFrame* frame, Bitmap& bmp, int width, int height, int bits);

 private:
  int flags_;
  SwsContext* sws_ = nullptr;
  int colorspace_ = -1, range_ = -1;  // what sws_ is set up for
};

}  // namespace tess::media
