// The main window's creation: each failed library or catalogue step shows
// its message and stops the creation; the first showing runs the update
// schedule once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/main_window_update_schedule.h"
#include "app/option_window.h"
#include "widgets/skin.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

using testing::FakeDesktop;
using testing::MemorySettings;

struct FailureCase {
  const char* step;
  const char* message;
};

TEST(StartUp, EachFailedStepShowsItsMessageAndStopsTheCreation) {
  const FailureCase cases[] = {
      {"media", "Initialization failed, please reinstall! Code=002"},
      {"sdl", "Initialization failed, please reinstall! Code=002-1"},
      {"dvd", "Initialization failed, please reinstall! Code=001"},
      {"catalogue", "Initialization failed, please reinstall! Code=003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    FakeDesktop desktop;
    MemorySettings settings;
    std::vector<std::string> ran;
    TStartupServices s = desktop.Services();
    // Logs the step and fails only the one the case names. The std::string makes this a comparison
    // of text, not of pointers. In the "dvd" case the lambda returns false for "dvd" alone, and a
    // step run after it would replace it as the last entry of ran.
    auto step = [&](const char* name) {
      ran.push_back(name);
      return std::string(c.step) != name;
    };
    s.CheckMediaLibraries = [&](const QString&) { return step("media"); };
    s.InitSdl = [&] { return step("sdl"); };
    s.LoadDvdLib = [&](const QString&) { return step("dvd"); };
    s.LoadCatalogue = [&](const std::string&) {
      // The catalogue step reports failure by throwing, where the other three return false. With 0
      // as the first argument the message is expected to be the bare Code=003 text, without the
      // "Error in line" part that a faulty file gives.
      if (!step("catalogue")) throw CatalogueError(0, "cannot read");
      return std::vector<TFormat>(1);
    };
    TForm1 form(s, settings.Access());
    EXPECT_FALSE(form.Created());
    EXPECT_FALSE(form.isVisible());
    // An assertion that ends the test, because the next line reads messages[0].
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0], c.message);
    // Nothing after the failed step ran.
    EXPECT_EQ(ran.back(), c.step);
  }
}

TEST(StartUp, MissingDataFolderFailsWithCode002) {
  FakeDesktop desktop;
  MemorySettings settings;
  TStartupServices s = desktop.Services();
  // Only this step is the real one; the others keep succeeding, so the single message must come
  // from the library check.
  s.CheckMediaLibraries = DefaultStartupServices().CheckMediaLibraries;
  QTemporaryDir programFolder;  // a program folder without "Data"
  SetProgramFolder(programFolder.path());
  TForm1 form(s, settings.Access());
  // The program folder is shared by the whole test program. It is put back before the first
  // assertion, since a failed ASSERT leaves the function and later tests would then look in the
  // deleted temporary folder.
  SetProgramFolder(QStringLiteral(TESS_PROGRAM_DIR));
  ASSERT_FALSE(QDir(form.DataDir()).exists());
  EXPECT_FALSE(form.Created());
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0], "Initialization failed, please reinstall! Code=002");
}

TEST(StartUp, CatalogueWithAFaultNamesItsLine) {
  FakeDesktop desktop;
  MemorySettings settings;
  TStartupServices s = desktop.Services();
  QTemporaryDir programFolder;
  {
    // The block closes the file, and so flushes it, before the real loader opens it. Both tags are
    // left unclosed, which is the fault to be reported.
    QFile f(programFolder.path() + "/format.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Product>\r\n\t<FormatInfo ID=\"1001\">\r\n");
  }
  s.LoadCatalogue = DefaultStartupServices().LoadCatalogue;
  SetProgramFolder(programFolder.path());
  TForm1 form(s, settings.Access());
  SetProgramFolder(QStringLiteral(TESS_PROGRAM_DIR));
  EXPECT_FALSE(form.Created());
  ASSERT_EQ(desktop.messages.size(), 1u);
  // Only the start is compared; the line number and the parser's own wording follow it.
  EXPECT_TRUE(desktop.messages[0].startsWith("Initialization failed, please reinstall! Code=003\nError in line "))
      << desktop.messages[0].toStdString();
}

