// The edit, options and about windows open modally from the main window,
// centred on the screen; the main window hides while the edit window shows
// and comes back centred.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "app/about_window.h"
#include "edit/edit_window.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "widgets/vorn_button.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// Once the window is shown modally, notes what is on screen and closes it.
struct ModalProbe {
  explicit ModalProbe(QWidget* w) : window(w) {}
  QWidget* window;
  bool wasModal = false;
  bool mainVisible = true;
  QPoint pos;
  void Arm(TForm1* main) {
    QTimer::singleShot(0, [this, main] {
      wasModal = QApplication::activeModalWidget() == window;
      mainVisible = main->isVisible();
      pos = window->pos();
      static_cast<QDialog*>(window)->accept();
    });
  }
};

QPoint Centred(const QWidget* w) {
  const QRect s = w->screen()->geometry();
  return {s.width() / 2 - w->width() / 2, s.height() / 2 - w->height() / 2};
}

TEST(ModalWindows, EditOptionsAndAboutOpenModallyAndCentred) {
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  TForm1 form(desktop.Services(), settings.Access());
  TForm_EDIT edit(form.State);
  TForm_option options;
  TForm_about about;
  Form_EDIT = &edit;
  Form_option = &options;
  Form_about = &about;
  form.show();

  int returned = 0;
  QObject::connect(&form, &TForm1::EditWindowReturned, [&] { ++returned; });
  form.move(10, 10);
  ModalProbe e(&edit);
  e.Arm(&form);
  form.RUN_Button->setEnabled(false);
  form.Edit_buttonClick();
  EXPECT_TRUE(e.wasModal);
  EXPECT_FALSE(e.mainVisible);
  EXPECT_EQ(e.pos, Centred(&edit));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.pos(), Centred(&form));
  EXPECT_TRUE(form.State.EditWindowClosed);
  EXPECT_EQ(returned, 1);
  // Back from the edit window, Run is usable again.
  EXPECT_TRUE(form.RUN_Button->isEnabled());

  ModalProbe o(&options);
  o.Arm(&form);
  form.Option_buttonClick();
  EXPECT_TRUE(o.wasModal);
  EXPECT_TRUE(o.mainVisible);
  EXPECT_EQ(o.pos, Centred(&options));

  ModalProbe a(&about);
  a.Arm(&form);
  form.About1->trigger();
  EXPECT_TRUE(a.wasModal);
  EXPECT_EQ(a.pos, Centred(&about));

  Form_EDIT = nullptr;
  Form_option = nullptr;
  Form_about = nullptr;
}

}  // namespace
}  // namespace tess
