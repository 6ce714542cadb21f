// Draws every picture of the program's windows: backgrounds, the four-state
// strips of the picture buttons (normal, hover, pressed, disabled), the
// profile bar strip, the category and profile icons, the splash, the about
// picture and the frames of the busy animation.
//
//   make_artwork <pictures folder> <gif frame folder>
//
// One palette and one set of shapes for all of them, so the windows look of
// a piece. Buttons are drawn over the very background they sit on, so that
// their opaque pictures join it without a seam.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Folder that Save puts in front of every name. main fills it from the first argument before
// anything is drawn for saving; left empty, the paths would begin at the root with "/".
// MakeLoadFrames does not use it, since the animation frames go to a folder of their own.
QString g_out;

// Palette.
const QColor kTitleTop(0x2a, 0x33, 0x42), kTitleBottom(0x1f, 0x26, 0x32);
const QColor kBarTop(0xfb, 0xfc, 0xfe), kBarBottom(0xe9, 0xed, 0xf3);
// Ground colour of the main window. EmptyListPicture starts from the same colour, because it is
// laid over that window and its corners outside the rounded panel must not stand out.
const QColor kBody(0xf1, 0xf3, 0xf7);
const QColor kPanel(0xff, 0xff, 0xff);
const QColor kLine(0xd5, 0xda, 0xe2);
const QColor kInk(0x2b, 0x33, 0x40);
const QColor kMuted(0x6b, 0x74, 0x82);
// Ink of disabled glyphs and captions on light looks. The title looks take a darker grey of their
// own in DrawFrame, as they sit on a dark ground.
const QColor kFaint(0xa9, 0xb0, 0xbb);
const QColor kAccent(0x2f, 0x7d, 0xd1);
const QColor kAccentDark(0x22, 0x63, 0xad);
const QColor kAccentSoft(0xe3, 0xee, 0xfb);
const QColor kGreen(0x2e, 0xa0, 0x6a);
const QColor kRed(0xe0, 0x44, 0x3e);
// Body of the dialogs, of the busy window and of the settings panel in the tall main picture.
// Change it here and all of them move together, with the buttons cut from the dialogs.
const QColor kSettings(237, 238, 242);

