/*
 * Sends one frame through a handler as a bitmap and builds a new frame from the result. The
 * scaling contexts and the bitmap are reused from call to call, while the handler alone runs under
 * the shared lock.
 */
#include "media/hook_bridge.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tess::media {

// A function-local static is created once, on first use, even when several threads arrive
// together.
std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

HookBridge::~HookBridge() {
  sws_freeContext(toBitmap_);
  sws_freeContext(fromBitmap_);
}

// On failure *frame still holds the caller's picture.
bool HookBridge::Run(const std::function<void(const THookInfo&)>& handler, int task,
                     AVFrame** frame, std::string* error) {
  AVFrame* in = *frame;
  const int w = in->width, h = in->height;
  const auto format = static_cast<AVPixelFormat>(in->format);
  if (bitmap_.Width() != w || bitmap_.Height() != h) bitmap_.Resize(w, h, 24);
  toBitmap_ = sws_getCachedContext(toBitmap_, w, h, format, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
  fromBitmap_ = sws_getCachedContext(fromBitmap_, w, h, AV_PIX_FMT_BGR24, w, h, format,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
  // The comma operator stores the message and then returns false.
  if (!toBitmap_ || !fromBitmap_) return *error = "Cannot convert pictures for the video hook", false;
  uint8_t* dst[4] = {bitmap_.Data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {bitmap_.Stride(), 0, 0, 0};
  sws_scale(toBitmap_, in->data, in->linesize, 0, h, dst, dstStride);

  {
    std::lock_guard<std::mutex> guard(HookLock());
    THookInfo info;
    info.Task = task;
    info.FrameBitmap = &bitmap_;
    handler(info);
  }
  // A handler that changed the bitmap's size gets its picture fitted back
  // into the frame's own size.
  if (bitmap_.Width() != w || bitmap_.Height() != h || bitmap_.BitsPerPixel() != 24) {
    // An emptied bitmap, or a failed context, skips the scaling and leaves fitted as constructed.
    Bitmap fitted(w, h, 24);
    if (!bitmap_.Empty()) {
      SwsContext* fit = sws_getContext(bitmap_.Width(), bitmap_.Height(),
                                       bitmap_.BitsPerPixel() == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24,
                                       w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (fit) {
        const uint8_t* s[4] = {bitmap_.Data(), nullptr, nullptr, nullptr};
        int ss[4] = {bitmap_.Stride(), 0, 0, 0};
        uint8_t* d[4] = {fitted.Data(), nullptr, nullptr, nullptr};
        int ds[4] = {fitted.Stride(), 0, 0, 0};
        sws_scale(fit, s, ss, 0, bitmap_.Height(), d, ds);
        sws_freeContext(fit);
      }
    }
    // fromBitmap_ was set up for w x h at 24 bits, so the bitmap must have that shape again before
    // the conversion back.
    bitmap_ = std::move(fitted);
  }

  AVFrame* out = av_frame_alloc();
  if (!out) return *error = "Out of memory", false;
  // av_frame_get_buffer works out its planes from size and format, so these are set first.
  out->width = w;
  out->height = h;
  out->format = format;
  if (av_frame_get_buffer(out, 0) < 0) {
    av_frame_free(&out);
    return *error = "Out of memory", false;
  }
  // Copies timestamps and other properties, not pixels.
  av_frame_copy_props(out, in);
  const uint8_t* src[4] = {bitmap_.Data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {bitmap_.Stride(), 0, 0, 0};
  sws_scale(fromBitmap_, src, srcStride, 0, h, out->data, out->linesize);
  // The old frame is freed only now, after its last use as the source of the properties.
  av_frame_free(frame);
  *frame = out;
  return true;
}

}  // namespace tess::media
