// The main window's shell: expanding with the outline following, dragging
// by the background, the output folder row and the information menu.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// desktop and settings are declared before form, so they outlive it: the form is built on the
// services and access they hand out. Each test gets a fresh set.
class MainWindowShell : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    form->show();
    settings.writes.clear();  // the first showing's update schedule
  }
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
};

TEST_F(MainWindowShell, ExpandAndCollapseSwapBackgroundsAndReshapeTheOutline) {
  const QPoint where = form->pos();
  // Checks the window mask for a height h: it spans the full 877 by h, the four corner pixels are
  // cut away, and points just inside the rounding or halfway down the left edge remain. For h =
  // 516 the last point is (876, 510).
  auto checkOutline = [&](int h) {
    const QRegion m = form->mask();
    EXPECT_EQ(m.boundingRect(), QRect(0, 0, 877, h));
    for (QPoint corner : {QPoint(0, 0), QPoint(876, 0), QPoint(0, h - 1), QPoint(876, h - 1)})
      EXPECT_FALSE(m.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(m.contains(QPoint(4, 4)));
    EXPECT_TRUE(m.contains(QPoint(0, h / 2)));
    EXPECT_TRUE(m.contains(QPoint(876, h - 6)));
  };
  checkOutline(516);
  EXPECT_TRUE(form->MAIN_DUAN->isVisible());
  // The same handler expands and collapses, so the second round shows that a full cycle leaves
  // nothing behind that would upset the next one.
  for (int round = 0; round < 2; ++round) {
    form->VornButton5Click();
    EXPECT_EQ(form->height(), 680);
    EXPECT_TRUE(form->MAIN_BACK->isVisible());
    EXPECT_FALSE(form->MAIN_DUAN->isVisible());
    checkOutline(680);
    form->VornButton5Click();
    EXPECT_EQ(form->height(), 516);
    EXPECT_TRUE(form->MAIN_DUAN->isVisible());
    EXPECT_FALSE(form->MAIN_BACK->isVisible());
    checkOutline(516);
  }
  EXPECT_EQ(form->pos(), where);
}

// Pixels run from (0, 0) to (19, 11). On the top row x = 1 falls in the cut corner while x = 5 is
// past it. A zero width gives an empty region.
TEST(RoundedRegion, CutsNineByNineCorners) {
  const QRegion r = RoundedRegion(20, 12);
  EXPECT_EQ(r.boundingRect(), QRect(0, 0, 20, 12));
  EXPECT_FALSE(r.contains(QPoint(1, 0)));
  EXPECT_TRUE(r.contains(QPoint(5, 0)));
  EXPECT_TRUE(r.contains(QPoint(1, 5)));
  EXPECT_FALSE(r.contains(QPoint(19, 11)));
  EXPECT_TRUE(RoundedRegion(0, 5).isEmpty());
}

TEST_F(MainWindowShell, OnlyLeftAndMiddlePressesOnTheBackgroundMoveTheWindow) {
  int asked = 0;
  form->Dragger->StartSystemMove = [&](QWindow*) {
    ++asked;
    // Returning true says that the system has taken over the move, so the window does not follow
    // the pointer itself; the test merely counts the requests.
    return true;
  };
  QTest::mousePress(form->MAIN_DUAN, Qt::RightButton, {}, QPoint(300, 10));
  QTest::mouseRelease(form->MAIN_DUAN, Qt::RightButton, {}, QPoint(300, 10));
  EXPECT_EQ(asked, 0);
  QTest::mousePress(form->MAIN_DUAN, Qt::LeftButton, {}, QPoint(300, 10));
  QTest::mouseRelease(form->MAIN_DUAN, Qt::LeftButton, {}, QPoint(300, 10));
  QTest::mousePress(form->MAIN_DUAN, Qt::MiddleButton, {}, QPoint(300, 10));
  QTest::mouseRelease(form->MAIN_DUAN, Qt::MiddleButton, {}, QPoint(300, 10));
  EXPECT_EQ(asked, 2);
  // Where the system cannot move it, the window follows the pointer itself.
  form->Dragger->StartSystemMove = [](QWindow*) { return false; };
  const QPoint start = form->pos();
  QTest::mousePress(form->MAIN_DUAN, Qt::LeftButton, {}, QPoint(300, 10));
  // The global position is worked out while the window is still at start, so the pointer has
  // travelled from (300, 10) to (340, 30), and the window must move by (40, 20).
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 30), form->MAIN_DUAN->mapToGlobal(QPointF(340, 30)),
                   Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(form->MAIN_DUAN, &move);
  QTest::mouseRelease(form->MAIN_DUAN, Qt::LeftButton, {}, QPoint(340, 30));
  EXPECT_EQ(form->pos(), start + QPoint(40, 20));
}

