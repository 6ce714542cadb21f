// The options window, offscreen: each control's value at creation from the
// stored key, what it writes the moment it changes, what the conversion and
// the update schedule then read, "Default" and the ways out of a showing,
// and its picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolButton>

#include "core/settings_file.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/main_window_update_schedule.h"
#include "app/option_window.h"
#include "widgets/vorn_button.h"
#include "tests/app/qt_app.h"
#include "tests/core/test_conversion_items.h"
#include "tests/media/test_transcoder_util.h"

namespace tess {
namespace {

using Values = std::map<std::string, std::string>;
using Writes = std::vector<std::string>;

// Drives a TForm_option over settings held in memory and checks what its controls show, which keys
// get written and what ConversionValues() and the update calls read back. The first tests build
// the window alone and play tables of cases through it; the fixture tests add a TForm1, which
// brings in messages, the end-of-run action and a real conversion. MemorySettings is the shared
// state: its values are filled before a window is built, since construction reads them, and its
// writes are cleared before an action so that a comparison covers that action alone.
const std::string kProgram = "/opt/tess/";

struct Created {
  int priority;
  std::string batch;
  bool sound;
  std::string soundFile;
  bool update;
  int interval;
};

// A row gives the stored map, the controls expected from it and the ordered writes of
// construction. Values out of range differ by control: a priority of 9 becomes entry 5 and is
// written back, a priority of -2 leaves no entry, and an interval of 7 or -1 leaves none and
// writes nothing.
TEST(OptionWindow, CreationTakesEachStoredKeyAsItsControlDoes) {
  struct Row {
    const char* name;
    Values stored;
    Created shown;
    Writes written;  // at creation, in order
  };
  const Row rows[] = {
      {"absent: the defaults; the check boxes and the sound file are written back",
       {},
       {3, "5", true, kProgram + "Complete.wav", true, 1},
       {"Setup/SoundFile=" + kProgram + "Complete.wav", "Setup/Sound=1", "Setup/Updata=1"}},
      {"present",
       {{"Setup/ThreadMode", "0"}, {"Setup/BatchCount", "8"}, {"Setup/Sound", "0"},
        {"Setup/SoundFile", "/sounds/done.wav"}, {"Setup/Updata", "0"}, {"Setup/Autoupdata", "2"}},
       {0, "8", false, "/sounds/done.wav", false, 2},
       {"Setup/SoundFile=/sounds/done.wav", "Setup/BatchCount=8", "Setup/ThreadMode=0", "Setup/Sound=0",
        "Setup/Updata=0"}},
      {"values the controls start with are not written again",
       {{"Setup/ThreadMode", "3"}, {"Setup/BatchCount", "5"}, {"Setup/SoundFile", ""}},
       {3, "5", true, "", true, 1},
       {"Setup/Sound=1", "Setup/Updata=1"}},
      {"above the range: the last entry, written back; no number: shown as it is",
       {{"Setup/ThreadMode", "9"}, {"Setup/BatchCount", "many"}, {"Setup/Sound", "yes"},
        {"Setup/Updata", ""}, {"Setup/Autoupdata", "7"}},
       {5, "many", true, kProgram + "Complete.wav", true, -1},
       {"Setup/SoundFile=" + kProgram + "Complete.wav", "Setup/BatchCount=many", "Setup/ThreadMode=5",
        "Setup/Sound=1", "Setup/Updata=1"}},
      {"below the range: no entry chosen, nothing written for it",
       {{"Setup/ThreadMode", "-2"}, {"Setup/Autoupdata", "-1"}},
       {-1, "5", true, kProgram + "Complete.wav", true, -1},
       {"Setup/SoundFile=" + kProgram + "Complete.wav", "Setup/Sound=1", "Setup/Updata=1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::MemorySettings settings;
    settings.values = row.stored;
    // The store must be filled by now, because the constructor reads the keys and writes some of
    // them back.
    TForm_option w(settings.Access(), QString::fromStdString(kProgram));
    EXPECT_EQ(w.PriorityEntry(), row.shown.priority);
    EXPECT_EQ(w.Edit1->text().toStdString(), row.shown.batch);
    EXPECT_EQ(w.Sound_complete->isChecked(), row.shown.sound);
    EXPECT_EQ(w.Edit3->text().toStdString(), row.shown.soundFile);
    EXPECT_EQ(w.update_check->isChecked(), row.shown.update);
    EXPECT_EQ(w.ComboBox3->currentIndex(), row.shown.interval);
    EXPECT_EQ(settings.writes, row.written);
    // The enable rules hold from the start; the sound file keeps its text.
    EXPECT_EQ(w.Edit3->isEnabled(), row.shown.sound);
    EXPECT_EQ(w.openfolderbutton->isEnabled(), row.shown.sound);
    EXPECT_EQ(w.ComboBox3->isEnabled(), row.shown.update);
    EXPECT_EQ(w.ComboBox1->currentIndex(), 2);

    // What the conversion and the start-up schedule read: the controls.
    const ConversionOptions o = w.ConversionValues();
    EXPECT_EQ(o.ThreadMode, row.shown.priority);
    EXPECT_EQ(o.BatchCount, row.shown.batch);
    EXPECT_EQ(o.Sound, row.shown.sound);
    EXPECT_EQ(o.SoundFile, row.shown.soundFile);
    EXPECT_EQ(w.UpdateCheckEnabled(), row.shown.update);
    // No interval chosen counts as "Every Month".
    const int days[] = {1, 7, 30};
    // Entries 0, 1 and 2 stand for 1, 7 and 30 days. The test for a negative entry comes first
    // because -1 would index before the start of days.
    EXPECT_EQ(UpdateIntervalDays(w.UpdateIntervalEntry()), row.shown.interval < 0 ? 30 : days[row.shown.interval]);
  }
}

// The steps run in order on one window and build on each other. The batch count, for example,
// starts at 5 with nothing stored, goes to 6 with the up arrow and to 5 and 4 with the two down
// clicks.
TEST(OptionWindow, EachChangeIsWrittenTheMomentItHappens) {
  testing::MemorySettings settings;
  TForm_option w(settings.Access(), QString::fromStdString(kProgram));
  QString chosen = "/music/bell.wav";
  QString startFolder;
  w.ChooseSoundFile = [&](QWidget*, const QString& start) {
    startFolder = start;
    return chosen;
  };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  struct Step {
    const char* name;
    std::function<void()> act;
    Writes written;
    std::function<void()> check = [] {};
  };
  const Step steps[] = {
      {"a priority entry", [&] { w.grpPriorityButtons->button(1)->click(); }, {"Setup/ThreadMode=1"}},
      {"the chosen entry again", [&] { w.grpPriorityButtons->button(1)->click(); }, {}},
      {"the up arrow", [&] { w.UpDown1Up->click(); }, {"Setup/BatchCount=6"}},
      {"the down arrow twice", [&] { w.UpDown1Down->click(); w.UpDown1Down->click(); },
       {"Setup/BatchCount=5", "Setup/BatchCount=4"}},
      {"the sound off keeps its file", [&] { w.Sound_complete->click(); }, {"Setup/Sound=0"},
       [&] {
         EXPECT_FALSE(w.Edit3->isEnabled());
         EXPECT_FALSE(w.openfolderbutton->isEnabled());
         EXPECT_EQ(w.Edit3->text().toStdString(), kProgram + "Complete.wav");
       }},
      {"the sound on", [&] { w.Sound_complete->click(); }, {"Setup/Sound=1"}},
      {"a sound file chosen",
       [&] { QTest::mouseClick(w.openfolderbutton, Qt::LeftButton, {}, QPoint(10, 10)); },
       {"Setup/SoundFile=/music/bell.wav"}},
      {"the file dialog cancelled",
       [&] {
         // An empty path is how the replaced dialog reports a cancel; the file chosen one step
         // earlier stays, as the check after the loop shows.
         chosen.clear();
         QTest::mouseClick(w.openfolderbutton, Qt::LeftButton, {}, QPoint(10, 10));
       },
       {}},
      {"the automatic check off", [&] { w.update_check->click(); }, {"Setup/Updata=0"},
       [&] { EXPECT_FALSE(w.ComboBox3->isEnabled()); }},
      {"the automatic check on", [&] { w.update_check->click(); }, {"Setup/Updata=1"}},
      {"the user picks an interval",
       [&] {
         // The key press reaches the box as a user's choice does, moving entry 1 to 2 and writing
         // it. The last step calls setCurrentIndex() instead and writes nothing, so the write
         // hangs on user input and not on the index changing.
         w.ComboBox3->setFocus();
         QTest::keyClick(w.ComboBox3, Qt::Key_Down);
       },
       {"Setup/Autoupdata=2"}},
      {"the program sets the interval", [&] { w.ComboBox3->setCurrentIndex(0); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    settings.writes.clear();
    step.act();
    EXPECT_EQ(settings.writes, step.written);
    step.check();
  }
  // The cancelled dialog was the last to open, so this is the folder of /music/bell.wav, the file
  // set at that moment.
  EXPECT_EQ(startFolder, "/music");
  EXPECT_EQ(w.ConversionValues().SoundFile, "/music/bell.wav");
  EXPECT_EQ(w.ConversionValues().ThreadMode, 1);
  EXPECT_EQ(w.ConversionValues().BatchCount, "4");
}

// The step is taken first and the result is then brought into 1 to 10: 40 down gives 39 and so 10,
// where limiting first would give 9, and -3 up gives -2 and so 1. Text that is no number counts as
// 5, which gives 6 or 4.
TEST(OptionWindow, TheArrowsKeepTheBatchCountWithinOneToTen) {
  struct Row {
    const char* start;
    bool up;
    const char* after;
  };
  const Row rows[] = {{"10", true, "10"}, {"1", false, "1"}, {"9", true, "10"},
                      {"not a number", true, "6"}, {"not a number", false, "4"},
                      {"40", false, "10"}, {"-3", true, "1"}};
  testing::MemorySettings settings;
  TForm_option w(settings.Access(), QString::fromStdString(kProgram));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.start) + (row.up ? " up" : " down"));
    w.Edit1->setText(QString::fromLatin1(row.start));
    settings.writes.clear();
    (row.up ? w.UpDown1Up : w.UpDown1Down)->click();
    EXPECT_EQ(w.Edit1->text().toStdString(), row.after);
    EXPECT_EQ(settings.values["Setup/BatchCount"], row.after);
  }
}

class OptionWindowWithMain : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.values = {{"Setup/ThreadMode", "1"}, {"Setup/BatchCount", "7"}, {"Setup/Sound", "0"},
                       {"Setup/SoundFile", "/sounds/done.wav"}, {"Setup/Updata", "0"},
                       {"Setup/Autoupdata", "0"}};
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    options = std::make_unique<TForm_option>();  // takes the main window's settings
    Form_option = options.get();
    options->ChooseSoundFile = [](QWidget*, const QString&) { return QStringLiteral("/music/bell.wav"); };
  }
  void TearDown() override { Form_option = nullptr; }
  // Shows the window through the Options button, a real exec(), and runs
  // `drive` once it is up. True when it showed, modal, and `drive` left it
  // closed; a way out that does not close it must not hang the test.
  ::testing::AssertionResult ShowAndDrive(const std::function<void()>& drive) {
    TForm_option& w = *options;
    bool shown = false, left = false;
    QTimer::singleShot(0, &w, [&] {
      shown = QTest::qWaitForWindowExposed(&w) && w.isModal();
      drive();
      left = !w.isVisible();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &w, [&] { w.done(99); });
    guard.start(10000);
    form->Option_buttonClick();
    if (!shown) return ::testing::AssertionFailure() << "the window did not show as a modal window";
    if (!left || w.isVisible()) return ::testing::AssertionFailure() << "the window stayed open";
    return ::testing::AssertionSuccess();
  }
  QStringList CheckedItems() const { return testing::CheckedEntries(form->PopupMenu_done); }

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TForm_option> options;
};

// The window as the Options button shows it: a real exec(), driven once it
// is up. "Default" changes every remembered value and the up arrow the
// parallel count; then the window is left one way. Each showing starts from
// other values, so only what was remembered at that showing can bring them
// back. Only "Cancel" does; the title bar's close and Escape only hide the
// window, as "OK" closes it.
TEST_F(OptionWindowWithMain, OnlyCancelRestoresWhatTheShowingFound) {
  TForm_option& w = *options;
  const QString defaultSound = form->ProgramDir() + "Complete.wav";
  struct Before {
    QAction* action;
    int actionEntry;
    int priority;
    int interval;
    QString soundFile;
  };
  struct Way {
    const char* name;
    std::function<void()> leave;
    bool restores;
    Before before;
  };
  const Way ways[] = {
      {"Cancel", [&] { QTest::mouseClick(w.CANCEL_BUTTON, Qt::LeftButton); }, true,
       {form->ShutDown1, 5, 1, 0, "/sounds/one.wav"}},
      {"Escape",
       [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape); }, false,
       {form->Exit1, 1, 4, 2, "/sounds/two.wav"}},
      // What the window system sends when the title bar's close is clicked.
      {"the title bar's close",
       [&] {
         QCloseEvent close;
         QCoreApplication::sendEvent(w.windowHandle(), &close);
       },
       false, {form->RestartComputer1, 4, 0, 0, "/sounds/three.wav"}},
      {"OK", [&] { QTest::mouseClick(w.OK_BUTTON, Qt::LeftButton); }, false,
       {form->ExitandOpenDestinaltionFolder1, 3, 2, 2, "/sounds/four.wav"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const Before& b = way.before;
    b.action->trigger();
    w.SetPriorityEntry(b.priority);
    w.Edit3->setText(b.soundFile);
    w.SetSoundChecked(false);
    w.SetUpdateChecked(false);
    w.ComboBox3->setCurrentIndex(b.interval);
    const std::string storedInterval = settings.values["Setup/Autoupdata"];

    ASSERT_TRUE(ShowAndDrive([&] {
      w.RESETALL_BUTTON->click();
      w.UpDown1Up->click();
      way.leave();
    }));

    const int entry = way.restores ? b.actionEntry : 0;
    EXPECT_EQ(w.ComboBox1->currentIndex(), entry);
    EXPECT_EQ(CheckedItems(), QStringList{form->PopupMenu_done->actions().value(entry)->text()});
    EXPECT_EQ(w.PriorityEntry(), way.restores ? b.priority : 3);
    EXPECT_EQ(w.Edit3->text(), way.restores ? b.soundFile : defaultSound);
    EXPECT_EQ(w.Sound_complete->isChecked(), !way.restores);
    EXPECT_EQ(w.Edit3->isEnabled(), !way.restores);
    EXPECT_EQ(w.update_check->isChecked(), !way.restores);
    EXPECT_EQ(w.ComboBox3->isEnabled(), !way.restores);
    EXPECT_EQ(w.ComboBox3->currentIndex(), way.restores ? b.interval : 1);
    // The restored values are written again; the parallel count stays as
    // changed, and the interval, set by the program, is never written.
    EXPECT_EQ(settings.values["Setup/ThreadMode"], std::to_string(way.restores ? b.priority : 3));
    EXPECT_EQ(settings.values["Setup/SoundFile"], (way.restores ? b.soundFile : defaultSound).toStdString());
    EXPECT_EQ(settings.values["Setup/Sound"], way.restores ? "0" : "1");
    EXPECT_EQ(settings.values["Setup/Updata"], way.restores ? "0" : "1");
    EXPECT_EQ(settings.values["Setup/Autoupdata"], storedInterval);
    EXPECT_EQ(w.Edit1->text(), "6");
    EXPECT_EQ(settings.values["Setup/BatchCount"], "6");
  }
}

// The window becomes active again when the sound file dialog opened from it
// closes, and remembers anew: Cancel then goes back to what the window
// showed at that moment, "Default" and the chosen file included.
TEST_F(OptionWindowWithMain, CancelAfterTheSoundDialogGoesBackToWhatItsClosingFound) {
  TForm_option& w = *options;
  w.SetPriorityEntry(1);
  w.SetSoundChecked(false);
  ASSERT_TRUE(ShowAndDrive([&] {
    w.RESETALL_BUTTON->click();
    w.openfolderbuttonClick();
    w.SetPriorityEntry(5);
    QTest::mouseClick(w.CANCEL_BUTTON, Qt::LeftButton);
  }));
  EXPECT_EQ(w.PriorityEntry(), 3);  // Default's, not the showing's 1 or the later 5
  EXPECT_EQ(w.Edit3->text(), "/music/bell.wav");
  EXPECT_TRUE(w.Sound_complete->isChecked());
  EXPECT_EQ(settings.values["Setup/ThreadMode"], "3");
}

// The exception from the write does not leave the click: it ends as one message that names the
// file, and the clicked entry stays chosen.
TEST_F(OptionWindowWithMain, AWriteTheSystemRefusesIsReportedAndTheControlKeepsItsValue) {
  TSettingsAccess refusing = settings.Access();
  refusing.WriteString = [](const std::string&, const std::string&, const std::string&) {
    throw SettingsWriteError("/opt/tess/Se001.ini");
  };
  TForm_option w(refusing, form->ProgramDir());
  // Construction writes keys back too, so anything it reported is dropped and the count below
  // belongs to the click.
  desktop.messages.clear();
  w.grpPriorityButtons->button(4)->click();
  EXPECT_EQ(w.PriorityEntry(), 4);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_TRUE(desktop.messages[0].contains("/opt/tess/Se001.ini"));
}

// The nice values of this process's threads, as the system holds them.
std::vector<int> ThreadNiceValues() {
  std::vector<int> values;
  for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // A thread may end between the listing and the read: it reads empty.
    QFile file("/proc/self/task/" + tid + "/stat");
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray stat = file.readAll();
    // The name in parentheses may itself hold spaces or a closing parenthesis, so the last one in
    // the line marks its end.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0) continue;
    // After the name: state (field 3) .. nice (field 19).
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    bool ok = false;
    // The split starts at field 3, so field 19 sits at index 19 - 3 = 16. A line that is too short
    // leaves ok false and adds nothing, so it is not taken for a nice value of 0.
    const int nice = fields.size() > 16 ? fields[16].toInt(&ok) : 0;
    if (ok) values.push_back(nice);
  }
  return values;
}

TEST_F(OptionWindowWithMain, AConversionRunsAtThePriorityTheWindowShows) {
  test::ScratchDir in, out;
  const std::string clip = test::MakeClip(in / "walk.mp4",
                                          "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -c:v libx264 "
                                          "-preset ultrafast -pix_fmt yuv420p");
  settings.values["Setup/OutputDIR"] = out / "";
  form->EDIT1->setText(QString::fromStdString(out / ""));
  form->show();
  for (int i = 1; i <= 2; ++i) {
    form->State.ItemList.push_back(test::Mp4ItemOf(clip, i, 3000000, 320, 240, 400000, 64000));
  }
  form->State.CurrentItem = 0;
  // The user's choices in the window, not the stored ones, are what runs.
  options->grpPriorityButtons->button(0)->click();  // "Idle"
  ASSERT_EQ(settings.values["Setup/ThreadMode"], "0");
  // The run reads the controls, never the file.
  settings.values["Setup/ThreadMode"] = "3";

  QTest::mouseClick(form->RUN_Button, Qt::LeftButton, {}, QPoint(52, 52));
  ASSERT_TRUE(form->Conversion()->Running()) << (desktop.messages.empty() ? "" : desktop.messages[0].toStdString());
  bool idleSeen = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int nice : ThreadNiceValues()) idleSeen = idleSeen || nice == 19;
        return !form->Conversion()->Running();
      },
      120000));
  EXPECT_TRUE(desktop.messages.empty()) << desktop.messages[0].toStdString();
  EXPECT_TRUE(idleSeen) << "no worker thread ran at the idle priority";
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(form->State.ItemList[i - 1]->Percent, 100);
    EXPECT_TRUE(test::ProbeOutput(out / ("walk_mp4_Output_" + std::to_string(i) + ".mp4")).ok);
  }
}

TEST_F(OptionWindowWithMain, LooksAsAUserSeesIt) {
  TForm_option& w = *options;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QString shots = QStringLiteral(TESS_PROGRAM_DIR) + "/screenshots";
  QDir().mkpath(shots);
  const QImage shot = w.grab().toImage();
  // grab() returns device pixels. At a ratio of 2 the picture is 868 by 706, and the division
  // brings it back to 434 by 353.
  EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(434, 353));
  EXPECT_TRUE(shot.save(shots + "/options.png"));
}

}  // namespace
}  // namespace tess
