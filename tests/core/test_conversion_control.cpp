// Conversion control against a scripted transcoder and a recording window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/conversion_control.h"
#include "tests/core/fake_transcoder.h"

namespace tess {
namespace {

using tess::testing::FakeTranscoder;
// Item times and progress values in these tests are microseconds, so an item of 60 seconds gets an
// EndTime of 60 * kSec = 60,000,000.
constexpr int64_t kSec = 1000000;

// Stands in for the window in two ways. Calls whose order is checked append a word to log, while
// button, timer and status calls only overwrite a field, so a test sees just their latest value. A
// new call whose position in a run matters has to push to log as well.
class RecordingView : public ConversionView {
 public:
  std::vector<std::string> log;  // the calls that matter for order
  std::vector<std::string> messages, warnings, sounds;
  std::string status;
  // -1 is outside the percent range, so a bar that was not set yet can be told from one set to 0.
  int progressBar = -1;
  bool runShown = true, runEnabled = true, cancelShown = false, cancelEnabled = false;
  // busyDepth goes up and down and must be back at 0 after a test; busyEntered and the other
  // counters only grow, which exposes a call made twice.
  int busyDepth = 0, busyEntered = 0, locks = 0, unlocks = 0, afterActions = 0, repaints = 0;
  bool timerOn = false, busyWindow = false;
  // Runs inside ShowWarning, before it returns, so a test can deliver transcoder events while the
  // warning box counts as open.
  std::function<void(const std::string&)> onWarning;
  OptionContext context;

  void PrepareRun() override { log.push_back("prepare"); }
  void EnterBusyState() override {
    ++busyDepth;
    ++busyEntered;
    log.push_back("busy+");
  }
  void LeaveBusyState() override {
    --busyDepth;
    log.push_back("busy-");
  }
  void ProcessMessages() override {}
  void SetRunButton(bool shown, bool enabled) override { runShown = shown, runEnabled = enabled; }
  void SetCancelButton(bool shown, bool enabled) override { cancelShown = shown, cancelEnabled = enabled; }
  void LockForConversion() override {
    ++locks;
    log.push_back("lock");
  }
  void UnlockAfterConversion() override {
    ++unlocks;
    log.push_back("unlock");
  }
  void ShowBusyWindow() override {
    busyWindow = true;
    log.push_back("busywindow+");
  }
  void HideBusyWindow() override {
    busyWindow = false;
    log.push_back("busywindow-");
  }
  void StartStatusTimer() override { timerOn = true; }
  void StopStatusTimer() override { timerOn = false; }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetProgressBar(int percent) override { progressBar = percent; }
  void RepaintList() override { ++repaints; }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    log.push_back("message");
  }
  void ShowWarning(const std::string& text) override {
    warnings.push_back(text);
    log.push_back("warning");
    if (onWarning) onWarning(text);
  }
  void PlayCompletionSound(const std::string& file) override {
    sounds.push_back(file);
    log.push_back("sound");
  }
  void RunAfterConversionAction() override {
    ++afterActions;
    log.push_back("after");
  }
  OptionContext ReadOptionContext() override { return context; }
};

// Read() hands out the current values, so a test can change them between two runs of the same
// control.
class FixedOptions : public ConversionOptionsSource {
 public:
  ConversionOptions values;
  ConversionOptions Read() const override { return values; }
};

// Builds a checked row that needs no trimming or scaling: source and target size are equal and
// only EndTime is set. The default of 60 seconds is what the percentages and planned times in the
// tests are worked out from.
std::unique_ptr<TDVDItem> FileItem(const std::string& name, int64_t seconds = 60) {
  auto it = std::make_unique<TDVDItem>();
  it->TitleInfo.AspectCode = 999;
  it->Checked = true;
  it->InputName = "/media/" + name + ".mp4";
  // The name has neither folder nor extension. With the fixture's folder and this item's Format,
  // "c" ends up as /out/c_mp4_Output_1.mp4.
  it->OutputName = name + "_mp4_Output_1";
  it->Format = ".mp4";
  it->SourceWidth = it->Width = 320;
  it->SourceHeight = it->Height = 240;
  it->VideoBitrate = 500000;
  it->FrameRate = 25;
  it->SampleRate = 44100;
  it->AudioBitrate = 128000;
  it->Channels = 2;
  it->Volume = -1;
  it->AudioEncoder = it->VideoEncoder = "-1";
  it->EndTime = seconds * kSec;
  return it;
}

// A test fills state, options and the fake's failure lists, clicks Run through Control(), then
// plays the transcoder's part by hand with Progress, Finish, FailTask or Stopped. AllEnded closes
// the run and has to come before the next click on Run. No clock is involved, as elapsed time
// comes from StatusTimerTick calls.
class ConversionControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.context.OutputFolder = "/out";
    options.values.SoundFile = "/prog/Complete.wav";
  }
  void TearDown() override {
    // Checked after each test, so a path that returns early without leaving the busy state fails
    // even where the test itself does not look at it.
    EXPECT_EQ(view.busyDepth, 0) << "the busy state was left on";
    EXPECT_FALSE(view.busyWindow);
  }
  void AddFiles(std::initializer_list<const char*> names) {
    for (const char* n : names) state.ItemList.push_back(FileItem(n));
  }
  // The index is the row in ItemList, not the task number; the two drift apart once a row is
  // unchecked, rejected or merged.
  TDVDItem& Item(int i) { return *state.ItemList[i]; }
  // The control is built on first use and then kept, so several runs in one test share it.
  // Whatever construction needs, such as probe, must be set before the first call.
  ConversionControl& Control() {
    if (!control) control = std::make_unique<ConversionControl>(state, tc, view, options, probe);
    return *control;
  }

  // The control is constructed over the members above it. Being declared last it is destroyed
  // first, while they still exist.
  ItemListState state;
  FakeTranscoder tc;
  RecordingView view;
  FixedOptions options;
  PictureProbe probe;
  std::unique_ptr<ConversionControl> control;
};