// Sized in pixels, not points, so the text keeps its place in the fixed pictures whatever the
// screen resolution reports. Qt substitutes another family if this one is not installed, which
// changes text widths; only the captioned buttons measured in DrawFrame adjust to that.
QFont Font(int px, bool bold = false) {
  QFont f("Liberation Sans");
  f.setPixelSize(px);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// The name may hold a subfolder, such as "icons/avi.png", so the folder of the full path is made
// first. QImage picks the file format from the suffix. A failed write only prints a message, and
// the run goes on with the next picture.
void Save(const QImage& img, const QString& name) {
  const QString path = g_out + "/" + name;
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!img.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The fill matters even for pictures that will be painted all over: a new QImage holds undefined
// pixels until it is filled. Pictures that need see-through corners keep the default and are saved
// as they are; the opaque ones are turned to RGB32 just before saving.
QImage NewImage(int w, int h, QColor fill = Qt::transparent) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(fill);
  return img;
}

// Pulling each side in by half a pixel puts a border one pixel wide exactly on the outermost
// pixels: a box from 0 to 16 is stroked along 0.5 and 15.5, covering 0 to 1 and 15 to 16. Without
// that the line would smear over two pixels. A fully transparent border means no pen at all. Pen
// and brush stay changed afterwards, so callers set their own again before drawing more.
void RoundRect(QPainter& p, QRectF r, double radius, QColor fill, QColor border = Qt::transparent) {
  p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ---- Glyphs, drawn into a square box ----------------------------------------

using Glyph = std::function<void(QPainter&, QRectF, QColor)>;

QPen Stroke(QColor c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Uses fixed offsets from the centre, so the size of the box moves the mark but does not scale it.
// The same holds for the close cross, the chevron, the up and down arrows and the brackets.
void GlyphMinimize(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 1.6));
  p.drawLine(QPointF(r.center().x() - 5, r.center().y() + 3), QPointF(r.center().x() + 5, r.center().y() + 3));
}
void GlyphClose(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 1.6));
  const QPointF m = r.center();
  p.drawLine(m + QPointF(-4.5, -4.5), m + QPointF(4.5, 4.5));
  p.drawLine(m + QPointF(-4.5, 4.5), m + QPointF(4.5, -4.5));
}
// Rings scale with the box while the gleam is a fixed 6 pixels inside it. Qt counts arc angles in
// sixteenths of a degree, anticlockwise from three o'clock, hence the factor 16: this arc starts
// at 30 degrees and runs for 60, on the upper right.
void GlyphDisc(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r.adjusted(2, 2, -2, -2));
  p.drawEllipse(QRectF(r.center() - QPointF(r.width() * 0.13, r.width() * 0.13), QSizeF(r.width() * 0.26, r.width() * 0.26)));
  p.setPen(Stroke(c, 1.4));
  p.drawArc(r.adjusted(6, 6, -6, -6), 30 * 16, 60 * 16);
}
void GlyphFilm(QPainter& p, QRectF r, QColor c) {
  QRectF b = r.adjusted(2, r.height() * 0.16, -2, -r.height() * 0.16);
  p.setPen(Stroke(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(b, 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  const int holes = 4;
  for (int i = 0; i < holes; ++i) {
    const double x = b.left() + 3 + i * (b.width() - 6) / holes + 1;
    p.drawRect(QRectF(x, b.top() + 2.5, (b.width() - 6) / holes - 3, 2.5));
    p.drawRect(QRectF(x, b.bottom() - 5, (b.width() - 6) / holes - 3, 2.5));
  }
  QPainterPath tri;
  const QPointF m = b.center();
  tri.moveTo(m + QPointF(-3, -4.5));
  tri.lineTo(m + QPointF(5, 0));
  tri.lineTo(m + QPointF(-3, 4.5));
  tri.closeSubpath();
  p.drawPath(tri);
}
void GlyphPlus(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 2.2));
  const QPointF m = r.center();
  const double d = r.width() * 0.3;
  p.drawLine(m + QPointF(-d, 0), m + QPointF(d, 0));
  p.drawLine(m + QPointF(0, -d), m + QPointF(0, d));
}
// The outline cuts the top right corner by 7 pixels, and two further lines draw the folded flap
// inside that cut. The plus is centred 3 pixels below the middle of the page to leave room for the
// fold.
void GlyphAddFile(QPainter& p, QRectF r, QColor c) {
  QRectF b = r.adjusted(r.width() * 0.18, 1, -r.width() * 0.18, -1);
  QPainterPath page;
  page.moveTo(b.topLeft());
  page.lineTo(b.right() - 7, b.top());
  page.lineTo(b.right(), b.top() + 7);
  page.lineTo(b.bottomRight());
  page.lineTo(b.bottomLeft());
  page.closeSubpath();
  p.setPen(Stroke(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(page);
  p.drawLine(QPointF(b.right() - 7, b.top()), QPointF(b.right() - 7, b.top() + 7));
  p.drawLine(QPointF(b.right() - 7, b.top() + 7), QPointF(b.right(), b.top() + 7));
  const QPointF m = b.center() + QPointF(0, 3);
  p.drawLine(m + QPointF(-4.5, 0), m + QPointF(4.5, 0));
  p.drawLine(m + QPointF(0, -4.5), m + QPointF(0, 4.5));
}
// The can is inset from the box, and the lid and its handle are drawn 2 and 5 pixels above the
// can's top. The inset of a quarter of the height keeps them inside: in a box of 26 the can starts
// at 6.5, so the handle lies at 1.5.
void GlyphTrash(QPainter& p, QRectF r, QColor c) {
  QRectF b = r.adjusted(r.width() * 0.22, r.height() * 0.25, -r.width() * 0.22, -2);
  p.setPen(Stroke(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(r.left() + 3, b.top() - 2), QPointF(r.right() - 3, b.top() - 2));
  p.drawLine(QPointF(r.center().x() - 3, b.top() - 5), QPointF(r.center().x() + 3, b.top() - 5));
  p.drawRoundedRect(b, 2, 2);
  p.drawLine(QPointF(b.center().x() - 3, b.top() + 4), QPointF(b.center().x() - 3, b.bottom() - 4));
  p.drawLine(QPointF(b.center().x() + 3, b.top() + 4), QPointF(b.center().x() + 3, b.bottom() - 4));
}
// Each blade runs from just above one ring to the opposite top corner, so the two lines cross in
// the middle. Offsets are shares of the width, also for heights, so the box should be square.
void GlyphScissors(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 2));
  p.setBrush(Qt::NoBrush);
  const double s = r.width();
  p.drawEllipse(QRectF(r.left() + s * 0.1, r.bottom() - s * 0.38, s * 0.3, s * 0.3));
  p.drawEllipse(QRectF(r.right() - s * 0.4, r.bottom() - s * 0.38, s * 0.3, s * 0.3));
  p.drawLine(QPointF(r.left() + s * 0.34, r.bottom() - s * 0.36), QPointF(r.right() - s * 0.2, r.top() + s * 0.08));
  p.drawLine(QPointF(r.right() - s * 0.34, r.bottom() - s * 0.36), QPointF(r.left() + s * 0.2, r.top() + s * 0.08));
}
// Walks round the circle in 16 equal steps, teeth on even steps and gaps on odd ones. Both ends of
// a step lie at one radius, and the next step begins at the same angle with the other radius,
// which makes the straight flanks. In a box of 26 the teeth reach 11.96 and the gaps 8.58.
void GlyphGear(QPainter& p, QRectF r, QColor c) {
  const QPointF m = r.center();
  const double ro = r.width() * 0.46, ri = r.width() * 0.33;
  QPainterPath gear;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
    const double rad = (i % 2 == 0) ? ro : ri;
    const QPointF p0 = m + QPointF(std::cos(a0) * rad, std::sin(a0) * rad);
    const QPointF p1 = m + QPointF(std::cos(a1) * rad, std::sin(a1) * rad);
    if (i == 0) gear.moveTo(p0); else gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  gear.addEllipse(m, r.width() * 0.15, r.width() * 0.15);
  // With the odd-even rule the circle added inside the outline counts as outside, so the hub stays
  // open and shows the button's face instead of being filled with ink.
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(gear);
}
void GlyphInfo(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r.adjusted(2, 2, -2, -2));
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  const QPointF m = r.center();
  p.drawEllipse(m + QPointF(0, -r.height() * 0.2), 1.6, 1.6);
  p.drawRoundedRect(QRectF(m.x() - 1.3, m.y() - 2, 2.6, r.height() * 0.32), 1, 1);
}
void GlyphChevronDown(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 1.8));
  const QPointF m = r.center();
  p.drawLine(m + QPointF(-4, -2), m + QPointF(0, 2));
  p.drawLine(m + QPointF(0, 2), m + QPointF(4, -2));
}
void GlyphUpDown(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 1.5));
  const QPointF m = r.center();
  p.drawLine(m + QPointF(-3.5, -1.5), m + QPointF(0, -5));
  p.drawLine(m + QPointF(0, -5), m + QPointF(3.5, -1.5));
  p.drawLine(m + QPointF(-3.5, 1.5), m + QPointF(0, 5));
  p.drawLine(m + QPointF(0, 5), m + QPointF(3.5, 1.5));
}
// The path starts at the left of the tab, steps down 2.5 pixels on the slope after it and runs on
// as the top edge of the folder. Only the outline is drawn, so the face of the button shows
// through.
void GlyphFolder(QPainter& p, QRectF r, QColor c) {
  QRectF b = r.adjusted(1, r.height() * 0.18, -1, -r.height() * 0.12);
  QPainterPath f;
  f.moveTo(b.left(), b.top() + 2);
  f.lineTo(b.left() + b.width() * 0.38, b.top() + 2);
  f.lineTo(b.left() + b.width() * 0.48, b.top() + 4.5);
  f.lineTo(b.right(), b.top() + 4.5);
  f.lineTo(b.bottomRight());
  f.lineTo(b.bottomLeft());
  f.closeSubpath();
  p.setPen(Stroke(c, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(f);
}
// The triangle reaches further right than left of the centre, which offsets the weight of its wide
// left side. In a box of 18, s is 5.4, so it runs from 4.32 left to 5.94 right. It is stroked as
// well as filled, so the round joins soften the corners.
void GlyphPlay(QPainter& p, QRectF r, QColor c) {
  QPainterPath tri;
  const QPointF m = r.center();
  const double s = r.width() * 0.3;
  tri.moveTo(m + QPointF(-s * 0.8, -s));
  tri.lineTo(m + QPointF(s * 1.1, 0));
  tri.lineTo(m + QPointF(-s * 0.8, s));
  tri.closeSubpath();
  p.setPen(Stroke(c, 1.2));
  p.setBrush(c);
  p.drawPath(tri);
}
// Two bars, each 0.6 s wide, from 0.9 s to 0.3 s on either side of the centre. The scale s is the
// one GlyphPlay uses, so the two pictures of a play and pause pair match in height.
void GlyphPause(QPainter& p, QRectF r, QColor c) {
  const QPointF m = r.center();
  const double s = r.width() * 0.3;
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(m.x() - s * 0.9, m.y() - s, s * 0.6, s * 2), 1, 1);
  p.drawRoundedRect(QRectF(m.x() + s * 0.3, m.y() - s, s * 0.6, s * 2), 1, 1);
}
void GlyphStop(QPainter& p, QRectF r, QColor c) {
  const QPointF m = r.center();
  const double s = r.width() * 0.26;
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(m.x() - s, m.y() - s, 2 * s, 2 * s), 1.5, 1.5);
}
void GlyphCamera(QPainter& p, QRectF r, QColor c) {
  QRectF b = r.adjusted(1, r.height() * 0.28, -1, -r.height() * 0.14);
  p.setPen(Stroke(c, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(b, 2.5, 2.5);
  p.drawEllipse(b.center(), b.height() * 0.3, b.height() * 0.3);
  p.drawLine(QPointF(b.left() + b.width() * 0.3, b.top()), QPointF(b.left() + b.width() * 0.38, b.top() - 3));
  p.drawLine(QPointF(b.left() + b.width() * 0.38, b.top() - 3), QPointF(b.left() + b.width() * 0.62, b.top() - 3));
  p.drawLine(QPointF(b.left() + b.width() * 0.62, b.top() - 3), QPointF(b.left() + b.width() * 0.7, b.top()));
}
// Has one parameter more than a Glyph, so main wraps it in two lambdas that fix muted. The cone is
// centred 3 pixels left of the middle to leave room for the cross or the waves. Both waves run
// from 50 degrees below to 50 degrees above three o'clock.
void GlyphSpeaker(QPainter& p, QRectF r, QColor c, bool muted) {
  const QPointF m = r.center() + QPointF(-3, 0);
  QPainterPath s;
  s.moveTo(m + QPointF(-5, -2.5));
  s.lineTo(m + QPointF(-2, -2.5));
  s.lineTo(m + QPointF(2, -6));
  s.lineTo(m + QPointF(2, 6));
  s.lineTo(m + QPointF(-2, 2.5));
  s.lineTo(m + QPointF(-5, 2.5));
  s.closeSubpath();
  p.setPen(Stroke(c, 1.2));
  p.setBrush(c);
  p.drawPath(s);
  p.setBrush(Qt::NoBrush);
  if (muted) {
    p.setPen(Stroke(c, 1.6));
    p.drawLine(m + QPointF(5, -3), m + QPointF(10, 3));
    p.drawLine(m + QPointF(5, 3), m + QPointF(10, -3));
  } else {
    p.setPen(Stroke(c, 1.5));
    p.drawArc(QRectF(m.x() - 2, m.y() - 5, 9, 10), -50 * 16, 100 * 16);
    p.drawArc(QRectF(m.x() - 2, m.y() - 8, 14, 16), -50 * 16, 100 * 16);
  }
}
// The cloth is left as an open path: filling closes it along the pole, while the pen draws only
// the open outline. The pole has already been drawn at that place.
void GlyphFlag(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 1.6));
  p.drawLine(QPointF(r.left() + 3, r.top() + 1), QPointF(r.left() + 3, r.bottom() - 1));
  QPainterPath f;
  f.moveTo(r.left() + 3, r.top() + 2);
  f.lineTo(r.right() - 2, r.top() + 2);
  f.lineTo(r.right() - 5, r.top() + 6);
  f.lineTo(r.right() - 2, r.top() + 10);
  f.lineTo(r.left() + 3, r.top() + 10);
  p.setBrush(c);
  p.drawPath(f);
}
// Spine just left of the centre, arms reaching right; GlyphBracketRight is its mirror image. The
// crop picture in main draws both in one box, the second moved 4 pixels right, so the spines stand
// at -1 and 5 and the arms overlap into a closed frame.
void GlyphBracketLeft(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 2));
  const QPointF m = r.center();
  p.drawLine(m + QPointF(-1, -6), m + QPointF(-1, 6));
  p.drawLine(m + QPointF(-1, -6), m + QPointF(4, -6));
  p.drawLine(m + QPointF(-1, 6), m + QPointF(4, 6));
}
void GlyphBracketRight(QPainter& p, QRectF r, QColor c) {
  p.setPen(Stroke(c, 2));
  const QPointF m = r.center();
  p.drawLine(m + QPointF(1, -6), m + QPointF(1, 6));
  p.drawLine(m + QPointF(1, -6), m + QPointF(-4, -6));
  p.drawLine(m + QPointF(1, 6), m + QPointF(-4, 6));
}

// ---- Backgrounds ------------------------------------------------------------

