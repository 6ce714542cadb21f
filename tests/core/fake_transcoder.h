// A scripted transcoder: records what the conversion control asks of it and
// lets a test send progress and termination events as a real one would.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "media/transcoder.h"

namespace tess::testing {

// Tasks are addressed by their position in the tasks vector, and nothing runs by itself: StartTask
// only records the call, and the test then plays the workers through the event methods. Those
// methods do not check the task number or change the list, and do nothing when no handler is set.
class FakeTranscoder : public media::Transcoder {
 public:
  struct Input {
    std::string name, options;
  };
  struct Task {
    std::vector<Input> inputs;
    std::string outputFile;
    media::TOutputOptions output;
    bool hasOutput = false;
  };

  // Inputs whose AddTask/AddInput fail, and output names SetOutput refuses.
  std::set<std::string> failingInputs;
  std::set<std::string> refusedOutputs;
  std::string errorText = "No such file or directory";

  std::vector<Task> tasks;
  std::vector<int> startCounts;  // argument of every StartTask
  int priority = -1;
  int stopCalls = 0;
  bool working = false;
  // Run inside StopTasks(true), as the real one ends its workers there.
  std::function<void()> onStop;

  // Clears the tasks alone; the recorded calls, the priority and the last error text stay.
  void ClearTasks() override { tasks.clear(); }
  // Returns the new task's position, so the first task is 0, or -1 on failure with nothing added.
  int AddTask(const std::string& name, const std::string& options) override {
    if (failingInputs.count(name)) return Fail();
    tasks.push_back(Task{{{name, options}}, {}, {}, false});
    return static_cast<int>(tasks.size()) - 1;
  }
  // Success is 0 here, not a position as in AddTask.
  int AddInput(int task, const std::string& name, const std::string& options) override {
    if (failingInputs.count(name) || task < 0 || task >= TaskCount()) return Fail();
    tasks[task].inputs.push_back({name, options});
    return 0;
  }
  int SetOutput(int task, const std::string& file, const std::string& options,
                const media::TOutputOptions& switches) override {
    // A refused output leaves the task in the list with hasOutput still false.
    if (refusedOutputs.count(file) || task < 0 || task >= TaskCount()) return Fail("Unknown encoder 'x'");
    Task& t = tasks[task];
    t.outputFile = file;
    t.output = switches;
    // Must follow the copy of switches, which would otherwise overwrite Options.
    t.output.Options = options;
    t.hasOutput = true;
    return 0;
  }
  void RemoveTask(int task) override {
    // Later tasks move down by one, so positions a caller kept for them no longer fit.
    if (task >= 0 && task < TaskCount()) tasks.erase(tasks.begin() + task);
  }
  int TaskCount() const override { return static_cast<int>(tasks.size()); }
  void SetThreadPriority(int p) override { priority = p; }
  void StartTask(int count) override {
    startCounts.push_back(count);
    working = true;
  }
  void StopTasks(bool wait) override {
    ++stopCalls;
    // onStop runs while working is still true, so events it sends arrive before IsWorking() turns
    // false. Without wait it is not called.
    if (wait && onStop) onStop();
    working = false;
  }
  // Succeeds for any existing task, even one that has no output yet, and leaves *out untouched for
  // a bad number.
  bool ReadOutputOptions(int task, media::TOutputOptions* out) const override {
    if (task < 0 || task >= TaskCount()) return false;
    *out = tasks[task].output;
    return true;
  }
  bool IsWorking() const override { return working; }
  std::string LastErrorText() const override { return lastError_; }

  // Events, delivered at once (the test stands for the main thread).
  void Progress(int task, int fps, int64_t current, int64_t total) {
    if (OnProgress) OnProgress({task, fps, current, total});
  }
  void Finish(int task) {
    if (OnTerminate) OnTerminate({task, true, false, ""});
  }
  void FinishWithWarning(int task, const std::string& warning) {
    media::TTerminateInfo info{task, true, false, ""};
    info.WarningText = warning;
    if (OnTerminate) OnTerminate(info);
  }
  void FailTask(int task) {
    if (OnTerminate) OnTerminate({task, false, true, "Error while decoding"});
  }
  // Neither flag is set, which tells a stopped task from a finished or a failed one.
  void Stopped(int task) {
    if (OnTerminate) OnTerminate({task, false, false, ""});
  }
  void AllEnded() {
    // Cleared before the event, so a handler that asks IsWorking() already gets false. Task -1
    // marks the end of the whole run.
    working = false;
    if (OnTerminate) OnTerminate({-1, false, false, ""});
  }

 private:
  int Fail(const std::string& text = "") {
    lastError_ = text.empty() ? errorText : text;
    return -1;
  }
  // Holds the text of the latest failure; a later success does not clear it.
  std::string lastError_;
};

}  // namespace tess::testing