TEST_F(ConversionControlTest, NoCheckedItemAsksForFilesAndLeavesWindowUsable) {
  AddFiles({"a", "b"});
  Item(0).Checked = Item(1).Checked = false;
  Control().RunButtonClick();
  // The busy state has to end before the message appears, and the list must hold nothing else: a
  // lock here would leave the window unusable with no run to release it.
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "busy+", "busy-", "message"}));
  EXPECT_EQ(view.messages, std::vector<std::string>{"Please select the files you want to rip!"});
  EXPECT_TRUE(view.runShown && view.runEnabled);
  EXPECT_FALSE(view.cancelShown);
  EXPECT_EQ(view.locks, 0);
  EXPECT_TRUE(tc.startCounts.empty());
  EXPECT_FALSE(view.timerOn);
  EXPECT_FALSE(Control().Running());
}

TEST_F(ConversionControlTest, RejectedSecondItemKeepsRowsApart) {
  AddFiles({"a", "b", "c"});
  tc.failingInputs = {"/media/b.mp4"};
  // Each task's strengths are taken from its own item before the run starts.
  std::vector<std::pair<int, const TDVDItem*>> snapshots;
  Control().SetTaskSnapshotHook([&](int task, const TDVDItem& item) { snapshots.push_back({task, &item}); });
  Control().RunButtonClick();
  // Task numbers stay dense after a rejection, so row 2 becomes task 1. Comparing addresses also
  // proves that the hook gets the list's own item and not a copy.
  EXPECT_EQ(snapshots, (std::vector<std::pair<int, const TDVDItem*>>{{0, &Item(0)}, {1, &Item(2)}}));
  EXPECT_EQ(view.messages, std::vector<std::string>{"Title open error: No such file or directory"});
  ASSERT_EQ(tc.TaskCount(), 2);
  EXPECT_EQ(tc.tasks[1].outputFile, "/out/c_mp4_Output_1.mp4");
  EXPECT_EQ(tc.startCounts, std::vector<int>{2});  // parallel count 5, two tasks
  EXPECT_EQ(tc.priority, 3);
  EXPECT_EQ(Control().PlannedTime(), 180 * kSec);  // the rejected item counts as planned
  // Locking is the last logged step of a start, after the message about the rejected file.
  EXPECT_EQ(view.log.back(), "lock");
  EXPECT_TRUE(view.timerOn);
  // Until the first progress the Run button stays shown but disabled.
  EXPECT_TRUE(view.runShown);
  EXPECT_FALSE(view.runEnabled);
  EXPECT_FALSE(view.cancelShown);

  // The arguments are task, frames per second, time done and total time. 15 of 60 seconds gives 25
  // %, and it must land on row 2, not on row 1.
  tc.Progress(1, 30, 15 * kSec, 60 * kSec);
  EXPECT_EQ(Item(2).Percent, 25);
  EXPECT_EQ(Item(1).Percent, 0);
  EXPECT_TRUE(view.cancelShown && view.cancelEnabled);
  EXPECT_FALSE(view.runShown);

  // The hooks hand over the hooked task and its item.
  const TDVDItem* hooked = nullptr;
  int hookedTask = -1;
  Control().SetFrameEffectHook([&](Bitmap&, int task, const TDVDItem& item) { hooked = &item, hookedTask = task; });
  Bitmap frame(4, 4);
  tc.OnVideoOutputHook({1, &frame});
  EXPECT_EQ(hooked, &Item(2));
  EXPECT_EQ(hookedTask, 1);

  // Each finished task plays the sound, hence two entries below, while the closing action and the
  // unlock belong to the run and happen once.
  tc.Finish(0);
  tc.Finish(1);
  tc.AllEnded();
  EXPECT_EQ(Item(0).Percent, 100);
  EXPECT_EQ(Item(2).Percent, 100);
  EXPECT_EQ(state.LastOutputFile, "/out/c_mp4_Output_1.mp4");
  EXPECT_EQ(view.sounds, (std::vector<std::string>{"/prog/Complete.wav", "/prog/Complete.wav"}));
  EXPECT_EQ(view.afterActions, 1);
  EXPECT_EQ(view.unlocks, 1);
  EXPECT_TRUE(view.runShown && view.runEnabled);
  EXPECT_FALSE(view.cancelShown || view.cancelEnabled);
  EXPECT_FALSE(view.timerOn);
}

