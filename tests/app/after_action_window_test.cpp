// The after-conversion action from the main window, offscreen: the button
// and its menu, the check mark following the options window's list, and the
// action step as the end of a run calls it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "widgets/vorn_button.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

class AfterActionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TStartupServices services = desktop.Services();
    services.ShutdownOrRestart = [this](bool restart, std::function<void(const QString&)> done) {
      desktop.opened.push_back(restart ? "restart" : "shut down");
      done(refusal);
    };
    form = std::make_unique<TForm1>(services, settings.Access());
    ASSERT_TRUE(form->Created());
    form->show();
  }
  void TearDown() override { Form_option = nullptr; }
  QStringList CheckedItems() const { return testing::CheckedEntries(form->PopupMenu_done); }
  // An output of the run that still exists.
  QString MakeOutput(const QTemporaryDir& dir) {
    const QString file = dir.path() + "/Title_1_mp4_Output_1.mp4";
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return file;
  }
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  QString refusal;
  std::unique_ptr<TForm1> form;
};

TEST_F(AfterActionWindow, ButtonDropsTheSixItemsWithOpenFolderChecked) {
  EXPECT_EQ(form->VornButton3->geometry(), QRect(649, 439, 73, 25));
  QStringList texts;
  for (QAction* a : form->PopupMenu_done->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"No Action", "Exit", "Open Destination Folder", "Exit and Open Destinaltion Folder",
                                "Restart Computer", "Shut Down"}));
  EXPECT_EQ(CheckedItems(), QStringList{"Open Destination Folder"});
  EXPECT_FALSE(form->Timer_close->isActive());
  EXPECT_EQ(form->Timer_close->interval(), 1000);

  QTest::mouseClick(form->VornButton3, Qt::LeftButton, {}, QPoint(36, 12));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->PopupMenu_done->isVisible(); }, 2000));
  // At the button's point (36, 12); a screen too narrow for the menu there
  // moves it left.
  const QPoint at = form->VornButton3->mapToGlobal(QPoint(36, 12));
  EXPECT_EQ(form->PopupMenu_done->y(), at.y());
  EXPECT_LE(form->PopupMenu_done->x(), at.x());
  const QString shots = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    EXPECT_TRUE(form->grab().save(shots + "/main_after_action.png"));
    EXPECT_TRUE(form->PopupMenu_done->grab().save(shots + "/after_action_menu.png"));
  }
  form->PopupMenu_done->close();
}

TEST_F(AfterActionWindow, TheCheckMarkFollowsTheOptionsList) {
  TForm_option options;
  Form_option = &options;
  EXPECT_EQ(options.ComboBox1->currentIndex(), 2);
  EXPECT_FALSE(options.ComboBox1->isVisibleTo(&options));

  form->ShutDown1->trigger();
  EXPECT_EQ(options.ComboBox1->currentIndex(), 5);
  EXPECT_EQ(CheckedItems(), QStringList{"Shut Down"});
  // Choosing the chosen item again keeps its mark.
  form->ShutDown1->trigger();
  EXPECT_EQ(CheckedItems(), QStringList{"Shut Down"});
  // The options window's "Default" sets the list; the mark follows.
  options.ComboBox1->setCurrentIndex(0);
  EXPECT_EQ(CheckedItems(), QStringList{"No Action"});
  EXPECT_EQ(form->AfterActionEntry(), 0);

  // Without the options window the menu keeps the choice itself.
  Form_option = nullptr;
  form->Exit1->trigger();
  EXPECT_EQ(CheckedItems(), QStringList{"Exit"});
  EXPECT_EQ(form->AfterActionEntry(), 1);
}

TEST_F(AfterActionWindow, ExitAndOpenSelectsTheLastOutputThenClosesASecondLater) {
  QTemporaryDir dir;
  settings.values["Setup/OutputDIR"] = dir.path().toStdString();
  form->State.LastOutputFile = MakeOutput(dir).toStdString();
  int closed = 0;
  QObject::connect(form.get(), &TForm1::Closed, [&] { ++closed; });
  form->ExitandOpenDestinaltionFolder1->trigger();
  ASSERT_TRUE(form->ConversionHooks.AfterConversion);
  form->ConversionHooks.AfterConversion();  // as the end of the run calls it
  EXPECT_EQ(desktop.opened, std::vector<QString>{"select:" + QString::fromStdString(form->State.LastOutputFile)});
  // The window closes a second later, not at once.
  EXPECT_TRUE(form->Timer_close->isActive());
  EXPECT_EQ(form->Timer_close->interval(), 1000);
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, 3000));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Timer_close->isActive());  // it runs once
}

TEST_F(AfterActionWindow, AMissingOutputOpensTheOutputFolderOrTheProgramFolder) {
  ASSERT_FALSE(QFileInfo(form->ProgramDir() + "OutputVideo").exists());
  form->State.LastOutputFile = "/nonexistent/gone.mp4";
  form->ConversionHooks.AfterConversion();
  QTemporaryDir dir;
  settings.values["Setup/OutputDIR"] = dir.path().toStdString();
  form->ConversionHooks.AfterConversion();
  EXPECT_EQ(desktop.opened, (std::vector<QString>{"path:" + form->ProgramDir(), "path:" + dir.path()}));
  EXPECT_FALSE(form->Timer_close->isActive());
}

TEST_F(AfterActionWindow, RestartAndShutDownGoToTheSystemAndARefusalIsShown) {
  form->State.LastOutputFile = "/out/a.mp4";
  form->RestartComputer1->trigger();
  form->ConversionHooks.AfterConversion();
  EXPECT_TRUE(desktop.messages.empty());
  refusal = "Access denied";
  form->ShutDown1->trigger();
  form->ConversionHooks.AfterConversion();
  EXPECT_EQ(desktop.opened, (std::vector<QString>{"restart", "shut down"}));
  EXPECT_EQ(desktop.messages, std::vector<QString>{"Unable to shut down the computer: Access denied"});
  // The program goes on running.
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->Timer_close->isActive());

  form->NoAction1->trigger();
  form->ConversionHooks.AfterConversion();
  EXPECT_EQ(desktop.opened.size(), 2u);
}

}  // namespace
}  // namespace tess