TEST(StartUp, CreationSetsTheStartValuesAndTheOutputFolder) {
  FakeDesktop desktop;
  MemorySettings settings;
  settings.values["Setup/OutputDIR"] = "/videos/out";
  TForm1 form(desktop.Services(), settings.Access());
  ASSERT_TRUE(form.Created());
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(form.EDIT1->text(), "/videos/out");
  EXPECT_TRUE(form.State.ItemList.empty());
  EXPECT_EQ(form.State.CurrentItem, -1);
  EXPECT_TRUE(form.State.PlayerStopped);
  EXPECT_EQ(form.size(), QSize(877, 516));
  EXPECT_EQ(form.Catalogue.Profiles.size(), 1u);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

// [Setup] Date / Date_count over a series of starts.
TEST(UpdateSchedule, CountsDaysOfUseAndChecksAtTheInterval) {
  // One program start: the inputs for that day, then the stored date and count expected afterwards
  // and whether a check runs. The intervals used are 0 for daily, 1 for weekly and 2 for monthly.
  struct Start {
    const char* today;
    int interval;
    bool autoCheck;
    const char* dateAfter;
    int countAfter;
    bool check;
  };
  struct Series {
    const char* name;
    const char* storedDate;
    int storedCount;
    std::vector<Start> starts;
  };
  // The count rises by one for each new day of use, however long the gap: 2026-03-11 to 2026-03-20
  // takes 6 to 7, which reaches the weekly limit, so a check runs and 0 is stored. A second start
  // on the same date leaves it alone. The monthly series goes from 28 to 29 without a check, and
  // the next day's 30 triggers one.
  const std::vector<Series> series = {
      {"first start, nothing stored", "2010-02-02", 0, {{"2026-03-01", 1, true, "2026-03-01", 1, false}}},
      {"same day twice", "2010-02-02", 0,
       {{"2026-03-01", 1, true, "2026-03-01", 1, false}, {"2026-03-01", 1, true, "2026-03-01", 1, false}}},
      {"seven days of use, every week", "2026-02-27", 0,
       {{"2026-03-01", 1, true, "2026-03-01", 1, false},
        {"2026-03-04", 1, true, "2026-03-04", 2, false},
        {"2026-03-05", 1, true, "2026-03-05", 3, false},
        {"2026-03-05", 1, true, "2026-03-05", 3, false},
        {"2026-03-09", 1, true, "2026-03-09", 4, false},
        {"2026-03-10", 1, true, "2026-03-10", 5, false},
        {"2026-03-11", 1, true, "2026-03-11", 6, false},
        {"2026-03-20", 1, true, "2026-03-20", 0, true},
        {"2026-03-21", 1, true, "2026-03-21", 1, false}}},
      {"every day checks on each new day", "2026-03-01", 0,
       {{"2026-03-02", 0, true, "2026-03-02", 0, true}, {"2026-03-03", 0, true, "2026-03-03", 0, true}}},
      {"every month", "2026-03-01", 28,
       {{"2026-03-02", 2, true, "2026-03-02", 29, false}, {"2026-03-03", 2, true, "2026-03-03", 0, true}}},
      {"automatic check off still restarts the count", "2026-03-01", 6,
       {{"2026-03-02", 1, false, "2026-03-02", 0, false}}},
  };
  for (const auto& s : series) {
    SCOPED_TRACE(s.name);
    std::string date = s.storedDate;
    int count = s.storedCount;
    for (const auto& st : s.starts) {
      SCOPED_TRACE(st.today);
      const UpdateScheduleResult r = RunUpdateSchedule({st.interval, st.autoCheck, date, count, st.today});
      // Date and count carry over to the next start only when the result asks for a write, as the
      // stored settings would.
      if (r.WriteDate) date = r.Date;
      if (r.WriteCount) count = r.Count;
      EXPECT_EQ(date, st.dateAfter);
      EXPECT_EQ(count, st.countAfter);
      EXPECT_EQ(r.RunCheck, st.check);
    }
  }
}

// Date_count=2147483647 wrapped round to -2147483648, and no check ran again.
TEST(UpdateSchedule, ADateCountAtItsLargestSaturatesAndChecks) {
  struct Case {
    const char* name;
    int storedCount;
    int countAfter;
    bool check;
  };
  // INT_MAX must not be incremented past its limit; it counts as having reached the interval, so
  // it checks and restarts at 0. A negative count is taken as 0, so the new day makes it 1 and no
  // check is due.
  const Case cases[] = {
      {"largest count", INT_MAX, 0, true},
      {"count wrapped by an older build", INT_MIN, 1, false},
      {"count below zero", -3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UpdateScheduleResult r = RunUpdateSchedule({1, true, "2026-03-01", c.storedCount, "2026-03-02"});
    EXPECT_TRUE(r.WriteCount);
    EXPECT_EQ(r.Count, c.countAfter);
    EXPECT_EQ(r.RunCheck, c.check);
  }
  // Every day from a wrapped count: the seventh day checks again.
  int count = INT_MIN;
  std::string date = "2026-03-01";
  int checks = 0;
  // Day 2 turns INT_MIN into 1, day 3 gives 2, and day 8 reaches 7, so exactly one check falls in
  // the loop. Days stay single-digit because the date is built with a fixed leading zero.
  for (int day = 2; day <= 8; ++day) {
    const std::string today = "2026-03-0" + std::to_string(day);
    const UpdateScheduleResult r = RunUpdateSchedule({1, true, date, count, today});
    if (r.WriteCount) count = r.Count;
    if (r.WriteDate) date = r.Date;
    checks += r.RunCheck;
  }
  EXPECT_EQ(checks, 1);
}

// The start-up's reader (Date_count, ThreadMode, Sound ...) read "0x6" with
// std::stoi, as the default.
TEST(StartUp, HexadecimalSetupValuesReadAsTheirNumbers) {
  MemorySettings settings;
  const TSettingsAccess access = settings.Access();
  struct Case {
    const char* text;
    int def;
    int read;
  };
  // The whole text has to be a number, so "12abc" and a bare "0x" give the default, as does an
  // empty value. Eight hex digits are taken as a 32-bit pattern, which makes 0xFFFFFFFF read as
  // -1.
  const Case cases[] = {
      {"0x0", 3, 0}, {"0X1f", 0, 31}, {"0xFFFFFFFF", 0, -1}, {"12", 0, 12}, {"-4", 0, -4},
      {"0x", 3, 3},  {"0xZ", 3, 3},   {"abc", 3, 3},         {"", 3, 3},    {"12abc", 3, 3},
  };
  for (const Case& c : cases) {
    settings.values["Setup/ThreadMode"] = c.text;
    EXPECT_EQ(access.ReadInt("Setup", "ThreadMode", c.def), c.read) << "[" << c.text << "]";
  }
}

TEST(UpdateSchedule, RunsOnTheFirstShowingOnlyAndCentresEveryTime) {
  FakeDesktop desktop;
  MemorySettings settings;
  // Yesterday's date with a count of 6: FakeDesktop's today is 2026-12-21, so the first showing
  // counts a seventh day, runs the check and stores 0.
  settings.values["Setup/Date"] = "2026-12-20";
  settings.values["Setup/Date_count"] = "6";
  TForm_option options;
  // The global points at a local object, so it is set before the window exists and cleared at the
  // end, after the inner block has destroyed the window.
  Form_option = &options;
  {
    TForm1 form(desktop.Services(), settings.Access());
    ASSERT_TRUE(form.Created());
    form.show();
    // The check starts once the showing is over.
    EXPECT_EQ(options.UpdateChecksRun(), 0);
    // The check is started from the event loop, so the test has to let events run before it can
    // see it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return options.UpdateChecksRun() == 1; }));
    EXPECT_EQ(settings.values["Setup/Date"], "2026-12-21");
    EXPECT_EQ(settings.values["Setup/Date_count"], "0");
    // Showing again (as after the edit window) centres but runs nothing.
    form.hide();
    // Moved away from the centre so that the position checks below prove the second showing
    // centred the window again.
    form.move(0, 0);
    settings.writes.clear();
    form.show();
    // Gives a wrongly queued second check time to run before the count is compared.
    QTest::qWait(20);
    EXPECT_EQ(options.UpdateChecksRun(), 1);
    EXPECT_TRUE(settings.writes.empty());
    const QRect screen = form.screen()->geometry();
    // Each half is rounded down separately. For a window 877 wide on a 1920 screen this gives 960
    // - 438 = 522, while halving the difference would give 521.
    EXPECT_EQ(form.x(), screen.width() / 2 - form.width() / 2);
    EXPECT_EQ(form.y(), screen.height() / 2 - form.height() / 2);
  }
  Form_option = nullptr;
}

}  // namespace
}  // namespace tess
