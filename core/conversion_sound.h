// The completion sound of a conversion task: a wave file played without
// waiting through SDL audio. A sound still playing is cut off by the next;
// without a sound device, or with a file SDL cannot read, nothing is played.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

class CompletionSound {
 public:
  CompletionSound() = default;
  ~CompletionSound();
  CompletionSound(const CompletionSound&) = delete;
  CompletionSound& operator=(const CompletionSound&) = delete;

  // Starts playing and returns at once; false when nothing could be played.
  bool Play(const std::string& waveFile);
  // Cuts off what is playing.
  void Stop();
  // Bytes still queued for the device (0 when idle).
  uint32_t QueuedBytes() const;

 private:
  bool initialised_ = false;
  uint32_t device_ = 0;
  // The format the device was opened with; a file of another one reopens it.
  int freq_ = 0, channels_ = 0;
  uint16_t format_ = 0;
};

}  // namespace tess