TEST_F(ConversionControlTest, RefusedOutputRemovesTheTaskAndNamesStayApart) {
  AddFiles({"a", "b"});
  Item(1).OutputName = "a_mp4_Output_1";  // two items, one name
  // This is the name the second item gets after the clash with the first, so only its task is
  // refused.
  tc.refusedOutputs = {"/out/a_mp4_Output_1_(new_1).mp4"};
  Control().RunButtonClick();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Cannot do convert, Error: Unknown encoder 'x'"});
  ASSERT_EQ(tc.TaskCount(), 1);
  EXPECT_TRUE(tc.tasks[0].hasOutput);

  // Only the one output that was set counts as taken; a refused one does not.
  tc.refusedOutputs.clear();
  // Ends the first run so that Run can be clicked again on the same control.
  tc.AllEnded();
  view.messages.clear();
  Control().RunButtonClick();
  ASSERT_EQ(tc.TaskCount(), 2);
  // The names taken in the first run are forgotten: the first item gets its plain name again and
  // only the second one is renamed.
  EXPECT_EQ(tc.tasks[0].outputFile, "/out/a_mp4_Output_1.mp4");
  EXPECT_EQ(tc.tasks[1].outputFile, "/out/a_mp4_Output_1_(new_1).mp4");
}

TEST_F(ConversionControlTest, MergeOfThreeIsOneTaskWithTheLastItemsOutput) {
  AddFiles({"a", "b", "c"});
  // The middle item is cut to 20 seconds, which makes the planned time 60 + 20 + 60 = 140 seconds.
  Item(1).StartTime = 10 * kSec;
  Item(1).EndTime = 30 * kSec;
  state.MergeMode = true;
  Control().RunButtonClick();
  ASSERT_EQ(tc.TaskCount(), 1);
  const auto& task = tc.tasks[0];
  ASSERT_EQ(task.inputs.size(), 3u);
  EXPECT_EQ(task.inputs[0].name, "/media/a.mp4");
  // In a merge, start and length belong to the single input. A -t among the output options would
  // cut the joined file, so its absence is checked below.
  EXPECT_EQ(task.inputs[1].options, " -ss 10 -t 20 -vf \"scale=320:240\"");
  EXPECT_EQ(task.inputs[2].name, "/media/c.mp4");
  EXPECT_EQ(task.outputFile, "/out/c_mp4_Output_1.mp4");
  EXPECT_TRUE(task.output.Join);
  EXPECT_EQ(task.output.Options.find("-t "), std::string::npos);
  EXPECT_EQ(Control().MergeTask(), 0);
  // Only the first slot is filled, so the progress of the merged task shows in row 0 and the other
  // rows keep waiting.
  EXPECT_EQ(Control().TaskItemMap(), (std::vector<int>{0, -1, -1}));
  EXPECT_EQ(Control().PlannedTime(), 140 * kSec);

  // 70 of 140 seconds is 50 %. With one tick gone, the same time is still to come, so the row
  // shows one second elapsed and one remaining.
  tc.Progress(0, 25, 70 * kSec, 140 * kSec);
  Control().StatusTimerTick();
  EXPECT_EQ(Item(0).Percent, 50);
  EXPECT_EQ(Item(1).Percent, 0);
  EXPECT_EQ(Item(1).RowStatus, "Waiting...");
  EXPECT_EQ(Item(2).RowStatus, "Waiting...");
  EXPECT_EQ(Item(0).RowStatus, "Elapsed time: 00:00:01   Remaining time: 00:00:01");

  // The finished task finishes every row merged into it.
  tc.Finish(0);
  tc.AllEnded();
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(Item(i).Percent, 100);
    EXPECT_EQ(Item(i).RowStatus, "");
  }
  EXPECT_EQ(view.afterActions, 1);
}

