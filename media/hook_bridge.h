// The per-frame video hooks: a picture goes out to the handler as a 24-bit
// top-down BGR bitmap and what the handler leaves there comes back as a frame
// of the original format. The handlers of every task share one lock (the
// effects they run keep state of their own); the conversions on either side
// run outside it, on the task's worker thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "media/bitmap.h"
#include "media/transcoder.h"

namespace tess::media {

// The one lock around every hook call of every task.
std::mutex& HookLock();

class HookBridge {
 public:
  HookBridge() = default;
  ~HookBridge();
  HookBridge(const HookBridge&) = delete;
  HookBridge& operator=(const HookBridge&) = delete;

  // Replaces *frame by the picture the handler leaves (same size, format and
  // timestamps). Returns false with *error when a conversion fails.
  bool Run(const std::function<void(const THookInfo&)>& handler, int task, AVFrame** frame,
           std::string* error);

 private:
  SwsContext* toBitmap_ = nullptr;
  SwsContext* fromBitmap_ = nullptr;
  Bitmap bitmap_;
};

}  // namespace tess::media