void TitleBar(QPainter& p, int w, int h, const QString& title, bool logo = true) {
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, kTitleTop);
  g.setColorAt(1, kTitleBottom);
  p.fillRect(QRect(0, 0, w, h), g);
  int x = 10;
  if (logo) {
    // The mark: a disc with a tile cut from it.
    QRectF m(9, (h - 16) / 2.0, 16, 16);
    QRadialGradient rg(m.center(), 9);
    rg.setColorAt(0, QColor(0x6c, 0xb2, 0xf5));
    rg.setColorAt(1, kAccent);
    p.setPen(Qt::NoPen);
    p.setBrush(rg);
    p.drawEllipse(m);
    // The hub is painted in the lower title colour so that it looks like a hole through the disc.
    // The gradient behind it is close to that colour but not equal to it.
    p.setBrush(kTitleBottom);
    p.drawEllipse(m.center(), 2.4, 2.4);
    p.setBrush(QColor(255, 255, 255, 210));
    QPainterPath tile;
    tile.moveTo(m.center() + QPointF(2, -7));
    tile.lineTo(m.center() + QPointF(7, -2));
    tile.lineTo(m.center() + QPointF(4, 1));
    tile.lineTo(m.center() + QPointF(-1, -4));
    tile.closeSubpath();
    p.drawPath(tile);
    x = 32;
  }
  p.setPen(QColor(0xf3, 0xf6, 0xfa));
  p.setFont(Font(13, true));
  p.drawText(QRect(x, 0, w - x, h), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// Together these bound the toolbar band, from y 25 up to but not including 96. The toolbar buttons
// in main are 62 high and placed at y 31, so they end at 93 and leave the dividing line at 95
// untouched. Changing either bound means moving those buttons too.
constexpr int kTitleH = 25;
constexpr int kBarBottomY = 96;

void PaintToolbar(QPainter& p, int w) {
  QLinearGradient g(0, kTitleH, 0, kBarBottomY);
  g.setColorAt(0, kBarTop);
  g.setColorAt(1, kBarBottom);
  p.fillRect(QRect(0, kTitleH, w, kBarBottomY - kTitleH), g);
  // Drawn after the gradient, over its last row, so the line belongs to the band and the panels
  // below are free to start at y 98.
  p.fillRect(QRect(0, kBarBottomY - 1, w, 1), kLine);
}

// The faint shadow goes first: the same box grown by half a pixel on each side and moved one pixel
// down. The panel then covers all but a thin rim, mostly along the bottom edge. Drawn the other
// way round, the shadow would tint the panel itself.
void Panel(QPainter& p, QRect r, const QString& caption = QString()) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 10));
  p.drawRoundedRect(QRectF(r).adjusted(-0.5, 0.5, 0.5, 1.5), 6, 6);
  RoundRect(p, r, 5, kPanel, kLine);
  if (!caption.isEmpty()) {
    p.setPen(kMuted);
    p.setFont(Font(11, true));
    p.drawText(r.adjusted(10, 6, -10, 0), Qt::AlignLeft | Qt::AlignTop, caption);
  }
}

