#include "edit/effects/effect_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "edit/effects/effect_tables.h"
#include "edit/effects/smooth_resize.h"
#include "edit/effects/pixel_math.h"
#include "edit/effects/row_kernels.h"

namespace tess::effects {

namespace {

bool Usable(const Bitmap& b) { return !b.Empty() && b.BitsPerPixel() == 24; }

// A distance larger than the picture limits every coordinate the same way as
// the picture's own size does; capping it keeps the sums in range.
int CapDistance(int a, const Bitmap& bmp) {
  const int64_t d = std::llabs(static_cast<int64_t>(a));
  return static_cast<int>(std::min<int64_t>(d, std::max(bmp.Width(), bmp.Height())));
}

// One pixel of SplitBlur read straight from the picture as it stands.
inline void SplitBlurPixel(Bitmap& bmp, int x, int y, int a) {
  const int w = bmp.Width(), h = bmp.Height();
  const int xl = ClampToRange(x - a, 0, w - 1) * 3, xr = ClampToRange(x + a, 0, w - 1) * 3;
  const uint8_t* up = bmp.Row(ClampToRange(y - a, 0, h - 1));
  const uint8_t* dn = bmp.Row(ClampToRange(y + a, 0, h - 1));
  uint8_t* p = bmp.Row(y) + 3 * x;
  for (int k = 0; k < 3; ++k)
    p[k] = static_cast<uint8_t>((dn[xr + k] + up[xr + k] + dn[xl + k] + up[xl + k]) >> 2);
}

inline void SharpenPixel(Bitmap& bmp, int x, int y, int a) {
  const int w = bmp.Width(), h = bmp.Height();
  const int xs[3] = {ClampToRange(x - a, 0, w - 1) * 3, x * 3, ClampToRange(x + a, 0, w - 1) * 3};
  const uint8_t* rows[3] = {bmp.Row(ClampToRange(y - a, 0, h - 1)), bmp.Row(y),
                            bmp.Row(ClampToRange(y + a, 0, h - 1))};
  uint8_t* p = bmp.Row(y) + 3 * x;
  for (int k = 0; k < 3; ++k) {
    int s = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (r != 1 || c != 1) s += rows[r][xs[c] + k];
    p[k] = static_cast<uint8_t>(ClampToByte((256 * p[k] - 16 * s) / 128));
  }
}

}  // namespace

void IdentityTable(ByteTable t) {
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
}

void BrightnessTable(int a, ByteTable t) {
  const int64_t m = std::llabs(static_cast<int64_t>(a));
  for (int i = 0; i < 256; ++i) {
    const int64_t v = a > 0 ? i + ((255 - i) * m) / 256 : i - (i * m) / 256;
    t[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  }
}

void ContrastTable(int a, ByteTable t) {
  for (int i = 0; i < 256; ++i) {
    const int64_t d = (static_cast<int64_t>(std::abs(128 - i)) * a) / 256;  // toward zero
    const int64_t v = i <= 126 ? i - d : i + d;
    t[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  }
}

void ComposeTables(const ByteTable first, const ByteTable second, ByteTable t) {
  for (int i = 0; i < 256; ++i) t[i] = second[first[i]];
}

void MapBytes(Bitmap& bmp, const ByteTable t) {
  if (!Usable(bmp)) return;
  const int n = bmp.Width() * 3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.Row(y);
    for (int i = 0; i < n; ++i) p[i] = t[p[i]];
  }
}

void AdjustBrightness(Bitmap& bmp, int a) {
  if (a == 0 || !Usable(bmp)) return;
  if (std::abs(a) <= 256) {
    for (int y = 0; y < bmp.Height(); ++y) kernels::BrightnessContrast(bmp.Row(y), bmp.Width() * 3, a, 0);
    return;
  }
  ByteTable t;
  BrightnessTable(a, t);
  MapBytes(bmp, t);
}

void AdjustContrast(Bitmap& bmp, int a) {
  if (a == 0 || !Usable(bmp)) return;
  if (std::abs(a) <= 511) {
    for (int y = 0; y < bmp.Height(); ++y) kernels::BrightnessContrast(bmp.Row(y), bmp.Width() * 3, 0, a);
    return;
  }
  ByteTable t;
  ContrastTable(a, t);
  MapBytes(bmp, t);
}

void SaturateWithOffsets(Bitmap& bmp, int a, int r, int g, int b) {
  if (!Usable(bmp)) return;
  const int w = bmp.Width(), n = 3 * w;
  std::vector<int16_t> off;
  if (r != 0 || g != 0 || b != 0) off = ChannelPattern(w, r, g, b);
  if (a < 0 || a > 511) {
    // Outside the 16-bit form: the tables of the definition. Values stay far
    // inside int for any A the tables can hold; A beyond +-2^22 already drives
    // every byte to an end.
    const int64_t ac = std::clamp<int64_t>(a, -(1 << 22), 1 << 22);
    int wt[256];
    int gt[766];
    for (int i = 0; i < 256; ++i) wt[i] = static_cast<int>((i * ac) / 256);
    for (int sum = 0; sum < 766; ++sum) gt[sum] = sum / 3 - wt[sum / 3];
    for (int y = 0; y < bmp.Height(); ++y) {
      uint8_t* p = bmp.Row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int base = gt[p[0] + p[1] + p[2]];
        for (int k = 0; k < 3; ++k) {
          const int v = ClampToByte(base + wt[p[k]]);
          p[k] = static_cast<uint8_t>(off.empty() ? v : ClampToByte(v + off[static_cast<size_t>(k)]));
        }
      }
    }
    return;
  }
  // The grey term g - (g * A) div 256 of each pixel, spread over its three
  // bytes, then one run over the row's bytes.
  std::vector<int16_t> base(static_cast<size_t>(n));
  std::vector<uint8_t> phase(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) phase[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 3);
  const auto edgePixel = [&](const uint8_t* p, int x) {
    const int grey = (p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3;
    const int16_t t = static_cast<int16_t>(grey - ((grey * a) >> 8));
    base[3 * static_cast<size_t>(x)] = base[3 * static_cast<size_t>(x) + 1] = base[3 * static_cast<size_t>(x) + 2] = t;
  };
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.Row(y);
    // The kernel reads two bytes either side; the first and last pixel are
    // done here.
    kernels::SaturationBase(base.data(), p, phase.data(), n, a);
    edgePixel(p, 0);
    edgePixel(p, w - 1);
    kernels::Saturate(p, base.data(), n, a, off.empty() ? nullptr : off.data());
  }
}

void AdjustSaturation(Bitmap& bmp, int a) {
  if (a == 256) return;
  SaturateWithOffsets(bmp, a, 0, 0, 0);
}

std::vector<int16_t> ChannelPattern(int width, int r, int g, int b) {
  const int16_t o[3] = {static_cast<int16_t>(std::clamp(b, -255, 255)), static_cast<int16_t>(std::clamp(g, -255, 255)),
                        static_cast<int16_t>(std::clamp(r, -255, 255))};
  std::vector<int16_t> pattern(static_cast<size_t>(width) * 3);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = o[i % 3];
  return pattern;
}

void AdjustRGB(Bitmap& bmp, int r, int g, int b) {
  if (!Usable(bmp) || (r == 0 && g == 0 && b == 0)) return;
  const std::vector<int16_t> pattern = ChannelPattern(bmp.Width(), r, g, b);
  for (int y = 0; y < bmp.Height(); ++y) kernels::AddClamp(bmp.Row(y), pattern.data(), bmp.Width() * 3);
}

void MultiplyBlend(Bitmap& dst, Bitmap& src1, const Bitmap& src2, int alpha) {
  if (!Usable(dst) || !Usable(src1) || !Usable(src2)) return;
  alpha = std::clamp(alpha, 0, 256);
  const int w = std::min({dst.Width(), src1.Width(), src2.Width()});
  const int h = std::min({dst.Height(), src1.Height(), src2.Height()});
  int blend[511];  // floor(alpha * d / 256) for d = -255..255
  for (int d = -255; d <= 255; ++d) blend[d + 255] = (alpha * d) >> 8;
  const int n = w * 3;
  for (int y = 0; y < h; ++y) {
    uint8_t* d = dst.Row(y);
    uint8_t* s1 = src1.Row(y);
    const uint8_t* s2 = src2.Row(y);
    for (int i = 0; i < n; ++i) {
      const int b = s2[i];
      const int m = Div255(s1[i] * b);
      s1[i] = static_cast<uint8_t>(m);
      d[i] = static_cast<uint8_t>(b + blend[m - b + 255]);
    }
  }
}

void MirrorHorizontal(Bitmap& bmp) {
  if (!Usable(bmp)) return;
  const int w = bmp.Width();
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.Row(y);
    for (int x = 0, o = w - 1; x < o; ++x, --o) {
      std::swap(p[3 * x], p[3 * o]);
      std::swap(p[3 * x + 1], p[3 * o + 1]);
      std::swap(p[3 * x + 2], p[3 * o + 2]);
    }
  }
}

