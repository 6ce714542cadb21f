// Conversion control: the Run button's build of the tasks, progress and
// status arithmetic, termination and cancel handling, for one run at a time.
//
// Widget-free. The window is reached through ConversionView, the options the
// run reads through ConversionOptionsSource, and a DVD title's chapters are
// tried through a probe function, so that a scripted transcoder and a
// recording view can drive every path in tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/item_model.h"
#include "core/option_builder.h"
#include "media/transcoder.h"

namespace tess {

// What the window does for the run. Calls come on the main thread.
class ConversionView {
 public:
  virtual ~ConversionView() = default;
  // Closes the profile chooser and stops the preview without waiting.
  virtual void PrepareRun() = 0;
  // The busy state: hourglass, the window's controls disabled with their
  // states saved, the busy window shown; and its end, which restores them.
  virtual void EnterBusyState() = 0;
  virtual void LeaveBusyState() = 0;
  virtual void ProcessMessages() = 0;
  virtual void SetRunButton(bool shown, bool enabled) = 0;
  virtual void SetCancelButton(bool shown, bool enabled) = 0;
  // The conversion lock: every control but the list, the title bar buttons
  // and the Run/cancel pair disabled, and their saved states given back.
  virtual void LockForConversion() = 0;
  virtual void UnlockAfterConversion() = 0;
  virtual void ShowBusyWindow() = 0;
  virtual void HideBusyWindow() = 0;
  virtual void StartStatusTimer() = 0;
  virtual void StopStatusTimer() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetProgressBar(int percent) = 0;
  virtual void RepaintList() = 0;
  // A plain modal message box.
  virtual void ShowMessage(const std::string& text) = 0;
  // A modal box captioned with the program's title, exclamation icon, OK.
  virtual void ShowWarning(const std::string& text) = 0;
  // Plays a wave file without waiting; a sound still playing is cut off.
  virtual void PlayCompletionSound(const std::string& file) = 0;
  // The after-conversion action chosen by the user.
  virtual void RunAfterConversionAction() = 0;
  // The settings panel and output folder as they stand now.
  virtual OptionContext ReadOptionContext() = 0;
};

// The options window's values the run reads when it starts (ThreadMode -1:
// no priority entry chosen, run at normal priority).
struct ConversionOptions {
  int ThreadMode = 3;            // 0 idle .. 5 highest
  std::string BatchCount = "5";  // tasks at once, "1" to "10"
  bool Sound = true;
  std::string SoundFile;
};

class ConversionOptionsSource {
 public:
  virtual ~ConversionOptionsSource() = default;
  virtual ConversionOptions Read() const = 0;
};

// Opens a DVD input URL and decodes one picture; true when one was decoded.
using PictureProbe = std::function<bool(const std::string& url)>;

// The effect pipeline's entry for one frame of a task's conversion (the item
// is the task's, a merged task's first).
using FrameEffectHook = std::function<void(Bitmap& frame, int task, const TDVDItem& item)>;
// Called for every task of a run, on the main thread, before the run starts:
// the pipeline takes the snapshot of the item's strengths that the task's
// frames use, so a later change to the item does not reach a running task.
using TaskSnapshotHook = std::function<void(int task, const TDVDItem& item)>;

class ConversionControl {
 public:
  // The row of a task that finished with parts of its input skipped, and the
  // one message after the run that lists them (a line per task follows).
  static constexpr const char* kSkippedRowStatus = "Finished with parts skipped: ";
  static constexpr const char* kSkippedMessage =
      "Some sources could not be read whole; these files lack what was skipped:";

  ConversionControl(ItemListState& state, media::Transcoder& transcoder, ConversionView& view,
                    const ConversionOptionsSource& options, PictureProbe probe = {});
  ~ConversionControl();
  ConversionControl(const ConversionControl&) = delete;
  ConversionControl& operator=(const ConversionControl&) = delete;

  // The effect pipeline; called on the transcoder's worker threads.
  void SetFrameEffectHook(FrameEffectHook hook) { effectHook_ = std::move(hook); }
  void SetTaskSnapshotHook(TaskSnapshotHook hook) { snapshotHook_ = std::move(hook); }

  void RunButtonClick();                              // builds and starts a run
  void OnProgress(const media::TProgressInfo& info);  // transcoder progress
  void OnTerminate(const media::TTerminateInfo& info);
  void StatusTimerTick();                             // every 1000 ms
  void CancelButtonClick();

  bool Running() const { return running_; }
  bool Cancelled() const { return cancelled_; }
  int OverallPercent() const;
  const std::vector<int>& TaskItemMap() const { return taskItemMap_; }
  int MergeTask() const { return mergeTask_; }
  int64_t PlannedTime() const { return plannedTime_; }
  int64_t DoneTime() const { return doneTime_; }
  int64_t ElapsedTime() const { return elapsedTime_; }
  int CurrentTask() const { return currentTask_; }
  int EncodeFps() const { return encodeFps_; }
  // The item a task converts (a merged task's first item); null when none.
  TDVDItem* ItemForTask(int task) const;

  // "Title <n> can not be convert, ..." for a task's output file name.
  static std::string FailureMessage(const std::string& outputFile);
  // The seconds of the first "-t " of an option text, 0 when there is none.
  static double DurationSecondsOf(const std::string& options);

 private:
  void ProbeDvdChapters();
  void AddConversionTask(int itemIndex, const TaskOptions& task, bool merge);
  bool SetTaskOutput(int task, int itemIndex, const TaskOptions& options);
  void HandleTerminate(const media::TTerminateInfo& info);
  void EndOfRun();
  void Unlock();
  void WriteStatusLine(const std::string& remaining);
  void WriteFinalStatusLine();

  ItemListState& state_;
  media::Transcoder& tc_;
  ConversionView& view_;
  const ConversionOptionsSource& options_;
  PictureProbe probe_;
  FrameEffectHook effectHook_;
  TaskSnapshotHook snapshotHook_;

  std::vector<int> taskItemMap_;
  std::map<int, std::string> taskOutputs_;  // output file name per task
  std::set<std::string> takenNames_;
  int mergeTask_ = -1;
  int mergeItem_ = -1;
  std::vector<int> mergedItems_;            // every item added to the merged task
  TaskOptions mergeOutput_;                 // the last merged item's options
  int64_t plannedTime_ = 0, doneTime_ = 0, elapsedTime_ = 0;
  int currentTask_ = 0, encodeFps_ = 0;
  int finishedTasks_ = 0;
  bool cancelled_ = false;
  bool running_ = false;       // tasks started and the end not yet reported
  bool stopping_ = false;      // cancel pressed: progress is no longer shown
  bool locked_ = false;
  bool cancelShown_ = false;
  bool terminating_ = false;
  std::deque<media::TTerminateInfo> pendingTerminations_;
  std::vector<std::string> runWarnings_;    // "output: what was skipped", per finished task
};

}  // namespace tess
