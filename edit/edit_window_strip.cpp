// The edit window's item strip: the thumbnails of all items, 74 pixels each,
// the current one on a blue ground; a click opens that item.
#include <QLabel>
#include <QPainter>

#include "core/number_format.h"
#include "edit/edit_window.h"
#include "edit/preview_view.h"
#include "widgets/vorn_button.h"

namespace tess {

namespace {
constexpr int kItemWidth = 74;
constexpr int kMostDrawn = 16;
}  // namespace

void TForm_EDIT::file_samll_bmpPaint(QPainter& p) {
  const int count = static_cast<int>(state_.ItemList.size());
  if (count == 0) {
    p.fillRect(file_samll_bmp->rect(), Qt::black);
    return;
  }
  const int first = std::abs(file_samll_bmp->x()) / kItemWidth;
  const int last = std::min(first + kMostDrawn, count);
  StripBitmap.fill(Qt::black);
  {
    QPainter s(&StripBitmap);
    s.setPen(QColor(180, 180, 180));
    for (int n = first; n < last; ++n) {
      const int x0 = kItemWidth * (n - first);
      if (n == state_.CurrentItem) {
        s.setBrush(QColor(0, 50, 250));
        s.drawRect(x0 + 7, 2, 82 - 7 - 1, 49 - 2 - 1);
      }
      const Bitmap& thumb = state_.ItemList[static_cast<size_t>(n)]->Thumbnail;
      if (thumb.Empty()) continue;
      s.drawImage(state_.DvdMode ? QPoint(x0 + 12, 1) : QPoint(x0 + 19, 7), ToImage(thumb));
    }
  }
  p.drawImage(first * kItemWidth, 0, StripBitmap);
}

void TForm_EDIT::file_samll_bmpMouseDown(Qt::MouseButton button, int x) {
  const int count = static_cast<int>(state_.ItemList.size());
  if (button == Qt::RightButton || count == 0 || Waiting()) return;
  const int i = std::clamp(x / kItemWidth, 0, count - 1);
  if (i == state_.CurrentItem) return;
  const int formerItem = state_.CurrentItem;
  const int64_t formerDuration = state_.CurrentDuration;
  state_.CurrentItem = i;
  file_samll_bmp->update();
  const TDVDItem& it = *state_.ItemList[static_cast<size_t>(i)];
  state_.CurrentDuration =
      state_.DvdMode ? RoundHalfEven(it.TitleInfo.Duration * 1000000.0).value_or(0) : it.Duration;
  if (RoundHalfEven(state_.CurrentDuration / 1e6).value_or(0) < 1) {
    Message(kTooShort);
    state_.CurrentItem = formerItem;
    state_.CurrentDuration = formerDuration;
    file_samll_bmp->update();
    return;
  }
  // The clicked item's own values come first: whatever the opening finds,
  // the sliders never hold one item's strengths while another is current.
  LoadItemValues();
  Timer1.stop();
  pause_button->hide();
  Play_Button->show();
  if (!OpenInBusyState()) return;
  if (ShowFirstFrame()) {
    Label8->setText(QString::fromStdString(MicrosecondsToTimeStr(Timeline.TrimStart())));
    start_button->setEnabled(false);
    end_button->setEnabled(false);
    CropGeometry(true);
    RequestRender();
  }
}

}  // namespace tess
