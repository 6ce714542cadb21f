#include "media/dispatcher.h"

#include <mutex>

namespace tess::media {

namespace {
std::mutex g_mutex;
MainThreadDispatcher g_dispatcher;
}  // namespace

void SetMainThreadDispatcher(MainThreadDispatcher dispatcher) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dispatcher = std::move(dispatcher);
}

void PostToMainThread(std::function<void()> fn) {
  if (!fn) return;
  MainThreadDispatcher dispatcher;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    dispatcher = g_dispatcher;
  }
  // Called outside the lock: a dispatcher may itself post, or be replaced.
  if (dispatcher) dispatcher(std::move(fn));
  else fn();
}

}  // namespace tess::media
