// The item list's drawing: rows of 118 pixels with the check picture, the
// item's number and output name, source and destination facts, effect and
// crop marks, progress and status, painted into a back bitmap that the
// paint box copies in one step.
#pragma once

#include <QImage>
#include <QObject>
#include <QWidget>
#include <functional>

#include "core/item_model.h"

namespace tess {

inline constexpr int kListRowHeight = 118;
inline constexpr int kListWidth = 549;    // the paint box
inline constexpr int kListHeight = 276;
inline constexpr int kListBackWidth = 555;
inline constexpr int kListMaxRows = 7;

// The list's pictures, loaded once from the program's resources.
struct ItemListPictures {
  QImage List1, List2;                    // row backgrounds, 528 x 118
  QImage CheckTrue, CheckFalse;           // 36 x 36, ordinary row
  QImage CheckYesTrue, CheckYesFalse;     // the selected row
  QImage Progress, ProgressOk;            // 1 x 15, stretched
  QImage Marks[4];                        // 24 x 29: effects sel./ord., crop sel./ord.
  static const ItemListPictures& Get();
};

// Whether any of the twelve stored effect values is set.
bool HasEffects(const TDVDItem& item);
// The destination format text: "MP4" for ".mp4", "Unknow" without a point.
QString OutputFormatText(const std::string& format);
// The progress bar's width for a percentage (522 pixels at 100 %).
int ProgressWidth(int percent);
// The check box's hit area, x and y in the list's virtual pixels.
bool InCheckArea(int x, int virtualY);

// The back bitmap of the list at a scroll position.
QImage RenderItemList(const ItemListState& state, int scrollPos);

// A plain surface: paints a picture and reports mouse events.
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
  const QImage* Picture = nullptr;
  std::function<void(Qt::MouseButton, int, int)> OnMouseDown, OnMouseUp;
  std::function<void(int, int)> OnMouseMove;
  std::function<void()> OnDblClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
};

// Hands events of the watched objects to a function; true consumes them.
class EventHook : public QObject {
 public:
  EventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> fn)
      : QObject(parent), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override { return fn_(watched, e); }

 private:
  std::function<bool(QObject*, QEvent*)> fn_;
};

}  // namespace tess
