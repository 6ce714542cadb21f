/*
 * Paints the picture, the crop band and the notice in that order, so later layers cover earlier
 * ones, and turns left-button drags into band changes. A press stores the grip, the band and the
 * cursor position; moves work from these until the release clears the grip. The crop model is
 * borrowed, and painting and mouse handling do without it while it is null.
 */
#include "edit/preview_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace tess {

QImage ToImage(const Bitmap& bmp) {
  if (bmp.Empty()) return {};
  const QImage::Format format = bmp.BitsPerPixel() == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
  // The inner QImage only borrows bmp's pixels; copy() lets the result outlive bmp or a later
  // Resize of it.
  return QImage(bmp.Data(), bmp.Width(), bmp.Height(), bmp.Stride(), format).copy();
}

// With this attribute Qt does not clear the background first, so paintEvent has to fill the whole
// widget itself.
TPreviewView::TPreviewView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TPreviewView::SetPicture(const Bitmap& bmp) {
  picture_ = ToImage(bmp);
  notice_.clear();
  update();
}

QRect TPreviewView::BitmapRect() const {
  if (picture_.isNull()) return {};
  CropModel fit;
  fit.SetGeometry(picture_.width(), picture_.height(), width(), height());
  // A QRect built from two points includes both, hence the - 1: edges 100 and 300 give pixels 100
  // to 299, a width of 200.
  return QRect(QPoint(fit.BitmapOffsetX(), fit.BitmapOffsetY()), QPoint(fit.BitmapRight() - 1, fit.BitmapBottom() - 1));
}

void TPreviewView::SetNotice(const QString& text) {
  notice_ = text;
  update();
}

void TPreviewView::SetBandShown(bool shown) {
  bandShown_ = shown;
  update();
}

void TPreviewView::SetBandMouse(bool on) {
  bandMouse_ = on;
  setCursor(on ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void TPreviewView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(BitmapRect(), picture_);
  }
  if (bandShown_ && crop_) {
    const BandRect& b = crop_->Band();
    const QRectF r(QPointF(b.Left, b.Top), QPointF(b.Right - 1, b.Bottom - 1));
    // Four red dots, then three yellow ones, round the frame.
    p.setPen(QPen(QColor(255, 255, 0), 1));
    p.drawRect(r);
    QPen red(QColor(255, 0, 0), 1);
    red.setDashPattern({4, 3});
    p.setPen(red);
    p.drawRect(r);
    p.setPen(Qt::black);
    // Set only after the band's outlines are drawn; an earlier brush would fill them and hide the
    // picture inside.
    p.setBrush(Qt::white);
    const double cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    for (QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), QPointF(cx, r.top()),
                      QPointF(cx, r.bottom()), QPointF(r.left(), cy), QPointF(r.right(), cy)})
      p.drawRect(QRectF(c.x() - 3, c.y() - 3, 6, 6));
  }
  if (!notice_.isEmpty()) {
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 255, 0));
    const int w = p.fontMetrics().horizontalAdvance(notice_);
    p.drawText(width() / 2 - w / 2, height() / 2, notice_);
  }
}

void TPreviewView::mousePressEvent(QMouseEvent* e) {
  if (!bandMouse_ || !crop_ || e->button() != Qt::LeftButton) return;
  grip_ = crop_->GripAt(e->position().x(), e->position().y());
  pressBand_ = crop_->Band();
  pressPos_ = e->position();
}

void TPreviewView::mouseMoveEvent(QMouseEvent* e) {
  if (!bandMouse_ || !crop_ || grip_ == BandGrip::None) return;
  const QPointF d = e->position() - pressPos_;
  // The whole travel since the press is applied to the band as it was then, so rounding in one
  // step does not build up over a drag.
  crop_->SetBand(crop_->Dragged(pressBand_, grip_, d.x(), d.y()));
  update();
  emit BandResizing();
}

void TPreviewView::mouseReleaseEvent(QMouseEvent*) { grip_ = BandGrip::None; }

}  // namespace tess
