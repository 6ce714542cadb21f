// TVornImage: a picture control with a canvas of its own that reports the
// mouse entering and leaving it, and its presses and releases.
#pragma once

#include <QImage>
#include <QWidget>

namespace tess {

class TVornImage : public QWidget {
  Q_OBJECT
 public:
  explicit TVornImage(QWidget* parent = nullptr);

  // The picture shown; owners draw on it and call update().
  QImage& Canvas() { return canvas_; }
  const QImage& Canvas() const { return canvas_; }
  // Shows a picture and takes its size.
  void SetPicture(const QImage& picture);
  void SetPicture(const QString& resource) { SetPicture(QImage(resource)); }

 signals:
  void MouseEnter();
  void MouseLeave();
  void MouseDown(Qt::MouseButton button, QPoint pos);
  void MouseUp(Qt::MouseButton button, QPoint pos);
  void MouseMove(QPoint pos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;

 private:
  QImage canvas_;
};

}  // namespace tess
