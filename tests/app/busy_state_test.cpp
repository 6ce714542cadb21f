// The busy state and the conversion lock give back exactly the states they
// saved, also when the work in between throws, and each use keeps its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/busy_state.h"
#include "app/busy_window.h"
#include "edit/edit_window.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// w is declared first because the other members take it as parent while they are built; its
// destructor deletes them. The mix of enabled, disabled and nested controls tells a true restore
// from one that simply enables everything.
struct Window {
  QWidget w;
  QPushButton* a = new QPushButton("a", &w);
  QPushButton* b = new QPushButton("b", &w);  // disabled before
  QPushButton* kept = new QPushButton("kept", &w);
  QLabel* label = new QLabel("label", &w);
  QPushButton* inner = new QPushButton("inner", a);  // not a direct child
  Window() {
    b->setEnabled(false);
    inner->setEnabled(false);
  }
};

// The throw leaves the inner block, so the destructor of busy has run before the checks after the
// catch.
TEST(BusyState, RestoresExactlyTheSavedStatesAlsoWhenTheWorkThrows) {
  Window win;
  try {
    BusyScope busy(&win.w, {win.kept});
    EXPECT_FALSE(win.a->isEnabled());
    EXPECT_FALSE(win.b->isEnabled());
    EXPECT_TRUE(win.kept->isEnabled());
    EXPECT_TRUE(win.label->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(BusyScope::Depth(), 1);
    throw std::runtime_error("Unable to write to /x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(win.a->isEnabled());
  EXPECT_FALSE(win.b->isEnabled());
  EXPECT_TRUE(win.kept->isEnabled());
  // inner was disabled by its own setEnabled(false), so enabling its parent a again must not
  // enable it.
  EXPECT_FALSE(win.inner->isEnabled());
  // A null override cursor means that no wait cursor is left on Qt's stack.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(BusyScope::Depth(), 0);
}

TEST(BusyState, LabelsAreDisabledTooWhenAsked) {
  Window win;
  {
    BusyScope busy(&win.w, {}, /*leaveLabels=*/false);
    EXPECT_FALSE(win.label->isEnabled());
  }
  EXPECT_TRUE(win.label->isEnabled());
}

// The lock saves a as enabled, then the scope saves it as disabled. With shared storage the second
// save would win, and a would stay disabled after lock.Restore().
TEST(BusyState, ConversionLockAndBusyStateKeepTheirOwnStates) {
  Window win;
  ControlStates lock;
  lock.SaveAndDisable(&win.w, {win.kept}, true);
  {
    // A busy operation inside the lock sees everything disabled; its own
    // storage must not overwrite what the lock saved.
    BusyScope busy(&win.w, {}, true);
    EXPECT_FALSE(win.kept->isEnabled());
  }
  EXPECT_TRUE(win.kept->isEnabled());
  // The scope gives back what it found, and it found a already disabled by the lock.
  EXPECT_FALSE(win.a->isEnabled());
  lock.Restore();
  EXPECT_TRUE(win.a->isEnabled());
  EXPECT_FALSE(win.b->isEnabled());
}

TEST(BusyState, MainWindowLeavesTallBackgroundAloneAndDefersClosing) {
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  TForm1 form(desktop.Services(), settings.Access());
  ASSERT_TRUE(form.Created());
  form.show();
  {
    // The busy state lasts as long as this variable lives, so the result has to be kept until the
    // end of the block.
    auto busy = form.EnterBusyState();
    EXPECT_TRUE(form.MAIN_BACK->isEnabled());
    EXPECT_FALSE(form.MAIN_DUAN->isEnabled());
    EXPECT_FALSE(form.Option_button->isEnabled());
    EXPECT_TRUE(form.Label_output->isEnabled());
    // close() returns false because the window refuses the close event; the request is remembered
    // and carried out after the block.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
  }
  EXPECT_TRUE(form.MAIN_DUAN->isEnabled());
  EXPECT_TRUE(form.Option_button->isEnabled());
  EXPECT_FALSE(form.Edit_button->isEnabled());  // disabled before, stays so
  // The close that waited happens once the operation has ended.
  QApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
}

TEST(BusyWindow, CentresOverTheEditWindowWhenBothShow) {
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  TForm1 form(desktop.Services(), settings.Access());
  TForm_EDIT edit(form.State);
  TForm_wait wait;
  Form_EDIT = &edit;
  form.show();
  form.move(100, 100);
  // Integer halves: x is 100 + 438 - 176 = 362, y is 100 + 258 - 46 = 312. Form_EDIT is already
  // set here, but the edit window is not showing, so the main window counts.
  QPoint overMain(100 + 877 / 2 - 353 / 2, 100 + 516 / 2 - 93 / 2);
  EXPECT_EQ(wait.CentrePosition(), overMain);
  edit.show();
  edit.move(300, 50);
  EXPECT_EQ(wait.CentrePosition(), QPoint(300 + 750 / 2 - 353 / 2, 50 + 608 / 2 - 93 / 2));
  edit.hide();
  // edit is a local object; the global pointer must not outlive it into the next test.
  Form_EDIT = nullptr;
}

TEST(BusyWindow, ShowsAndClosesWithoutItsAnimationFile) {
  QTemporaryDir programFolder;  // no Load.gif
  SetProgramFolder(programFolder.path());
  TForm_wait wait;
  // Put back at once for the tests that follow; wait was built while the folder had no animation,
  // and the check below expects that to hold.
  SetProgramFolder(QStringLiteral(TESS_PROGRAM_DIR));
  EXPECT_FALSE(wait.HasAnimation());
  // BusyScope finds the wait window through this global, so it is set before the scope begins and
  // cleared before wait goes away.
  Form_wait = &wait;
  QWidget window;
  auto* button = new QPushButton("b", &window);
  {
    BusyScope busy(&window, {});
    EXPECT_TRUE(wait.isVisible());
    EXPECT_FALSE(button->isEnabled());
  }
  EXPECT_FALSE(wait.isVisible());
  EXPECT_TRUE(button->isEnabled());
  Form_wait = nullptr;
}

}  // namespace
}  // namespace tess
