// Every window is drawn from the pictures compiled into the program. The
// test renders each one as a user would see it (outside the rounded outline
// transparent) and checks that its artwork is there; with
// TESS_SCREENSHOT_DIR set it also writes the pictures as screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "app/about_window.h"
#include "app/busy_window.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/splash.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// Draws the widget with grab() and then applies its window mask by hand, so pixels outside the
// mask end with alpha 0. The screenshot file is named after objectName(), so callers set a
// distinct name before each call or a later picture overwrites an earlier one.
QImage Shot(QWidget* w) {
  QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  if (!w->mask().isEmpty()) {
    QImage cut(img.size(), QImage::Format_ARGB32);
    cut.fill(Qt::transparent);
    QPainter p(&cut);
    p.setClipRegion(w->mask());
    p.drawImage(0, 0, img);
    // Painting ends before img takes over the data of cut; otherwise p would still be active on
    // it.
    p.end();
    img = cut;
  }
  const QByteArray dir = qgetenv("TESS_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(dir));
    img.save(QString::fromLocal8Bit(dir) + "/" + w->objectName() + ".png");
  }
  return img;
}

// Rendered pictures are not one flat colour: the artwork was found.
bool HasArtwork(const QImage& img) {
  // One pixel at half width and a third of the height is the reference, and every seventh pixel
  // both ways is compared with it. An image of 877 by 516 gives 126 * 74 = 9324 samples, of which
  // 51 must differ; transparent pixels outside the mask count as differing too.
  QColor first = img.pixelColor(img.width() / 2, img.height() / 3);
  int differing = 0;
  for (int y = 0; y < img.height(); y += 7)
    for (int x = 0; x < img.width(); x += 7)
      if (img.pixelColor(x, y) != first) ++differing;
  return differing > 50;
}

TEST(WindowPictures, EveryWindowShowsItsArtworkAtItsSize) {
  // Declared before the form, so both are destroyed after it.
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  settings.values["Setup/OutputDIR"] = "/home/user/Videos/Tessaline";
  TForm1 form(desktop.Services(), settings.Access());
  ASSERT_TRUE(form.Created());
  form.show();
  form.setObjectName("main");
  const QImage main = Shot(&form);
  // grab() works in device pixels, so this size assumes a device pixel ratio of 1.
  EXPECT_EQ(main.size(), QSize(877, 516));
  EXPECT_TRUE(HasArtwork(main));
  EXPECT_EQ(qAlpha(main.pixel(0, 0)), 0);  // rounded corner
  EXPECT_EQ(qAlpha(main.pixel(438, 10)), 255);
  for (TVornButton* b : {form.VornButton6, form.CloseButton, form.Edit_button, form.Option_button,
                         form.VornButton4, form.VornButton5, form.VornButton1, form.VornButton2})
    EXPECT_FALSE(b->Picture().isNull());
  // Edit_button ends at 474 + 109 = 583, exactly where Option_button begins.
  EXPECT_EQ(form.Edit_button->geometry(), QRect(474, 31, 109, 62));
  EXPECT_EQ(form.Option_button->geometry(), QRect(583, 31, 141, 62));
  EXPECT_EQ(form.VornButton5->geometry(), QRect(8, 492, 860, 15));

  form.VornButton5Click();
  // A new name keeps main.png from being overwritten by the taller picture.
  form.setObjectName("main_expanded");
  const QImage tall = Shot(&form);
  EXPECT_EQ(tall.size(), QSize(877, 680));
  EXPECT_TRUE(HasArtwork(tall));

  TForm_about about;
  about.setObjectName("about");
  about.show();
  EXPECT_TRUE(HasArtwork(Shot(&about)));
  EXPECT_EQ(about.ver->text(), "2.0");
  EXPECT_FALSE(about.ver->isVisible());

  TForm_wait wait;
  wait.setObjectName("busy");
  EXPECT_TRUE(wait.HasAnimation());
  wait.ShowBusy();
  EXPECT_TRUE(wait.Timer1.isActive());
  // qWait runs the event loop, so Timer1 can fire during these 600 ms; a plain sleep would block
  // it.
  for (int i = 0; i < 6; ++i) QTest::qWait(100);
  EXPECT_TRUE(HasArtwork(Shot(&wait)));
  wait.close();
  EXPECT_FALSE(wait.Timer1.isActive());

  TLOGO_FLASH splash;
  splash.setObjectName("splash");
  // The splash is never shown here: grab() also renders a hidden widget.
  EXPECT_TRUE(HasArtwork(Shot(&splash)));
}

TEST(WindowPictures, ProfileIconsAndStripsHaveTheirSizes) {
  const char* icons[] = {"avi", "mpg", "mp4", "wmv", "mkv", "mov", "m4v", "asf", "dv", "3gp",
                         "3gp2", "mp3", "ac3", "aac", "wma", "wav", "mka", "ogg", "au", "aiff",
                         "flac", "m4a", "iphone5", "iphone4s", "iphone4", "iphone3gs", "ipadmini",
                         "newipad", "ipad2", "ipad", "itouch5", "itouch4", "itouch3", "ipodnano",
                         "ipodclassic", "newappletv", "appletv2", "appletv"};
  // A picture missing from the resources loads as a null image of size 0 by 0, so the size check
  // catches that as well.
  for (const char* name : icons)
    EXPECT_EQ(QImage(QString(":/pictures/icons/%1.png").arg(name)).size(), QSize(82, 107)) << name;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(QImage(QString(":/pictures/rootpro_%1.png").arg(i)).size(), QSize(16, 16));
  EXPECT_EQ(QImage(":/pictures/profile_bar.png").size(), QSize(2488, 21));
  EXPECT_EQ(QImage(":/pictures/btn_run.png").size(), QSize(416, 104));
}

}  // namespace
}  // namespace tess
