// A 24-bit (or, for the preview, 32-bit) top-down bitmap: row 0 at the top,
// each row padded to a multiple of 4 bytes, pixels stored B, G, R (, A).
// Frames, thumbnails, snapshots and the effect procedures all use this layout;
// QImage::Format_BGR888 wraps it without a copy.
//
// FFmpeg's scaler reads and writes whole SIMD blocks, so its fast paths run
// past the end of the last row. The pixels therefore start on a 64-byte
// boundary and are followed by a padding row plus 64 spare bytes that belong
// to no pixel; SizeBytes() counts the pixels only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tess {

// Allocator for the pixel buffer: 64-byte aligned, as FFmpeg's own buffers are.
template <typename T>
struct AlignedPixelAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  AlignedPixelAllocator() = default;
  template <typename U>
  AlignedPixelAllocator(const AlignedPixelAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlignment); }
  template <typename U>
  bool operator==(const AlignedPixelAllocator<U>&) const { return true; }
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, int bitsPerPixel = 24) { Resize(width, height, bitsPerPixel); }

  void Resize(int width, int height, int bitsPerPixel = 24) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    bits_ = bitsPerPixel == 32 ? 32 : 24;
    stride_ = RowBytes(width_, bits_);
    pixelBytes_ = static_cast<size_t>(stride_) * height_;
    data_.assign(pixelBytes_ == 0 ? 0 : pixelBytes_ + stride_ + kTailPadding, 0);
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
  size_t SizeBytes() const { return pixelBytes_; }

  // Spare bytes after the padding row, at least one SIMD block of the scaler.
  static constexpr size_t kTailPadding = 64;

  // Bytes per row for a width: whole pixels rounded up to 4 bytes.
  static int RowBytes(int width, int bitsPerPixel) {
    return ((width * (bitsPerPixel / 8)) + 3) & ~3;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int bits_ = 24;
  int stride_ = 0;
  size_t pixelBytes_ = 0;
  std::vector<uint8_t, AlignedPixelAllocator<uint8_t>> data_;
};

}  // namespace tess
