#include "widgets/vorn_fade.h"

#include <array>
#include <cstddef>

namespace tess {

namespace {
// t[level][diff + 255] = floor(level * diff / 256), built once: the blend is
// then one lookup and one addition per byte.
struct BlendTable {
  std::array<std::array<int16_t, 511>, 256> t{};
  BlendTable() {
    for (int i = 0; i < 256; ++i)
      for (int j = -255; j <= 255; ++j) t[i][j + 255] = static_cast<int16_t>((i * j) >> 8);
  }
};
const BlendTable& Table() {
  static const BlendTable table;
  return table;
}
}  // namespace

void BlendFrameBytes(const uint8_t* src, uint8_t* dst, int width, int height, int bytesPerPixel,
                     int srcStride, int dstStride, int level) {
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  const auto& row = Table().t[level];
  const int colourBytes = 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < colourBytes; ++c) {
        const int diff = int(s[c]) - int(d[c]);
        d[c] = static_cast<uint8_t>(d[c] + row[diff + 255]);
      }
      s += bytesPerPixel;
      d += bytesPerPixel;
    }
  }
}

void VornFade::Repaint(bool enabled) {
  view_ = VornView{false, enabled ? kFrameNormal : kFrameDisabled, 0};
}

void VornFade::EnabledChanged(bool enabled) {
  fadingIn_ = fadingOut_ = false;
  level_ = 0;
  Repaint(enabled);
}

void VornFade::Fade(bool in, bool enabled) {
  if (Ani && enabled) {
    // A running fade turns round from the level it has reached.
    fadingIn_ = in;
    fadingOut_ = !in;
  } else if (enabled) {
    view_ = VornView{false, in ? kFrameHover : kFrameNormal, 0};
  }
}

void VornFade::MouseEnter(bool enabled) { Fade(true, enabled); }
void VornFade::MouseLeave(bool enabled) { Fade(false, enabled); }

void VornFade::Press() {
  fadingIn_ = fadingOut_ = false;
  level_ = 255;
  view_ = VornView{false, kFramePressed, 0};
}

void VornFade::Release() {
  fadingIn_ = fadingOut_ = false;
  view_ = VornView{false, kFrameHover, 0};
}

void VornFade::Tick() {
  blended_ = -1;
  if (!fadingIn_ && !fadingOut_) return;
  view_ = VornView{true, kFrameNormal, level_};
  blended_ = level_;
  level_ += fadingIn_ ? kStep : -kStep;
  if (level_ < 0 || level_ > 255) {
    if (fadingIn_) {
      level_ = 255;
      view_ = VornView{false, kFrameHover, 0};
    } else {
      level_ = 0;
      view_ = VornView{false, kFrameNormal, 0};
    }
    fadingIn_ = fadingOut_ = false;
  }
}

}  // namespace tess
