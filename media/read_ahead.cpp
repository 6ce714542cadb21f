/*
 * A reader thread pulls items from the source into a bounded queue while the caller takes them
 * from its front. One mutex guards the queue and its counters, and one condition variable wakes
 * the reader when room appears and the caller when an item arrives.
 */
#include "media/read_ahead.h"

namespace tess::media {

namespace {
// A few pictures are enough to keep the encoder fed; sound frames are small
// and come several per picture.
constexpr int kMaxPictures = 6;
constexpr size_t kMaxItems = 48;
}  // namespace

ReadAhead::ReadAhead(InputSource& source) : source_(source) {
  thread_ = std::thread([this] { Loop(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Needs mutex_ held. Six pictures with two sound frames each stop the reading at 18 items; sound
// alone stops it at 48.
bool ReadAhead::Full() const { return pictures_ >= kMaxPictures || queue_.size() >= kMaxItems; }

void ReadAhead::Loop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return quit_ || !Full(); });
      if (quit_) return;
    }
    InputItem in;
    Item item;
    // Runs without the lock so that Next can take items meanwhile; only this thread adds any, so
    // the room found above remains.
    item.result = source_.read(in);
    if (item.result == 0) {
      item.kind = in.kind;
      item.stream = in.stream;
      item.ptsUs = in.ptsUs;
      // The source keeps its frame only until the next read.
      if (in.frame) {
        item.frame.reset(av_frame_clone(in.frame));
        if (!item.frame) item.result = AVERROR(ENOMEM);
      }
      if (in.packet) {
        item.packet.reset(av_packet_clone(in.packet));
        if (!item.packet) item.result = AVERROR(ENOMEM);
      }
    }
    if (item.result < 0 && item.result != AVERROR_EOF) item.error = source_.lastError();
    // Damaged data is queued in its place and the reading goes on.
    const bool stops = item.result < 0 && item.result != AVERROR_INVALIDDATA;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stops) {
        ended_ = true;
        // Copied here because item is moved into the queue below.
        last_.result = item.result;
        last_.error = item.error;
      }
      if (item.result == 0 && item.kind == InputItem::Kind::Video && item.frame) ++pictures_;
      queue_.push_back(std::move(item));
    }
    changed_.notify_all();
    if (stops) return;
  }
}

void ReadAhead::Next(Item* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
  if (queue_.empty()) {
    out->result = last_.result;
    out->error = last_.error;
    out->frame.reset();
    out->packet.reset();
    return;
  }
  *out = std::move(queue_.front());
  queue_.pop_front();
  // Must mirror the test in Loop that counted the picture, or pictures_ drifts from the queue's
  // content.
  if (out->result == 0 && out->kind == InputItem::Kind::Video && out->frame) --pictures_;
  lock.unlock();
  changed_.notify_all();
}

}  // namespace tess::media
