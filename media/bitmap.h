// A 24-bit (or, for the preview, 32-bit) top-down bitmap: row 0 at the top,
// each row padded to a multiple of 4 bytes, pixels stored B, G, R (, A).
// Frames, thumbnails, snapshots and the effect procedures all use this layout;
// QImage::Format_BGR888 wraps it without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, int bitsPerPixel = 24) { Resize(width, height, bitsPerPixel); }

  void Resize(int width, int height, int bitsPerPixel = 24) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    bits_ = bitsPerPixel == 32 ? 32 : 24;
    stride_ = RowBytes(width_, bits_);
    data_.assign(static_cast<size_t>(stride_) * height_, 0);
  }
  void Clear() { Resize(0, 0, bits_); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bits_; }
  int BytesPerPixel() const { return bits_ / 8; }
  int Stride() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }
  uint8_t* Row(int y) { return data_.data() + static_cast<size_t>(stride_) * y; }
  const uint8_t* Row(int y) const { return data_.data() + static_cast<size_t>(stride_) * y; }
  size_t SizeBytes() const { return data_.size(); }

  // Bytes per row for a width: whole pixels rounded up to 4 bytes.
  static int RowBytes(int width, int bitsPerPixel) {
    return ((width * (bitsPerPixel / 8)) + 3) & ~3;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int bits_ = 24;
  int stride_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace tess