// The output normally comes from the last checked item. With c rejected it has to fall back to b,
// or the task would be left without an output.
TEST_F(ConversionControlTest, MergeWhoseLastItemFailsTakesTheOutputOfTheLastAdded) {
  AddFiles({"a", "b", "c"});
  state.MergeMode = true;
  tc.failingInputs = {"/media/c.mp4"};
  Control().RunButtonClick();
  ASSERT_EQ(tc.TaskCount(), 1);
  EXPECT_EQ(tc.tasks[0].inputs.size(), 2u);
  EXPECT_TRUE(tc.tasks[0].hasOutput);
  EXPECT_EQ(tc.tasks[0].outputFile, "/out/b_mp4_Output_1.mp4");
  EXPECT_EQ(tc.startCounts, std::vector<int>{1});
}

TEST_F(ConversionControlTest, ParallelCountIsClampedToOneToTen) {
  // The count is read from text: "0" and "-4" rise to 1, "12" drops to 10, "abc" falls back to 5
  // and the blank in " 7" is skipped. The first row shows that no more tasks start than exist.
  struct {
    const char* batch;
    int tasks;
    int started;
  } rows[] = {{"5", 2, 2}, {"3", 12, 3}, {"0", 12, 1}, {"-4", 12, 1}, {"12", 12, 10}, {"abc", 12, 5}, {" 7", 12, 7}};
  // Twelve items are more than the upper limit of ten, so the limit and not the number of tasks
  // decides the last counts.
  for (int i = 0; i < 12; ++i) state.ItemList.push_back(FileItem("f" + std::to_string(i)));
  for (const auto& row : rows) {
    for (int i = 0; i < 12; ++i) Item(i).Checked = i < row.tasks;
    options.values.BatchCount = row.batch;
    tc.startCounts.clear();
    Control().RunButtonClick();
    EXPECT_EQ(tc.startCounts, std::vector<int>{row.started}) << row.batch;
    tc.AllEnded();
  }
}

