#include "core/conversion_control.h"

#include "core/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tess {
namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kDay = 86400 * kSecond;
const char* const kUnknownTime = "??:??:??";

int64_t RoundEven(double v) { return RoundHalfEven(v).value_or(0); }

}  // namespace

ConversionControl::ConversionControl(ItemListState& state, media::Transcoder& transcoder, ConversionView& view,
                                     const ConversionOptionsSource& options, PictureProbe probe)
    : state_(state), tc_(transcoder), view_(view), options_(options), probe_(std::move(probe)) {
  tc_.OnProgress = [this](const media::TProgressInfo& i) { OnProgress(i); };
  tc_.OnTerminate = [this](const media::TTerminateInfo& i) { OnTerminate(i); };
  // The hooks run on worker threads; the list and the task map do not change
  // while tasks run, so reading them here needs no lock.
  auto hook = [this](const media::THookInfo& h) {
    if (!effectHook_ || !h.FrameBitmap) return;
    if (TDVDItem* item = ItemForTask(h.Task)) effectHook_(*h.FrameBitmap, h.Task, *item);
  };
  tc_.OnVideoInputHook = hook;
  tc_.OnVideoOutputHook = hook;
}

ConversionControl::~ConversionControl() {
  tc_.OnProgress = nullptr;
  tc_.OnTerminate = nullptr;
  tc_.OnVideoInputHook = nullptr;
  tc_.OnVideoOutputHook = nullptr;
}

TDVDItem* ConversionControl::ItemForTask(int task) const {
  if (task < 0 || task >= static_cast<int>(taskItemMap_.size())) return nullptr;
  const int index = taskItemMap_[task];
  if (index < 0 || index >= static_cast<int>(state_.ItemList.size())) return nullptr;
  return state_.ItemList[index].get();
}

int ConversionControl::OverallPercent() const {
  if (plannedTime_ <= 0) return 0;
  return static_cast<int>(std::clamp<int64_t>(doneTime_ * 100 / plannedTime_, 0, 100));
}

std::string ConversionControl::FailureMessage(const std::string& outputFile) {
  std::string rest = outputFile;
  const auto at = rest.rfind("_Title");
  if (at != std::string::npos) rest = rest.substr(at + 6);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return "Title " + rest.substr(0, digits) + " can not be convert, click 'Ok' button continue.";
}

double ConversionControl::DurationSecondsOf(const std::string& options) {
  const auto at = options.find("-t ");
  if (at == std::string::npos) return 0;
  std::string value = options.substr(at + 3);
  const auto next = value.find(" -");
  if (next != std::string::npos) value.resize(next);
  return ParseDecimal(value).value_or(0);
}

void ConversionControl::ProbeDvdChapters() {
  for (auto& ptr : state_.ItemList) {
    TDVDItem& item = *ptr;
    if (!item.Checked || item.TitleInfo.ChapterCount <= 0) continue;
    // The search for a chapter with a picture starts at the item's first
    // chapter: starting at 1 would convert chapters the user left out.
    FirstChapterThatOpens(state_.DvdSourcePath, item.OpenParams, std::max(1, item.OpenParams.FromChapter),
                          item.TitleInfo.ChapterCount, [&](const std::string& url) {
                            item.InputName = url;
                            view_.ProcessMessages();
                            return probe_ && probe_(url);
                          });
  }
}

bool ConversionControl::SetTaskOutput(int task, int itemIndex, const TaskOptions& o) {
  if (tc_.SetOutput(task, o.OutputFileName, o.Output.Options, o.Output) < 0) {
    const std::string error = tc_.LastErrorText();
    tc_.RemoveTask(task);
    view_.ShowMessage("Cannot do convert, Error: " + error);
    return false;
  }
  if (task >= 0 && task < static_cast<int>(taskItemMap_.size())) taskItemMap_[task] = itemIndex;
  taskOutputs_[task] = o.OutputFileName;
  takenNames_.insert(o.OutputFileName);
  return true;
}

void ConversionControl::AddConversionTask(int itemIndex, const TaskOptions& o, bool merge) {
  const TDVDItem& item = *state_.ItemList[itemIndex];
  plannedTime_ += item.EndTime - item.StartTime;
  if (merge) {
    // The output is set once all inputs are in, from the last item that was
    // added, so a failing last item still leaves the task an output.
    int result;
    if (tc_.TaskCount() == 0) {
      mergeTask_ = result = tc_.AddTask(o.InputFileName, o.InputOptions);
      if (result >= 0) mergeItem_ = itemIndex;
    } else {
      result = tc_.AddInput(mergeTask_, o.InputFileName, o.InputOptions);
    }
    if (result < 0) {
      view_.ShowMessage("Title open error: " + tc_.LastErrorText());
      return;
    }
    mergedItems_.push_back(itemIndex);
    mergeOutput_ = o;
    return;
  }
  const int t = tc_.AddTask(o.InputFileName, o.InputOptions);
  if (t < 0) {
    view_.ShowMessage("Title open error: " + tc_.LastErrorText());
    return;
  }
  SetTaskOutput(t, itemIndex, o);
}

