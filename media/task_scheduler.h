// Runs the tasks of a transcoder on worker threads and reports on them.
//
//   main thread                 threads of task t (one set per running task)
//   -----------                 --------------------------------------------
//   StartTask(n) --starts-->    read-ahead: open input k -> read -> decoded frames
//                                  |            (a few frames ahead; bounded queue)
//                                  v
//                               worker (picture thread): pictures | sound frames
//                                  |                      |              |
//                                  |      [input hook: frame -> BGR      |
//                                  |       bitmap -> handler -> frame]   |
//                                  |                      v              v
//                                  |      picture graph: input -vf,   sound thread:
//                                  |      output -vf, -s, even size,  -vol, format/
//                                  |      fps                         rate/layout ->
//                                  |                      v           sample queue ->
//                                  |      [output hook]               sound encoder
//                                  |                      v              |
//                                  |      picture encoder thread:        |
//                                  |      the encoder (bounded queue)    |
//                                  |                      v              v
//                                  |      muxer -> file  <-- packets in order (bounded)
//                                  '-- next input of a join, timestamps continued
//   progress  <--posted--       ticker thread: every 500 ms, for each running task
//   terminate <--posted--       worker end: task t; the last one to end also -1
//
// The sound thread's and the picture encoder's packets reach the muxer at the
// place where one thread would have written them, so the output does not
// depend on which thread ran ahead (see media/sound_branch.h and
// media/picture_encoder.h); hooks run on the picture thread only.
// Events go out through PostToMainThread in the order they happened, and none
// follows the -1 of a run. Workers never wait for the main thread; StopTasks
// (true) waits for the workers.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/transcode_task.h"
#include "media/transcoder.h"

namespace tess::media {

// Where the events end up; the owner clears `owner` when it goes away, on the
// main thread, so that events still queued there are dropped.
struct EventSink {
  Transcoder* owner = nullptr;
};

class TaskScheduler {
 public:
  using Runner = std::function<TaskResult(int task, TaskControl& control)>;

  explicit TaskScheduler(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}
  ~TaskScheduler();

  // Starts tasks 0..taskCount-1 in order, at most maxParallel at once.
  // Returns at once; ignored while a run is going on.
  void Start(int taskCount, int maxParallel, int priority, Runner runner,
             std::vector<int64_t> totalDurations);
  // Starts no further task and stops the running ones; with wait, returns
  // when every worker has ended.
  void Stop(bool wait);
  bool IsWorking() const;

  // Nice value for a priority of 0 (idle) .. 5 (highest).
  static int NiceForPriority(int priority);

 private:
  enum class State { Pending, Running, Done };
  struct Slot {
    State state = State::Pending;
    std::unique_ptr<TaskControl> control;
    std::thread thread;
    std::chrono::steady_clock::time_point started;
  };

  void Launch(int task);  // with mutex_ held
  void Worker(int task);
  void Ticker();
  void Queue(std::function<void(Transcoder&)> event);  // with mutex_ held
  void Flush();
  void JoinAll();

  std::shared_ptr<EventSink> sink_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::vector<int64_t> totals_;
  Runner runner_;
  int maxParallel_ = 1;
  int priority_ = 3;
  int next_ = 0;
  int running_ = 0;
  bool active_ = false;
  bool stopping_ = false;
  std::thread ticker_;
  std::vector<std::thread> finished_;  // ended workers, joined later

  std::recursive_mutex postMutex_;
  std::deque<std::function<void(Transcoder&)>> events_;  // guarded by mutex_
};

}  // namespace tess::media
