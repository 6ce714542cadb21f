// TVornButton: a button drawn from a horizontal strip of four frames
// (normal, hover, pressed, disabled) that fades between the normal and the
// hover frame while the mouse enters or leaves, with an optional caption.
// The behaviour lives in VornFade; this widget draws what it says.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "widgets/vorn_fade.h"

namespace tess {

class TVornButton : public QWidget {
  Q_OBJECT
 public:
  explicit TVornButton(QWidget* parent = nullptr);

  // Takes the strip; a picture with a size makes the button one frame
  // large and switches the fade on.
  void SetPicture(const QImage& picture);
  void SetPicture(const QString& resource) { SetPicture(QImage(resource)); }
  const QImage& Picture() const { return picture_; }
  void SetAni(bool on) { fade_.Ani = on; }
  bool Ani() const { return fade_.Ani; }
  void SetMYText(const QString& text);
  const QString& MYText() const { return text_; }
  void SetMYTextColor(const QColor& colour);

  // The frame rectangle k of the strip.
  QRect FrameRect(int k) const;
  // What the button shows now, as a picture of its size.
  QImage Rendered() const;
  const VornFade& Fade() const { return fade_; }

 signals:
  void clicked();
  void MouseEnter();
  void MouseLeave();
  void MouseDown(Qt::MouseButton button, QPoint pos);
  void MouseUp(Qt::MouseButton button, QPoint pos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void changeEvent(QEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void Sync();
  void DrawView(QPainter& p) const;

  QImage picture_;
  QString text_;
  QColor textColour_{0, 0, 0};
  VornFade fade_;
  QTimer timer_;
  bool pressed_ = false;
};

}  // namespace tess