// The main window's picture; tall adds the settings panel below y 516.
QImage MainBackground(bool tall) {
  const int w = 877, h = tall ? 680 : 516;
  QImage img = NewImage(w, h, kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TitleBar(p, w, kTitleH, "Tessaline");
  p.setPen(QColor(0x9a, 0xa6, 0xb6));
  p.setFont(Font(11));
  p.drawText(QRect(110, 0, 400, kTitleH), Qt::AlignVCenter | Qt::AlignLeft, "DVD Ripper & Video Converter");
  PaintToolbar(p, w);
  // Preview (left) and item list (right).
  Panel(p, QRect(7, 98, 302, 280));
  p.fillRect(QRect(13, 102, 290, 166), QColor(0x11, 0x14, 0x19));
  p.fillRect(QRect(13, 268, 290, 1), kLine);
  Panel(p, QRect(312, 98, 556, 280));
  // Bottom band: profile, output folder, status line.
  p.setPen(kInk);
  p.setFont(Font(11, true));
  p.drawText(QRect(26, 404, 70, 21), Qt::AlignVCenter | Qt::AlignLeft, "Profile:");
  // This frame is 624 by 23, one pixel more on every side than the 622 by 21 frames of
  // MakeProfileBar. Keep the two sizes in step.
  RoundRect(p, QRect(96, 403, 624, 23), 4, kPanel, kLine);
  p.fillRect(QRect(20, 433, 704, 1), QColor(0xe2, 0xe6, 0xec));
  p.fillRect(QRect(20, 467, 704, 1), QColor(0xe2, 0xe6, 0xec));
  // The Run button's seat.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 12));
  // Stands out 2 pixels to the left and right of the round button, whose strip is cut at (739,
  // 384) and whose circle lies 4 pixels inside its frame, from x 743 to 839. Move the seat and the
  // button's place in main together, since the seat becomes part of the strip.
  p.drawEllipse(QRectF(741, 388, 100, 100));
  if (tall) {
    p.fillRect(QRect(8, 512, 860, 1), kLine);
    Panel(p, QRect(8, 518, 860, 154), "Settings");
    RoundRect(p, QRect(9, 519, 858, 152), 5, kSettings, Qt::transparent);
    // The panel's lists stand in three rows (video at y 538, audio at 589,
    // norm, tracks and merging at 638): one captioned band per row.
    p.setPen(kMuted);
    p.setFont(Font(11, true));
    p.drawText(QRect(18, 521, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, "Video");
    p.drawText(QRect(18, 569, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, "Audio");
    p.drawText(QRect(18, 619, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, "Other");
    // The dividers at 565 and 615 fall between the rows; the captions of the next rows start 4
    // pixels below them, at 569 and 619.
    p.fillRect(QRect(18, 565, 840, 1), kLine);
    p.fillRect(QRect(18, 615, 840, 1), kLine);
  }
  return img;
}

// A dialog picture: title bar, body, an optional caption in the title.
QImage DialogBackground(int w, int h, const QString& title, int titleH = 22) {
  QImage img = NewImage(w, h, kSettings);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TitleBar(p, w, titleH, title);
  p.setPen(kLine);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
  return img;
}

// ---- Buttons ----------------------------------------------------------------

enum class Look { Title, TitleClose, Tool, Small, Primary, Danger, Flat, Bar };

// One button, from which MakeButton draws a strip of four frames. Width and height are those of a
// single frame, so the file is 4 times as wide. Glyph and caption may each be left empty. The
// place must be where the program puts the button on that background, or the seam will show.
struct ButtonSpec {
  QString file;
  int w, h;
  Look look;
  Glyph glyph;
  QString caption;
  // A function rather than a picture, so that it can be left empty; Under then gives a plain
  // ground. Those in main return a captured QImage, which shares its pixels and is cheap to hand
  // out.
  std::function<QImage()> base;  // the background under the button
  QPoint at;                     // where on that background
};

// Cuts the button's own rectangle out of its background. QImage::copy gives an image of the size
// asked for even where the rectangle leaves the source, filling the rest with zero pixels, so a
// place off the edge raises no error but shows in the strip.
QImage Under(const ButtonSpec& b) {
  if (!b.base) return NewImage(b.w, b.h, kBody);
  static std::map<const void*, QImage> cache;
  QImage bg = b.base();
  return bg.copy(b.at.x(), b.at.y(), b.w, b.h);
}

// Paints one frame over the background that MakeButton has already laid down. States are 0 normal,
// 1 hover, 2 pressed and 3 disabled, the order of the frames in the strip. Title, Tool and Flat
// paint no face when normal or disabled, so there the background itself is the button's face.
void DrawFrame(QPainter& p, const ButtonSpec& b, int state) {
  const QRectF r(0, 0, b.w, b.h);
  const bool hover = state == 1, pressed = state == 2, disabled = state == 3;
  QColor ink = disabled ? kFaint : kInk;
  switch (b.look) {
    case Look::Title:
    case Look::TitleClose: {
      if (hover || pressed) {
        QColor f = b.look == Look::TitleClose ? kRed : QColor(255, 255, 255, 38);
        // Replaces the hover colour chosen above, so pressed wins. For the plain title look both
        // are white with low alpha, 38 for hover and 22 for pressed, which tints the bar beneath
        // instead of hiding it.
        if (pressed) f = b.look == Look::TitleClose ? kRed.darker(120) : QColor(255, 255, 255, 22);
        RoundRect(p, r.adjusted(1, 1, -1, -1), 3, f);
      }
      // Light inks, because these buttons lie on the dark title bar or on the dark band of the
      // about picture, where the usual ink would hardly be seen.
      ink = disabled ? QColor(0x66, 0x70, 0x80) : (hover || pressed ? Qt::white : QColor(0xc9, 0xd1, 0xdc));
      break;
    }
    case Look::Tool: {
      if (hover) RoundRect(p, r.adjusted(2, 1, -2, -1), 6, kPanel, QColor(0xb7, 0xcf, 0xee));
      if (pressed) RoundRect(p, r.adjusted(2, 1, -2, -1), 6, kAccentSoft, kAccent);
      ink = disabled ? kFaint : (hover || pressed ? kAccentDark : kInk);
      break;
    }
    case Look::Small: {
      QColor fill = pressed ? kAccentSoft : (disabled ? QColor(0xf4, 0xf5, 0xf8) : kPanel);
      QColor border = hover || pressed ? kAccent : QColor(0xc3, 0xc8, 0xd2);
      // Normal and hover get a gradient, which RoundRect cannot take as it wants a plain colour,
      // so the box is drawn here with the same half pixel inset. Pressed and disabled are flat and
      // go through RoundRect with the fill chosen above.
      if (!disabled && !pressed) {
        QLinearGradient g(0, 0, 0, b.h);
        g.setColorAt(0, hover ? QColor(0xff, 0xff, 0xff) : QColor(0xfd, 0xfd, 0xfe));
        g.setColorAt(1, hover ? QColor(0xea, 0xf2, 0xfc) : QColor(0xe9, 0xec, 0xf1));
        p.setPen(QPen(border, 1));
        p.setBrush(g);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
      } else {
        RoundRect(p, r, 4, fill, disabled ? QColor(0xdc, 0xdf, 0xe5) : border);
      }
      ink = disabled ? kFaint : (hover || pressed ? kAccentDark : kInk);
      break;
    }
    case Look::Primary:
    case Look::Danger: {
      const QColor base = b.look == Look::Primary ? kAccent : kRed;
      QColor c = disabled ? QColor(0xc4, 0xca, 0xd3) : hover ? base.lighter(112) : pressed ? base.darker(115) : base;
      // The margin of 4 leaves room for the shadow, which is the same circle 2 pixels lower. In a
      // frame of 104 the circle ends at 100 and the shadow at 102, so neither is cut off by the
      // clip.
      const QRectF circle = r.adjusted(4, 4, -4, -4);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, disabled ? 10 : 30));
      p.drawEllipse(circle.translated(0, 2));
      QLinearGradient g(0, circle.top(), 0, circle.bottom());
      g.setColorAt(0, c.lighter(118));
      g.setColorAt(1, c);
      p.setBrush(g);
      p.setPen(QPen(c.darker(112), 1));
      p.drawEllipse(circle);
      if (hover && !disabled) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 120), 2));
        p.drawEllipse(circle.adjusted(3, 3, -3, -3));
      }
      // White in every state, disabled too: there the circle turns grey instead of the ink.
      ink = Qt::white;
      break;
    }
    case Look::Flat: {
      if (hover) RoundRect(p, r.adjusted(1, 1, -1, -1), 5, QColor(0xe9, 0xf1, 0xfb), QColor(0xbf, 0xd5, 0xf0));
      if (pressed) RoundRect(p, r.adjusted(1, 1, -1, -1), 5, QColor(0xd6, 0xe6, 0xf9), kAccent);
      ink = disabled ? kFaint : (hover || pressed ? kAccentDark : kInk);
      break;
    }
    case Look::Bar: {
      QColor fill = pressed ? QColor(0xd6, 0xe6, 0xf9) : hover ? QColor(0xe6, 0xef, 0xfa) : QColor(0xe8, 0xeb, 0xf0);
      RoundRect(p, r, 4, disabled ? QColor(0xef, 0xf1, 0xf4) : fill, hover || pressed ? QColor(0xb7, 0xcf, 0xee) : kLine);
      ink = disabled ? kFaint : (hover || pressed ? kAccentDark : kMuted);
      break;
    }
  }
  // Glyph and caption.
  const bool tall = b.h >= 50 && (b.look == Look::Tool);
  if (tall) {
    const double gs = 26;
    QRectF gr((b.w - gs) / 2, 8, gs, gs);
    if (b.glyph) b.glyph(p, gr, ink);
    if (!b.caption.isEmpty()) {
      p.setPen(ink);
      p.setFont(Font(12, true));
      p.drawText(QRectF(0, 38, b.w, 18), Qt::AlignHCenter | Qt::AlignTop, b.caption);
    }
  } else if (b.look == Look::Primary || b.look == Look::Danger) {
    // Everything scales with the button. For 104 the glyph box is 35.36 wide and runs from about y
    // 25 to 60.3, and the caption starts at 62.4. A changed factor here should keep the glyph
    // above the text.
    const double gs = b.w * 0.34;
    QRectF gr((b.w - gs) / 2, b.h * 0.24, gs, gs);
    if (b.glyph) b.glyph(p, gr, ink);
    p.setPen(ink);
    p.setFont(Font(12, true));
    p.drawText(QRectF(0, b.h * 0.6, b.w, 18), Qt::AlignHCenter | Qt::AlignTop, b.caption);
  } else if (b.look == Look::Bar) {
    p.setPen(ink);
    p.setFont(Font(10, true));
    // Fixed offsets from the middle, not measured text: on the bar of 860 by 15 the glyph box runs
    // from x 390 to 405 and the caption starts at 406. A much longer caption would therefore sit
    // off centre.
    QRectF gr(b.w / 2.0 - 40, 0, b.h, b.h);
    if (b.glyph) b.glyph(p, gr.adjusted(0, 1, 0, 1), ink);
    p.drawText(QRectF(b.w / 2.0 - 24, 0, 120, b.h), Qt::AlignVCenter | Qt::AlignLeft, b.caption);
  } else {
    // Keeps 3 pixels free above and below, but never goes beyond 18. A title button 20 high gets a
    // glyph of 14, one of 25 or 36 gets 18.
    const double gs = std::min(b.h - 6.0, 18.0);
    if (b.caption.isEmpty()) {
      QRectF gr((b.w - gs) / 2.0, (b.h - gs) / 2.0, gs, gs);
      if (b.glyph) b.glyph(p, gr, ink);
    } else {
      // The font has to be set before the text is measured, or the width would be that of whatever
      // font the painter held. Glyph, a gap of 5 and the text are then centred as one group: with
      // text 30 wide on a button of 73, the group is 53 wide, starts at x 10, and the text begins
      // at 33.
      p.setFont(Font(12, b.look != Look::Small));
      const int tw = p.fontMetrics().horizontalAdvance(b.caption);
      const double total = (b.glyph ? gs + 5 : 0) + tw;
      double x = (b.w - total) / 2.0;
      if (b.glyph) {
        b.glyph(p, QRectF(x, (b.h - gs) / 2.0, gs, gs), ink);
        x += gs + 5;
      }
      p.setPen(ink);
      p.drawText(QRectF(x, 0, tw + 2, b.h), Qt::AlignVCenter | Qt::AlignLeft, b.caption);
    }
  }
}

// Builds the strip from Under and DrawFrame, frame by frame from left to right. The background is
// cut once and laid under all four frames, so they differ only in what DrawFrame adds.
void MakeButton(const ButtonSpec& b) {
  QImage strip = NewImage(b.w * 4, b.h);
  QPainter p(&strip);
  const QImage under = Under(b);
  for (int k = 0; k < 4; ++k) {
    // Saving and restoring keeps each frame's shift from adding to the last one. Without it frame
    // 2 would start at 3 widths instead of 2, and the clip of the first frame would hold for all.
    p.save();
    p.translate(k * b.w, 0);
    p.drawImage(0, 0, under);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Set after the shift, so it is in the frame's own coordinates. It stops glyphs, shadows and
    // long captions from running into the neighbouring frame.
    p.setClipRect(0, 0, b.w, b.h);
    DrawFrame(p, b, k);
    p.restore();
  }
  p.end();
  Save(strip.convertToFormat(QImage::Format_RGB32), b.file);
}

// ---- Icons ------------------------------------------------------------------

QColor CategoryColour(int cat) {
  switch (cat) {
    case 1: return QColor(0x2f, 0x7d, 0xd1);
    case 2: return QColor(0x2e, 0xa0, 0x6a);
    case 3: return QColor(0x5f, 0x67, 0x75);
    default: return QColor(0xe0, 0x9a, 0x2b);
  }
}

// Writes one icon per category number, 0 to 3. They are saved without the change to RGB32, so the
// corners outside the rounded square stay transparent.
void MakeCategoryIcons() {
  for (int cat = 0; cat < 4; ++cat) {
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = CategoryColour(cat);
    RoundRect(p, QRectF(0, 0, 16, 16), 3.5, c);
    const QColor w = Qt::white;
    const QRectF r(2, 2, 12, 12);
    if (cat == 0) {
      QPainterPath star;
      for (int i = 0; i < 10; ++i) {
        // Ten points, 36 degrees apart, alternate between radius 5.4 and 2.4. The start at minus a
        // quarter turn points up, since y grows downwards. The tip is then at y 3 and the lowest
        // points near 12.8, so the centre at 8.4 rather than 8 sets the star in the middle of the
        // icon.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rad = i % 2 ? 2.4 : 5.4;
        const QPointF pt = QPointF(8, 8.4) + QPointF(std::cos(a) * rad, std::sin(a) * rad);
        i ? star.lineTo(pt) : star.moveTo(pt);
      }
      star.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(w);
      p.drawPath(star);
    } else if (cat == 1) {
      GlyphPlay(p, r.adjusted(1, 0, 1, 0), w);
    } else if (cat == 2) {
      p.setPen(Stroke(w, 1.4));
      p.drawLine(QPointF(10.5, 3.5), QPointF(10.5, 10.5));
      p.drawLine(QPointF(10.5, 3.5), QPointF(6, 4.8));
      p.setPen(Qt::NoPen);
      p.setBrush(w);
      p.drawEllipse(QPointF(8.6, 11), 2.3, 1.8);
    } else {
      p.setPen(Stroke(w, 1.3));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(5, 2.5, 6, 11), 1.4, 1.4);
      p.drawPoint(QPointF(8, 11.5));
    }
    p.end();
    Save(img, QString("rootpro_%1.png").arg(cat));
  }
}

