// What the edit window asks of the decoder of the item it shows: the
// operations of media/decoder.h that it uses, behind an interface so that the
// window's tests can script a decoder (a DVD title whose first chapters have
// no video, a seek that lands far off, an input that ends early).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/bitmap.h"

namespace tess {

class PreviewDecoder {
 public:
  virtual ~PreviewDecoder() = default;
  // Its result is not used: an input is open when VideoStreamCount() > 0.
  virtual bool OpenFile(const std::string& name) = 0;
  virtual void CloseFile() = 0;
  virtual bool SeekTo(int64_t us) = 0;
  virtual bool DecodeNextFrame() = 0;
  // The last decoded picture, 24-bit, resized to the picture's size.
  virtual bool FrameToBitmap(Bitmap& bmp) = 0;
  virtual int64_t FrameTime() const = 0;
  virtual bool EndOfStream() const = 0;
  virtual int VideoStreamCount() const = 0;
  // The first video stream's duration in µs, -1 when unknown.
  virtual int64_t VideoDuration() const = 0;
};

// The media engine's decoder (TFFDecoder).
std::unique_ptr<PreviewDecoder> MakeMediaPreviewDecoder();

}  // namespace tess