void ConversionControl::RunButtonClick() {
  if (running_) return;
  // A1, A2
  view_.PrepareRun();
  view_.ProcessMessages();
  view_.SetRunButton(true, false);
  view_.EnterBusyState();
  struct BusyGuard {
    ConversionView& v;
    bool on = true;
    void Leave() {
      if (on) v.LeaveBusyState();
      on = false;
    }
    ~BusyGuard() { Leave(); }
  } busy{view_};

  // A3
  if (state_.DvdMode) ProbeDvdChapters();
  // A4
  tc_.ClearTasks();
  plannedTime_ = 0;
  taskItemMap_.assign(state_.ItemList.size(), -1);
  taskOutputs_.clear();
  takenNames_.clear();
  mergeTask_ = -1;
  mergeItem_ = -1;
  mergedItems_.clear();
  pendingTerminations_.clear();
  // A5
  OptionContext ctx = view_.ReadOptionContext();
  ctx.DvdMode = state_.DvdMode;
  ctx.MergeMode = state_.MergeMode;
  ctx.TakenNames = &takenNames_;
  int lastChecked = -1;
  for (size_t i = 0; i < state_.ItemList.size(); ++i)
    if (state_.ItemList[i]->Checked) lastChecked = static_cast<int>(i);
  for (int i = 0; i <= lastChecked; ++i) {
    TDVDItem& item = *state_.ItemList[i];
    if (!item.Checked) continue;
    TaskOptions o = BuildTaskOptions(item, ctx);
    AddConversionTask(i, o, state_.MergeMode);
  }
  if (state_.MergeMode && !mergedItems_.empty() && !SetTaskOutput(mergeTask_, mergeItem_, mergeOutput_)) mergeTask_ = -1;

  // A6, A7
  busy.Leave();
  cancelled_ = false;
  stopping_ = false;
  const ConversionOptions opts = options_.Read();
  tc_.SetThreadPriority(std::clamp(opts.ThreadMode < 0 ? 3 : opts.ThreadMode, 0, 5));
  encodeFps_ = 0;
  currentTask_ = 0;
  finishedTasks_ = 0;
  elapsedTime_ = 0;
  doneTime_ = 0;
  view_.SetProgressBar(0);
  view_.SetStatusText("");
  state_.LastOutputFile.clear();
  runWarnings_.clear();

  // A8
  if (tc_.TaskCount() == 0) {
    view_.SetRunButton(true, true);
    view_.SetCancelButton(false, false);
    cancelShown_ = false;
    view_.ShowMessage("Please select the files you want to rip!");
    return;
  }
  // A9 - A11
  view_.LockForConversion();
  locked_ = true;
  running_ = true;
  if (snapshotHook_)
    for (int t = 0; t < tc_.TaskCount(); ++t)
      if (const TDVDItem* item = ItemForTask(t)) snapshotHook_(t, *item);
  // A 0 from the settings file would start nothing and never end.
  const int count = std::clamp(ParseInt32(opts.BatchCount).value_or(5), 1, 10);
  tc_.StartTask(std::min(count, tc_.TaskCount()));
  view_.StartStatusTimer();
}

void ConversionControl::OnProgress(const media::TProgressInfo& info) {
  if (!running_ || stopping_) return;  // late events of stopped tasks
  if (!cancelShown_) {
    view_.SetCancelButton(true, true);
    view_.SetRunButton(false, true);
    cancelShown_ = true;
  }
  currentTask_ = info.Task;
  encodeFps_ = info.Fps;
  doneTime_ = 0;
  for (int k = 0; k < currentTask_; ++k) {
    media::TOutputOptions o;
    if (tc_.ReadOutputOptions(k, &o)) doneTime_ += RoundEven(DurationSecondsOf(o.Options) * 1e6);
  }
  if (info.CurrentTime > 0) doneTime_ += info.CurrentTime;
  if (info.TotalDuration > 0) {
    if (TDVDItem* item = ItemForTask(info.Task)) {
      item->Percent = static_cast<int>(std::clamp<int64_t>(info.CurrentTime * 100 / info.TotalDuration, 0, 100));
      item->Position = info.CurrentTime;
      item->Total = info.TotalDuration;
    }
  }
}

void ConversionControl::WriteStatusLine(const std::string& remaining) {
  const int overall = OverallPercent();
  view_.SetProgressBar(overall);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d%%,  CurrentTask:%d/%d,  FPS: %d,  Elapsed time: %s,/ Remaining time: %s",
                overall, currentTask_ + 1, tc_.TaskCount(), encodeFps_, MicrosecondsToTimeStr(elapsedTime_).c_str(),
                remaining.c_str());
  view_.SetStatusText(buf);
}

void ConversionControl::WriteFinalStatusLine() {
  // The last tick may be up to a second old, and a run shorter than a
  // second never had one: the line gets the run's final figures. Once every
  // task has finished, the whole planned time is done.
  if (tc_.TaskCount() > 0 && finishedTasks_ >= tc_.TaskCount()) {
    doneTime_ = plannedTime_;
    currentTask_ = tc_.TaskCount() - 1;
  }
  WriteStatusLine(MicrosecondsToTimeStr(0));
}