TEST_F(ConversionControlTest, StatusLineAndRowTexts) {
  AddFiles({"a", "b"});
  Control().RunButtonClick();
  // Ten seconds in, no progress yet.
  for (int i = 0; i < 10; ++i) Control().StatusTimerTick();
  // With nothing done there is no speed to estimate from, so the remaining time shows question
  // marks instead of a number.
  EXPECT_EQ(view.status, "0%,  CurrentTask:1/2,  FPS: 0,  Elapsed time: 00:00:10,/ Remaining time: ??:??:??");
  EXPECT_EQ(Item(0).RowStatus, "Waiting...");

  // Task 0 counts as done by its -t (60 s); task 1 at 30 s: 90 of 120 s.
  tc.Progress(1, 48, 30 * kSec, 60 * kSec);
  EXPECT_EQ(Control().DoneTime(), 90 * kSec);
  Control().StatusTimerTick();  // 11 s: 30 s left at 90/11 per second
  // 30 seconds left at 90/11 per second is 3.67, cut to 3. The current task is the one that last
  // reported progress.
  EXPECT_EQ(view.status, "75%,  CurrentTask:2/2,  FPS: 48,  Elapsed time: 00:00:11,/ Remaining time: 00:00:03");
  EXPECT_EQ(view.progressBar, 75);
  // A row uses its own task's figures: half of its 60 seconds took 11 seconds, so 11 more remain.
  EXPECT_EQ(Item(1).RowStatus, "Elapsed time: 00:00:11   Remaining time: 00:00:11");

  // A row whose estimate exceeds a day.
  tc.Progress(1, 1, 1, 60 * kSec);
  Control().StatusTimerTick();
  EXPECT_EQ(Item(1).RowStatus, "Elapsed time: 00:00:12   Remaining time: ??:??:??");

  // Percentages stay within 0..100.
  tc.Progress(1, 1, 90 * kSec, 60 * kSec);
  // 90 of 60 seconds would be 150 %, and the negative time below would fall under 0.
  EXPECT_EQ(Item(1).Percent, 100);
  tc.Progress(1, 1, -5 * kSec, 60 * kSec);
  EXPECT_EQ(Item(1).Percent, 0);

  // While the transcoder is idle the tick does nothing.
  tc.working = false;
  view.status = "unchanged";
  Control().StatusTimerTick();
  EXPECT_EQ(view.status, "unchanged");
  // Ten ticks, then one, then one more make 12; the tick while idle is not counted.
  EXPECT_EQ(Control().ElapsedTime(), 12 * kSec);
}