void FlipVertical(Bitmap& bmp) {
  if (!Usable(bmp)) return;
  const size_t n = static_cast<size_t>(bmp.Width()) * 3;
  for (int y = 0, o = bmp.Height() - 1; y < o; ++y, --o)
    std::swap_ranges(bmp.Row(y), bmp.Row(y) + n, bmp.Row(o));
}

void AddMonoNoise(Bitmap& bmp, int a, RandomSource& random) {
  if (!Usable(bmp) || a <= 1) return;
  const int w = bmp.Width();
  if (a <= 256) {
    // The effect's own strengths: a byte per draw.
    std::vector<uint8_t> draws(static_cast<size_t>(w));
    for (int y = 0; y < bmp.Height(); ++y) {
      random.DrawBytes(draws.data(), static_cast<size_t>(w), static_cast<uint32_t>(a));
      kernels::AddNoise(bmp.Row(y), draws.data(), w, a);
    }
    return;
  }
  std::vector<uint32_t> draws(static_cast<size_t>(w));
  std::vector<uint8_t> up(static_cast<size_t>(w)), down(static_cast<size_t>(w));
  for (int y = 0; y < bmp.Height(); ++y) {
    random.Draw(draws.data(), draws.size(), static_cast<uint32_t>(a));
    // Beyond +-255 every byte reaches an end anyway.
    kernels::AddNoise(bmp.Row(y), draws.data(), w, a, up.data(), down.data());
  }
}

