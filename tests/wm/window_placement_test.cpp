// Popups, drop-downs and message boxes of the main window under a real
// window manager: each must open where the window is on the screen now (as
// the X server has it, not as the program last heard of it), after a start,
// after the edit window returns and after a drag of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QComboBox>
#include <QAbstractItemView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "edit/edit_window.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/splash.h"
#include "tests/app/qt_app.h"
#include "tests/media/fixture_paths.h"
#include "tests/wm/x_server.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"

namespace tess {
namespace {

using test::ServerOrigin;
using test::ServerPoint;
using test::ServerRect;

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run_under_wm.sh";
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    edit = std::make_unique<TForm_EDIT>(form->State);
    Form_EDIT = edit.get();
    Start();
  }
  // As the program starts: the splash runs modally before the window's
  // first showing (cut short here; its length does not matter).
  void Start() {
    {
      TLOGO_FLASH splash;
      CentreOnScreen(&splash);
      QTimer::singleShot(300, &splash, &QDialog::accept);
      splash.exec();
    }
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    Form_EDIT = nullptr;
    edit.reset();
    form.reset();
  }

  // Each popup of the window at its control, a drop-down at its list, a
  // message box centred on the window: each opened by the mouse as a user
  // opens it, the drop-down first, since a menu's opening would bring
  // Qt's record of the window's place in line and hide a wrong one.
  // With `shot`, the screen is saved under that name while the list is open.
  void ExpectEverythingAtTheWindow(const char* when, const char* shot = nullptr) {
    SCOPED_TRACE(when);
    // The lists sit in the settings panel, which the "Settings" button opens.
    ASSERT_FALSE(form->Expanded());
    ASSERT_TRUE(test::ClickMouse(ServerPoint(form->VornButton5, form->VornButton5->rect().center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerRect(form.get()).height() == TForm1::kExpandedHeight; }, 3000));
    QComboBox* combo = form->Video_size1;
    combo->setEnabled(true);
    combo->addItems({"320*240", "640*480"});
    const QRect field(ServerPoint(combo, QPoint(0, 0)), combo->size());
    ASSERT_TRUE(test::ClickMouse(field.center()));
    QWidget* dropDown = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropDown->isVisible() && !ServerRect(dropDown).isEmpty(); }, 3000));
    QTest::qWaitFor([&] { return std::abs(ServerRect(dropDown).left() - field.left()) <= 4; }, 3000);
    const QRect list = ServerRect(dropDown);
    EXPECT_LE(std::abs(list.left() - field.left()), 4) << "drop-down " << list.x() << "," << list.y() << " field "
                                                      << field.x() << "," << field.y();
    EXPECT_TRUE(list.adjusted(-1, -1, 1, 1).intersects(field)) << "the list opens at its field";
    if (shot) {
      test::Settle(300);  // the list paints after it maps
      const QString shots = QStringLiteral(TESS_PROGRAM_DIR) + "/screenshots";
      QDir().mkpath(shots);
      EXPECT_TRUE(form->screen()->grabWindow(0).save(shots + "/" + shot));
    }
    combo->hidePopup();
    combo->clear();
    combo->setEnabled(false);
    ASSERT_TRUE(test::ClickMouse(ServerPoint(form->VornButton5, form->VornButton5->rect().center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerRect(form.get()).height() == TForm1::kCollapsedHeight; }, 3000));

    struct MenuCase {
      QMenu* menu;
      QWidget* control;
      QPoint corner;
    };
    std::vector<MenuCase> menus = {
        {form->PopupMenu_info, form->VornButton4, QPoint(0, 30)},
        {form->PopupMenu_done, form->VornButton3, QPoint(36, 12)},
        {form->PopupMenu1, form->select_Button, QPoint(0, form->select_Button->height())},
    };
    // The snapshot arrow shows once something is loaded.
    if (!form->State.ItemList.empty())
      menus.push_back({form->snap_menu, form->snot_button, QPoint(0, form->snot_button->height())});
    for (const MenuCase& c : menus) {
      const QString name = c.menu->actions().value(0)->text();
      ASSERT_TRUE(c.control->isEnabled()) << name.toStdString();
      ASSERT_TRUE(test::ClickMouse(ServerPoint(c.control, c.control->rect().center())));
      ASSERT_TRUE(QTest::qWaitFor([&] { return c.menu->isVisible() && !ServerRect(c.menu).isEmpty(); }, 3000))
          << name.toStdString();
      // A loaded machine may take a while to map the menu where it goes.
      QTest::qWaitFor([&] { return ServerOrigin(c.menu) == ServerPoint(c.control, c.corner); }, 3000);
      EXPECT_EQ(ServerOrigin(c.menu), ServerPoint(c.control, c.corner)) << name.toStdString();
      c.menu->hide();
    }

    QMessageBox box(QMessageBox::Information, "Tips", "Centred on the window", QMessageBox::Ok, form.get());
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QPoint windowCentre = ServerRect(form.get()).center();
    QTest::qWaitFor([&] { return (ServerRect(&box).center() - windowCentre).manhattanLength() <= 2; }, 3000);
    const QPoint boxCentre = ServerRect(&box).center();
    EXPECT_LE((boxCentre - windowCentre).manhattanLength(), 2)
        << "box centre " << boxCentre.x() << "," << boxCentre.y() << " window centre " << windowCentre.x() << ","
        << windowCentre.y();
    box.done(0);
  }

  // Dragged by its background with the window manager, the window goes
  // exactly as far as the mouse.
  void ExpectDragMovesTheWindowWithTheMouse(const char* when, QPoint by = QPoint(110, 60)) {
    SCOPED_TRACE(when);
    const QPoint before = ServerOrigin(form.get());
    const QPoint grip = ServerPoint(form->MAIN_DUAN, QPoint(300, 12));
    ASSERT_TRUE(test::DragMouse(grip, grip + by));
    QTest::qWaitFor([&] { return ServerOrigin(form.get()) == before + by; }, 3000);
    test::Settle();
    EXPECT_EQ(ServerOrigin(form.get()), before + by);
  }

  QPoint Centred(const QWidget* w) const {
    const QRect screen = form->screen()->geometry();
    return {screen.width() / 2 - w->width() / 2, screen.height() / 2 - w->height() / 2};
  }

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TForm_EDIT> edit;
};

