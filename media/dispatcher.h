// Delivery of the media engine's events on the program's main thread.
//
// The engine knows nothing of windows: the program installs a dispatcher that
// posts a function to its event loop (for Qt, a queued invocation on the
// application object). Without one, events run on the calling thread, which
// is what widget-free tests want.
#pragma once

#include <functional>

namespace tess::media {

using MainThreadDispatcher = std::function<void(std::function<void()>)>;

void SetMainThreadDispatcher(MainThreadDispatcher dispatcher);
// Runs fn on the main thread through the installed dispatcher (or at once).
void PostToMainThread(std::function<void()> fn);

}  // namespace tess::media
