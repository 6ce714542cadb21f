// Running tasks: events and their order on the main thread, stopping,
// failures, hooks, joins and many tasks at once.
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "media/dispatcher.h"
#include "media/muxer.h"
#include "tests/media/loopback_listener.h"
#include "tests/media/test_transcoder_util.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using media::TOutputOptions;

// A main loop owned by the test: the dispatcher queues, Run executes.
class TestLoop {
 public:
  // The dispatcher only queues: it may be called from whatever thread has something to report, and
  // the function runs later on the thread that calls RunUntil. It captures this, so the loop must
  // stay in place while the dispatcher is set.
  TestLoop() {
    media::SetMainThreadDispatcher([this](std::function<void()> fn) {
      std::lock_guard<std::mutex> l(m_);
      q_.push_back(std::move(fn));
      cv_.notify_all();
    });
  }
  // Taking the dispatcher out keeps later events from being pushed into a destroyed queue. A test
  // therefore declares its loop before its transcoder, which is then destroyed first, while the
  // queue still exists.
  ~TestLoop() { media::SetMainThreadDispatcher(nullptr); }
  // Runs queued functions until pred() holds or the time is up.
  template <class Pred>
  bool RunUntil(Pred pred, std::chrono::milliseconds limit) {
    // One deadline covers the whole call. It is looked at only when the queue is empty, so
    // functions already queued still run after it has passed.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> l(m_);
        // The wait lets go of the lock while it sleeps, so the dispatcher can push. When time runs
        // out with nothing queued, pred gets a last look and its answer is the result.
        if (!cv_.wait_until(l, end, [this] { return !q_.empty(); })) return pred();
        // The function is moved out and the lock released before it is called: it may itself cause
        // another event to be queued, and taking m_ twice on one thread would deadlock.
        fn = std::move(q_.front());
        q_.pop_front();
      }
      fn();
    }
    return true;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