// The line would otherwise keep the last tick's figures ("75% ...
// Remaining time: 00:00:00") or stay empty after a run under a second.
TEST_F(ConversionControlTest, StatusLineGetsTheFinalFiguresAtTheEndAndAfterCancel) {
  AddFiles({"a", "b"});
  Control().RunButtonClick();
  for (int i = 0; i < 3; ++i) Control().StatusTimerTick();
  tc.Progress(1, 30, 30 * kSec, 60 * kSec);
  Control().StatusTimerTick();
  // The first task counts in full: 60 + 30 of 120 seconds is 75 %. The 30 seconds left at 90/4 per
  // second are 1.33, cut to 1.
  EXPECT_EQ(view.status, "75%,  CurrentTask:2/2,  FPS: 30,  Elapsed time: 00:00:04,/ Remaining time: 00:00:01");
  tc.Finish(0);
  tc.Finish(1);
  tc.AllEnded();
  // The end of the run rewrites the line without another tick, so the elapsed time stays at 4
  // seconds.
  EXPECT_EQ(view.status, "100%,  CurrentTask:2/2,  FPS: 30,  Elapsed time: 00:00:04,/ Remaining time: 00:00:00");
  EXPECT_EQ(view.progressBar, 100);

  // Under a second: no tick at all, and the tasks finish in another order.
  Control().RunButtonClick();
  tc.Progress(0, 12, 10 * kSec, 60 * kSec);
  tc.Finish(1);
  tc.Finish(0);
  tc.AllEnded();
  // Task 0 reported and finished last, yet the final line names task 2 of 2. Elapsed time started
  // again from zero with this run.
  EXPECT_EQ(view.status, "100%,  CurrentTask:2/2,  FPS: 12,  Elapsed time: 00:00:00,/ Remaining time: 00:00:00");

  // A failed task leaves the run short of 100 %.
  Control().RunButtonClick();
  tc.Progress(1, 20, 30 * kSec, 60 * kSec);
  tc.Finish(0);
  tc.FailTask(1);
  tc.AllEnded();
  // The failed task keeps the 30 seconds it had reached, which gives 90 of 120 seconds.
  EXPECT_EQ(view.status, "75%,  CurrentTask:2/2,  FPS: 20,  Elapsed time: 00:00:00,/ Remaining time: 00:00:00");

  // Cancelled a second in: what was done by then.
  AddFiles({"c"});
  Control().RunButtonClick();
  tc.Progress(0, 25, 30 * kSec, 60 * kSec);
  Control().StatusTimerTick();
  tc.onStop = [&] {
    tc.Stopped(0);
    tc.Stopped(1);
    tc.Stopped(2);
  };
  Control().CancelButtonClick();
  // Three tasks plan 180 seconds and 30 are done, so 16.67 % is cut to 16. The line is already
  // final when the click returns, and the end of the run leaves it alone.
  EXPECT_EQ(view.status, "16%,  CurrentTask:1/3,  FPS: 25,  Elapsed time: 00:00:01,/ Remaining time: 00:00:00");
  tc.AllEnded();
  EXPECT_EQ(view.status, "16%,  CurrentTask:1/3,  FPS: 25,  Elapsed time: 00:00:01,/ Remaining time: 00:00:00");
}

TEST(ConversionFailureMessage, NumberAfterTheLastTitleMark) {
  // The digits directly after the last "_Title" count: "A_Title1_Title12" gives 12, and the 1 of
  // "(new_1)" is ignored. Without a mark or digits the number is empty, and the message keeps both
  // blanks around it.
  struct {
    const char* output;
    const char* number;
  } rows[] = {{"/out/FILM_Title3.mp4", "3"},
              {"/out/FILM_Title3_(new_1).mp4", "3"},
              {"/out/A_Title1_Title12.mpg", "12"},
              {"/out/clip_mp4_Output_1.mp4", ""},
              {"/out/FILM_Title.mp4", ""},
              {"", ""}};
  for (const auto& row : rows)
    EXPECT_EQ(ConversionControl::FailureMessage(row.output),
              std::string("Title ") + row.number + " can not be convert, click 'Ok' button continue.")
        << row.output;
}

TEST(ConversionDuration, SecondsOfTheFirstLengthOption) {
  EXPECT_EQ(ConversionControl::DurationSecondsOf(" -b:a 128k -t 60 -vf \"scale=1:2\""), 60);
  EXPECT_EQ(ConversionControl::DurationSecondsOf(" -b:a 128k -t 2.75"), 2.75);
  // A missing length and an unreadable one both give 0, so 0 means "not known" rather than an
  // empty clip.
  EXPECT_EQ(ConversionControl::DurationSecondsOf(" -b:a 128k"), 0);
  EXPECT_EQ(ConversionControl::DurationSecondsOf(" -t abc -r 25"), 0);
}

