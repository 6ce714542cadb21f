// One dark vertical scratch line of the Old Film effect. The pipeline's line
// list owns its lines; each frame every line draws itself once, moves by DX
// and ages by one draw.
#pragma once

#include <cstdint>

#include "edit/effects/random_source.h"
#include "media/bitmap.h"

namespace tess::effects {

using TColor = uint32_t;  // 0x00BBGGRR
constexpr TColor clBlack = 0;

class TOLDLine {
 public:
  TOLDLine(int x, int life, double dx, TColor color)
      : Life(life), X(static_cast<double>(x)), DX(dx), Color(color) {}

  // A new line of the effect, drawing Life (10..99), then DX (-1.0 .. 0.8 in
  // steps of 0.2), then X (0 .. width - 1; 0 without a draw for a picture
  // without columns).
  static TOLDLine Random(RandomSource& random, int width);

  // The line from (c, 0) down to the last row, c being X rounded half to
  // even; nothing is drawn when c lies outside the picture. Then it moves
  // and ages.
  void Draw(Bitmap& bitmap);

  bool Dead = false;
  int Life = 0;
  double X = 0;
  double DX = 0;
  TColor Color = clBlack;
};

}  // namespace tess::effects
