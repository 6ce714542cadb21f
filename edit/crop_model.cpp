#include "edit/crop_model.h"

#include <algorithm>
#include <cmath>

#include "core/item_model.h"
#include "core/number_format.h"

namespace tess {
namespace {

int RoundToInt(double v) {
  return static_cast<int>(std::clamp<int64_t>(RoundHalfEven(v).value_or(0), -1000000, 1000000));
}

}  // namespace

void CropModel::SetGeometry(int frameWidth, int frameHeight, int viewWidth, int viewHeight) {
  viewWidth_ = std::max(viewWidth, 1);
  viewHeight_ = std::max(viewHeight, 1);
  if (frameWidth <= 0 || frameHeight <= 0) {
    frameWidth_ = frameHeight_ = 0;
    offsetX_ = offsetY_ = 0;
    right_ = viewWidth_;
    bottom_ = viewHeight_;
    scaleX_ = scaleY_ = 1;
    return;
  }
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  const double scale = std::min(double(viewWidth_) / frameWidth, double(viewHeight_) / frameHeight);
  const int w = std::max(1, RoundToInt(frameWidth * scale));
  const int h = std::max(1, RoundToInt(frameHeight * scale));
  offsetX_ = (viewWidth_ - w) / 2;
  offsetY_ = (viewHeight_ - h) / 2;
  right_ = offsetX_ + w;
  bottom_ = offsetY_ + h;
  scaleX_ = double(frameWidth) / w;
  scaleY_ = double(frameHeight) / h;
}

void CropModel::SetBandFromItem(const TDVDItem& item) {
  if (item.CropLeft != item.CropRight && item.CropTop != item.CropBottom)
    band_ = {double(item.ViewLeft), double(item.ViewTop), double(item.ViewRight), double(item.ViewBottom)};
  else
    band_ = WholeView();
}

BandRect CropModel::Dragged(const BandRect& atPress, BandGrip grip, double dx, double dy) const {
  const double x0 = HasPicture() ? offsetX_ : 0, y0 = HasPicture() ? offsetY_ : 0;
  const double x1 = HasPicture() ? right_ : viewWidth_, y1 = HasPicture() ? bottom_ : viewHeight_;
  // The band as pressed, clipped to where it may be.
  BandRect b{std::clamp(atPress.Left, x0, x1), std::clamp(atPress.Top, y0, y1), std::clamp(atPress.Right, x0, x1),
             std::clamp(atPress.Bottom, y0, y1)};
  const double minW = std::min(kMinBandPixels, x1 - x0), minH = std::min(kMinBandPixels, y1 - y0);
  if (grip == BandGrip::Move) {
    const double w = std::max(b.Width(), minW), h = std::max(b.Height(), minH);
    const double left = std::clamp(b.Left + dx, x0, x1 - w), top = std::clamp(b.Top + dy, y0, y1 - h);
    return {left, top, left + w, top + h};
  }
  const bool left = grip == BandGrip::Left || grip == BandGrip::TopLeft || grip == BandGrip::BottomLeft;
  const bool right = grip == BandGrip::Right || grip == BandGrip::TopRight || grip == BandGrip::BottomRight;
  const bool top = grip == BandGrip::Top || grip == BandGrip::TopLeft || grip == BandGrip::TopRight;
  const bool bottom = grip == BandGrip::Bottom || grip == BandGrip::BottomLeft || grip == BandGrip::BottomRight;
  if (left) b.Left = std::clamp(b.Left + dx, x0, std::max(x0, b.Right - minW));
  if (right) b.Right = std::clamp(b.Right + dx, std::min(x1, b.Left + minW), x1);
  if (top) b.Top = std::clamp(b.Top + dy, y0, std::max(y0, b.Bottom - minH));
  if (bottom) b.Bottom = std::clamp(b.Bottom + dy, std::min(y1, b.Top + minH), y1);
  return b;
}

BandGrip CropModel::GripAt(double x, double y, double handle) const {
  const BandRect& b = band_;
  const double r = handle / 2 + 1;
  const double cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
  auto near = [r](double a, double c) { return std::abs(a - c) <= r; };
  const bool l = near(x, b.Left), rr = near(x, b.Right), t = near(y, b.Top), bo = near(y, b.Bottom);
  if (l && t) return BandGrip::TopLeft;
  if (rr && t) return BandGrip::TopRight;
  if (l && bo) return BandGrip::BottomLeft;
  if (rr && bo) return BandGrip::BottomRight;
  if (l && near(y, cy)) return BandGrip::Left;
  if (rr && near(y, cy)) return BandGrip::Right;
  if (t && near(x, cx)) return BandGrip::Top;
  if (bo && near(x, cx)) return BandGrip::Bottom;
  if (x > b.Left && x < b.Right && y > b.Top && y < b.Bottom) return BandGrip::Move;
  return BandGrip::None;
}

CropEdges CropModel::FromBand() const {
  int l = RoundToInt(band_.Left), t = RoundToInt(band_.Top);
  int r = std::min(RoundToInt(band_.Right), right_), b = std::min(RoundToInt(band_.Bottom), bottom_);
  l = std::max(l - offsetX_, 0);
  r -= offsetX_;
  t = std::max(t - offsetY_, 0);
  b -= offsetY_;
  return Clamped({RoundToInt(l * scaleX_), RoundToInt(t * scaleY_), RoundToInt(r * scaleX_), RoundToInt(b * scaleY_)});
}

CropEdges CropModel::Clamped(CropEdges c) const {
  if (!HasPicture()) return {};
  c.Left = std::clamp(c.Left, 0, frameWidth_ - 1);
  c.Right = std::clamp(c.Right, c.Left + 1, frameWidth_);
  c.Top = std::clamp(c.Top, 0, frameHeight_ - 1);
  c.Bottom = std::clamp(c.Bottom, c.Top + 1, frameHeight_);
  return c;
}

CropEdges CropModel::Typed(CropEdges f, CropField which) {
  switch (which) {
    case CropField::Left:
      if (!(f.Right - kTypedGap > f.Left)) f.Left = f.Right - 2 * kTypedGap;
      break;
    case CropField::Right:
      if (!(f.Left + kTypedGap < f.Right)) f.Right = f.Left + 2 * kTypedGap;
      break;
    case CropField::Top:
      if (!(f.Bottom - kTypedGap > f.Top)) f.Top = f.Bottom - 2 * kTypedGap;
      break;
    case CropField::Bottom:
      if (!(f.Top + kTypedGap < f.Bottom)) f.Bottom = f.Top + 2 * kTypedGap;
      break;
  }
  const CropEdges c = Clamped(f);
  if (HasPicture()) band_ = BandFor(c);
  return c;
}

BandRect CropModel::BandFor(const CropEdges& c) const {
  return {c.Left / scaleX_ + offsetX_, c.Top / scaleY_ + offsetY_, c.Right / scaleX_ + offsetX_,
          c.Bottom / scaleY_ + offsetY_};
}

void CropModel::Store(TDVDItem& item, const CropEdges& crop) const {
  item.Cropped = HasPicture() && Cropped(crop);
  item.CropLeft = item.CropEditLeft = crop.Left;
  item.CropRight = item.CropEditRight = crop.Right;
  item.CropTop = item.CropEditTop = crop.Top;
  item.CropBottom = item.CropEditBottom = crop.Bottom;
  item.ViewLeft = RoundToInt(band_.Left);
  item.ViewTop = RoundToInt(band_.Top);
  item.ViewRight = RoundToInt(band_.Right);
  item.ViewBottom = RoundToInt(band_.Bottom);
}

}  // namespace tess