TEST_F(ConversionControlTest, FailedTasksAreReportedAndAllFailedRunsNoAction) {
  AddFiles({"a", "b"});
  Item(0).OutputName = "DISC_Title4";
  Control().RunButtonClick();
  tc.FailTask(0);
  tc.Finish(1);
  tc.AllEnded();
  EXPECT_EQ(view.warnings, std::vector<std::string>{"Title 4 can not be convert, click 'Ok' button continue."});
  EXPECT_EQ(view.afterActions, 1);  // one task finished
  EXPECT_FALSE(Control().Cancelled());

  options.values.Sound = false;
  Control().RunButtonClick();
  tc.FailTask(0);
  tc.FailTask(1);
  tc.AllEnded();
  // One warning from the first run plus two from this one.
  EXPECT_EQ(view.warnings.size(), 3u);
  EXPECT_EQ(view.afterActions, 1);
  // A run in which no task finished counts as cancelled even though nobody clicked Cancel, and
  // that keeps the action count at 1.
  EXPECT_TRUE(Control().Cancelled());
  EXPECT_TRUE(state.LastOutputFile.empty());
  EXPECT_EQ(view.sounds.size(), 1u);
}

TEST_F(ConversionControlTest, ATaskThatSkippedDamageFinishesWithAWarningInItsRowAndOnceAfterTheRun) {
  AddFiles({"a", "b", "c"});
  Control().RunButtonClick();
  const std::string sectors = "DVD title 1 of \"/disc\": 32 damaged sectors skipped (sectors 300-331)";
  const std::string cut = "/in/c.avi: the data ends at 2.16 s of the 4.00 s its container states";
  tc.FinishWithWarning(0, sectors);
  tc.Finish(1);
  tc.FinishWithWarning(2, cut);
  EXPECT_EQ(Item(0).Percent, 100);
  EXPECT_EQ(Item(0).RowStatus, ConversionControl::kSkippedRowStatus + sectors);
  EXPECT_EQ(Item(1).RowStatus, "");
  EXPECT_EQ(Item(2).RowStatus, ConversionControl::kSkippedRowStatus + cut);
  EXPECT_TRUE(view.warnings.empty()) << "told once, after the run";
  tc.AllEnded();
  ASSERT_EQ(view.warnings.size(), 1u);
  const std::string& told = view.warnings[0];
  // Searching backwards from position 0 can only match at the start, so this checks that the
  // message opens with the fixed text.
  EXPECT_EQ(told.rfind(ConversionControl::kSkippedMessage, 0), 0u) << told;
  EXPECT_NE(told.find(sectors), std::string::npos) << told;
  EXPECT_NE(told.find(cut), std::string::npos) << told;
  EXPECT_EQ(told.find("b_Output"), std::string::npos) << told;
  EXPECT_EQ(view.afterActions, 1);

  // The next run starts with a clean slate.
  Control().RunButtonClick();
  for (int t = 0; t < 3; ++t) tc.Finish(t);
  tc.AllEnded();
  // The count is still the one from the first run; warnings kept over would have been told again
  // here.
  EXPECT_EQ(view.warnings.size(), 1u);
  EXPECT_EQ(Item(0).RowStatus, "");
}

TEST_F(ConversionControlTest, TerminationsWaitWhileAFailureBoxIsOpen) {
  AddFiles({"a", "b"});
  Control().RunButtonClick();
  // The box's own event loop delivers the other task's end and the run's end.
  view.onWarning = [&](const std::string&) {
    view.onWarning = nullptr;
    tc.Finish(1);
    tc.AllEnded();
    view.log.push_back("box closed");
  };
  // The nested Finish and AllEnded arrive before this call returns. They must be held back until
  // the box is closed, so "sound", "unlock" and "after" come behind "box closed" in the log.
  tc.FailTask(0);
  std::vector<std::string> tail(view.log.end() - 5, view.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"warning", "box closed", "sound", "unlock", "after"}));
  EXPECT_EQ(Item(1).Percent, 100);
}

