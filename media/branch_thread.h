// A thread beside a task's picture thread that takes commands in the order
// they are posted and hands back one result per command, in the same order:
// the sound branch and the picture encoder each run on one. The picture
// thread places each result where one thread would have produced it (see
// media/task_scheduler.h), so what the results say does not depend on how
// far the thread ran ahead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tess::media {

// What handing on the oldest result of a branch came to.
enum class BranchReplay { Done, NotReady, Failed };

template <class Command, class Result>
class BranchThread {
 public:
  // Runs on the branch's thread, one command at a time.
  using Work = std::function<Result(Command&)>;

  explicit BranchThread(Work work) : work_(std::move(work)) {}
  ~BranchThread() { Stop(); }
  BranchThread(const BranchThread&) = delete;
  BranchThread& operator=(const BranchThread&) = delete;

  // Starts the thread at the first post.
  void Post(Command command) {
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(std::move(command));
    }
    ++posted_;
    changed_.notify_all();
  }

  // The result of the oldest command not taken yet; with wait, waits for it.
  // False when it is not ready (or nothing is outstanding).
  bool Take(Result* out, bool wait) {
    if (outstanding() == 0) return false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wait) changed_.wait(lock, [this] { return !results_.empty(); });
      if (results_.empty()) return false;
      *out = std::move(results_.front());
      results_.pop_front();
    }
    ++taken_;
    return true;
  }

  // Commands posted whose results were not taken yet; the poster's own.
  size_t outstanding() const { return posted_ - taken_; }

  // Ends the thread; a command under way finishes first, the rest is dropped.
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  void Loop() {
    for (;;) {
      Command command;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return quit_ || !commands_.empty(); });
        if (quit_) return;
        command = std::move(commands_.front());
        commands_.pop_front();
      }
      Result result = work_(command);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(std::move(result));
      }
      changed_.notify_all();
    }
  }

  Work work_;
  size_t posted_ = 0, taken_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Command> commands_;
  std::deque<Result> results_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace tess::media
