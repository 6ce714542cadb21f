// Popups, drop-downs and message boxes of the main window under a real
// window manager: each must open where the window is on the screen now (as
// the X server has it, not as the program last heard of it), after a start,
// after the edit window returns and after a drag of the window.
#include <gtest/gtest.h>

#include <QApplication>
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
#include "tests/app/qt_app.h"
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
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    test::Settle();
  }
  void TearDown() override {
    Form_EDIT = nullptr;
    edit.reset();
    form.reset();
  }

  // Each popup of the window at its control, a drop-down at its list, a
  // message box centred on the window.
  void ExpectEverythingAtTheWindow(const char* when) {
    SCOPED_TRACE(when);
    struct MenuCase {
      std::function<void()> open;
      QMenu* menu;
      QWidget* control;
      QPoint corner;
    };
    const std::vector<MenuCase> menus = {
        {[&] { form->snot_buttonClick(); }, form->snap_menu, form->snot_button, QPoint(0, form->snot_button->height())},
        {[&] { form->VornButton4Click(); }, form->PopupMenu_info, form->VornButton4, QPoint(0, 30)},
        {[&] { form->VornButton3Click(); }, form->PopupMenu_done, form->VornButton3, QPoint(36, 12)},
        {[&] { form->select_ButtonClick(); }, form->PopupMenu1, form->select_Button,
         QPoint(0, form->select_Button->height())},
    };
    for (const MenuCase& c : menus) {
      c.open();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(c.menu));
      // A loaded machine may take a while to map the menu where it goes.
      QTest::qWaitFor([&] { return ServerOrigin(c.menu) == ServerPoint(c.control, c.corner); }, 3000);
      EXPECT_EQ(ServerOrigin(c.menu), ServerPoint(c.control, c.corner)) << c.menu->actions().value(0)->text().toStdString();
      c.menu->hide();
    }

    QComboBox* combo = form->Video_size1;
    combo->setEnabled(true);
    combo->addItems({"320*240", "640*480"});
    combo->showPopup();
    QWidget* dropDown = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dropDown));
    const QRect field(ServerPoint(combo, QPoint(0, 0)), combo->size());
    QTest::qWaitFor([&] { return std::abs(ServerRect(dropDown).left() - field.left()) <= 4; }, 3000);
    const QRect list = ServerRect(dropDown);
    EXPECT_LE(std::abs(list.left() - field.left()), 4) << "drop-down " << list.x() << "," << list.y() << " field "
                                                      << field.x() << "," << field.y();
    EXPECT_TRUE(list.adjusted(-1, -1, 1, 1).intersects(field)) << "the list opens at its field";
    combo->hidePopup();
    combo->clear();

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

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TForm_EDIT> edit;
};

TEST_F(Placement, PopupsAndBoxesOpenAtTheWindowAfterStartReturnAndDrag) {
  const QRect screen = form->screen()->geometry();
  EXPECT_EQ(ServerOrigin(form.get()),
            QPoint(screen.width() / 2 - form->width() / 2, screen.height() / 2 - form->height() / 2))
      << "centred at its showing";
  ExpectEverythingAtTheWindow("after the start");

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
  QTest::qWaitFor([&] { return ServerOrigin(form.get()) == QPoint(screen.width() / 2 - form->width() / 2,
                                                                  screen.height() / 2 - form->height() / 2); },
                  3000);
  EXPECT_EQ(editAt, QPoint(screen.width() / 2 - edit->width() / 2, screen.height() / 2 - edit->height() / 2));
  EXPECT_EQ(ServerOrigin(form.get()),
            QPoint(screen.width() / 2 - form->width() / 2, screen.height() / 2 - form->height() / 2));
  ExpectEverythingAtTheWindow("after the edit window returned");

  // Dragged by its background with the window manager: it goes exactly as
  // far as the mouse, and once more after a second drag.
  for (int round = 0; round < 2; ++round) {
    const QPoint before = ServerOrigin(form.get());
    const QPoint grip = ServerPoint(form->MAIN_DUAN, QPoint(300, 12));
    ASSERT_TRUE(test::DragMouse(grip, grip + QPoint(110, 60)));
    QTest::qWaitFor([&] { return ServerOrigin(form.get()) == before + QPoint(110, 60); }, 3000);
    test::Settle();
    EXPECT_EQ(ServerOrigin(form.get()), before + QPoint(110, 60)) << "round " << round;
    ExpectEverythingAtTheWindow(round == 0 ? "after a drag" : "after a second drag");
  }

  // Hidden and shown again, as the edit window's return does, after a drag.
  form->hide();
  QTest::qWait(100);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  test::Settle();
  ExpectEverythingAtTheWindow("shown again after a drag");
}

}  // namespace
}  // namespace tess
