// A small retained-mode sprite engine: sprites drawn onto one off-screen
// surface, animated one step per timer tick, with hit tests by the mouse.
// The profile chooser keeps one engine per tab; its icons unfold from their
// centre line one after another and the icon under the mouse is drawn
// zoomed with its caption below the icons.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace tess {

class TSpriteEngine;

// Left, Top, Right, Bottom as the engine computes them (Right and Bottom
// exclusive), kept apart from QRect's inclusive edges.
struct TSpriteRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TSpriteRect&) const = default;
};

class TSprite {
 public:
  TSprite(QImage image, int x, int y);
  virtual ~TSprite() = default;

  virtual void Draw(QPainter& painter);
  virtual void Step() {}
  virtual void Kill() {}
  virtual void HitTest(int /*x*/, int /*y*/) {}

  TSpriteEngine* Engine = nullptr;
  TSpriteRect DestRect;
  bool Dead = false;
  bool Growing = false;
  int Delay = 0;
  int ID = 0;
  bool Hover = false;
  QString Caption;
  TSpriteRect SrcRect;
  int X = 0, Y = 0;
  int W = 0, H = 0;
  QImage* Surface = nullptr;  // not owned
  QImage Image;
};

// The chooser's sprite: unfolds, zooms while hovered, hit over its resting
// rectangle.
class TPlayer : public TSprite {
 public:
  TPlayer(QImage image, int x, int y, int id, QString caption);
  void Step() override;
  void Kill() override { Dead = true; }
  void HitTest(int x, int y) override;
};

class TSpriteEngine {
 public:
  explicit TSpriteEngine(QImage* surface);

  // Takes the sprite; list order is drawing, hit-test and unfold order.
  TSprite* Add(std::unique_ptr<TSprite> sprite);
  void LayoutStart();
  // With wantId, the ID of the first sprite hovered (-1 for none) and the
  // walk stops there; without, every sprite's Hover is brought up to date.
  int HitTest(int x, int y, bool wantId);
  void StepAll();
  // Draws the sprites and the hovered sprite's caption at (5, 280) with the
  // painter's font and pen; the painter must paint on the surface.
  void DrawAll(QPainter& painter);
  void DrawAll();
  void SetSurface(QImage* surface);
  void Clear();

  QImage* Surface() const { return surface_; }
  int Count() const { return static_cast<int>(sprites_.size()); }
  TSprite* Sprite(int i) const { return sprites_[static_cast<size_t>(i)].get(); }

 private:
  QImage* surface_;
  std::vector<std::unique_ptr<TSprite>> sprites_;
};

}  // namespace tess
