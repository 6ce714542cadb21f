// The skinned track bar and gauge of the preview: a thin groove with a
// round-cornered thumb, and under it a gauge whose width shows the filled
// part (the window sets it from the value).
#pragma once

#include <QWidget>

namespace tess {

class TSkinTrackBar : public QWidget {
  Q_OBJECT
 public:
  explicit TSkinTrackBar(QWidget* parent = nullptr);

  int MinValue = 0;
  int MaxValue = 100;
  int ThumbWidth = 13;
  // A press on the track off the thumb moves the thumb there (else only
  // the thumb can be dragged).
  bool JumpOnClick = false;

  int Value() const { return value_; }
  // Emits Changed when the value moves, whoever moves it.
  void SetValue(int v);
  // The left button is held down on the bar.
  bool LeftDown() const { return leftDown_; }
  // The x of the thumb's left edge for a value (for tests and the gauge).
  int ThumbLeft(int v) const;

 signals:
  void Changed();
  void MouseUp(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  int ValueAt(int thumbLeft) const;
  int value_ = 0;
  bool leftDown_ = false;
  bool dragging_ = false;
  int grabDx_ = 0;
};

// The filled part of a track bar; clicks go through it to the bar.
class TSkinGauge : public QWidget {
 public:
  explicit TSkinGauge(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace tess
