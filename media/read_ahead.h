// Reads an input on a thread of its own, a few frames ahead of the task that
// converts it, so that demuxing and decoding run beside the filters and the
// encoders. The items come out in the order the source gave them, with the
// source's errors in their place; the queue holds a fraction of a second.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "media/av_util.h"
#include "media/input_source.h"

namespace tess::media {

class ReadAhead {
 public:
  struct Item {
    int result = 0;  // 0: an item; AVERROR_EOF; or the source's error
    std::string error;  // the source's lastError() at a failure
    InputItem::Kind kind = InputItem::Kind::Video;
    int stream = -1;
    int64_t ptsUs = AV_NOPTS_VALUE;
    FramePtr frame;
    PacketPtr packet;
  };

  // Starts reading at once; the source is not touched by anyone else until
  // this object is gone.
  explicit ReadAhead(InputSource& source);
  // Stops the reading (a read under way finishes first).
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next item, waiting for it. After the end or an error other than
  // damaged data, every further call repeats it.
  void Next(Item* out);

 private:
  void Loop();
  bool Full() const;

  InputSource& source_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  int pictures_ = 0;  // pictures in queue_
  bool quit_ = false;
  bool ended_ = false;
  Item last_;  // the end or error that ended the reading
  std::thread thread_;
};

}  // namespace tess::media
