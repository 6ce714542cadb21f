#include "widgets/skin_track_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/skin.h"

namespace tess {

namespace {
// The groove and the gauge's strip share these rows of the bar.
constexpr int kGrooveTop = 8, kGrooveHeight = 4;
}  // namespace

TSkinTrackBar::TSkinTrackBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
}

void TSkinTrackBar::SetValue(int v) {
  v = std::clamp(v, MinValue, std::max(MinValue, MaxValue));
  if (v == value_) return;
  value_ = v;
  update();
  emit Changed();
}

int TSkinTrackBar::ThumbLeft(int v) const {
  const int range = std::max(1, MaxValue - MinValue);
  const int travel = std::max(0, width() - ThumbWidth);
  return static_cast<int>((int64_t(v - MinValue) * travel + range / 2) / range);
}

int TSkinTrackBar::ValueAt(int thumbLeft) const {
  const int travel = std::max(1, width() - ThumbWidth);
  const int range = MaxValue - MinValue;
  thumbLeft = std::clamp(thumbLeft, 0, travel);
  return MinValue + static_cast<int>((int64_t(thumbLeft) * range + travel / 2) / travel);
}

void TSkinTrackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? QColor(0xc9, 0xcf, 0xd8) : QColor(0xdd, 0xe0, 0xe5));
  p.drawRoundedRect(QRectF(1, kGrooveTop, width() - 2, kGrooveHeight), 2, 2);
  const QRectF thumb(ThumbLeft(value_) + 0.5, 3.5, ThumbWidth - 1, height() - 7);
  p.setPen(QPen(isEnabled() ? skin::kAccent : QColor(0xb0, 0xb6, 0xbf), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(thumb, 4, 4);
}

void TSkinTrackBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  leftDown_ = true;
  const int x = static_cast<int>(e->position().x());
  const int left = ThumbLeft(value_);
  if (x >= left && x < left + ThumbWidth) {
    dragging_ = true;
    grabDx_ = x - left;
  } else if (JumpOnClick) {
    dragging_ = true;
    grabDx_ = ThumbWidth / 2;
    SetValue(ValueAt(x - grabDx_));
  }
}

void TSkinTrackBar::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) SetValue(ValueAt(static_cast<int>(e->position().x()) - grabDx_));
}

void TSkinTrackBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    leftDown_ = false;
    dragging_ = false;
  }
  emit MouseUp(e->button());
}

TSkinGauge::TSkinGauge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TSkinGauge::paintEvent(QPaintEvent*) {
  if (width() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? skin::kAccent : QColor(0xa8, 0xc4, 0xe6));
  // Four rows above the bar's own top: the strip lies on the groove.
  p.drawRoundedRect(QRectF(0, kGrooveTop - 4, width(), kGrooveHeight), 2, 2);
}

}  // namespace tess