// Slows every picture down so that a short clip runs for a while.
std::function<void(const media::THookInfo&)> SlowHook(int ms) {
  // ms is captured by value because the hook is called long after SlowHook has returned. The sleep
  // happens inside the hook call and so holds up the picture being handed over.
  return [ms](const media::THookInfo&) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// A handler in OnVideoOutputHook is not enough by itself: the output must also ask for it with
// this switch. Outputs set up with {} keep their pictures untouched, as the hooks test checks.
TOutputOptions OutputHook() {
  TOutputOptions s;
  s.VideoOutputHook = true;
  return s;
}

TEST(TranscoderEvents, ArriveOnTheMainThreadInOrderAndNothingAfterTheEnd) {
  ScratchDir dir;
  TestLoop loop;
  const auto mainId = std::this_thread::get_id();
  struct Event {
    bool end;
    int task;
    int64_t current, total;
    bool finished;
  };
  std::vector<Event> events;
  bool offThread = false;
  auto t = media::CreateTranscoder();
  t->OnProgress = [&](const media::TProgressInfo& p) {
    // Results are gathered with |= so that a single event on a wrong thread stays visible to the
    // check at the end, whatever the events after it do.
    offThread |= std::this_thread::get_id() != mainId;
    events.push_back({false, p.Task, p.CurrentTime, p.TotalDuration, false});
  };
  t->OnTerminate = [&](const media::TTerminateInfo& e) {
    offThread |= std::this_thread::get_id() != mainId;
    events.push_back({true, e.Task, 0, 0, e.Finished});
  };
  t->OnVideoOutputHook = SlowHook(25);
  for (int i = 0; i < 3; ++i) {
    int task = t->AddTask(MediaFixture(fixture::kH264Mp4), " -ss 0");
    ASSERT_GE(task, 0) << t->LastErrorText();
    ASSERT_GE(t->SetOutput(task, dir / ("o" + std::to_string(i) + ".mp4"), " -t 1.2 -vf \"scale=160:120\"",
                           OutputHook()), 0);
  }
  // Two places for three tasks, so the third starts only when one of the first two has ended.
  // Events of different tasks can interleave, and the order is therefore checked per task below.
  t->StartTask(2);
  // A termination with task -1 marks the end of the whole run, as opposed to the end of one task.
  // Looking only at the last event is enough because RunUntil tests the predicate after each
  // function it runs.
  auto ended = [&] { return !events.empty() && events.back().end && events.back().task == -1; };
  ASSERT_TRUE(loop.RunUntil(ended, std::chrono::seconds(120)));
  EXPECT_FALSE(t->IsWorking());
  // Nothing more comes after the end of the run.
  size_t count = events.size();
  // The predicate never holds, so the loop keeps serving its queue until 800 ms have passed
  // without the call returning early. A late event would be appended to events and change the
  // count.
  loop.RunUntil([] { return false; }, std::chrono::milliseconds(800));
  EXPECT_EQ(events.size(), count);
  EXPECT_FALSE(offThread);

  std::vector<bool> terminated(3, false);
  std::vector<int64_t> last(3, -1);
  std::vector<int> progressCount(3, 0);
  int ends = 0;
  for (const Event& e : events) {
    // The run's end carries a negative task number and must be set aside before the number is used
    // as an index into the vectors.
    if (e.task < 0) {
      ++ends;
      continue;
    }
    ASSERT_LT(e.task, 3);
    ASSERT_FALSE(terminated[e.task]) << "event of task " << e.task << " after its end";
    if (e.end) {
      terminated[e.task] = true;
      EXPECT_TRUE(e.finished);
    } else {
      ++progressCount[e.task];
      // Equal times are allowed, going back is not. Starting from -1 lets a first report at time 0
      // pass.
      EXPECT_GE(e.current, last[e.task]);
      last[e.task] = e.current;
      // Times are in microseconds: -t 1.2 gives 1.2 * 1000000 = 1200000. The total is that of the
      // limited output, and each report must already state it.
      EXPECT_EQ(e.total, 1200000);
    }
  }
  EXPECT_EQ(ends, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(terminated[i]);
    EXPECT_GT(progressCount[i], 0) << "a 30-picture task at 25 ms each reports progress";
  }
}

TEST(TranscoderEvents, StopWithWaitEndsWorkersDeletesPartialOutputsAndReportsTheEnd) {
  ScratchDir dir;
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  t->OnVideoOutputHook = SlowHook(40);
  for (int i = 0; i < 3; ++i) {
    int task = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
    ASSERT_GE(task, 0);
    ASSERT_GE(t->SetOutput(task, dir / ("s" + std::to_string(i) + ".mp4"), " -vf \"scale=160:120\"",
                           OutputHook()), 0);
  }
  t->StartTask(2);
  // Wait until both running tasks have written something.
  auto partial = [&](int i) { return media::Muxer::PartialPath(dir / ("s" + std::to_string(i) + ".mp4")); };
  // Polls for at most 400 * 10 ms = 4 s. Only tasks 0 and 1 are looked for, since with two places
  // task 2 has to wait.
  for (int i = 0; i < 400 && !(fs::exists(partial(0)) && fs::exists(partial(1))); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(partial(0)) && fs::exists(partial(1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // With true the call returns only when the workers have ended, which is what allows the checks
  // for files directly after it without any further waiting.
  t->StopTasks(true);
  EXPECT_FALSE(t->IsWorking());
  ASSERT_TRUE(log.Wait(1)) << "the end of the run was reported before StopTasks returned";
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(fs::exists(dir / ("s" + std::to_string(i) + ".mp4")));
    EXPECT_FALSE(fs::exists(partial(i)));
  }
  // The handlers fill log.ends under this mutex, so it is held while the vector is read directly.
  // EndOf takes the same mutex and must not be called in this scope.
  std::lock_guard<std::mutex> l(log.m);
  ASSERT_EQ(log.ends.size(), 3u);  // two stopped tasks, then -1; the third never started
  for (int i = 0; i < 2; ++i) {
    // The two stopped tasks may end in either order, so their numbers are checked as a range. Only
    // the place of the -1, after both, is fixed.
    EXPECT_GE(log.ends[i].Task, 0);
    EXPECT_LT(log.ends[i].Task, 2);
    // Being stopped is a third outcome beside finishing and failing: both flags stay false, so a
    // caller cannot take "not finished" to mean "failed".
    EXPECT_FALSE(log.ends[i].Finished);
    EXPECT_FALSE(log.ends[i].Failed);
  }
  EXPECT_EQ(log.ends[2].Task, -1);
}

// Waits until the task's partial file is there, the task well under way.
bool WaitForPartial(const std::string& output) {
  // Gives up after 500 * 10 ms = 5 s. The file is looked up once more for the result, so one that
  // appears during the last sleep still counts.
  for (int i = 0; i < 500 && !fs::exists(media::Muxer::PartialPath(output)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(media::Muxer::PartialPath(output));
}

// Starts the fixture clip scaled to output with a hook that slows each
// picture by hookMs, and waits until its partial file is there. The task,
// or -1 when it did not get that far.
int StartSlowTask(media::Transcoder& t, const std::string& output, int hookMs) {
  // This replaces the output hook already set on the transcoder. The task is still running when
  // the function returns, so the caller has to wait for its end or destroy the transcoder.
  t.OnVideoOutputHook = SlowHook(hookMs);
  const int task = t.AddTask(MediaFixture(fixture::kH264Mp4), "");
  if (t.SetOutput(task, output, " -vf \"scale=160:120\"", OutputHook()) < 0) return -1;
  t.StartTask(1);
  return WaitForPartial(output) ? task : -1;
}

TEST(TranscoderEvents, AnOutputHasItsNameOnlyOnceFinishedAndAnEndedProgramLeavesNoPart) {
  ScratchDir dir;
  const std::string output = dir / "out.mp4";
  {
    // The log is declared before the transcoder and so destroyed after it: the handlers hold a
    // pointer to the log, and events may still arrive while the transcoder shuts down.
    EventLog log;
    auto t = media::CreateTranscoder();
    log.Attach(*t);
    const int task = StartSlowTask(*t, output, 10);
    ASSERT_GE(task, 0);
    // This check relies on the hook: at 10 ms a picture the task is still encoding when
    // StartSlowTask has seen the partial file. Without the delay a short clip could already be
    // finished and renamed.
    EXPECT_FALSE(fs::exists(output)) << "a broken file under the final name while the task runs";
    ASSERT_TRUE(log.Wait());
    EXPECT_TRUE(log.EndOf(task).Finished) << log.EndOf(task).ErrorText;
    EXPECT_TRUE(ProbeOutput(output).ok);
    EXPECT_FALSE(fs::exists(media::Muxer::PartialPath(output)));
  }
  // The program ending mid-run (a signal ends its loop, the teardown ends
  // the transcoder): neither a partial nor a final file stays.
  const std::string killed = dir / "killed.mp4";
  {
    auto t = media::CreateTranscoder();
    // There is no wait here on purpose: leaving the scope destroys the transcoder with its task
    // running. The two checks below come after the closing brace, so its destructor must have
    // ended the worker and removed the partial file by then.
    ASSERT_GE(StartSlowTask(*t, killed, 20), 0);
  }
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(media::Muxer::PartialPath(killed)));
}

TEST(TranscoderEvents, AnOutputFolderDeletedDuringTheRunFailsTheTaskNamingThePath) {
  ScratchDir dir;
  fs::create_directories(dir / "sub");
  const std::string output = dir / "sub/out.mp4";
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  const int task = StartSlowTask(*t, output, 10);
  ASSERT_GE(task, 0);
  // StartSlowTask has already seen the partial file, so the folder disappears in the middle of the
  // run and not before the output was opened, which would be the failure of an unwritable path.
  fs::remove_all(dir / "sub");
  ASSERT_TRUE(log.Wait());
  const media::TTerminateInfo end = log.EndOf(task);
  EXPECT_FALSE(end.Finished);
  EXPECT_TRUE(end.Failed);
  EXPECT_NE(end.ErrorText.find(output), std::string::npos) << end.ErrorText;
  EXPECT_FALSE(fs::exists(output));
}

TEST(TranscoderEvents, AFileCutInsideItsDataFinishesWithAWarningSayingHowFarItGot) {
  ScratchDir dir;
  // The index first, as a download or a copy that stopped part-way leaves it.
  const std::string whole = MakeClip(dir / "whole.mp4",
                                     "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -c:v mpeg4 "
                                     "-movflags +faststart");
  const std::string cut = dir / "cut.mp4";
  fs::copy_file(whole, cut);
  // The size is multiplied before it is divided, as 55 / 100 alone would be 0 in integers. With
  // the index at the front, the 55 % that remain still open and state the full 4 s, while the
  // picture data ends early.
  fs::resize_file(cut, fs::file_size(whole) * 55 / 100);
  struct Case {
    std::string input;
    const char* warning;
  } const cases[] = {
      {whole, ""},
      {cut, "the data ends at "},
  };
  for (const Case& c : cases) {
    const media::TTerminateInfo end = ConvertOne(c.input, "", dir / "out.mp4", " -c:v mpeg4");
    EXPECT_TRUE(end.Finished) << end.ErrorText;
    if (!*c.warning) {
      EXPECT_EQ(end.WarningText, "") << c.input;
      continue;
    }
    EXPECT_NE(end.WarningText.find(c.input), std::string::npos) << end.WarningText;
    EXPECT_NE(end.WarningText.find(c.warning), std::string::npos) << end.WarningText;
    EXPECT_NE(end.WarningText.find("of the 4.00 s its container states"), std::string::npos) << end.WarningText;
  }
}

TEST(TranscoderEvents, FailuresCarryTheirTextAndLeaveFinishedFilesAlone) {
  ScratchDir dir;
  auto t = media::CreateTranscoder();
  EXPECT_LT(t->AddTask(dir / "missing.mp4", ""), 0);
  EXPECT_NE(t->LastErrorText().find("missing.mp4"), std::string::npos) << t->LastErrorText();

  std::string vanishing = dir / "vanishing.mp4";
  fs::copy_file(MediaFixture(fixture::kH264Mp4), vanishing);
  EventLog log;
  log.Attach(*t);
  int ok = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
  // Added ahead of the vanishing input so that these two take the two places of StartTask(2). The
  // first tasks keep the input their probe opened, and an open file stays readable on Linux after
  // its removal, so the vanishing one must not be among them.
  int unwritable = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
  // Waiting for a place, it opens its input only when its turn comes.
  int gone = t->AddTask(vanishing, "");
  ASSERT_GE(ok, 0);
  ASSERT_GE(gone, 0);
  ASSERT_GE(unwritable, 0);
  ASSERT_GE(t->SetOutput(ok, dir / "ok.mp4", " -t 0.5", {}), 0);
  ASSERT_GE(t->SetOutput(gone, dir / "gone.mp4", " -t 0.5", {}), 0);
  ASSERT_GE(t->SetOutput(unwritable, dir / "no/such/folder/out.mp4", " -t 0.5", {}), 0);
  // The removal falls between AddTask, which needs the file for its probe, and StartTask. The
  // failure can thus show only in the task's termination record, not as a negative return value.
  fs::remove(vanishing);
  t->StartTask(2);
  ASSERT_TRUE(log.Wait());

  EXPECT_TRUE(log.EndOf(ok).Finished);
  EXPECT_TRUE(ProbeOutput(dir / "ok.mp4").ok);
  // A bad input and a bad output folder end alike: failed, not finished, with a text. Neither
  // holds up the other tasks nor the -1 that Wait needs.
  for (int task : {gone, unwritable}) {
    media::TTerminateInfo e = log.EndOf(task);
    EXPECT_TRUE(e.Failed);
    EXPECT_FALSE(e.Finished);
    EXPECT_FALSE(e.ErrorText.empty());
  }
  EXPECT_NE(log.EndOf(unwritable).ErrorText.find("out.mp4"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "gone.mp4"));
}

TEST(TranscoderEvents, AnOutputFolderNamedLikeAUrlIsAFolderOnDiskNeverAHost) {
  LoopbackListener listener;
  ASSERT_GT(listener.port(), 0);
  // As the output folder row "http://host/up" makes it: a relative local path.
  const std::string output = "http://" + listener.address() + "/up/out.mp4";
  const media::TTerminateInfo end = ConvertOne(MediaFixture(fixture::kH264Mp4), "", output, " -t 0.5");
  EXPECT_TRUE(end.Failed);
  EXPECT_NE(end.ErrorText.find(output), std::string::npos) << end.ErrorText;
  // A connection made by mistake could reach the listener a little after the task has ended. The
  // pause gives it time to be counted before zero is expected.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(listener.connections(), 0);
}

TEST(TranscoderEvents, SetOutputRefusesWithFfmpegsWording) {
  ScratchDir dir;
  // The rate matters: -target dvd without a norm derives PAL or NTSC from the input's picture
  // rate, and 15 fits neither. That yields the refusal about the norm below, and ntsc-dvd, which
  // names it, is accepted.
  std::string slow = MakeClip(dir / "fifteen.mp4",
                              "-f lavfi -i testsrc2=size=160x120:rate=15:duration=0.5 -c:v libx264 "
                              "-preset ultrafast");
  auto t = media::CreateTranscoder();
  int task = t->AddTask(slow, " -ss 0");
  ASSERT_GE(task, 0);
  struct Refusal {
    const char* options;
    const char* text;
  } const refusals[] = {
      {" -b:v 100k -foo 1", "Unrecognized option 'foo'"},
      {" -c:v nosuchcodec", "Unknown encoder 'nosuchcodec'"},
      {" -c:a libx264", "Invalid encoder type 'libx264'"},
      {" -target dvd", "Could not determine norm"},
      {" -b:a", "Missing argument for option 'b:a'"},
  };
  // All refusals are tried on one task. A refused SetOutput must leave it as usable as before,
  // which the accepted call after the loop shows.
  for (const Refusal& r : refusals) {
    EXPECT_LT(t->SetOutput(task, dir / "x.mpg", r.options, {}), 0) << r.options;
    EXPECT_NE(t->LastErrorText().find(r.text), std::string::npos) << t->LastErrorText();
  }
  EXPECT_GE(t->SetOutput(task, dir / "x.mpg", " -target ntsc-dvd", {}), 0) << t->LastErrorText();
  EXPECT_LT(t->SetOutput(task, dir / "x.unknownext", "", {}), 0);
}

// Reads the middle pixel of the first picture of a file as R, G, B.
std::array<int, 3> MiddlePixel(const std::string& path, int w, int h) {
  std::string raw = RunCapture("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                               " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  // The raw picture has three bytes a pixel and no padding between rows. For 320 x 240 the middle
  // is row 120, column 160: (120 * 320 + 160) * 3 = 115680.
  size_t at = (static_cast<size_t>(h / 2) * w + w / 2) * 3;
  // A picture that could not be read gives -1, which no real colour byte can be, so the checks
  // that want a channel above 200 fail instead of reading past the end.
  if (raw.size() < at + 3) return {-1, -1, -1};
  // char may be signed, and a byte such as 200 would then turn negative. Going through uint8_t
  // keeps each channel in 0..255.
  return {static_cast<uint8_t>(raw[at]), static_cast<uint8_t>(raw[at + 1]),
          static_cast<uint8_t>(raw[at + 2])};
}

TEST(TranscoderHooks, SeeThePictureBeforeAndAfterTheChainOneAtATimeAndTheirBitmapIsEncoded) {
  ScratchDir dir;
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  std::atomic<int> inside{0}, overlap{0};
  std::mutex sizesLock;
  std::set<std::pair<int, int>> inputSizes, outputSizes;
  auto paint = [&](const media::THookInfo& info, std::set<std::pair<int, int>>& sizes) {
    // fetch_add returns the count before this call, so anything but 0 means another hook is still
    // inside. Overlaps are counted, not asserted here, and checked once after the run.
    if (inside.fetch_add(1) != 0) overlap++;
    Bitmap& b = *info.FrameBitmap;
    {
      // The sets have a lock of their own although hooks should never overlap: if they did, the
      // test should report it through the counter and not corrupt a set.
      std::lock_guard<std::mutex> l(sizesLock);
      sizes.insert({b.Width(), b.Height()});
    }
    EXPECT_EQ(b.BitsPerPixel(), 24);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        // Pixels are stored blue, green, red. Each row is asked for by Row(y), so nothing is
        // assumed about how rows follow one another in memory.
        uint8_t* p = b.Row(y) + 3 * x;
        p[0] = info.Task == 0 ? 255 : 0;  // task 0 blue, task 1 red
        p[1] = 0;
        p[2] = info.Task == 0 ? 0 : 255;
      }
    // Stretches the time spent inside the hook, so that two tasks calling it without being
    // serialised would very likely meet here.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    inside.fetch_sub(1);
  };
  t->OnVideoInputHook = [&](const media::THookInfo& i) { paint(i, inputSizes); };
  t->OnVideoOutputHook = [&](const media::THookInfo& i) { paint(i, outputSizes); };
  TOutputOptions in;
  in.VideoInputHook = true;
  int a = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
  int b = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
  int c = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
  ASSERT_GE(t->SetOutput(a, dir / "in.mp4", " -t 0.6 -vf \"scale=320:240\"", in), 0);
  ASSERT_GE(t->SetOutput(b, dir / "out.mp4", " -t 0.6 -vf \"scale=320:240\"", OutputHook()), 0);
  ASSERT_GE(t->SetOutput(c, dir / "none.mp4", " -t 0.6 -vf \"scale=320:240\"", {}), 0);
  // All three run at once; with fewer places the hooks of the first two tasks might never have a
  // chance to overlap.
  t->StartTask(3);
  ASSERT_TRUE(log.Wait());
  for (int task : {a, b, c}) ASSERT_TRUE(log.EndOf(task).Finished);
  EXPECT_EQ(overlap.load(), 0);
  // A set keeps each size once, so a single entry proves that no picture came in another size: 640
  // x 480 as decoded before the chain, 320 x 240 after its scale.
  EXPECT_EQ(inputSizes, (std::set<std::pair<int, int>>{{640, 480}}));
  EXPECT_EQ(outputSizes, (std::set<std::pair<int, int>>{{320, 240}}));
  auto blue = MiddlePixel(dir / "in.mp4", 320, 240);
  auto red = MiddlePixel(dir / "out.mp4", 320, 240);
  auto plain = MiddlePixel(dir / "none.mp4", 320, 240);
  // The limits are wide because the painted colour passes through a YUV conversion and lossy
  // coding, and does not come back as exactly 0 or 255.
  EXPECT_LT(blue[0], 40);
  EXPECT_GT(blue[2], 200);
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[2], 40);
  EXPECT_FALSE(plain[0] > 200 && plain[1] < 40 && plain[2] < 40);
}

// Sound, pictures and their encoder run on threads of their own, and tasks
// side by side share the cores: whichever thread runs ahead, and however many
// tasks run at once, the file holds the same bytes. A slow hook keeps the
// picture encoder waiting for every picture; without the wait the pictures
// run ahead of it, and the sound of both.
TEST(TranscoderHooks, TheFileIsTheSameWhicheverThreadRunsAhead) {
  ScratchDir dir;
  const std::string options = " -b:v 800k -b:a 96k -c:a aac -c:v libx264 -threads 4 -vf \"scale=320:240\"";
  // The lambda returns nothing because ASSERT_* leaves its function with a plain return. Each call
  // makes a new transcoder, whose task numbers start at 0 again and so match the positions in
  // names.
  auto convert = [&](const std::vector<std::string>& names, int atOnce) {
    EventLog log;
    auto t = media::CreateTranscoder();
    log.Attach(*t);
    t->OnVideoOutputHook = [](const media::THookInfo& info) {
      // Only the first task is slowed. With one place, slow.mp4 gets the waiting encoder and
      // fast.mp4 runs freely; with three places, a slowed task competes with two free ones.
      if (info.Task == 0) std::this_thread::sleep_for(std::chrono::milliseconds(8));
    };
    for (const std::string& name : names) {
      const int task = t->AddTask(MediaFixture(fixture::kH264Mp4), "");
      ASSERT_GE(t->SetOutput(task, dir / name, options, OutputHook()), 0);
    }
    t->StartTask(atOnce);
    ASSERT_TRUE(log.Wait());
    for (size_t k = 0; k < names.size(); ++k) ASSERT_TRUE(log.EndOf(static_cast<int>(k)).Finished) << names[k];
  };
  convert({"slow.mp4", "fast.mp4"}, 1);
  convert({"together0.mp4", "together1.mp4", "together2.mp4"}, 3);
  auto bytes = [&](const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string slow = bytes("slow.mp4");
  // Guards the comparison: files that could not be read would all give empty strings and count as
  // equal.
  EXPECT_GT(slow.size(), 10000u);
  for (const char* name : {"fast.mp4", "together0.mp4", "together1.mp4", "together2.mp4"})
    EXPECT_TRUE(slow == bytes(name)) << name;
}

TEST(TranscoderMerge, JoinsInputsOfDifferentSizesWithContinuousTime) {
  ScratchDir dir;
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  int task = t->AddTask(MediaFixture(fixture::kH264Mp4), " -ss 0 -t 0.6");
  ASSERT_GE(task, 0);
  // The portrait clip is brought to the size of the first input: 360 wide with 140 of black on
  // either side makes 640. Its options belong to this input alone, which the check of the left
  // edge at the end relies on.
  ASSERT_GE(t->AddInput(task, MediaFixture(fixture::kPortraitMp4),
                        " -ss 0.2 -t 0.6 -vf \"scale=360:480,pad=640:480:140:0:black\""), 0);
  ASSERT_GE(t->AddInput(task, MediaFixture(fixture::kMpeg2Mpg), " -t 0.6"), 0) << t->LastErrorText();
  TOutputOptions join;
  join.Join = true;
  ASSERT_GE(t->SetOutput(task, dir / "joined.mp4", " -r 25 -ac 2 -ar 44100", join), 0);
  t->StartTask(1);
  ASSERT_TRUE(log.Wait());
  ASSERT_TRUE(log.EndOf(task).Finished) << log.EndOf(task).ErrorText;
  {
    std::lock_guard<std::mutex> l(log.m);
    // The total covers the joined output: three inputs of 0.6 s each make 1.8 s, or 1800000
    // microseconds, from the first report on.
    for (const auto& p : log.progress) EXPECT_EQ(p.TotalDuration, 1800000);
  }
  Probed p = ProbeOutput(dir / "joined.mp4");
  const ProbedStream* v = p.first("video");
  const ProbedStream* a = p.first("audio");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(v->num("width"), 640);
  EXPECT_EQ(v->num("height"), 480);
  EXPECT_NEAR(v->num("duration"), 1.8, 0.041);
  EXPECT_NEAR(a->num("duration"), 1.8, 0.05);
  EXPECT_EQ(a->num("channels"), 2);
  EXPECT_EQ(a->num("sample_rate"), 44100);
  // One picture every 40 ms from start to end: no gap or overlap at the joins.
  std::string times = RunCapture("ffprobe -v error -select_streams v -show_entries frame=pts_time "
                                 "-of csv=p=0 " + ShellQuote(dir / "joined.mp4"));
  std::istringstream in(times);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line == ",") continue;
    // Picture 15 must be at 15 * 0.04 = 0.60 s, where the second input begins, and picture 30 at
    // 1.20 s, where the third does. Were times to restart or skip at a join, every later picture
    // would be off.
    EXPECT_NEAR(std::atof(line.c_str()), n * 0.04, 0.002) << "picture " << n;
    ++n;
  }
  EXPECT_EQ(n, 45);
  // The middle input's bars came from its own chain: its first picture is
  // black at the left edge, the first input's is not.
  std::string raw = RunCapture("ffmpeg -nostdin -v error -ss 0.9 -i " + ShellQuote(dir / "joined.mp4") +
                               " -frames:v 1 -f rawvideo -pix_fmt gray -");
  ASSERT_GE(raw.size(), 640u * 480u);
  // One byte a pixel: row 240, column 20 lies inside the left bar, which covers columns 0 to 139.
  // At 0.9 s the output is in the second input's part, 0.6 to 1.2 s.
  EXPECT_LT(static_cast<uint8_t>(raw[240 * 640 + 20]), 30);
}

// How many of this process's open files are the named file.
int OpenHandlesOn(const std::string& path) {
  // The links under /proc/self/fd hold resolved paths, so the name is resolved as well before
  // comparing; a temporary folder reached through a symbolic link would otherwise never match.
  // Each descriptor counts, even several on one file.
  const auto target = std::filesystem::canonical(path);
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor can be closed by another thread between being listed and being read. With an
    // error code the call then gives an empty path, which is not the target, instead of throwing.
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) == target) ++n;
  }
  return n;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TranscoderTasks, TheFirstTasksKeepTheirProbedInputOpenAndAllWriteTheSameBytes) {
  ScratchDir dir;
  const std::string clip = MakeClip(dir / "clip.mp4",
                                    "-f lavfi -i testsrc2=size=128x96:rate=25:duration=0.4 -f lavfi -i "
                                    "sine=frequency=300:duration=0.4 -c:v libx264 -preset ultrafast "
                                    "-c:a aac -shortest");
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  constexpr int kTasks = 12;
  for (int i = 0; i < kTasks; ++i) {
    const int task = t->AddTask(clip, " -ss 0");
    ASSERT_GE(task, 0) << t->LastErrorText();
    ASSERT_GE(t->SetOutput(task, dir / ("out" + std::to_string(i) + ".avi"), " -c:v mpeg4 -c:a mp2", {}), 0)
        << t->LastErrorText();
  }
  // A long list does not hold the file open for every task.
  EXPECT_EQ(OpenHandlesOn(clip), 10);
  t->StartTask(2);
  ASSERT_TRUE(log.Wait());
  // Counted while the transcoder still exists: inputs must be closed when their tasks end, not
  // only when the transcoder is destroyed.
  EXPECT_EQ(OpenHandlesOn(clip), 0);
  // The two that read what their probe opened and the ten that opened the
  // file when their turn came wrote the same file.
  const std::string first = FileBytes(dir / "out0.avi");
  // A file that cannot be opened reads as an empty string. Without this check, twelve missing
  // outputs would pass as identical.
  ASSERT_FALSE(first.empty());
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(log.EndOf(i).Finished) << i << ": " << log.EndOf(i).ErrorText;
    EXPECT_TRUE(FileBytes(dir / ("out" + std::to_string(i) + ".avi")) == first) << i;
  }
}

