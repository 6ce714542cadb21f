// The byte tables of the colour procedures, shared with the pipeline, which
// merges neighbouring table steps into one pass over the picture (mapping
// through T1 then T2 is mapping through T2[T1[i]]).
#pragma once

#include <cstdint>

#include "media/bitmap.h"

namespace tess::effects {

using ByteTable = uint8_t[256];

void IdentityTable(ByteTable t);
void BrightnessTable(int a, ByteTable t);
void ContrastTable(int a, ByteTable t);
void OffsetTable(int offset, ByteTable t);
// t := second after first.
void ComposeTables(const ByteTable first, const ByteTable second, ByteTable t);

// Every colour byte through one table.
void MapBytes(Bitmap& bmp, const ByteTable t);
// The blue, green and red bytes through their own tables; a null table
// leaves that byte alone.
void MapChannels(Bitmap& bmp, const uint8_t* blue, const uint8_t* green, const uint8_t* red);

}  // namespace tess::effects