// Picks the shape in DrawDevice. Player shares the shape of Phone and differs only by the body
// colour given with it; Classic has a wheel below a small screen.
enum class Device { Phone, Tablet, Player, Tv, Classic };

void DrawDevice(QPainter& p, QRectF box, Device d, QColor body) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient screen(box.topLeft(), box.bottomRight());
  screen.setColorAt(0, QColor(0x3c, 0x8f, 0xe6));
  screen.setColorAt(1, QColor(0x7a, 0x5c, 0xd6));
  switch (d) {
    case Device::Phone:
    case Device::Player: {
      QRectF r(box.center().x() - box.height() * 0.27, box.top(), box.height() * 0.54, box.height());
      RoundRect(p, r, 6, body, body.darker(130));
      p.setBrush(screen);
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(r.adjusted(3, 8, -3, -9), 1.5, 1.5);
      p.setBrush(QColor(255, 255, 255, 90));
      p.drawEllipse(QPointF(r.center().x(), r.bottom() - 4.5), 2.2, 2.2);
      break;
    }
    case Device::Tablet: {
      QRectF r(box.center().x() - box.height() * 0.4, box.top(), box.height() * 0.8, box.height());
      RoundRect(p, r, 5, body, body.darker(130));
      p.setBrush(screen);
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(r.adjusted(4, 6, -4, -9), 1.5, 1.5);
      p.setBrush(QColor(255, 255, 255, 90));
      p.drawEllipse(QPointF(r.center().x(), r.bottom() - 4.5), 2, 2);
      break;
    }
    case Device::Classic: {
      QRectF r(box.center().x() - box.height() * 0.32, box.top(), box.height() * 0.64, box.height());
      RoundRect(p, r, 6, body, body.darker(130));
      p.setBrush(screen);
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(r.left() + 4, r.top() + 4, r.width() - 8, r.height() * 0.4), 1.5, 1.5);
      p.setBrush(QColor(255, 255, 255, 200));
      // The wheel and its centre share one middle point, 0.27 of the height above the bottom. The
      // centre is painted in the body colour, so the wheel reads as a ring; its radius in the
      // card's box is about 10, that of the centre about 3.7.
      p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.27), r.width() * 0.3, r.width() * 0.3);
      p.setBrush(body);
      p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.27), r.width() * 0.11, r.width() * 0.11);
      break;
    }
    case Device::Tv: {
      // The screen takes the full width and is dark whatever the body colour, which goes to the
      // small box below. In a height of 52 the screen ends at 33.8 and the box lies from 39.8 to
      // 48.8, still inside.
      QRectF r(box.left(), box.top() + box.height() * 0.15, box.width(), box.height() * 0.5);
      RoundRect(p, r, 3, QColor(0x22, 0x26, 0x2e), QColor(0x10, 0x12, 0x16));
      p.setBrush(screen);
      p.setPen(Qt::NoPen);
      p.drawRect(r.adjusted(3, 3, -3, -3));
      QRectF boxr(box.center().x() - 14, r.bottom() + 6, 28, 9);
      RoundRect(p, boxr, 2.5, body, body.darker(130));
      break;
    }
  }
}

// One row of the profile table. The icon is the file name without suffix, and may differ from the
// label that is drawn. Device and body count only for rows whose category is neither 1 nor 2. The
// strings are not copied, so they must outlive the row, as literals do.
struct ProfileIcon {
  const char* icon;
  int cat;
  const char* label;
  Device device;
  QColor body;
};

// Draws a card with a picture above a label, choosing the picture by category: 1 a film card, 2 a
// note on a disc, anything else a device. The label is the only text on a device card, while the
// other two get a second line naming the kind of file.
void MakeProfileIcon(const ProfileIcon& pi) {
  const int w = 82, h = 107;
  QImage img = NewImage(w, h, kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor c = CategoryColour(pi.cat);
  // A card: soft top wash, the picture, the label.
  RoundRect(p, QRectF(3, 3, 76, 101), 8, QColor(0xf7, 0xf9, 0xfc), QColor(0xdd, 0xe2, 0xea));
  // The category colour fades from alpha 34 to nothing at y 70, where the label begins, so the
  // text stands on the plain card colour.
  QLinearGradient wash(0, 3, 0, 70);
  wash.setColorAt(0, QColor(c.red(), c.green(), c.blue(), 34));
  wash.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
  p.setPen(Qt::NoPen);
  p.setBrush(wash);
  p.drawRoundedRect(QRectF(3.5, 3.5, 75, 70), 8, 8);
  const QRectF art(17, 12, 48, 52);
  if (pi.cat == 1) {
    // A clapper-like film card with the extension.
    QRectF r(art.left(), art.top() + 8, art.width(), art.height() - 12);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(120));
    g.setColorAt(1, c.darker(110));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, 6, 6);
    p.setBrush(QColor(255, 255, 255, 60));
    // Five holes of width 6 at steps of 9 run from 4 to 46 inside a card 48 wide. The next line
    // repeats them along the lower edge.
    for (int i = 0; i < 5; ++i) p.drawRoundedRect(QRectF(r.left() + 4 + i * 9, r.top() + 3, 6, 4), 1, 1);
    for (int i = 0; i < 5; ++i) p.drawRoundedRect(QRectF(r.left() + 4 + i * 9, r.bottom() - 7, 6, 4), 1, 1);
    p.setPen(Qt::white);
    QString ext = QString(pi.label).toUpper();
    // Four letters or more would crowd the card at 14 pixels, so they drop to 12.
    p.setFont(Font(ext.size() > 3 ? 12 : 14, true));
    p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignCenter, ext);
  } else if (pi.cat == 2) {
    QRectF r(art.left() + 2, art.top() + 4, art.width() - 4, art.height() - 8);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(118));
    g.setColorAt(1, c.darker(108));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(r);
    p.setPen(Stroke(Qt::white, 2.4));
    const QPointF m = r.center();
    p.drawLine(m + QPointF(6, -11), m + QPointF(6, 6));
    p.drawLine(m + QPointF(6, -11), m + QPointF(-3, -8));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(m + QPointF(1.8, 7), 5, 4);
  } else {
    DrawDevice(p, art, pi.device, pi.body);
  }
  // Label.
  p.setPen(kInk);
  p.setFont(Font(11, true));
  const QString label = QString(pi.label);
  QRectF lr(4, 70, 74, 30);
  if (pi.cat == 1 || pi.cat == 2) {
    p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop, label.toUpper());
    p.setPen(kMuted);
    p.setFont(Font(10));
    p.drawText(QRectF(4, 85, 74, 16), Qt::AlignHCenter | Qt::AlignTop, pi.cat == 1 ? "Video" : "Audio");
  } else {
    // Device names may be too long for the 74 pixel card, so they wrap inside a box 30 high, room
    // for two lines at this font size.
    p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, label);
  }
  p.end();
  Save(img.convertToFormat(QImage::Format_RGB32), QString("icons/%1.png").arg(pi.icon));
}

