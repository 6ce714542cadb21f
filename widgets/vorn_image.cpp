#include "widgets/vorn_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/skin.h"

namespace tess {

TVornImage::TVornImage(QWidget* parent) : QWidget(parent) {
  LoadPictureResources();
}

void TVornImage::SetPicture(const QImage& picture) {
  canvas_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!canvas_.isNull()) resize(canvas_.size());
  update();
}

void TVornImage::paintEvent(QPaintEvent*) {
  if (canvas_.isNull()) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), canvas_);
}

void TVornImage::enterEvent(QEnterEvent*) { emit MouseEnter(); }
void TVornImage::leaveEvent(QEvent*) { emit MouseLeave(); }

void TVornImage::mousePressEvent(QMouseEvent* e) {
  emit MouseDown(e->button(), e->position().toPoint());
  e->ignore();  // lets a window dragger above see the press as well
}

void TVornImage::mouseReleaseEvent(QMouseEvent* e) {
  emit MouseUp(e->button(), e->position().toPoint());
}

void TVornImage::mouseMoveEvent(QMouseEvent* e) { emit MouseMove(e->position().toPoint()); }

}  // namespace tess
