// The edit window's crop without its widgets: the crop band lives in left-view
// pixels, the crop in frame pixels, and this is the arithmetic between them.
//
//   view (362 x 227) --fit, centred--> picture rectangle (BitmapOffsetX ..
//   BitmapRight, BitmapOffsetY .. BitmapBottom) --x ScaleX, ScaleY--> frame
//
// The band is held inside the picture rectangle with a minimum size while it
// is dragged, and every crop it gives keeps 0 <= L < R <= W, 0 <= T < B <= H,
// so no negative or empty crop ever reaches a conversion. Until a picture has
// been shown the scales are 1 and the window keeps the crop fields disabled.
#pragma once

#include <cstdint>

namespace tess {

struct TDVDItem;

struct BandRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool operator==(const BandRect&) const = default;
};

// A crop in frame pixels.
struct CropEdges {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const CropEdges&) const = default;
};

// What a drag of the band holds: one of the eight handles, or the inside.
enum class BandGrip { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The crop fields, as the window lays them out left to right.
enum class CropField { Left, Top, Right, Bottom };

class CropModel {
 public:
  // The smallest band a drag leaves, in view pixels.
  static constexpr double kMinBandPixels = 8;
  // A typed edge keeps the crop more than this many frame pixels wide/high.
  static constexpr int kTypedGap = 10;

  // The frame's size and the view's: the picture rectangle (scaled to fit,
  // centred) and the scales. A frame without pixels keeps scales of 1.
  void SetGeometry(int frameWidth, int frameHeight, int viewWidth, int viewHeight);
  bool HasPicture() const { return frameWidth_ > 0 && frameHeight_ > 0; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  int BitmapOffsetX() const { return offsetX_; }
  int BitmapOffsetY() const { return offsetY_; }
  int BitmapRight() const { return right_; }
  int BitmapBottom() const { return bottom_; }
  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  BandRect WholeView() const { return {0, 0, double(viewWidth_), double(viewHeight_)}; }

  // The band.
  const BandRect& Band() const { return band_; }
  void SetBand(const BandRect& band) { band_ = band; }
  // The band of an item: its stored view rectangle when it holds a crop, else
  // the whole view.
  void SetBandFromItem(const TDVDItem& item);

  // A drag step: the band as it was when the drag began, the grip, and the
  // cursor's travel since then. The result stays inside the picture rectangle
  // (or the view while no picture is shown) and at least kMinBandPixels big.
  BandRect Dragged(const BandRect& atPress, BandGrip grip, double dx, double dy) const;
  // Which grip a view point is on (handles are `handle` pixels square).
  BandGrip GripAt(double x, double y, double handle = 7) const;

  // The crop the band stands for.
  CropEdges FromBand() const;
  // A typed edge, corrected as the fields do (the other side moves out by 20
  // when the two come within 10) and clamped to the frame; the band follows.
  CropEdges Typed(CropEdges fields, CropField which);
  // The band for a crop.
  BandRect BandFor(const CropEdges& crop) const;
  // The crop cuts something off.
  bool Cropped(const CropEdges& crop) const {
    return crop.Width() != frameWidth_ || crop.Height() != frameHeight_;
  }
  // The item's crop fields from a crop and the band.
  void Store(TDVDItem& item, const CropEdges& crop) const;

 private:
  CropEdges Clamped(CropEdges c) const;

  int frameWidth_ = 0, frameHeight_ = 0;
  int viewWidth_ = 362, viewHeight_ = 227;
  int offsetX_ = 0, offsetY_ = 0, right_ = 362, bottom_ = 227;
  double scaleX_ = 1, scaleY_ = 1;
  BandRect band_{0, 0, 362, 227};
};

}  // namespace tess
