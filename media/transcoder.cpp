// TFFEncoder: the transcoder over the FFmpeg libraries. Tasks are kept here;
// running them is the scheduler's business, converting them the task's.
#include "media/transcoder.h"

#include <algorithm>
#include <vector>

#include "media/av_util.h"
#include "media/encoder_setup.h"
#include "media/filter_library.h"
#include "media/log.h"
#include "media/task_scheduler.h"
#include "media/transcode_task.h"

namespace tess::media {

namespace {

// Tasks whose probed input stays open for their run. The tasks that start at
// once are the first ones; a long list does not hold a file, its read-ahead
// and its decoders open for every task that waits.
constexpr int kTasksKeepingTheirProbe = 10;

class TFFEncoder final : public Transcoder {
 public:
  TFFEncoder() : sink_(std::make_shared<EventSink>()), scheduler_(sink_) {
    sink_->owner = this;
    InstallFfmpegLog();
    StartLoadingFilters();  // while the first inputs are probed
  }
  ~TFFEncoder() override {
    scheduler_.Stop(true);
    sink_->owner = nullptr;
  }

  void ClearTasks() override {
    scheduler_.Stop(true);
    tasks_.clear();
  }

  int AddTask(const std::string& inputName, const std::string& inputOptions) override {
    if (scheduler_.IsWorking()) return Refuse("Tasks cannot be added while a conversion runs");
    TaskInput input;
    std::string error;
    if (!TranscodeTask::ProbeInput(inputName, inputOptions, &input, &error)) return Refuse(error);
    if (tasks_.size() >= kTasksKeepingTheirProbe) input.probed.reset();
    auto task = std::make_shared<TranscodeTask>();
    task->AddInput(std::move(input));
    tasks_.push_back(std::move(task));
    return static_cast<int>(tasks_.size()) - 1;
  }

  int AddInput(int task, const std::string& inputName, const std::string& inputOptions) override {
    if (!Valid(task)) return Refuse("No task " + std::to_string(task));
    if (scheduler_.IsWorking()) return Refuse("Inputs cannot be added while a conversion runs");
    TaskInput input;
    std::string error;
    if (!TranscodeTask::ProbeInput(inputName, inputOptions, &input, &error)) return Refuse(error);
    input.probed.reset();  // read only once the inputs before it are
    tasks_[task]->AddInput(std::move(input));
    return static_cast<int>(tasks_[task]->inputs().size()) - 1;
  }

  int SetOutput(int task, const std::string& outputFile, const std::string& outputOptions,
                const TOutputOptions& switches) override {
    if (!Valid(task)) return Refuse("No task " + std::to_string(task));
    if (scheduler_.IsWorking()) return Refuse("Outputs cannot be set while a conversion runs");
    std::string error;
    if (!tasks_[task]->SetOutput(outputFile, outputOptions, switches, &error)) return Refuse(error);
    return 0;
  }

  void RemoveTask(int task) override {
    if (!Valid(task) || scheduler_.IsWorking()) return;
    tasks_.erase(tasks_.begin() + task);
  }

  int TaskCount() const override { return static_cast<int>(tasks_.size()); }
  void SetThreadPriority(int priority) override { priority_ = priority; }

  void StartTask(int count) override {
    if (scheduler_.IsWorking()) return;
    std::vector<int64_t> totals;
    for (const auto& t : tasks_) totals.push_back(t->TotalDurationUs());
    // Those that wait for a place open their input when they start.
    for (size_t k = static_cast<size_t>(std::max(count, 1)); k < tasks_.size(); ++k) tasks_[k]->DropProbedInputs();
    // The run works on its own list, so the main thread may look at (but not
    // change) the tasks meanwhile.
    auto run = std::make_shared<std::vector<std::shared_ptr<TranscodeTask>>>(tasks_);
    auto hooks = std::make_shared<TaskHooks>();
    hooks->input = OnVideoInputHook;
    hooks->output = OnVideoOutputHook;
    scheduler_.Start(TaskCount(), count, priority_,
                     [run, hooks](int task, TaskControl& control) {
                       return (*run)[task]->Run(task, control, *hooks);
                     },
                     std::move(totals));
  }

  void StopTasks(bool wait) override { scheduler_.Stop(wait); }

  bool ReadOutputOptions(int task, TOutputOptions* out) const override {
    if (!Valid(task) || !out) return false;
    const TaskOutput& o = tasks_[task]->output();
    *out = o.switches;
    // Options comes from the stored option text, whatever the switches carried. For a valid task
    // *out is filled even when the result is false because no output is set.
    out->Options = o.optionText;
    return o.set;
  }

  bool IsWorking() const override { return scheduler_.IsWorking(); }
  std::string LastErrorText() const override { return lastError_; }

 private:
  bool Valid(int task) const { return task >= 0 && task < static_cast<int>(tasks_.size()); }
  int Refuse(const std::string& error) {
    // The text stays until the next refusal; a call that succeeds does not clear it.
    lastError_ = error;
    return -1;
  }

  std::shared_ptr<EventSink> sink_;
  TaskScheduler scheduler_;
  std::vector<std::shared_ptr<TranscodeTask>> tasks_;
  int priority_ = 3;
  std::string lastError_;
};

}  // namespace

std::unique_ptr<Transcoder> CreateTranscoder() { return std::make_unique<TFFEncoder>(); }

}  // namespace tess::media
