// The options window under a real window manager: a message over it leaves
// it in place, and closed by the manager, as its title bar's close button
// does, it hides with what the showing changed kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "tests/app/qt_app.h"
#include "tests/wm/x_server.h"

namespace tess {
namespace {

TEST(OptionWindowUnderWm, TheTitleBarsCloseHidesItWithTheShowingsChanges) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run_under_wm.sh";
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  settings.values = {{"Setup/ThreadMode", "1"}};
  TForm1 form(desktop.Services(), settings.Access());
  ASSERT_TRUE(form.Created());
  TForm_option options;
  Form_option = &options;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  bool shown = false, stayed = false, chosen = false, closed = false;
  QTimer::singleShot(0, &options, [&] {
    shown = QTest::qWaitFor([&] { return options.isVisible() && !test::ServerRect(&options).isEmpty(); }, 5000);
    test::Settle();
    // A message over the window (as "Check Now" shows) leaves it in place.
    const QPoint before = test::ServerOrigin(&options);
    {
      QMessageBox box(QMessageBox::Information, "Tips", "Over the options window", QMessageBox::Ok, &options);
      box.open();
      QTest::qWaitFor([&] { return box.isVisible() && !test::ServerRect(&box).isEmpty(); }, 3000);
      test::Settle();
      box.done(0);
    }
    test::Settle();
    stayed = test::ServerOrigin(&options) == before;
    QAbstractButton* highest = options.grpPriorityButtons->button(5);
    test::ClickMouse(test::ServerPoint(highest, highest->rect().center()));
    chosen = QTest::qWaitFor([&] { return options.PriorityEntry() == 5; }, 3000);
    test::CloseByWindowManager(&options);
    closed = QTest::qWaitFor([&] { return !options.isVisible(); }, 5000);
    if (!closed) options.done(99);
  });
  form.Option_buttonClick();
  Form_option = nullptr;
  ASSERT_TRUE(shown);
  EXPECT_TRUE(stayed) << "a message box moved the window it was shown over";
  ASSERT_TRUE(chosen) << "the click on \"Highest\" did not reach the window";
  ASSERT_TRUE(closed) << "the window manager's close did not close the window";
  EXPECT_EQ(options.PriorityEntry(), 5);
  EXPECT_EQ(settings.values["Setup/ThreadMode"], "5");
}

}  // namespace
}  // namespace tess
