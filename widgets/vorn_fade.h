// The picture button's behaviour without a widget: which frame or blend to
// show after each mouse event and fade tick. The button widget only draws
// what this says, so the whole state machine is testable without a display.
#pragma once

#include <cstdint>

namespace tess {

// Frames of a button's picture strip, left to right.
enum VornFrame : int { kFrameNormal = 0, kFrameHover = 1, kFramePressed = 2, kFrameDisabled = 3 };

// What the button shows: a whole frame, or the normal frame blended toward
// the hover frame at a level 0..255.
struct VornView {
  bool Blend = false;
  int Frame = kFrameNormal;  // when !Blend
  int Level = 0;             // when Blend
  bool operator==(const VornView&) const = default;
};

class VornFade {
 public:
  static constexpr int kTickMs = 10;
  static constexpr int kStep = 10;

  bool Ani = false;

  int Level() const { return level_; }
  bool FadingIn() const { return fadingIn_; }
  bool FadingOut() const { return fadingOut_; }
  bool TimerRunning() const { return fadingIn_ || fadingOut_; }
  const VornView& View() const { return view_; }
  // The level the last tick blended at, -1 when it blended nothing. The
  // last tick of a fade blends and then shows the end frame at once.
  int BlendedLevel() const { return blended_; }

  // A plain repaint: frame 0, or frame 3 when disabled.
  void Repaint(bool enabled);
  // Enabling or disabling ends any fade and shows frame 0 or 3.
  void EnabledChanged(bool enabled);
  void MouseEnter(bool enabled);
  void MouseLeave(bool enabled);
  void Press();
  void Release();
  // One tick of the fade timer; does nothing while no fade runs.
  void Tick();

 private:
  void Fade(bool in, bool enabled);
  int level_ = 0;
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  VornView view_;
  int blended_ = -1;
};

// dst := dst + floor(level * (src - dst) / 256) per colour byte of 24- or
// 32-bit pixels (alpha bytes left alone); level 0 keeps dst.
void BlendFrameBytes(const uint8_t* src, uint8_t* dst, int width, int height, int bytesPerPixel,
                     int srcStride, int dstStride, int level);

}  // namespace tess
