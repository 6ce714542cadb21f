// The transcoder: tasks of one or more inputs and one output, each described by
// option texts in the FFmpeg command-line syntax, run on worker threads of
// their own, several at once, with progress and termination events delivered
// on the main thread and two per-frame video hooks on the worker thread.
//
// Transcoder is the interface the conversion control drives (tests drive it
// with a scripted fake); TFFEncoder is the real one over the FFmpeg libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/bitmap.h"

namespace tess::media {

struct TProgressInfo {
  int Task = -1;
  int Fps = 0;              // frames per second, integer
  int64_t CurrentTime = 0;  // output time reached, µs
  int64_t TotalDuration = 0;
};

struct TTerminateInfo {
  int Task = -1;            // -1: every task has ended
  bool Finished = false;
  bool Failed = false;
  std::string ErrorText;    // set with Failed
  // Set with Finished when the task skipped parts of its input (damaged DVD
  // sectors, a file whose data ends early): what, and where.
  std::string WarningText;
};

struct THookInfo {
  int Task = -1;
  Bitmap* FrameBitmap = nullptr;  // 24-bit top-down BGR; what is left here is encoded
};

// Switches read back from a task's output options.
struct TOutputOptions {
  bool VideoInputHook = false;   // hook before the -vf chain
  bool VideoOutputHook = false;  // hook after it
  bool Join = false;             // merge the task's inputs into one output
  int HookBitmapBits = 24;
  std::string Options;           // the output option text as given
};

class Transcoder {
 public:
  virtual ~Transcoder() = default;

  virtual void ClearTasks() = 0;
  // Opens and probes the input; returns the task index, or < 0 with LastErrorText.
  virtual int AddTask(const std::string& inputName, const std::string& inputOptions) = 0;
  virtual int AddInput(int task, const std::string& inputName, const std::string& inputOptions) = 0;
  // Parses the output options; a rejected option or encoder fails here.
  virtual int SetOutput(int task, const std::string& outputFile, const std::string& outputOptions,
                        const TOutputOptions& switches) = 0;
  virtual void RemoveTask(int task) = 0;
  virtual int TaskCount() const = 0;
  virtual void SetThreadPriority(int priority) = 0;  // 0 idle .. 5 highest
  virtual void StartTask(int count) = 0;             // returns at once
  virtual void StopTasks(bool wait) = 0;
  virtual bool ReadOutputOptions(int task, TOutputOptions* out) const = 0;
  virtual bool IsWorking() const = 0;
  virtual std::string LastErrorText() const = 0;

  // Events. Progress and termination arrive on the main thread (see
  // dispatcher.h); the hooks on the task's worker thread, one call at a time
  // across all tasks.
  std::function<void(const TProgressInfo&)> OnProgress;
  std::function<void(const TTerminateInfo&)> OnTerminate;
  std::function<void(const THookInfo&)> OnVideoInputHook;
  std::function<void(const THookInfo&)> OnVideoOutputHook;
};

// The real transcoder.
std::unique_ptr<Transcoder> CreateTranscoder();

}  // namespace tess::media