TEST_F(ConversionControlTest, CancelStopsRunningTasksAndSkipsTheAction) {
  AddFiles({"a", "b", "c"});
  Control().RunButtonClick();
  tc.Progress(0, 25, 30 * kSec, 60 * kSec);
  // One task succeeds before the click, which shows that cancelling suppresses the action even
  // when there is a finished file.
  tc.Finish(0);
  tc.Progress(1, 25, 30 * kSec, 60 * kSec);
  tc.Progress(2, 25, 20 * kSec, 60 * kSec);
  Control().StatusTimerTick();
  // The stopped tasks report their end while StopTasks waits.
  tc.onStop = [&] {
    EXPECT_TRUE(view.busyWindow);
    tc.Stopped(1);
    tc.Stopped(2);
  };
  Control().CancelButtonClick();
  EXPECT_EQ(tc.stopCalls, 1);
  EXPECT_FALSE(view.cancelEnabled);
  EXPECT_FALSE(view.timerOn);
  // The window is unlocked by the click itself. The same count after AllEnded below shows that the
  // end of the run does not unlock it a second time.
  EXPECT_EQ(view.unlocks, 1);
  // A finished row keeps its 100 %, while stopped rows go back to 0 and lose their text.
  EXPECT_EQ(Item(0).Percent, 100);
  for (int i : {1, 2}) {
    EXPECT_EQ(Item(i).Percent, 0);
    EXPECT_EQ(Item(i).RowStatus, "");
  }
  // A late progress event of a stopped task changes nothing.
  tc.Progress(2, 25, 40 * kSec, 60 * kSec);
  EXPECT_EQ(Item(2).Percent, 0);

  tc.AllEnded();
  EXPECT_TRUE(view.runShown && view.runEnabled);
  EXPECT_FALSE(view.cancelShown);
  EXPECT_EQ(view.afterActions, 0);
  EXPECT_EQ(view.unlocks, 1);
  EXPECT_TRUE(Control().Cancelled());
  // The output of the task that finished before the cancel is still remembered.
  EXPECT_EQ(state.LastOutputFile, "/out/a_mp4_Output_1.mp4");
  // Nothing after the end of the run counts.
  tc.Progress(1, 25, 10 * kSec, 60 * kSec);
  tc.Finish(1);
  EXPECT_EQ(Item(1).Percent, 0);
}

TEST_F(ConversionControlTest, DvdTitleKeepsTheFirstChapterThatGivesAPicture) {
  state.DvdMode = true;
  state.DvdSourcePath = "/discs/film.iso";
  for (int i = 0; i < 3; ++i) {
    auto it = FileItem("t" + std::to_string(i));
    it->TitleInfo.AspectCode = 0;
    it->TitleInfo.ChapterCount = 4;
    // In order: title, first chapter, last chapter, audio ID, subtitle ID, audio channels and
    // deinterlacing, as the addresses expected below show.
    it->OpenParams = {i + 1, 1, 4, 128, 0, 2, false};
    it->OutputName = "FILM_Title" + std::to_string(i + 1);
    state.ItemList.push_back(std::move(it));
  }
  // An unchecked title must be neither probed nor given a new input name, which the marker text
  // below makes visible.
  Item(2).Checked = false;
  Item(2).InputName = "untouched";
  std::vector<std::string> tried;
  probe = [&](const std::string& url) {
    tried.push_back(url);
    return url.find("Title=1,FromChapter=3,") != std::string::npos;
  };
  Control().RunButtonClick();
  EXPECT_EQ(Item(0).InputName,
            "opendvd:/discs/film.iso|Title=1,FromChapter=3,ToChapter=4,AudioID=128,SubtitleID=0,AudioChannels=2,"
            "Deinterlace=0");
  // No chapter of title 2 gives a picture: the last one stays.
  EXPECT_EQ(Item(1).InputName,
            "opendvd:/discs/film.iso|Title=2,FromChapter=4,ToChapter=4,AudioID=128,SubtitleID=0,AudioChannels=2,"
            "Deinterlace=0");
  // Title 1 stops at chapter 3 after three tries and title 2 goes through all four chapters, 3 + 4
  // = 7.
  EXPECT_EQ(tried.size(), 7u);
  EXPECT_EQ(Item(2).InputName, "untouched");
  // The chapter found goes only into the input name; the stored parameters keep the first chapter.
  EXPECT_EQ(Item(0).OpenParams.FromChapter, 1);
  ASSERT_EQ(tc.TaskCount(), 2);
  EXPECT_EQ(tc.tasks[0].inputs[0].name, Item(0).InputName);
}

}  // namespace
}  // namespace tess
