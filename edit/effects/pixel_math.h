// Small exact integer helpers shared by the effect procedures.
#pragma once

#include <cmath>
#include <cstdint>

namespace tess::effects {

// t div 255 for 0 <= t <= 255 * 255, without a division.
constexpr int Div255(int t) { return (t + 1 + (t >> 8)) >> 8; }

namespace detail {
constexpr bool Div255Exact() {
  for (int t = 0; t <= 255 * 255; ++t)
    if (Div255(t) != t / 255) return false;
  return true;
}
static_assert(Div255Exact(), "Div255 must equal t / 255 on every product of two bytes");
}  // namespace detail

// Round half to even, independent of the floating-point rounding mode.
inline double RoundHalfEven(double v) {
  const double fl = std::floor(v);
  const double diff = v - fl;
  if (diff > 0.5) return fl + 1;
  if (diff < 0.5) return fl;
  return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

}  // namespace tess::effects
