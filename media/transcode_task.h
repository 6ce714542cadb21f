// One task of the transcoder: its inputs (one, or several joined into one
// output), its output file and options, and the pipeline that converts them
// on the worker thread the scheduler gives it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/input_source.h"
#include "media/option_parser.h"
#include "media/transcoder.h"

namespace tess::media {

// The source the probe opened, kept for the task's first run: the run takes
// it (with its own options) instead of opening the file and searching its
// streams a second time. The main thread only drops it before a run starts;
// the worker takes it, once.
class ProbedSource {
 public:
  explicit ProbedSource(std::unique_ptr<InputSource> source) : source_(std::move(source)) {}
  // The source with the run's options, or null when it was taken already or
  // cannot take them.
  std::unique_ptr<InputSource> Take(const OpenOptions& options);

 private:
  std::unique_ptr<InputSource> source_;
};

struct TaskInput {
  std::string name;
  std::string optionText;
  InputOptionSet options;
  // Facts of the input as probed when it was added.
  std::vector<StreamFacts> streams;
  int64_t durationUs = -1;
  int videoStream = -1;   // the stream the opener will decode, -1 none
  int audioStream = -1;
  int subtitleStream = -1;
  AVRational frameRate{0, 1};
  // Codec parameters of the subtitle stream, kept past the probe for a copy.
  std::shared_ptr<AVCodecParameters> subtitleParameters;
  // Null once dropped; see ProbedSource.
  std::shared_ptr<ProbedSource> probed;
};

struct TaskOutput {
  bool set = false;
  std::string path;
  std::string optionText;
  OutputOptionSet options;  // with the -target preset applied
  TOutputOptions switches;
};

// What the worker shares with the scheduler while it runs.
struct TaskControl {
  // Threads for each of the task's decoders and for its picture filters, 0
  // for as many as there are cores. Set before the task starts.
  int threadShare = 0;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> currentUs{0};   // output time reached
  std::atomic<int64_t> videoFrames{0}; // pictures encoded
};

struct TaskHooks {
  std::function<void(const THookInfo&)> input;   // before the -vf chain
  std::function<void(const THookInfo&)> output;  // after it
};

struct TaskResult {
  bool finished = false;
  bool failed = false;
  std::string error;
  std::string warning;  // finished, but parts of the input were skipped
};

class TranscodeTask {
 public:
  // Opens and probes an input. The opened source stays in out->probed for
  // the run where it can be reopened (a file); otherwise it closes and the
  // run opens the input again with only the streams it needs. False with
  // *error when it cannot be opened or its options are refused.
  static bool ProbeInput(const std::string& name, const std::string& optionText, TaskInput* out,
                         std::string* error);

  void AddInput(TaskInput input) { inputs_.push_back(std::move(input)); }
  // Closes what the probe left open; the run opens its inputs itself.
  void DropProbedInputs() {
    for (TaskInput& in : inputs_) in.probed.reset();
  }
  // Parses the output options against the first input (for a target's norm);
  // false with *error when an option, an encoder or the container is refused.
  bool SetOutput(const std::string& path, const std::string& optionText,
                 const TOutputOptions& switches, std::string* error);

  const std::vector<TaskInput>& inputs() const { return inputs_; }
  const TaskOutput& output() const { return output_; }

  // The task's -t, else its inputs' durations after their -ss (summed for a
  // merge), -1 when unknown.
  int64_t TotalDurationUs() const;

  // Converts; returns when done, failed or stopped (control.stop). A task
  // that does not finish leaves no output file behind.
  TaskResult Run(int taskIndex, TaskControl& control, const TaskHooks& hooks) const;

 private:
  std::vector<TaskInput> inputs_;
  TaskOutput output_;
};

}  // namespace tess::media
