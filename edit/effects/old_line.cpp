/*
 * Creates the scratch lines and paints them, one pixel column per call; drawing also advances a
 * line, so its speed and lifetime count in draws.
 */
#include "edit/effects/old_line.h"

#include <cmath>

#include "edit/effects/pixel_math.h"

namespace tess::effects {

TOLDLine TOLDLine::Random(RandomSource& random, int width) {
  const int life = 10 + static_cast<int>(random.Next(90));
  // A draw of 5 gives 0, a line that stands still.
  const double dx = (static_cast<int>(random.Next(10)) - 5) / 5.0;
  const int x = width > 0 ? static_cast<int>(random.Next(static_cast<uint32_t>(width))) : 0;
  return TOLDLine(x, life, dx, clBlack);
}

void TOLDLine::Draw(Bitmap& bitmap) {
  const double c = RoundHalfEven(X);
  if (bitmap.BitsPerPixel() == 24 && std::isfinite(c) && c >= 0 && c < bitmap.Width()) {
    const int col = static_cast<int>(c) * 3;
    const uint8_t b = static_cast<uint8_t>(Color >> 16), g = static_cast<uint8_t>(Color >> 8),
                  r = static_cast<uint8_t>(Color);
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* p = bitmap.Row(y) + col;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  // Runs even when nothing was painted, so a line outside the picture still ages and dies.
  X += DX;
  --Life;
  if (Life <= 0) Dead = true;
}

}  // namespace tess::effects