TEST_F(MainWindowShell, ChoosingTheOutputFolderWritesItAtOnceAndCancelWritesNothing) {
  // An empty folder from the fake dialog stands for Cancel. The write list is empty at this point
  // because SetUp cleared it.
  desktop.folderToChoose.clear();
  form->VornButton1Click();
  EXPECT_TRUE(settings.writes.empty());
  desktop.folderToChoose = "/media/films";
  form->VornButton1Click();
  EXPECT_EQ(form->EDIT1->text(), "/media/films");
  EXPECT_EQ(settings.writes, (std::vector<std::string>{"Setup/OutputDIR=/media/films"}));
}

TEST_F(MainWindowShell, OpenShowsTheLastOutputFileSelectedWhileItExists) {
  QTemporaryDir dir;
  // Set after the form was built and still used by the click below, so the folder is read when
  // needed and not kept from the start.
  settings.values["Setup/OutputDIR"] = dir.path().toStdString();
  // Three clicks, three cases: no output yet opens the folder, an existing file is selected in it,
  // and a deleted one leads back to the folder although LastOutputFile still names it.
  form->VornButton2Click();
  const QString file = dir.path() + "/Title_1.mp4";
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  form->State.LastOutputFile = file.toStdString();
  form->VornButton2Click();
  QFile::remove(file);
  form->VornButton2Click();
  EXPECT_EQ(desktop.opened, (std::vector<QString>{"path:" + dir.path(), "select:" + file, "path:" + dir.path()}));
}

TEST_F(MainWindowShell, InformationMenuAndErrorsOfActions) {
  const QList<QAction*> actions = form->PopupMenu_info->actions();
  QStringList texts;
  for (QAction* a : actions)
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Help Content", "Email Support", "Product Info", "Check Latest Version", "About"}));
  form->HelpContent1->trigger();
  form->ProductInfo1->trigger();
  form->CheckUpdate1->trigger();
  // An ASSERT, since the lines below index the list and must not run when it is shorter.
  ASSERT_EQ(desktop.opened.size(), 3u);
  EXPECT_TRUE(desktop.opened[0].endsWith("/Help.html"));
  EXPECT_TRUE(desktop.opened[1].endsWith("/tessaline/"));
  EXPECT_TRUE(desktop.opened[2].endsWith("/tessaline/check-latest-version.html"));

  // An error of an action ends that action only, shown in a box.
  bool after = false;
  // The exception must not leave RunAction, and its what() text reaches the message box unchanged.
  // The second call shows that later actions still run.
  form->RunAction([] { throw std::runtime_error("Unable to write to /out/x.mp4"); });
  form->RunAction([&] { after = true; });
  EXPECT_EQ(desktop.messages, (std::vector<QString>{"Unable to write to /out/x.mp4"}));
  EXPECT_TRUE(after);
}

// Qt counts a minimised window as visible but a hidden one as not, so the two cases differ.
// Showing the main window while it is hidden would bring it up beside the edit window.
TEST_F(MainWindowShell, SecondStartRestoresAMinimisedWindowButNeverShowsAHiddenOne) {
  form->showMinimized();
  form->ActivateFromSecondStart();
  EXPECT_FALSE(form->isMinimized());
  form->hide();  // as while the edit window shows
  form->ActivateFromSecondStart();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace tess