// Rows of categories 1 and 2 still have to fill in a device and a colour, but MakeProfileIcon does
// not read them there. A row's first string sets the file name, so two rows with the same one
// would overwrite each other.
void MakeProfileIcons() {
  const QColor silver(0xd9, 0xdd, 0xe3), dark(0x3b, 0x40, 0x48), white(0xf5, 0xf6, 0xf8);
  const std::vector<ProfileIcon> icons = {
      {"avi", 1, "avi", Device::Phone, silver},     {"mpg", 1, "mpg", Device::Phone, silver},
      {"mp4", 1, "mp4", Device::Phone, silver},     {"wmv", 1, "wmv", Device::Phone, silver},
      {"mkv", 1, "mkv", Device::Phone, silver},     {"mov", 1, "mov", Device::Phone, silver},
      {"m4v", 1, "m4v", Device::Phone, silver},     {"asf", 1, "asf", Device::Phone, silver},
      {"dv", 1, "dv", Device::Phone, silver},       {"3gp", 1, "3gp", Device::Phone, silver},
      {"3gp2", 1, "3g2", Device::Phone, silver},    {"mp3", 2, "mp3", Device::Phone, silver},
      {"ac3", 2, "ac3", Device::Phone, silver},     {"aac", 2, "aac", Device::Phone, silver},
      {"wma", 2, "wma", Device::Phone, silver},     {"wav", 2, "wav", Device::Phone, silver},
      {"mka", 2, "mka", Device::Phone, silver},     {"ogg", 2, "ogg", Device::Phone, silver},
      {"au", 2, "au", Device::Phone, silver},       {"aiff", 2, "aiff", Device::Phone, silver},
      {"flac", 2, "flac", Device::Phone, silver},   {"m4a", 2, "m4a", Device::Phone, silver},
      {"iphone5", 3, "iPhone 5", Device::Phone, dark},
      {"iphone4s", 3, "iPhone 4S", Device::Phone, white},
      {"iphone4", 3, "iPhone 4", Device::Phone, dark},
      {"iphone3gs", 3, "iPhone 1-3GS", Device::Phone, dark},
      {"ipadmini", 3, "iPad mini", Device::Tablet, white},
      {"newipad", 3, "New iPad", Device::Tablet, dark},
      {"ipad2", 3, "iPad 2", Device::Tablet, silver},
      {"ipad", 3, "iPad", Device::Tablet, dark},
      {"itouch5", 3, "iPod Touch 5", Device::Player, QColor(0xe8, 0x5d, 0x7a)},
      {"itouch4", 3, "iPod Touch 4", Device::Player, white},
      {"itouch3", 3, "iPod Touch 1-3", Device::Player, dark},
      {"ipodnano", 3, "iPod nano", Device::Player, QColor(0x4c, 0xa8, 0xd8)},
      {"ipodclassic", 3, "iPod classic", Device::Classic, silver},
      {"newappletv", 3, "New Apple TV", Device::Tv, dark},
      {"appletv2", 3, "Apple TV 2", Device::Tv, dark},
      {"appletv", 3, "Apple TV", Device::Tv, silver},
  };
  for (const auto& i : icons) MakeProfileIcon(i);
}

// ---- Other pictures ---------------------------------------------------------

void MakeProfileBar() {
  const int fw = 622, h = 21;
  QImage img = NewImage(fw * 4, h, kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 4; ++k) {
    p.save();
    p.translate(k * fw, 0);
    const QRectF r(0, 0, fw, h);
    QColor fill = k == 1 ? QColor(0xee, 0xf4, 0xfd) : k == 2 ? QColor(0xdc, 0xe9, 0xfa) : kPanel;
    QColor border = k == 1 || k == 2 ? kAccent : QColor(0xc3, 0xc8, 0xd2);
    // Each frame is painted white first, so the corners outside the rounded border take the panel
    // colour. In the opaque file they would otherwise have to be transparent.
    p.fillRect(r, kPanel);
    RoundRect(p, r, 3.5, fill, border);
    // The drop-down hint at the right end.
    p.fillRect(QRectF(fw - 19, 4, 1, h - 8), k == 1 || k == 2 ? QColor(0xb7, 0xcf, 0xee) : kLine);
    GlyphChevronDown(p, QRectF(fw - 17, 0, 16, h), k == 1 || k == 2 ? kAccentDark : kMuted);
    p.restore();
  }
  p.end();
  Save(img.convertToFormat(QImage::Format_RGB32), "profile_bar.png");
}

// Ends up opaque: the gradient covers the whole picture before the mark and the text are laid over
// it.
void MakeSplash() {
  const int w = 420, h = 160;
  QImage img = NewImage(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(0x1f, 0x2a, 0x3a));
  g.setColorAt(1, QColor(0x16, 0x4a, 0x86));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRect(0, 0, w, h);
  // Tiles drifting off a disc, the program's mark.
  const QPointF c(88, 80);
  QRadialGradient disc(c, 52);
  disc.setColorAt(0, QColor(0x9b, 0xd0, 0xff));
  disc.setColorAt(0.7, QColor(0x3f, 0x8f, 0xe2));
  disc.setColorAt(1, QColor(0x2a, 0x6c, 0xc0));
  p.setBrush(disc);
  p.drawEllipse(c, 50, 50);
  p.setBrush(QColor(0x1c, 0x2d, 0x45));
  p.drawEllipse(c, 9, 9);
  p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(c.x() - 36, c.y() - 36, 72, 72), 20 * 16, 70 * 16);
  p.drawArc(QRectF(c.x() - 26, c.y() - 26, 52, 52), 200 * 16, 60 * 16);
  p.setPen(Qt::NoPen);
  const QPointF tiles[] = {{128, 40}, {146, 30}, {141, 54}, {162, 44}};
  const int alphas[] = {230, 170, 130, 90};
  for (int i = 0; i < 4; ++i) {
    p.setBrush(QColor(255, 255, 255, alphas[i]));
    // Moving to the tile's centre before turning makes it spin in place, as the square is drawn
    // around 0. Turned about the picture's corner it would land elsewhere. The angle grows by 9
    // from 18 to 45 degrees while the alpha falls from 230 to 90, so the tiles seem to tumble and
    // fade.
    p.save();
    p.translate(tiles[i]);
    p.rotate(18 + i * 9);
    p.drawRoundedRect(QRectF(-6, -6, 12, 12), 2.5, 2.5);
    p.restore();
  }
  p.setPen(Qt::white);
  p.setFont(Font(34, true));
  p.drawText(QRect(168, 44, 240, 44), Qt::AlignLeft | Qt::AlignVCenter, "Tessaline");
  p.setPen(QColor(0xb8, 0xd3, 0xf2));
  p.setFont(Font(13));
  p.drawText(QRect(170, 88, 240, 20), Qt::AlignLeft | Qt::AlignVCenter, "DVD Ripper & Video Converter");
  p.setPen(QColor(0x8a, 0xa3, 0xc2));
  p.setFont(Font(11));
  p.drawText(QRect(170, 128, 236, 16), Qt::AlignLeft | Qt::AlignVCenter, "Version 2.0   \u00b7   Starting\u2026");
  p.end();
  Save(img.convertToFormat(QImage::Format_RGB32), "splash.png");
}

// Already opaque when returned, because main both saves it and cuts the close button's background
// from it. That button lies at (388, 4) and is 33 high, well within the dark band of 150.
QImage AboutBackground() {
  const int w = 431, h = 267;
  QImage img = NewImage(w, h, kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0, QColor(0x1f, 0x2a, 0x3a));
  g.setColorAt(1, QColor(0x16, 0x4a, 0x86));
  p.fillRect(QRect(0, 0, w, 150), g);
  const QPointF c(62, 74);
  QRadialGradient disc(c, 38);
  disc.setColorAt(0, QColor(0x9b, 0xd0, 0xff));
  disc.setColorAt(1, QColor(0x2a, 0x6c, 0xc0));
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(c, 36, 36);
  p.setBrush(QColor(0x1c, 0x2d, 0x45));
  p.drawEllipse(c, 7, 7);
  p.setPen(Qt::white);
  p.setFont(Font(28, true));
  p.drawText(QRect(116, 40, 300, 36), Qt::AlignLeft | Qt::AlignVCenter, "Tessaline");
  p.setPen(QColor(0xb8, 0xd3, 0xf2));
  p.setFont(Font(13));
  p.drawText(QRect(118, 76, 300, 20), Qt::AlignLeft | Qt::AlignVCenter, "Version 2.0");
  p.setFont(Font(11));
  p.drawText(QRect(118, 98, 300, 18), Qt::AlignLeft | Qt::AlignVCenter,
             "DVD ripper and media converter for Linux");
  p.setPen(kMuted);
  p.setFont(Font(11));
  p.drawText(QRect(10, 160, 410, 36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             "Converts DVD titles and video or audio files for phones, tablets, players "
             "and common formats.");
  p.fillRect(QRect(10, 194, 411, 1), kLine);
  p.setPen(QColor(0xa4, 0xab, 0xb6));
  p.drawText(QRect(10, 246, 410, 16), Qt::AlignLeft | Qt::AlignVCenter, "\u00a9 The Tessaline developers");
  p.setPen(kLine);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
  p.end();
  return img.convertToFormat(QImage::Format_RGB32);
}

// The trough inside its one pixel border measures 331 by 10, the size of the frames made by
// MakeLoadFrames. A change to one needs the same change to the other.
QImage WaitBackground() {
  const int w = 353, h = 93;
  QImage img = NewImage(w, h, kSettings);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TitleBar(p, w, 22, "Tessaline");
  p.setPen(kInk);
  p.setFont(Font(12, true));
  p.drawText(QRect(12, 28, 330, 20), Qt::AlignLeft | Qt::AlignVCenter, "Working, please wait\u2026");
  RoundRect(p, QRectF(10, 53, 333, 12), 4, kPanel, kLine);
  p.setPen(kLine);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
  p.end();
  return img.convertToFormat(QImage::Format_RGB32);
}

// Writes load_00.png to load_19.png straight into the given folder, not through Save, which would
// put the pictures folder in front. The motion is laid out so that the last frame leads back to
// the first without a jump.
void MakeLoadFrames(const QString& dir) {
  QDir().mkpath(dir);
  const int w = 331, h = 10, frames = 20;
  for (int f = 0; f < frames; ++f) {
    QImage img = NewImage(w, h, kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, w, h), QColor(0xe8, 0xee, 0xf6));
    // A bright band sweeping left to right over soft stripes.
    for (int x = -20 + (f * 2) % 20; x < w; x += 20) {
      QPainterPath s;
      s.moveTo(x, h);
      s.lineTo(x + 10, 0);
      s.lineTo(x + 18, 0);
      s.lineTo(x + 8, h);
      s.closeSubpath();
      p.fillPath(s, QColor(0xd3, 0xe1, 0xf2));
    }
    // The middle of the band goes from 80 left of the picture towards 80 right of it, 24.55 pixels
    // a frame. In frame 0 the band covers -160 to 0 and is out of sight, just as it would be in a
    // frame 20, which closes the loop. Dividing by a double keeps the fractions of a step.
    const double cx = -80 + (w + 160) * f / double(frames);
    QLinearGradient g(cx - 80, 0, cx + 80, 0);
    g.setColorAt(0, QColor(0x2f, 0x7d, 0xd1, 0));
    g.setColorAt(0.5, QColor(0x2f, 0x7d, 0xd1, 255));
    g.setColorAt(1, QColor(0x2f, 0x7d, 0xd1, 0));
    p.fillRect(QRectF(cx - 80, 0, 160, h), g);
    p.end();
    img.convertToFormat(QImage::Format_RGB32).save(QString("%1/load_%2.png").arg(dir).arg(f, 2, 10, QChar('0')));
  }
}

