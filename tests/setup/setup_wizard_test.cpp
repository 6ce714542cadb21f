// The installer's wizard, driven through its handlers with its message boxes,
// folder dialog and desktop requests recorded.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>

#include "scratch.h"
#include "recording_wizard.h"
#include "scratch_home.h"
#include "setup/installer/setup_wizard.h"

namespace tess::setup::installer {
namespace {

// Drives the wizard by calling its button handlers directly, so a test needs no real clicks and no
// event loop to move between pages. The fixture feeds the wizard a scratch home and a recorder. A
// test sets the recorder's answer, admin flag or chosen folder before a call, then reads what was
// asked, told or done after it. Page changes are read from CurrentPage, and the rest from the
// wizard's own widgets.
class Wizard : public ::testing::Test {
 protected:
  // The lambdas read the scratch home when the wizard calls them, not when they are made. They
  // hold this, so the wizard must not outlive the fixture; each test keeps its wizard as a local
  // for that reason.
  WizardServices Services() {
    return r_.Services([this] { return home_.Documents(); },
                       [this] { return InstallPlaces{home_.Desktop(), home_.Applications()}; });
  }

  testing::ScratchHome home_;
  testing::RecordingWizard r_;
};

TEST_F(Wizard, PagesMoveByTheirButtons) {
  QDir().mkpath(home_.Documents() + "/Quellmark Soft");
  TForm1 w(Services(), nullptr);
  EXPECT_EQ(w.windowTitle(), "Setup-Quellmark Tessaline");
  EXPECT_EQ(w.size(), QSize(496, 362));
  EXPECT_EQ(w.CurrentPage(), 0);
  w.Button1Click();
  EXPECT_EQ(w.CurrentPage(), 1);
  EXPECT_FALSE(w.NextButton[1]->isEnabled());
  EXPECT_TRUE(w.RadioButton2->isChecked());
  // setChecked changes the button without emitting clicked, so the handler is called by hand after
  // it, here and below.
  w.RadioButton1->setChecked(true);
  w.RadioButton1Click();
  EXPECT_TRUE(w.NextButton[1]->isEnabled());
  w.RadioButton2->setChecked(true);
  w.RadioButton2Click();
  EXPECT_FALSE(w.NextButton[1]->isEnabled());
  w.Button17Click();
  EXPECT_EQ(w.CurrentPage(), 0);

  struct Step {
    void (TForm1::*handler)();
    int page;
  };
  // Rows run in order from page 0, and page is where the wizard stands after that row's handler.
  // Each page from 2 to 5 is entered, left backwards and, up to page 4, entered again: 1, 2, 1, 2,
  // 3, 2, 3, 4, 3, 4, 5, 4. Button13Click moves on although the Next button of page 1 is disabled
  // again by now, since a direct call bypasses the button.
  const std::vector<Step> road = {
      {&TForm1::Button1Click, 1},  {&TForm1::Button13Click, 2}, {&TForm1::Button6Click, 1},
      {&TForm1::Button13Click, 2}, {&TForm1::Button3Click, 3},  {&TForm1::Button18Click, 2},
      {&TForm1::Button3Click, 3},  {&TForm1::Button21Click, 4}, {&TForm1::Button10Click, 3},
      {&TForm1::Button21Click, 4}, {&TForm1::Button7Click, 5},  {&TForm1::Button12Click, 4},
  };
  for (const Step& s : road) {
    (w.*s.handler)();
    EXPECT_EQ(w.CurrentPage(), s.page);
  }
  // The destination folder existed: no folder question on the way.
  EXPECT_TRUE(r_.asked.empty());
}

TEST_F(Wizard, DestinationDependsOnTheUserAndShowsFreeSpace) {
  for (bool admin : {false, true}) {
    r_.admin = admin;
    TForm1 w(Services(), nullptr);
    // Both users start with the same text; the per-user folder appears only once the handlers
    // below have run, so a check right after construction can't tell them apart.
    EXPECT_EQ(w.Edit1->text(), "/opt/Quellmark Soft");
    w.Button1Click();
    w.Button13Click();
    EXPECT_EQ(w.Edit1->text(), admin ? QString("/opt/Quellmark Soft") : home_.Documents() + "/Quellmark Soft");
    EXPECT_TRUE(w.FreeSpaceLabel->text().startsWith("Space available: ")) << w.FreeSpaceLabel->text().toStdString();
    // Setting the text is enough to refresh the label, with no handler call. A relative path
    // clears it.
    w.Edit1->setText("relative");
    EXPECT_EQ(w.FreeSpaceLabel->text(), "");
  }
  TForm1 w(Services(), nullptr);
  r_.chosen = home_.Root();
  w.Edit1->setText("/start");
  w.Button5Click();
  EXPECT_EQ(w.Edit1->text(), home_.Root());
  // An empty choice stands for a cancelled dialog and must leave the edit as it was. The two
  // recorded requests also show that the dialog opens at the edit's current text.
  r_.chosen.clear();
  w.Button5Click();
  EXPECT_EQ(w.Edit1->text(), home_.Root());
  EXPECT_EQ(r_.asked, (std::vector<QString>{"browse from /start", "browse from " + home_.Root()}));
}

TEST_F(Wizard, MissingDestinationAsksAndNoStays) {
  TForm1 w(Services(), nullptr);
  w.Button1Click();
  w.Button13Click();
  w.Edit1->setText(home_.Root() + "/not/there");
  r_.answer = false;
  w.Button3Click();
  EXPECT_EQ(w.CurrentPage(), 2);
  ASSERT_EQ(r_.asked.size(), 1u);
  EXPECT_EQ(r_.asked[0], QString("Tip: ") + kFolderQuestion);
  r_.answer = true;
  w.Button3Click();
  EXPECT_EQ(w.CurrentPage(), 3);
  w.Button18Click();
  // The answer is still yes, so only the path itself can keep the wizard on page 2. A relative
  // path gets a message instead of a question, and the count of one shows that nothing was told
  // earlier.
  w.Edit1->setText("relative/folder");
  w.Button3Click();
  EXPECT_EQ(w.CurrentPage(), 2);
  EXPECT_EQ(r_.told.size(), 1u);
}

TEST_F(Wizard, StartMenuListTasksAndReadyPage) {
  QDir().mkpath(home_.Applications() + "/Games");
  QDir().mkpath(home_.Applications() + "/Accessories");
  // A plain file beside the two folders: the count of 2 below shows that it is not listed.
  testing::WriteFileWithMode(home_.Applications() + "/loose.desktop", "x");
  TForm1 w(Services(), nullptr);
  w.Button1Click();
  w.Button13Click();
  w.Button3Click();
  ASSERT_EQ(w.ListBox3->count(), 2);
  EXPECT_EQ(w.ListBox3->item(0)->text(), "Accessories");
  EXPECT_EQ(w.Edit2->text(), "Quellmark Tessaline");
  // Row 1 is Games, because the list is sorted by name and not by creation. The chosen folder goes
  // in front of the entry's name.
  w.ListBox3->setCurrentRow(1);
  w.ListBox3Click();
  EXPECT_EQ(w.Edit2->text(), "Games/Quellmark Tessaline");
  w.CheckBox4->setChecked(true);
  w.CheckBox4Click();
  EXPECT_FALSE(w.ListBox3->isEnabled());
  EXPECT_FALSE(w.Edit2->isEnabled());
  w.CheckBox4->setChecked(false);
  w.CheckBox4Click();
  EXPECT_TRUE(w.Edit2->isEnabled());
  w.Button21Click();
  EXPECT_TRUE(w.DesktopIconCheck->isChecked());
  // Must come before Button7Click, which opens the ready page that reflects the choice.
  w.DesktopIconCheck->setChecked(false);
  w.Button7Click();
  EXPECT_EQ(w.ReadyDestination->text(), home_.Documents() + "/Quellmark Soft");
  EXPECT_EQ(w.ReadyMenuFolder->text(), "Games/Quellmark Tessaline");
  // The window is never shown, so isVisible would be false for any label; isHidden tells whether
  // this one was hidden explicitly.
  EXPECT_TRUE(w.ReadyDesktopIcon->isHidden());
}

TEST_F(Wizard, CancelAndCloseAskBeforeEnding) {
  TForm1 w(Services(), nullptr);
  r_.answer = false;
  struct Row {
    void (TForm1::*handler)();
    const char* caption;
  };
  // Button14Click alone uses the caption Tips. The list is emptied before each call, so every
  // handler must ask exactly once.
  for (const Row& r : {Row{&TForm1::Button2Click, "Tip"}, Row{&TForm1::Button4Click, "Tip"},
                       Row{&TForm1::Button8Click, "Tip"}, Row{&TForm1::Button11Click, "Tip"},
                       Row{&TForm1::Button14Click, "Tips"}}) {
    r_.asked.clear();
    (w.*r.handler)();
    EXPECT_EQ(r_.asked, (std::vector<QString>{QString(r.caption) + ": " + kExitQuestion}));
  }
  EXPECT_TRUE(r_.done.empty());
  // A close event starts out accepted, so finding it not accepted proves that the window refused
  // it after the answer no.
  QCloseEvent refused;
  QCoreApplication::sendEvent(&w, &refused);
  EXPECT_FALSE(refused.isAccepted());
  r_.answer = true;
  w.Button2Click();
  EXPECT_EQ(r_.done, (std::vector<QString>{"end"}));
}

}  // namespace
}  // namespace tess::setup::installer

