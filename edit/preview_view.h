// The edit window's two views: a decoded frame scaled to fit, centred,
// nearest-neighbour, black around it; the left view also carries the crop
// band (a red and yellow stippled frame with eight handles) that the user
// drags in crop mode. The band's arithmetic is CropModel's; the view only
// draws it and turns mouse travel into drag steps.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "edit/crop_model.h"
#include "media/bitmap.h"

namespace tess {

class TPreviewView : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewView(QWidget* parent = nullptr);

  // A copy of the picture; the notice goes.
  void SetPicture(const Bitmap& bmp);
  const QImage& Picture() const { return picture_; }
  // Where the picture shows, in view pixels (empty without a picture).
  QRect BitmapRect() const;
  // A text over the view until the next picture ("Seeking please wait...").
  void SetNotice(const QString& text);
  const QString& Notice() const { return notice_; }

  // The crop band: drawn from the model while shown; dragged only while it
  // takes mouse input.
  void SetCropModel(CropModel* model) { crop_ = model; }
  void SetBandShown(bool shown);
  bool BandShown() const { return bandShown_; }
  void SetBandMouse(bool on);
  bool BandMouse() const { return bandMouse_; }

 signals:
  // Every step of a drag of the band, with the model's band already moved.
  void BandResizing();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QImage picture_;
  QString notice_;
  CropModel* crop_ = nullptr;
  bool bandShown_ = false, bandMouse_ = false;
  BandGrip grip_ = BandGrip::None;
  BandRect pressBand_;
  QPointF pressPos_;
};

// A bitmap as a QImage (a deep copy).
QImage ToImage(const Bitmap& bmp);

}  // namespace tess