void SplitBlur(Bitmap& bmp, int a) {
  if (!Usable(bmp)) return;
  a = CapDistance(a, bmp);
  if (a == 0) return;
  const int w = bmp.Width(), h = bmp.Height();
  // Columns a .. w-1-a need no limiting.
  const int midBegin = std::min(a, w), midEnd = std::max(midBegin, w - a);
  const int s = 3 * a;
  for (int y = 0; y < h; ++y) {
    const uint8_t* up = bmp.Row(std::max(y - a, 0));
    const uint8_t* dn = bmp.Row(std::min(y + a, h - 1));
    uint8_t* row = bmp.Row(y);
    if (up == row || dn == row) {
      // The row reads itself: left neighbours already new, right ones old.
      for (int x = 0; x < w; ++x) SplitBlurPixel(bmp, x, y, a);
      continue;
    }
    // Only other rows are read (those above already rewritten, those below
    // not yet), so the pixels of this row are independent of each other.
    for (int x = 0; x < midBegin; ++x) SplitBlurPixel(bmp, x, y, a);
    kernels::SplitBlurRow(row, up, dn, 3 * midBegin, 3 * midEnd, s);
    for (int x = midEnd; x < w; ++x) SplitBlurPixel(bmp, x, y, a);
  }
}

void Blur(Bitmap& bmp, int n) {
  for (int a = n; a >= 1; --a) SplitBlur(bmp, a);
}

