// The inner loops of the effects: straight runs over a row's bytes in 16-bit
// arithmetic, written so that the compiler vectorises them (and, on x86-64,
// also builds an AVX2 form picked at run time). Each gives exactly the
// integer result stated beside it.
#pragma once

#include <cstdint>

// An AVX2 form beside the baseline one of a function, chosen when the program
// starts (not under the sanitizers, whose run-time does not resolve them).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define TESS_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESS_CLONES
#endif

namespace tess::effects::kernels {

// p[i] = clamp(p[i] + off[i]).
void AddClamp(uint8_t* p, const int16_t* off, int n);

// p[i] = clamp(base[i] + (p[i] * a) div 256) for 0 <= a <= 511, then, with
// offsets, clamp(that + off[i]).
void Saturate(uint8_t* p, const int16_t* base, int n, int a, const int16_t* off);

// Brightness then contrast, byte by byte, for |brightness| <= 256 and
// |contrast| <= 511 (0 leaves that step out): the table arithmetic of
// AdjustBrightness and AdjustContrast written out.
void BrightnessContrast(uint8_t* p, int n, int brightness, int contrast);

// p[i] = p[i] * c[i] div 255.
void Multiply(uint8_t* p, const uint8_t* c, int n);

// out[i] = (h0[i] * w0 + h1[i] * w1 + 32768) >> 16, w0 + w1 = 256.
void BlendRows(uint8_t* out, const uint16_t* h0, const uint16_t* h1, int w0, int w1, int n);

// The parts of Sharpen's middle bytes [b, e) of a row (distance s = 3 A in
// bytes). Known: q[i] = 16 row[i] minus the seven neighbours that are not the
// left one. Chain: nb[i] = clamp((q[i] - nb[i - s]) >> 3) in order, nb holding
// the new values (nb[b - s .. b) given); nb and q hold 16 spare entries past e.
void SharpenKnown(int16_t* q, const uint8_t* row, const uint8_t* up, const uint8_t* dn, int b, int e, int s);
void SharpenChain(int16_t* nb, const int16_t* q, int b, int e, int s);

// The grey term of AdjustSaturation for bytes [3, n - 3) of a row: with g
// the byte sum of the byte's pixel div 3, base[i] = g - (g * a) div 256, for
// 0 <= a <= 511. phase[i] = i mod 3.
void SaturationBase(int16_t* base, const uint8_t* p, const uint8_t* phase, int n, int a);

// SplitBlur's middle bytes: row[i] = (up[i - s] + up[i + s] + dn[i - s] +
// dn[i + s]) div 4 (up, dn and row distinct rows).
void SplitBlurRow(uint8_t* row, const uint8_t* up, const uint8_t* dn, int b, int e, int s);

// AddMonoNoise's row, for draws of 0..range-1: with n = clamp(draw[x] - range
// div 2, -255, 255) for pixel x, its three bytes become clamp(p + n). up and
// down (w entries each) are scratch.
void AddNoise(uint8_t* p, const uint32_t* draws, int w, int range, uint8_t* up, uint8_t* down);

// The same for byte draws of a range of at most 256.
void AddNoise(uint8_t* p, const uint8_t* draws, int w, int range);

// Old Film's dust, the quick part: of the n positions draws[i], those whose
// byte in the row, p - (p div stride) stride, lies in [s, s + 3) for one of
// the `count` column starts s, their indices written to out in order.
// p div stride is taken as (p magic) >> 40, the caller's exact shortcut.
// Returns how many, or -1 where the machine has no fast form (magic of 2^32
// or more, or no AVX2): the caller then tests every position itself.
int DustUnderColumns(const uint32_t* draws, int n, uint64_t magic, uint32_t stride, const uint32_t* starts,
                     int count, uint32_t* out);

// out[i] = in[i] for values 0..255.
void Narrow(uint8_t* out, const int16_t* in, int n);

}  // namespace tess::effects::kernels
