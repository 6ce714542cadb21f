// The busy window under a real window manager: over the window it waits
// for, under every question or message that the operation shows meanwhile,
// and never in the way of a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/busy_window.h"
#include "app/forms.h"
#include "app/loaddvd_windows.h"
#include "app/main_window.h"
#include "tests/app/qt_app.h"
#include "tests/wm/x_server.h"
#include "widgets/vorn_button.h"

namespace tess {
namespace {

class BusyWindowUnderWm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run_under_wm.sh";
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    wait = std::make_unique<TForm_wait>();
    Form_wait = wait.get();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    test::Settle();
  }
  void TearDown() override {
    Form_wait = nullptr;
    wait.reset();
    form.reset();
  }
  // The busy window shows over the main window, centred.
  void ExpectBusyOverMain() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wait.get()));
    QTest::qWaitFor([&] { return test::StackingIndex(wait.get()) > test::StackingIndex(form.get()); }, 3000);
    EXPECT_GT(test::StackingIndex(wait.get()), test::StackingIndex(form.get()));
    EXPECT_LE((test::ServerRect(wait.get()).center() - test::ServerRect(form.get()).center()).manhattanLength(), 1);
  }

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TForm_wait> wait;
};

TEST_F(BusyWindowUnderWm, AQuestionShownWhileBusyComesUpOverItAndTakesTheClick) {
  auto busy = form->EnterBusyState();
  ExpectBusyOverMain();

  // A message box of the window, as an error during the operation shows it.
  QMessageBox box(QMessageBox::Warning, kAppTitle, "Something failed", QMessageBox::Ok, form.get());
  int result = -1;
  QObject::connect(&box, &QDialog::finished, [&](int r) { result = r; });
  box.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::qWaitFor([&] { return test::StackingIndex(&box) > test::StackingIndex(wait.get()); }, 3000);
  test::Settle();
  EXPECT_GT(test::StackingIndex(&box), test::StackingIndex(wait.get()));
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  ASSERT_TRUE(test::ClickMouse(test::ServerPoint(ok, ok->rect().center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 3000)) << "the OK button took the click";
  EXPECT_TRUE(wait->isVisible());

  // The DVD question, a window of its own without a parent.
  TForm_loaddvd question(&form->Settings);
  result = -1;
  QObject::connect(&question, &QDialog::finished, [&](int r) { result = r; });
  question.move(test::ServerRect(wait.get()).topLeft());  // right over the busy window
  question.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
  QTest::qWaitFor([&] { return test::StackingIndex(&question) > test::StackingIndex(wait.get()); }, 3000);
  test::Settle();
  EXPECT_GT(test::StackingIndex(&question), test::StackingIndex(wait.get()));
  QWidget* button = question.RadioButton1;
  ASSERT_TRUE(test::ClickMouse(test::ServerPoint(button, QPoint(6, button->height() / 2))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return question.RadioButton1->isChecked(); }, 3000));
  button = question.Ok_button;
  ASSERT_TRUE(test::ClickMouse(test::ServerPoint(button, button->rect().center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return result == QDialog::Accepted; }, 3000));
}

TEST_F(BusyWindowUnderWm, TheBusyWindowTakesNoClickAndNoFocus) {
  QWidget* active = QApplication::activeWindow();
  auto busy = form->EnterBusyState();
  ExpectBusyOverMain();
  EXPECT_EQ(QApplication::activeWindow(), active) << "the busy window took the focus";
  const QRect before = test::ServerRect(wait.get());
  // A press on it goes to the window under it, so no drag moves it.
  ASSERT_TRUE(test::DragMouse(before.center(), before.center() + QPoint(80, 40)));
  test::Settle(300);
  EXPECT_EQ(test::ServerRect(wait.get()), before);
}

}  // namespace
}  // namespace tess