void Sharpen(Bitmap& bmp, int a) {
  if (!Usable(bmp)) return;
  a = CapDistance(a, bmp);
  if (a == 0) return;
  const int w = bmp.Width(), h = bmp.Height();
  const int midBegin = std::min(a, w), midEnd = std::max(midBegin, w - a);
  const int s = 3 * a, b = 3 * midBegin, e = 3 * midEnd;
  // Row-sized work arrays with room for the chain's last full vector.
  std::vector<int16_t> q(static_cast<size_t>(w) * 3 + 16), nb(static_cast<size_t>(w) * 3 + 16);
  for (int y = 0; y < h; ++y) {
    const uint8_t* up = bmp.Row(std::max(y - a, 0));
    const uint8_t* dn = bmp.Row(std::min(y + a, h - 1));
    uint8_t* row = bmp.Row(y);
    if (up == row || dn == row || b == e) {
      for (int x = 0; x < w; ++x) SharpenPixel(bmp, x, y, a);
      continue;
    }
    // Everything but the left neighbour in this row is known before the row
    // is rewritten; the left neighbour is the new value, so that part runs
    // in order, a chunk of 3 A bytes at a time. (256 c - 16 S) / 128 is
    // (16 c - S) / 8; toward zero or toward minus infinity differ only below
    // 0, which clamps to 0 either way.
    kernels::SharpenKnown(q.data(), row, up, dn, b, e, s);
    for (int x = 0; x < midBegin; ++x) SharpenPixel(bmp, x, y, a);
    for (int i = b - s; i < b; ++i) nb[static_cast<size_t>(i)] = row[i];
    kernels::SharpenChain(nb.data(), q.data(), b, e, s);
    kernels::Narrow(row + b, nb.data() + b, e - b);
    for (int x = midEnd; x < w; ++x) SharpenPixel(bmp, x, y, a);
  }
}

void Emboss(Bitmap& bmp) {
  if (!Usable(bmp)) return;
  const int w = bmp.Width(), h = bmp.Height();
  const int n = 3 * w;
  std::vector<uint8_t> last(bmp.Row(h - 1), bmp.Row(h - 1) + n);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bmp.Row(y);
    const uint8_t* nb = y + 1 < h ? bmp.Row(y + 1) : last.data();
    for (int i = 0; i < n - 3; ++i) row[i] = static_cast<uint8_t>(((255 - nb[i + 3]) + row[i]) >> 1);
    for (int i = n - 3; i < n; ++i) row[i] = static_cast<uint8_t>(((255 - nb[i]) + row[i]) >> 1);
  }
}

void Mosaic(Bitmap& bmp, int xa, int ya) {
  if (!Usable(bmp) || xa < 1 || ya < 1) return;
  const int w = bmp.Width(), h = bmp.Height();
  const int64_t hx = xa / 2 + xa % 2, hy = ya / 2 + ya % 2;
  const size_t n = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> pattern(n);
  // Every sample lies in its own block or in one not filled yet, so all of
  // them are read from the picture as it was.
  for (int64_t by = 0; by < h; by += ya) {
    const uint8_t* sample = bmp.Row(static_cast<int>(std::min<int64_t>(by + hy, h - 1)));
    for (int64_t bx = 0; bx < w; bx += xa) {
      const int64_t sx = std::min<int64_t>(bx + hx, w - 1) * 3;
      const uint8_t c0 = sample[sx], c1 = sample[sx + 1], c2 = sample[sx + 2];
      const int64_t end = std::min<int64_t>(bx + xa, w);
      for (int64_t x = bx; x < end; ++x) {
        pattern[3 * x] = c0;
        pattern[3 * x + 1] = c1;
        pattern[3 * x + 2] = c2;
      }
    }
    const int64_t end = std::min<int64_t>(by + ya, h);
    for (int64_t y = by; y < end; ++y) std::memcpy(bmp.Row(static_cast<int>(y)), pattern.data(), n);
  }
}

void SmoothResize(const Bitmap& src, Bitmap& dst) {
  if (!Usable(src) || !Usable(dst)) return;
  SmoothResizer resizer(src, dst.Width(), dst.Height());
  for (int y = 0; y < dst.Height(); ++y) resizer.Row(y, dst.Row(y));
}

}  // namespace tess::effects
