#include "widgets/sprite_engine.h"

#include <QPainter>
#include <cstdlib>
#include <ctime>

namespace tess {

TSprite::TSprite(QImage image, int x, int y)
    : X(x), Y(y), Image(std::move(image)) {
  W = Image.width();
  H = Image.height();
  SrcRect = {0, 0, W, H};
  DestRect = {X + W / 2, Y, X + W / 2, Y + H};
}

void TSprite::Draw(QPainter& painter) {
  const int w = DestRect.Width();
  const int h = DestRect.Height();
  if (w <= 0 || h <= 0 || Image.isNull()) return;
  if (Hover) {
    const QImage zoomed =
        Image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QPoint(DestRect.Left, DestRect.Top), zoomed);
  } else {
    painter.drawImage(QRect(DestRect.Left, DestRect.Top, w, h), Image,
                      QRect(SrcRect.Left, SrcRect.Top, SrcRect.Width(), SrcRect.Height()));
  }
}

TPlayer::TPlayer(QImage image, int x, int y, int id, QString caption)
    : TSprite(std::move(image), x, y) {
  ID = id;
  Growing = true;
  Hover = false;
  Caption = std::move(caption);
}

void TPlayer::Step() {
  if (Growing && Delay == 0) {
    if (DestRect.Left > X) DestRect.Left -= 2;
    if (X + W > DestRect.Right) DestRect.Right += 2;
    if (DestRect.Left <= X) {
      Growing = false;
      DestRect.Left = X;
      DestRect.Right = X + W;
    }
  }
  if (!Growing) {
    if (Hover)
      DestRect = {X - 5, Y - 5, X + W + 5, Y + H + 5};
    else
      DestRect = {X, Y, X + W, Y + H};
  }
  if (Delay < 0) ++Delay;
}

void TPlayer::HitTest(int x, int y) {
  Hover = x > X && x < X + W && y > Y && y < Y + H;
}

TSpriteEngine::TSpriteEngine(QImage* surface) : surface_(surface) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

TSprite* TSpriteEngine::Add(std::unique_ptr<TSprite> sprite) {
  sprite->Surface = surface_;
  sprite->Engine = this;
  sprites_.push_back(std::move(sprite));
  return sprites_.back().get();
}

void TSpriteEngine::LayoutStart() {
  for (size_t i = 0; i < sprites_.size(); ++i) {
    TSprite& s = *sprites_[i];
    s.DestRect = {s.X + s.W / 2, s.Y, s.X + s.W / 2, s.Y + s.H};
    s.Growing = true;
    s.Delay = -2 * static_cast<int>(i);
  }
}

int TSpriteEngine::HitTest(int x, int y, bool wantId) {
  for (auto& s : sprites_) {
    s->HitTest(x, y);
    if (wantId && s->Hover) return s->ID;
  }
  return -1;
}

void TSpriteEngine::StepAll() {
  size_t i = 0;
  while (i < sprites_.size()) {
    sprites_[i]->Step();
    if (sprites_[i]->Dead)
      sprites_.erase(sprites_.begin() + static_cast<ptrdiff_t>(i));
    else
      ++i;
  }
}

void TSpriteEngine::DrawAll(QPainter& painter) {
  for (auto& s : sprites_) {
    s->Draw(painter);
    if (s->Hover) {
      painter.drawText(QRect(5, 280, painter.device()->width() - 5, 40),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s->Caption);
    }
  }
}

void TSpriteEngine::DrawAll() {
  if (!surface_ || surface_->isNull()) return;
  QPainter painter(surface_);
  DrawAll(painter);
}

void TSpriteEngine::SetSurface(QImage* surface) {
  surface_ = surface;
  for (auto& s : sprites_) s->Surface = surface;
}

void TSpriteEngine::Clear() { sprites_.clear(); }

}  // namespace tess
