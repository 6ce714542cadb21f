// The per-pixel picture procedures of the edit window's preview and of every
// hooked conversion frame. Each works in place on a 24-bit top-down BGR
// bitmap (rows padded to 4 bytes; the padding is never written) and knows
// nothing of windows, items or settings: it takes a picture and its numbers.
//
// The results are exactly those of the integer arithmetic written beside each
// procedure, including the in-place filters that read neighbours already
// rewritten earlier in the same pass (rows above, pixels to the left). The
// implementations work row by row over contiguous bytes with tables, so the
// compiler can vectorise them; none calls anything per pixel.
//
// Every procedure leaves an empty picture, and a picture that is not 24-bit,
// unchanged; no procedure reads or writes outside its bitmaps.
#pragma once

#include <cstdint>

#include "edit/effects/random_source.h"
#include "media/bitmap.h"

namespace tess::effects {

inline int ClampToByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int ClampToRange(int v, int lo, int hi) { return v > hi ? hi : (v < lo ? lo : v); }

// Every byte through T[i] = i + ((255 - i) * A) div 256 for A > 0, else
// i - (i * |A|) div 256, clamped.
void AdjustBrightness(Bitmap& bmp, int a);

// Every byte through T[i] = clamp(i -/+ D(i)) around 128, with
// D(i) = (|128 - i| * A) / 256 truncated toward zero (minus below 127).
void AdjustContrast(Bitmap& bmp, int a);

// A = 256 keeps the colours, 0 makes grey, above 256 strengthens colour:
// with s the pixel's byte sum and g = s div 3, each byte c becomes
// clamp(g - (g * A) div 256 + (c * A) div 256).
void AdjustSaturation(Bitmap& bmp, int a);

// Offsets added to the red, green and blue bytes, clamped.
void AdjustRGB(Bitmap& bmp, int r, int g, int b);

// Byte by byte: m = src1 * src2 div 255 is written back into src1, then
// dst = src2 + floor(alpha * (m - src2) / 256). Alpha 255 gives dst = m.
// The walk covers the area the three pictures share; dst may be src1 or src2.
void MultiplyBlend(Bitmap& dst, Bitmap& src1, const Bitmap& src2, int alpha);

void MirrorHorizontal(Bitmap& bmp);  // left to right
void FlipVertical(Bitmap& bmp);      // top to bottom

// One draw r in 0..A-1 per pixel in walking order; all three bytes get
// r - A div 2 added (grey noise), clamped. A <= 1 changes nothing.
void AddMonoNoise(Bitmap& bmp, int a, RandomSource& random);

// In place, in walking order: each byte becomes the mean (div 4) of the four
// diagonal neighbours at distance A (coordinates limited to the picture),
// read as the picture stands at that moment.
void SplitBlur(Bitmap& bmp, int a);

// SplitBlur with N, N - 1, ..., 1.
void Blur(Bitmap& bmp, int n);

// In place like SplitBlur: each byte becomes clamp((256 c - 16 S) / 128),
// truncated, S the sum of the eight neighbours at distance A.
void Sharpen(Bitmap& bmp, int a);

// Each byte c becomes ((255 - n) + c) div 2, n the same byte one row down and
// one column right before the pass (limited to the last row and column).
void Emboss(Bitmap& bmp);

// Blocks of XA x YA pixels from the top left, each filled with the colour of
// the pixel half a block (rounded up) down and right of its corner, limited.
void Mosaic(Bitmap& bmp, int xa, int ya);

// A bilinear resize of src into dst's size (both 24-bit), used for the
// old-film clip. Pixel centres are aligned; weights have 8 fractional bits.
void SmoothResize(const Bitmap& src, Bitmap& dst);

}  // namespace tess::effects