TEST_F(Placement, PopupsAndBoxesOpenAtTheWindowAfterStartReturnAndDrag) {
  EXPECT_EQ(ServerOrigin(form.get()), Centred(form.get())) << "centred at its showing";
  ExpectEverythingAtTheWindow("after the start");

  form->ListHooks.ChooseVideoFiles = [](QWidget*) {
    return QStringList{QString::fromStdString(test::MediaFixture(test::fixture::kH264Mp4))};
  };
  ASSERT_TRUE(test::ClickMouse(ServerPoint(form->ADD_video, form->ADD_video->rect().center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->State.ItemList.size() == 1; }, 10000));
  test::Settle();
  ExpectEverythingAtTheWindow("after a file was loaded");

  // The edit window opens centred while the main window hides, and the main
  // window comes back centred.
  QPoint editAt;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    test::Settle();
    editAt = ServerOrigin(edit.get());
    edit->accept();
  });
  form->Edit_buttonClick();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::qWaitFor([&] { return ServerOrigin(form.get()) == Centred(form.get()); }, 3000);
  EXPECT_EQ(editAt, Centred(edit.get()));
  EXPECT_EQ(ServerOrigin(form.get()), Centred(form.get()));
  ExpectDragMovesTheWindowWithTheMouse("right after the edit window returned");
  ExpectEverythingAtTheWindow("after the edit window returned");

  // Back up and left, so that the window stays on the screen.
  for (const char* round : {"after a drag", "after a second drag"}) {
    ExpectDragMovesTheWindowWithTheMouse(round, QPoint(-110, -60));
    ExpectEverythingAtTheWindow(round);
  }

  // Hidden and shown again, as the edit window's return does, after a drag.
  form->hide();
  QTest::qWait(100);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  test::Settle();
  ExpectEverythingAtTheWindow("shown again after a drag");
}

// A start that goes wrong does so at once (after the splash, before any
// menu has opened), and only on some starts: there the first drag made the
// window jump by its own distance from the screen's corner. Each of several
// restarts is checked, first with a drag, then with every popup.
TEST_F(Placement, EveryRestartOpensPopupsAtTheWindowAndDragsWithTheMouse) {
  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    Form_EDIT = nullptr;
    edit.reset();
    form.reset();
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    edit = std::make_unique<TForm_EDIT>(form->State);
    Form_EDIT = edit.get();
    Start();
    EXPECT_EQ(ServerOrigin(form.get()), Centred(form.get()));
    ExpectDragMovesTheWindowWithTheMouse("right after the start");
    ExpectEverythingAtTheWindow("after the start", restart == 3 ? "drop_down_after_restart.png" : nullptr);
  }
}

}  // namespace
}  // namespace tess