// Pictures for the item list. Those meant for a selected row are filled with the light blue of
// that row and the others with the panel white, so that they join the row they are laid on; the
// colours must be changed together.
void MakeListPictures() {
  // Rows of the item list: ordinary and selected.
  for (int sel = 0; sel < 2; ++sel) {
    QImage img = NewImage(528, 118, kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (sel) {
      RoundRect(p, QRectF(2, 3, 524, 112), 6, QColor(0xea, 0xf2, 0xfd), QColor(0xb7, 0xcf, 0xee));
      p.fillRect(QRect(2, 12, 3, 94), kAccent);
    } else {
      p.fillRect(QRect(8, 117, 512, 1), QColor(0xe6, 0xe9, 0xee));
    }
    // Common to both rows, so the divider does not move when the selection changes.
    p.fillRect(QRect(310, 36, 1, 56), QColor(0xdd, 0xe2, 0xea));
    p.end();
    Save(img.convertToFormat(QImage::Format_RGB32), sel ? "list_2.png" : "list_1.png");
  }
  for (int sel = 0; sel < 2; ++sel)
    for (int on = 0; on < 2; ++on) {
      QImage img = NewImage(36, 36, sel ? QColor(0xea, 0xf2, 0xfd) : kPanel);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF box(9, 9, 18, 18);
      if (on) {
        RoundRect(p, box, 4, kAccent, kAccentDark);
        p.setPen(Stroke(Qt::white, 2.2));
        p.drawLine(QPointF(13, 18.5), QPointF(16.5, 22));
        p.drawLine(QPointF(16.5, 22), QPointF(23, 14));
      } else {
        RoundRect(p, box, 4, Qt::white, QColor(0xa9, 0xb0, 0xbb));
      }
      p.end();
      // The "yes" in the name stands for a selected row and the last part for the tick:
      // check_yes_false.png is an empty box on a selected row.
      const QString name = QString(sel ? "check_yes_%1.png" : "check_%1.png").arg(on ? "true" : "false");
      Save(img.convertToFormat(QImage::Format_RGB32), name);
    }
  for (int ok = 0; ok < 2; ++ok) {
    // One pixel wide is enough, as the gradient changes only from top to bottom and the column can
    // be repeated or stretched sideways.
    QImage img = NewImage(1, 15);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 15);
    g.setColorAt(0, ok ? QColor(0x8e, 0xdc, 0xb0) : QColor(0x8c, 0xc3, 0xf4));
    g.setColorAt(1, ok ? QColor(0x3c, 0xb0, 0x74) : QColor(0x3a, 0x8c, 0xe0));
    p.fillRect(QRect(0, 0, 1, 15), g);
    p.end();
    Save(img.convertToFormat(QImage::Format_RGB32), ok ? "progress_ok.png" : "progress.png");
  }
  // Effects and crop marks, selected and ordinary row.
  for (int i = 0; i < 4; ++i) {
    // Even numbers are for the selected row, and the first two are stars, the last two crop marks.
    // So list_mark_2.png is the crop mark on a selected row and list_mark_1.png the star on an
    // ordinary one.
    const bool sel = i % 2 == 0;
    QImage img = NewImage(24, 29, sel ? QColor(0xea, 0xf2, 0xfd) : kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = i < 2 ? QColor(0x9b, 0x59, 0xd0) : QColor(0xe0, 0x8a, 0x2b);
    RoundRect(p, QRectF(2, 4, 20, 20), 5, c);
    if (i < 2) {
      QPainterPath star;
      for (int k = 0; k < 8; ++k) {
        // Eight points 45 degrees apart, long and short in turn, give a star with four rays, the
        // first pointing up.
        const double a = -M_PI / 2 + k * M_PI / 4;
        const double rad = k % 2 ? 2.5 : 6.5;
        const QPointF pt = QPointF(12, 14) + QPointF(std::cos(a) * rad, std::sin(a) * rad);
        k ? star.lineTo(pt) : star.moveTo(pt);
      }
      star.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawPath(star);
    } else {
      p.setPen(Stroke(Qt::white, 1.8));
      p.drawLine(QPointF(8, 7.5), QPointF(8, 18));
      p.drawLine(QPointF(8, 18), QPointF(18.5, 18));
      p.drawLine(QPointF(5.5, 10), QPointF(16, 10));
      p.drawLine(QPointF(16, 10), QPointF(16, 20.5));
    }
    p.end();
    Save(img.convertToFormat(QImage::Format_RGB32), QString("list_mark_%1.png").arg(i));
  }
}

QImage EmptyListPicture() {
  // Covers the preview and the list while nothing is loaded: placed at
  // (8, 95), it draws one panel over exactly the place of the two.
  const int w = 862, h = 286;
  QImage img = NewImage(w, h, kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // In this picture x -1 and y 3 are x 7 and y 98 of the main window, the corner of the preview
  // panel. The left border therefore falls one column outside the picture, where the border of the
  // main background stays in view.
  Panel(p, QRect(-1, 3, 862, 281));
  const QPointF c(w / 2.0, 110);
  QRadialGradient disc(c, 46);
  disc.setColorAt(0, QColor(0xd4, 0xe6, 0xfb));
  disc.setColorAt(1, QColor(0xa9, 0xca, 0xf1));
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(c, 44, 44);
  p.setBrush(kPanel);
  p.drawEllipse(c, 8, 8);
  p.setPen(kInk);
  p.setFont(Font(16, true));
  p.drawText(QRect(0, 166, w, 24), Qt::AlignHCenter | Qt::AlignVCenter, "Nothing loaded yet");
  p.setPen(kMuted);
  p.setFont(Font(12));
  p.drawText(QRect(0, 192, w, 40), Qt::AlignHCenter | Qt::AlignTop,
             "Click \u201cLoad DVD\u201d to read the titles of a disc, a VIDEO_TS folder or an ISO image,\n"
             "or \u201cLoad Video\u201d to convert video and audio files.");
  p.end();
  return img.convertToFormat(QImage::Format_RGB32);
}

// The marks of the skinned controls (the style sheet's images): the check
// box tick, white on the accent fill, and the list arrow, normal and disabled.
void MakeControlMarks() {
  QImage tick = NewImage(11, 11);
  {
    // The inner block ends the painter's life before the tick is saved.
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Stroke(Qt::white, 1.7));
    QPainterPath path;
    path.moveTo(2.3, 5.6);
    path.lineTo(4.6, 7.9);
    path.lineTo(8.8, 3.1);
    p.drawPath(path);
  }
  Save(tick, "skin_check.png");
  for (int disabled = 0; disabled < 2; ++disabled) {
    QImage arrow = NewImage(9, 5);
    QPainter p(&arrow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Stroke(disabled ? kFaint : kMuted, 1.4));
    QPainterPath path;
    path.moveTo(1, 0.8);
    // With a pen of 1.4 and round joins the tip reaches 4.1 plus 0.7, or 4.8, just inside the
    // height of 5. A thicker pen would be cut off.
    path.lineTo(4.5, 4.1);
    path.lineTo(8, 0.8);
    p.drawPath(path);
    p.end();
    Save(arrow, disabled ? "skin_arrow_disabled.png" : "skin_arrow.png");
  }
}

}  // namespace

