/*
 * Draws the visible part of the item list into a bitmap and forwards mouse events from the surface
 * that shows it. RenderItemList turns the scroll position into a first row and an offset, and
 * DrawRow paints each row from its item at fixed pixel positions. TPaintBox only copies the
 * finished picture and passes on raw widget coordinates, while InCheckArea expects coordinates
 * with the scroll position added. The pictures are loaded at first use and shared by all later
 * drawing.
 */
#include "app/item_list_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/number_format.h"
#include "widgets/skin.h"

namespace tess {

const ItemListPictures& ItemListPictures::Get() {
  static const ItemListPictures pictures = [] {
    // Must come first: the ":/pictures/" paths below resolve only once the resources are
    // registered.
    LoadPictureResources();
    auto load = [](const char* name) {
      // RGB32 is also the format of the back bitmap, so rows are copied without a conversion at
      // each drawing; any transparency in a picture is dropped here.
      return QImage(QStringLiteral(":/pictures/") + QLatin1String(name)).convertToFormat(QImage::Format_RGB32);
    };
    ItemListPictures p;
    p.List1 = load("list_1.png");
    p.List2 = load("list_2.png");
    p.CheckTrue = load("check_true.png");
    p.CheckFalse = load("check_false.png");
    p.CheckYesTrue = load("check_yes_true.png");
    p.CheckYesFalse = load("check_yes_false.png");
    p.Progress = load("progress.png");
    p.ProgressOk = load("progress_ok.png");
    p.Marks[0] = load("list_mark_0.png");
    p.Marks[1] = load("list_mark_1.png");
    p.Marks[2] = load("list_mark_2.png");
    p.Marks[3] = load("list_mark_3.png");
    return p;
  }();
  return pictures;
}

bool HasEffects(const TDVDItem& i) {
  for (int32_t v : {i.Brightness, i.Mosaic, i.Contrast, i.Saturation, i.Blur, i.Sharpen, i.Emboss,
                    i.Noise, i.OldFilm, i.Red, i.Green, i.Blue})
    if (v != 0) return true;
  return false;
}

QString OutputFormatText(const std::string& format) {
  if (format.find('.') == std::string::npos) return QStringLiteral("Unknow");
  // Only the first character is cut, so the format is expected to begin with its point: ".mkv"
  // becomes "MKV".
  return QString::fromStdString(format).toUpper().mid(1);
}

int ProgressWidth(int percent) {
  // 5.22 pixels for each percent: 50 gives 261 and 100 gives 522. When the rounding yields no
  // value, the width is 0.
  return static_cast<int>(RoundHalfEven(percent * 5.22).value_or(0));
}

bool InCheckArea(int x, int virtualY) {
  if (virtualY < 0) return false;
  // The integer division finds the top of the row hit: y 170 lies in row 1, whose top is 118, so y
  // 155 to 189 and x 17 to 51 count as its check box. Only geometry is tested; a point below the
  // last item can pass too, so the row index needs its own check.
  const int top = virtualY / kListRowHeight * kListRowHeight;
  return x > 16 && x < 52 && virtualY > top + 36 && virtualY < top + 72;
}

namespace {

// Text at a top-left point, on one line.
void TextOut(QPainter& p, int x, int y, const QString& text) {
  // Drawing into a rectangle makes y the top of the text; the point form of drawText would take it
  // as the baseline. The size is merely ample, so nothing is wrapped or cut to a column.
  p.drawText(QRect(x, y, 2000, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// Text in a rectangle, cut with an ellipsis at its end when too wide.
void TextInRect(QPainter& p, const QRect& r, const QString& text) {
  // Measured with the painter's current font, so the font must be set before the call.
  const QString shown = QFontMetrics(p.font()).elidedText(text, Qt::ElideRight, r.width());
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

// Text at a top-left point that must end before maxWidth: drawn a little
// tighter when it would run into the next column, cut with an ellipsis only
// when even that is not enough.
void TextFit(QPainter& p, int x, int y, int maxWidth, const QString& text) {
  const QFont normal = p.font();
  if (QFontMetrics(normal).horizontalAdvance(text) <= maxWidth) return TextOut(p, x, y, text);
  QFont tight = normal;
  // Tries half a pixel less between letters, then a whole pixel. The painter's font is put back on
  // each path, because the caller goes on drawing with it.
  for (qreal spacing : {-0.5, -1.0}) {
    tight.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    if (QFontMetrics(tight).horizontalAdvance(text) <= maxWidth) {
      p.setFont(tight);
      TextOut(p, x, y, text);
      p.setFont(normal);
      return;
    }
  }
  // Here the font still has the tightest spacing, so as much text as possible stays before the
  // ellipsis.
  p.setFont(tight);
  TextInRect(p, QRect(x, y, maxWidth, 200), text);
  p.setFont(normal);
}

QString Num(int64_t v) { return QString::number(v); }

// Paints one row with its top at y0, which is negative for a row partly scrolled off. The
// background goes first, as everything else lies over it, and the pen and font set for one group
// of texts hold until the next change.
void DrawRow(QPainter& p, const TDVDItem& it, int index, bool selected, bool dvdMode, int y0) {
  const ItemListPictures& pic = ItemListPictures::Get();
  p.drawImage(0, y0, selected ? pic.List2 : pic.List1);
  const QColor ink = selected ? QColor(0, 0, 0) : QColor(80, 80, 80);
  p.setPen(ink);
  const QImage& check = selected ? (it.Checked ? pic.CheckYesTrue : pic.CheckYesFalse)
                                 : (it.Checked ? pic.CheckTrue : pic.CheckFalse);
  p.drawImage(16, y0 + 38, check);

  p.setFont(SkinFont(11, true));
  TextInRect(p, QRect(QPoint(86, y0 + 36), QPoint(258, y0 + 52)), QStringLiteral("Source File"));
  TextInRect(p, QRect(QPoint(328, y0 + 36), QPoint(500, y0 + 52)), QStringLiteral("Destination File"));

  p.setFont(SkinFont(11));
  const QString srcSize = QString::fromStdString(it.SourceSizeText);
  // Each text of the two left columns ends before the column right of it.
  constexpr int kGap = 4;
  // The column starts at 86 and the next at 160, which leaves 70 pixels after the gap; the
  // destination column, from 328 to 402, leaves the same.
  TextFit(p, 86, y0 + 58, 160 - 86 - kGap, "Size:" + srcSize);
  TextOut(p, 160, y0 + 58, "Duration:" + QString::fromStdString(it.DurationText));
  TextFit(p, 86, y0 + 75, 160 - 86 - kGap, "Format:" + QString::fromStdString(it.SourceFormat));
  TextOut(p, 160, y0 + 75, "Resolution:" + Num(it.TitleInfo.Width) + "x" + Num(it.TitleInfo.Height));
  TextFit(p, 328, y0 + 58, 402 - 328 - kGap, "Size:" + QString::fromStdString(it.OutputSizeText));
  TextOut(p, 402, y0 + 58,
          "Duration:" + QString::fromStdString(MicrosecondsToTimeStr(it.EndTime - it.StartTime)));
  TextFit(p, 328, y0 + 75, 402 - 328 - kGap, "Format:" + OutputFormatText(it.Format));
  // A width of -1 means that no output size is set, so the source's size is shown.
  const QString res = it.Width == -1 ? Num(it.SourceWidth) + "x" + Num(it.SourceHeight)
                                     : Num(it.Width) + "x" + Num(it.Height);
  TextOut(p, 402, y0 + 75, "Resolution:" + res);

  const bool effects = HasEffects(it);
  if (effects) p.drawImage(461, y0 + 2, pic.Marks[selected ? 0 : 1]);
  // The crop mark takes the first place when it is alone and moves right to 490 when the effect
  // mark is there; the output name then ends at 450 instead of 508.
  if (it.Cropped) p.drawImage(effects ? 490 : 461, y0 + 2, pic.Marks[selected ? 2 : 3]);
  const bool icon = effects || it.Cropped;

  p.setFont(SkinFont(13));
  p.setPen(QColor(20, 95, 153));
  TextOut(p, 15, y0 + 19, (dvdMode ? "Title " : "Item ") + Num(index + 1));
  TextInRect(p, QRect(QPoint(79, y0 + 10), QPoint(icon ? 450 : 508, y0 + 30)),
             "Output File Name:" + QString::fromStdString(it.BaseName) +
                 QString::fromStdString(it.Format));

  const int w = ProgressWidth(it.Percent);
  // While a row shows a status, the bar runs in a dark trough so that the
  // white status text reads also where the bar has not reached yet.
  if (!it.RowStatus.empty() || (it.Percent > 0 && it.Percent < 100))
    p.fillRect(QRect(2, y0 + 98, ProgressWidth(100), 14), QColor(112, 124, 142));
  // The picture is stretched to the bar's width, so a width of 0 is left out; from 100 percent on,
  // the finished picture replaces the running one.
  if (w > 0)
    p.drawImage(QRect(2, y0 + 98, w, 14), it.Percent >= 100 ? pic.ProgressOk : pic.Progress);
  if (it.Percent > 0) TextOut(p, 278, y0 + 55, Num(it.Percent) + "%");

  p.setPen(Qt::white);
  TextOut(p, 220, y0 + 97, QString::fromStdString(it.RowStatus));
}

}  // namespace

QImage RenderItemList(const ItemListState& state, int scrollPos) {
  QImage back(kListBackWidth, kListHeight, QImage::Format_RGB32);
  back.fill(Qt::white);
  const int n = static_cast<int>(state.ItemList.size());
  if (n == 0) return back;
  QPainter p(&back);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setBackgroundMode(Qt::TransparentMode);
  const int s = std::max(0, scrollPos);
  const int first = s / kListRowHeight;
  // With a scroll position of 150 the first row is 1 and y0 is -32, so that row loses its top 32
  // pixels and the next starts at 86. A negative position counts as 0.
  int y0 = -(s % kListRowHeight);
  // The list's height of 276 can show parts of at most four rows, so the limit of seven covers it;
  // what falls outside the bitmap is clipped.
  for (int i = first; i < n && i < first + kListMaxRows; ++i, y0 += kListRowHeight)
    DrawRow(p, *state.ItemList[static_cast<size_t>(i)], i, i == state.CurrentItem, state.DvdMode, y0);
  return back;
}

void TPaintBox::paintEvent(QPaintEvent*) {
  // The picture belongs to someone else and is only pointed to, so it must outlive the painting;
  // without one, nothing is drawn.
  if (!Picture || Picture->isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, *Picture);
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
  // The press of the second click selects as the first one did.
  if (OnMouseDown) OnMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
  // Qt sends a double click in place of the second press, so this runs after that selection and
  // before the second release.
  if (OnDblClick) OnDblClick();
}

}  // namespace tess
