#include "media/task_scheduler.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "media/dispatcher.h"

namespace tess::media {

namespace {
constexpr auto kProgressInterval = std::chrono::milliseconds(500);
}

TaskScheduler::~TaskScheduler() { Stop(true); }

// Out-of-range priorities are clamped to 0..5. Priority 3 maps to nice 0, the normal level; 4 and
// 5 map to negative values, which give more CPU time.
int TaskScheduler::NiceForPriority(int priority) {
  static const int nice[] = {19, 15, 10, 0, -5, -10};
  if (priority < 0) priority = 0;
  if (priority > 5) priority = 5;
  return nice[priority];
}

void TaskScheduler::Start(int taskCount, int maxParallel, int priority, Runner runner,
                          std::vector<int64_t> totalDurations) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (active_) return;
  }
  JoinAll();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.clear();
    slots_.resize(taskCount < 0 ? 0 : taskCount);
    maxParallel_ = maxParallel < 1 ? 1 : maxParallel;
    // The decoders and filters of a task take a share of the cores, not a
    // thread per core each: their results are the same either way, and the
    // picture encoder, which keeps its own threading, is what the cores are
    // for. More decoding threads only hold more pictures in flight and wait
    // for the encoder's: one task alone takes half of the cores, tasks side
    // by side an equal part each.
    const int together = std::min<int>(maxParallel_, static_cast<int>(slots_.size()));
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int share = std::max(2, together > 1 ? cores / together : cores / 2);
    for (Slot& s : slots_) {
      s.control = std::make_unique<TaskControl>();
      s.control->threadShare = share;
    }
    totals_ = std::move(totalDurations);
    totals_.resize(slots_.size(), -1);
    runner_ = std::move(runner);
    priority_ = priority;
    next_ = 0;
    running_ = 0;
    stopping_ = false;
    active_ = true;
    if (slots_.empty()) {
      active_ = false;
      Queue([](Transcoder& t) {
        if (t.OnTerminate) t.OnTerminate(TTerminateInfo{});
      });
    } else {
      while (running_ < maxParallel_ && next_ < static_cast<int>(slots_.size())) Launch(next_++);
      ticker_ = std::thread([this] { Ticker(); });
    }
  }
  Flush();
}

// Called with mutex_ held, so the new worker cannot record its completion before running_ has
// counted it and its thread handle is stored.
void TaskScheduler::Launch(int task) {
  Slot& s = slots_[task];
  s.state = State::Running;
  s.started = std::chrono::steady_clock::now();
  ++running_;
  s.thread = std::thread([this, task] { Worker(task); });
}

void TaskScheduler::Worker(int task) {
  // Best effort: raising the priority needs a privilege we may not have.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), NiceForPriority(priority_));
  TaskControl& control = *slots_[task].control;
  TaskResult result = runner_(task, control);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[task].state = State::Done;
    TTerminateInfo info;
    info.Task = task;
    // A stopped task comes back with neither flag; one that completed just
    // as the stop came keeps its file and says so.
    info.Finished = result.finished;
    info.Failed = result.failed;
    info.ErrorText = result.error;
    info.WarningText = result.warning;
    Queue([info](Transcoder& t) {
      if (t.OnTerminate) t.OnTerminate(info);
    });
    --running_;
    while (!stopping_ && running_ < maxParallel_ && next_ < static_cast<int>(slots_.size()))
      Launch(next_++);
    if (running_ == 0) {
      active_ = false;
      Queue([](Transcoder& t) {
        if (t.OnTerminate) t.OnTerminate(TTerminateInfo{});
      });
      changed_.notify_all();
    }
  }
  Flush();
}

void TaskScheduler::Ticker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The predicate ends the wait as soon as the run does, instead of after the rest of the
    // interval.
    changed_.wait_for(lock, kProgressInterval, [this] { return !active_; });
    if (!active_) return;
    auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.state != State::Running) continue;
      TProgressInfo info;
      info.Task = static_cast<int>(i);
      double seconds = std::chrono::duration<double>(now - s.started).count();
      int64_t frames = s.control->videoFrames.load(std::memory_order_relaxed);
      // This is the average since the task started, cut to a whole number: 300 frames in 12
      // seconds give 25.
      info.Fps = seconds > 0 ? static_cast<int>(frames / seconds) : 0;
      info.CurrentTime = s.control->currentUs.load(std::memory_order_relaxed);
      info.TotalDuration = totals_[i] > 0 ? totals_[i] : 0;
      Queue([info](Transcoder& t) {
        if (t.OnProgress) t.OnProgress(info);
      });
    }
    // Flush locks mutex_ itself, so holding it here would deadlock.
    lock.unlock();
    Flush();
    lock.lock();
  }
}

void TaskScheduler::Queue(std::function<void(Transcoder&)> event) {
  events_.push_back(std::move(event));
}

void TaskScheduler::Flush() {
  // One poster at a time keeps the events in the order they were queued; the
  // lock is recursive because without a dispatcher a handler runs right here
  // and may call back into the transcoder.
  std::lock_guard<std::recursive_mutex> post(postMutex_);
  for (;;) {
    std::function<void(Transcoder&)> event;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (events_.empty()) return;
      event = std::move(events_.front());
      events_.pop_front();
    }
    // The posted closure shares ownership of the sink, so it stays valid however late the event
    // runs; an event whose sink has no owner is dropped.
    std::shared_ptr<EventSink> sink = sink_;
    PostToMainThread([sink, event = std::move(event)] {
      if (sink->owner) event(*sink->owner);
    });
  }
}

void TaskScheduler::Stop(bool wait) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (active_) {
      stopping_ = true;
      // Stopping is cooperative: only a flag is set, and the run stays active until the runners
      // return.
      for (Slot& s : slots_)
        if (s.state == State::Running) s.control->stop.store(true);
    }
    if (!wait) return;
    changed_.wait(lock, [this] { return !active_; });
  }
  JoinAll();
}

void TaskScheduler::JoinAll() {
  const auto self = std::this_thread::get_id();
  auto finish = [self](std::thread& t) {
    if (!t.joinable()) return;
    if (t.get_id() == self)
      t.detach();  // a handler run inline on this worker stopped the run
    else
      t.join();
  };
  // Only the pointers are gathered under the lock. Joining while holding it would deadlock,
  // because a worker needs mutex_ to finish.
  std::vector<std::thread*> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& s : slots_) threads.push_back(&s.thread);
  }
  for (std::thread* t : threads) finish(*t);
  finish(ticker_);
}

bool TaskScheduler::IsWorking() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

}  // namespace tess::media