TEST(TranscoderStress, FiveTasksAtOnceRepeatedly) {
  ScratchDir dir;
  std::string clip = MakeClip(dir / "tiny.mp4",
                              "-f lavfi -i testsrc2=size=128x96:rate=25:duration=0.4 -f lavfi -i "
                              "sine=frequency=300:duration=0.4 -c:v libx264 -preset ultrafast "
                              "-c:a aac -shortest");
  const char* outputs[] = {"a.mp4", "b.avi", "c.mp3", "d.mkv", "e.mpg"};
  for (int run = 0; run < 10; ++run) {
    EventLog log;
    auto t = media::CreateTranscoder();
    log.Attach(*t);
    // Flips the first byte of each picture, so the hook really writes into the bitmap while other
    // tasks are busy.
    t->OnVideoOutputHook = [](const media::THookInfo& i) { i.FrameBitmap->Row(0)[0] ^= 0xff; };
    for (int i = 0; i < 5; ++i) {
      int task = t->AddTask(clip, " -ss 0");
      ASSERT_GE(task, 0);
      // The run number in front keeps the files of different runs apart, as in 0a.mp4 and 1a.mp4.
      // The mp3 output drops the pictures, and outputs 1 and 3 use the hook, so hooked and plain
      // tasks run side by side.
      ASSERT_GE(t->SetOutput(task, dir / (std::to_string(run) + outputs[i]), i == 2 ? " -vn" : "",
                             i % 2 ? OutputHook() : TOutputOptions{}), 0);
    }
    t->StartTask(5);
    ASSERT_TRUE(log.Wait());
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(log.EndOf(i).Finished) << run << " " << outputs[i] << ": " << log.EndOf(i).ErrorText;
      EXPECT_TRUE(ProbeOutput(dir / (std::to_string(run) + outputs[i])).ok);
    }
    // A run can also be stopped at once, whatever state its tasks are in.
    if (run % 3 == 0) {
      // The same tasks are started again after their run has ended, in runs 0, 3, 6 and 9. Runs 0
      // and 6 wait for the stop; 3 and 9 do not, so the transcoder's destructor follows at once,
      // with the log still there for late events.
      t->StartTask(5);
      t->StopTasks(run % 2 == 0);
    }
  }
}

}  // namespace
}  // namespace tess::test