void ConversionControl::StatusTimerTick() {
  if (!tc_.IsWorking()) return;
  elapsedTime_ += kSecond;
  const std::string elapsed = MicrosecondsToTimeStr(elapsedTime_);
  std::string remaining = kUnknownTime;
  int64_t r = plannedTime_ - doneTime_;
  bool known = true;
  if (r > 0) {
    if (doneTime_ == 0) known = false;
    else r = RoundEven(r / (double(doneTime_) / elapsedTime_));
  }
  if (known && r >= 0) remaining = MicrosecondsToTimeStr(r);
  WriteStatusLine(remaining);

  for (auto& ptr : state_.ItemList) {
    TDVDItem& item = *ptr;
    if (!item.Checked || item.Percent >= 100) continue;
    const int64_t left = item.Total - item.Position;
    if (left <= 0) {
      item.RowStatus = "Waiting...";
      continue;
    }
    std::string rowLeft = kUnknownTime;
    if (item.Position > 0) {
      const int64_t rr = RoundEven(left / (double(item.Position) / elapsedTime_));
      if (rr >= 0 && rr <= kDay) rowLeft = MicrosecondsToTimeStr(rr);
    }
    item.RowStatus = "Elapsed time: " + elapsed + "   Remaining time: " + rowLeft;
  }
  view_.RepaintList();
}

void ConversionControl::OnTerminate(const media::TTerminateInfo& info) {
  // A failure box runs a nested event loop; events that arrive meanwhile wait
  // their turn so that the end of the run is always handled last.
  pendingTerminations_.push_back(info);
  if (terminating_) return;
  terminating_ = true;
  while (!pendingTerminations_.empty()) {
    media::TTerminateInfo next = pendingTerminations_.front();
    pendingTerminations_.pop_front();
    HandleTerminate(next);
  }
  terminating_ = false;
}

void ConversionControl::HandleTerminate(const media::TTerminateInfo& info) {
  if (!running_) return;  // nothing is reported after the end of the run
  if (info.Task < 0) {
    EndOfRun();
    return;
  }
  const auto out = taskOutputs_.find(info.Task);
  const std::string outputFile = out != taskOutputs_.end() ? out->second : std::string();
  if (info.Finished) {
    ++finishedTasks_;
    // A task that had to skip damaged parts of its input finished, but its
    // row says so, and the end of the run says it once more.
    const std::string rowStatus = info.WarningText.empty() ? std::string() : kSkippedRowStatus + info.WarningText;
    if (!info.WarningText.empty()) runWarnings_.push_back(outputFile + ": " + info.WarningText);
    if (TDVDItem* item = ItemForTask(info.Task)) {
      item->Percent = 100;
      item->RowStatus = rowStatus;
    }
    // The items merged into the task are done with it, not left "Waiting...".
    if (info.Task == mergeTask_ && state_.MergeMode) {
      for (int index : mergedItems_) {
        if (index < 0 || index >= static_cast<int>(state_.ItemList.size())) continue;
        state_.ItemList[index]->Percent = 100;
        state_.ItemList[index]->RowStatus = rowStatus;
      }
    }
    state_.LastOutputFile = outputFile;
    const ConversionOptions opts = options_.Read();
    if (opts.Sound) view_.PlayCompletionSound(opts.SoundFile);
  }
  if (info.Failed) view_.ShowWarning(FailureMessage(outputFile));
}

void ConversionControl::Unlock() {
  if (!locked_) return;
  view_.UnlockAfterConversion();
  locked_ = false;
}

void ConversionControl::EndOfRun() {
  running_ = false;
  view_.StopStatusTimer();
  if (!stopping_) WriteFinalStatusLine();
  view_.SetRunButton(true, true);
  view_.SetCancelButton(false, false);
  cancelShown_ = false;
  Unlock();
  view_.RepaintList();
  view_.ProcessMessages();
  if (!runWarnings_.empty()) {
    std::string text = kSkippedMessage;
    for (const std::string& w : runWarnings_) text += "\n" + w;
    view_.ShowWarning(text);
  }
  if (state_.LastOutputFile.empty()) cancelled_ = true;
  if (!cancelled_) view_.RunAfterConversionAction();
}

void ConversionControl::CancelButtonClick() {
  if (!running_ || stopping_) return;
  view_.SetCancelButton(cancelShown_, false);
  cancelled_ = true;
  stopping_ = true;
  view_.ShowBusyWindow();
  tc_.StopTasks(true);
  view_.HideBusyWindow();
  view_.StopStatusTimer();
  WriteFinalStatusLine();
  Unlock();
  view_.ProcessMessages();
  for (auto& ptr : state_.ItemList) {
    if (ptr->Checked && ptr->Percent < 100) {
      ptr->Percent = 0;
      ptr->RowStatus.clear();
    }
  }
  view_.RepaintList();
}

}  // namespace tess