namespace tess::setup::installer {
namespace {

// The welcome, destination and finish pages as a user sees them, saved for
// docs/screenshots.
TEST_F(Wizard, LooksAsAUserSeesIt) {
  QDir().mkpath(home_.Documents() + "/Quellmark Soft");
  TForm1 w(Services(), nullptr);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QString shots = QStringLiteral(TESS_PROGRAM_DIR) + "/screenshots";
  QDir().mkpath(shots);
  auto save = [&](const char* name) {
    const QImage shot = w.grab().toImage();
    // The grabbed image is in device pixels. On a screen with ratio 2 it is 992 by 724, and the
    // division brings it back to 496 by 362.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(496, 362));
    EXPECT_TRUE(shot.save(shots + "/" + name));
  };
  save("setup_welcome.png");
  w.Button1Click();
  w.RadioButton1->setChecked(true);
  w.RadioButton1Click();
  w.Button13Click();
  // A fixed path keeps the scratch folder's changing name out of the saved picture.
  w.Edit1->setText("/home/ada/Documents/Quellmark Soft");
  save("setup_destination.png");
  // Jumps straight to the finish page, so no install has to run for the picture.
  w.PageControl1->setCurrentIndex(7);
  save("setup_finish.png");
}

}  // namespace
}  // namespace tess::setup::installer
