#include "widgets/vorn_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/skin.h"

namespace tess {

TVornButton::TVornButton(QWidget* parent) : QWidget(parent) {
  LoadPictureResources();
  resize(105, 105);
  timer_.setInterval(VornFade::kTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    fade_.Tick();
    Sync();
  });
}

void TVornButton::SetPicture(const QImage& picture) {
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  if (picture_.width() > 0 && picture_.height() > 0) {
    resize(picture_.width() / 4, picture_.height());
    fade_.Ani = true;
  }
  update();
}

void TVornButton::SetMYText(const QString& text) {
  text_ = text;
  update();
}

void TVornButton::SetMYTextColor(const QColor& colour) {
  textColour_ = colour;
  update();
}

QRect TVornButton::FrameRect(int k) const {
  const int w = picture_.isNull() ? 0 : picture_.width() / 4;
  return QRect(k * w, 0, w, picture_.isNull() ? 0 : picture_.height());
}

void TVornButton::Sync() {
  if (fade_.TimerRunning() && !timer_.isActive()) timer_.start();
  if (!fade_.TimerRunning() && timer_.isActive()) timer_.stop();
  update();
}

void TVornButton::DrawView(QPainter& p) const {
  const VornView& v = fade_.View();
  if (picture_.isNull()) return;
  if (!v.Blend) {
    p.drawImage(QPoint(0, 0), picture_, FrameRect(v.Frame));
  } else {
    QImage normal = picture_.copy(FrameRect(kFrameNormal));
    const QImage hover = picture_.copy(FrameRect(kFrameHover));
    BlendFrameBytes(hover.constBits(), normal.bits(), normal.width(), normal.height(), 4,
                    int(hover.bytesPerLine()), int(normal.bytesPerLine()), v.Level);
    p.drawImage(QPoint(0, 0), normal);
  }
  if (!text_.isEmpty()) {
    // The caption stays over every frame, also while fading, so it never
    // blinks out under the pointer.
    QFont f = SkinFont(14, true);
    p.setFont(f);
    p.setPen(textColour_);
    const int tw = p.fontMetrics().horizontalAdvance(text_);
    const int x = width() / 2 - tw / 2 - 20;
    p.drawText(QRect(x, 9, tw + 2, height() - 9), Qt::AlignLeft | Qt::AlignTop, text_);
  }
}

QImage TVornButton::Rendered() const {
  QImage out(size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  DrawView(p);
  return out;
}

void TVornButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawView(p);
}

void TVornButton::enterEvent(QEnterEvent*) {
  fade_.MouseEnter(isEnabled());
  Sync();
  emit MouseEnter();
}

void TVornButton::leaveEvent(QEvent*) {
  fade_.MouseLeave(isEnabled());
  Sync();
  emit MouseLeave();
}

void TVornButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    pressed_ = true;
    fade_.Press();
    Sync();
  }
  emit MouseDown(e->button(), e->position().toPoint());
}

void TVornButton::mouseReleaseEvent(QMouseEvent* e) {
  const bool wasPressed = pressed_ && e->button() == Qt::LeftButton;
  if (e->button() == Qt::LeftButton) {
    pressed_ = false;
    fade_.Release();
    Sync();
  }
  emit MouseUp(e->button(), e->position().toPoint());
  if (wasPressed && rect().contains(e->position().toPoint()) && isEnabled()) emit clicked();
}

void TVornButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    fade_.EnabledChanged(isEnabled());
    Sync();
  }
  QWidget::changeEvent(e);
}

void TVornButton::showEvent(QShowEvent* e) {
  fade_.Repaint(isEnabled());
  Sync();
  QWidget::showEvent(e);
}

}  // namespace tess
