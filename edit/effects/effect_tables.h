// The colour procedures' parts that the pipeline merges into fewer passes
// over the picture (mapping through T1 then T2 is mapping through T2[T1[i]];
// a saturation followed by channel offsets is one walk).
#pragma once

#include <cstdint>
#include <vector>

#include "media/bitmap.h"

namespace tess::effects {

using ByteTable = uint8_t[256];

void IdentityTable(ByteTable t);
void BrightnessTable(int a, ByteTable t);
void ContrastTable(int a, ByteTable t);
// t := second after first.
void ComposeTables(const ByteTable first, const ByteTable second, ByteTable t);

// Every colour byte through one table.
void MapBytes(Bitmap& bmp, const ByteTable t);

// AdjustSaturation followed by AdjustRGB in one pass.
void SaturateWithOffsets(Bitmap& bmp, int a, int r, int g, int b);
// The offsets of AdjustRGB for one row's bytes (blue, green, red repeated).
std::vector<int16_t> ChannelPattern(int width, int r, int g, int b);

}  // namespace tess::effects