// Backgrounds come first, because the button strips, trim handles and mode pictures are cut from
// them. The makers called at the end depend only on the folders.
int main(int argc, char** argv) {
  // Must exist before any text is drawn, as Qt's fonts need it. It also takes the options it knows
  // out of argc and argv, so the count is checked only afterwards.
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_artwork <pictures folder> <gif frame folder>\n");
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_out);

  const QImage duan = MainBackground(false), back = MainBackground(true);
  Save(duan.convertToFormat(QImage::Format_RGB32), "main_duan.png");
  Save(back.convertToFormat(QImage::Format_RGB32), "main_back.png");
  const QImage about = AboutBackground();
  Save(about, "about_back.png");
  Save(WaitBackground(), "wait_back.png");
  const QImage dialog = DialogBackground(353, 152, "Load DVD");
  Save(dialog.convertToFormat(QImage::Format_RGB32), "dialog_back.png");
  const QImage edit = DialogBackground(750, 608, "Edit");
  Save(edit.convertToFormat(QImage::Format_RGB32), "edit_back.png");
  Save(EmptyListPicture(), "logo_panel.png");

  // Each lambda holds its own QImage, which shares the pixels with the original, so passing them
  // into the table copies no picture.
  auto main = [duan] { return duan; };
  auto dlg = [dialog] { return dialog; };
  auto edt = [edit] { return edit; };
  auto abt = [about] { return about; };
  auto speaker = [](QPainter& p, QRectF r, QColor c) { GlyphSpeaker(p, r, c, false); };
  auto mute = [](QPainter& p, QRectF r, QColor c) { GlyphSpeaker(p, r, c, true); };
  // Each row gives the file, frame size, look, glyph, caption, background and place. Buttons that
  // take turns, such as play and pause, convert and cancel, or sound and mute, have the same size
  // and place, so swapping them moves nothing. Others touch: the disc button ends at x 126, where
  // its list button starts.
  const std::vector<ButtonSpec> buttons = {
      // Main window chrome.
      {"btn_minimize.png", 32, 20, Look::Title, GlyphMinimize, "", main, {780, 1}},
      {"btn_close.png", 49, 20, Look::TitleClose, GlyphClose, "", main, {816, 1}},
      {"btn_edit.png", 109, 62, Look::Tool, GlyphScissors, "Edit", main, {474, 31}},
      {"btn_options.png", 141, 62, Look::Tool, GlyphGear, "Options", main, {583, 31}},
      {"btn_info.png", 38, 62, Look::Tool, GlyphInfo, "", main, {829, 31}},
      {"btn_expand.png", 860, 15, Look::Bar, GlyphUpDown, "Settings", main, {8, 492}},
      {"btn_folder_choose.png", 29, 25, Look::Small, GlyphFolder, "", main, {540, 439}},
      {"btn_folder_open.png", 73, 25, Look::Small, nullptr, "Open", main, {573, 439}},
      {"btn_after_action.png", 73, 25, Look::Small, GlyphFlag, "After", main, {649, 439}},
      // Loading and the list, in the toolbar.
      {"btn_dvd.png", 118, 62, Look::Tool, GlyphDisc, "Load DVD", main, {8, 31}},
      {"btn_dvd_select.png", 22, 62, Look::Tool, GlyphChevronDown, "", main, {126, 31}},
      {"btn_add_video.png", 118, 62, Look::Tool, GlyphAddFile, "Load Video", main, {154, 31}},
      {"btn_clear.png", 96, 62, Look::Tool, GlyphTrash, "Clear", main, {278, 31}},
      // Conversion.
      {"btn_run.png", 104, 104, Look::Primary, GlyphPlay, "Convert", main, {739, 384}},
      {"btn_cancel.png", 104, 104, Look::Danger, GlyphStop, "Cancel", main, {739, 384}},
      // Preview controls, on the preview panel.
      {"btn_play.png", 37, 36, Look::Flat, GlyphPlay, "", main, {71, 334}},
      {"btn_pause.png", 37, 36, Look::Flat, GlyphPause, "", main, {71, 334}},
      {"btn_stop.png", 37, 36, Look::Flat, GlyphStop, "", main, {110, 334}},
      {"btn_snap.png", 30, 36, Look::Flat, GlyphCamera, "", main, {196, 334}},
      {"btn_snap_menu.png", 13, 36, Look::Flat, GlyphChevronDown, "", main, {226, 334}},
      {"btn_sound.png", 26, 24, Look::Flat, speaker, "", main, {161, 299}},
      {"btn_mute.png", 26, 24, Look::Flat, mute, "", main, {161, 299}},
      // Small windows.
      {"btn_about_close.png", 34, 33, Look::Title, GlyphClose, "", abt, {388, 4}},
      {"btn_ok.png", 92, 33, Look::Small, nullptr, "OK", dlg, {238, 116}},
      {"btn_browse.png", 29, 25, Look::Small, GlyphFolder, "", dlg, {0, 40}},
      // Edit window.
      {"btn_edit_play.png", 27, 27, Look::Flat, GlyphPlay, "", edt, {25, 426}},
      {"btn_edit_pause.png", 27, 27, Look::Flat, GlyphPause, "", edt, {25, 426}},
      {"btn_edit_stop.png", 27, 27, Look::Flat, GlyphStop, "", edt, {64, 426}},
      {"btn_edit_start.png", 27, 27, Look::Flat, GlyphBracketLeft, "", edt, {106, 426}},
      {"btn_edit_end.png", 27, 27, Look::Flat, GlyphBracketRight, "", edt, {145, 426}},
      {"btn_edit_reset.png", 115, 25, Look::Small, nullptr, "Reset All", edt, {506, 565}},
      {"btn_edit_close.png", 75, 25, Look::Small, nullptr, "Close", edt, {628, 565}},
  };
  for (const auto& b : buttons) MakeButton(b);

  // Trim handles: a small flag over the timeline.
  for (int side = 0; side < 2; ++side) {
    QImage strip = NewImage(12 * 4, 17);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 4; ++k) {
      // Each handle is cut from the edit background at its own end, x 11 or x 722, and repeated
      // under the four frames, as MakeButton does. The flag does not fill its frame, so the
      // background shows below its slanted sides.
      p.drawImage(k * 12, 0, edit.copy(side ? 722 : 11, 386, 12, 17));
      const QColor c = k == 3 ? kFaint : k == 1 ? kAccent.lighter(115) : k == 2 ? kAccentDark : kAccent;
      QPainterPath h;
      h.moveTo(k * 12 + 1, 1);
      h.lineTo(k * 12 + 11, 1);
      h.lineTo(k * 12 + 11, 11);
      h.lineTo(k * 12 + 6, 16);
      h.lineTo(k * 12 + 1, 11);
      h.closeSubpath();
      p.setPen(QPen(c.darker(115), 1));
      p.setBrush(c);
      p.drawPath(h);
    }
    p.end();
    Save(strip.convertToFormat(QImage::Format_RGB32), side ? "btn_trim_end.png" : "btn_trim_start.png");
  }
  // The edit window's two mode pictures: normal, hover, selected.
  for (int mode = 0; mode < 2; ++mode) {
    QImage strip = NewImage(99 * 3, 46);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 3; ++k) {
      // The frames are 46 high and start at y 461 and 508, which leaves one row of background
      // between the two pictures. There are three frames here, not four, and the third means
      // selected.
      p.drawImage(k * 99, 0, edit.copy(7, mode ? 508 : 461, 99, 46));
      const QRectF r(k * 99 + 1, 1, 97, 44);
      if (k == 2) RoundRect(p, r, 6, kAccent, kAccentDark);
      else RoundRect(p, r, 6, k == 1 ? QColor(0xe9, 0xf1, 0xfb) : kPanel, k == 1 ? kAccent : kLine);
      const QColor ink = k == 2 ? Qt::white : k == 1 ? kAccentDark : kInk;
      // The two lambdas have different types, so each is wrapped in Glyph to give the conditional
      // a common one. Effect is a circle with two hands; crop is made of both brackets.
      Glyph g = mode ? Glyph([](QPainter& pp, QRectF rr, QColor cc) {
                         pp.setPen(Stroke(cc, 1.6));
                         pp.setBrush(Qt::NoBrush);
                         pp.drawEllipse(rr.adjusted(2, 2, -2, -2));
                         pp.drawLine(rr.center(), rr.center() + QPointF(0, -rr.height() / 2 + 2));
                         pp.drawLine(rr.center(), rr.center() + QPointF(rr.width() / 2 - 3, 2));
                       })
                     : Glyph([](QPainter& pp, QRectF rr, QColor cc) { GlyphBracketLeft(pp, rr, cc); GlyphBracketRight(pp, rr.translated(4, 0), cc); });
      g(p, QRectF(k * 99 + 12, 13, 20, 20), ink);
      p.setPen(ink);
      p.setFont(Font(13, true));
      p.drawText(QRectF(k * 99 + 38, 0, 60, 46), Qt::AlignVCenter | Qt::AlignLeft, mode ? "Effect" : "Crop");
    }
    p.end();
    Save(strip.convertToFormat(QImage::Format_RGB32), mode ? "edit_effect_mode.png" : "edit_crop_mode.png");
  }

  MakeProfileBar();
  MakeCategoryIcons();
  MakeProfileIcons();
  MakeSplash();
  MakeListPictures();
  MakeControlMarks();
  // The only maker that gets the second folder; it creates that folder itself if needed.
  MakeLoadFrames(QString::fromLocal8Bit(argv[2]));
  return 0;
}
