/*
 * Builds the windows, labels and header bands of the setup pages and paints their pictures with
 * QPainter at run time. PageFont supplies the font to windows, labels and the side picture's text,
 * and MakePageHeader assembles a band from MakeLabel and PageIcon. Widgets belong to the parent
 * they are given, which deletes them. No state is kept between calls, but a QApplication must
 * exist before a widget or pixmap is made.
 */
#include "setup/widgets/setup_look.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

namespace tess::setup {

QFont PageFont(int pointSize, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // Replaces the single family set above; Qt tries the names in order and falls back on the style
  // hint when none is installed.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

void SetUpToolWindow(QWidget* window, const QString& caption, int width, int height,
                     const QColor& background) {
  window->setWindowTitle(caption);
  window->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
  window->setFixedSize(width, height);
  window->setFont(PageFont());
  window->setAutoFillBackground(true);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, background);
  window->setPalette(pal);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int pointSize, bool bold) {
  auto* label = new QLabel(text, parent);
  label->setFont(PageFont(pointSize, bold));
  label->move(x, y);
  // Must follow setFont, since the size is measured in the current font. A longer text set later
  // needs another adjustSize.
  label->adjustSize();
  return label;
}

QWidget* MakePageHeader(QWidget* parent, int width, const QString& title, const QString& subtitle) {
  auto* band = new QWidget(parent);
  band->setGeometry(0, 0, width, 58);
  band->setAutoFillBackground(true);
  QPalette pal = band->palette();
  pal.setColor(QPalette::Window, Qt::white);
  band->setPalette(pal);
  MakeLabel(band, title, 16, 8, 8, true)->setObjectName("HeaderTitle");
  MakeLabel(band, subtitle, 24, 26)->setObjectName("HeaderSubtitle");
  auto* icon = new QLabel(band);
  icon->setPixmap(PageIcon());
  icon->setGeometry(width - 32 - 14, 13, 32, 32);
  // A child of the page, not of the band: the band covers rows 0 to 57, so it would clip a line at
  // 58. Hiding the returned band leaves this line showing.
  auto* rule = new QWidget(parent);
  rule->setGeometry(0, 58, width, 1);
  rule->setAutoFillBackground(true);
  pal.setColor(QPalette::Window, QColor(160, 160, 160));
  rule->setPalette(pal);
  return band;
}

QPixmap PageIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A disc over a box: the program converts discs.
  p.setPen(QPen(QColor(60, 60, 90), 1));
  p.setBrush(QColor(220, 200, 120));
  p.drawRoundedRect(QRectF(3.5, 14.5, 25, 15), 2, 2);
  QRadialGradient disc(QPointF(15, 12), 12);
  disc.setColorAt(0, QColor(250, 250, 255));
  disc.setColorAt(1, QColor(120, 150, 210));
  p.setBrush(disc);
  p.drawEllipse(QPointF(16, 12), 10, 10);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 12), 2.5, 2.5);
  return pixmap;
}

QPixmap SidePicture() {
  QPixmap pixmap(164, 312);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, 312);
  back.setColorAt(0, QColor(24, 54, 120));
  back.setColorAt(1, QColor(70, 140, 200));
  p.fillRect(pixmap.rect(), back);
  // Three discs rising, the product's mark.
  for (int i = 0; i < 3; ++i) {
    // Steps 22 right and 48 up: (60, 210), (82, 162), (104, 114). The centres lie about 53 apart
    // with radius 34, so a later disc overlaps the one before.
    const QPointF centre(82 + (i - 1) * 22, 210 - i * 48);
    QRadialGradient disc(centre - QPointF(8, 8), 40);
    disc.setColorAt(0, QColor(255, 255, 255, 230));
    disc.setColorAt(1, QColor(160, 190, 240, 200));
    p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    p.setBrush(disc);
    p.drawEllipse(centre, 34, 34);
    p.setBrush(QColor(24, 54, 120));
    p.drawEllipse(centre, 6, 6);
  }
  p.setPen(Qt::white);
  QFont font = PageFont(13, true);
  p.setFont(font);
  p.drawText(QRect(0, 262, 164, 24), Qt::AlignHCenter, QStringLiteral("Tessaline"));
  p.setFont(PageFont(8));
  p.drawText(QRect(0, 286, 164, 18), Qt::AlignHCenter, QStringLiteral("Quellmark Soft"));
  return pixmap;
}

SetupDialogs DefaultSetupDialogs() {
  SetupDialogs d;
  d.AskYesNo = [](QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Yes first, as the question boxes have always had it.
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No and gives false.
    return box.exec() == QMessageBox::Yes;
  };
  d.Inform = [](QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
  };
  return d;
}

// Input and timer handlers run inside this call, so the caller's state may change meanwhile. With
// ms at 0 the loop is skipped, but pending events are still handled once.
void PauseWithEvents(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // With 3 ms left it sleeps 3, not 5; the max stops a negative sleep when the handlers overran
    // the time.
    QThread::msleep(std::min<qint64>(5, std::max<qint64>(0, ms - clock.elapsed())));
  }
  QApplication::processEvents();
}

}  // namespace tess::setup
