// The preview player: plays a file or "opendvd:" URL on a thread of its own,
// pictures paced by their times against the sound clock (the wall clock when
// no sound plays), sound through an audio sink (SDL by default; no device
// means silent playback, never a failure).
//
// Pictures are converted to top-down BGR bitmaps (24-bit, or 32-bit while
// BitmapBits is 32) of the source's own size unless ScreenWidth and
// ScreenHeight ask for another; the window scales them into its panel.
//
// Every call is made from one thread (the program's main thread). Events
// (file open, state, position, frame ready, error) reach that thread through
// the main-thread dispatcher; the video hook runs on the player's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "media/bitmap.h"

namespace tess::media {

class InputSource;

enum class PlayState { Stop, Play, Pause, Resume, Step, End };
const char* PlayStateName(PlayState s);

// Where the sound goes: interleaved signed 16-bit samples.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // False when no device can take the format: the player plays silent.
  virtual bool Open(int sampleRate, int channels) = 0;
  virtual void Close() = 0;
  virtual void Write(const int16_t* samples, int frames) = 0;
  // Sound written but not heard yet, in µs.
  virtual int64_t QueuedUs() const = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual void Clear() = 0;  // drops what is queued (seek, stop)
};
// The default device: SDL's queued audio.
std::unique_ptr<AudioSink> MakeSdlAudioSink();

// Scales interleaved samples by volume / 128 (0..128, clamped); silence
// when muted.
void ApplyVolume(int16_t* samples, size_t count, int volume, bool mute);

class TFFPlayer {
 public:
  using SinkFactory = std::function<std::unique_ptr<AudioSink>()>;
  explicit TFFPlayer(SinkFactory sinks = MakeSdlAudioSink);
  ~TFFPlayer();
  TFFPlayer(const TFFPlayer&) = delete;
  TFFPlayer& operator=(const TFFPlayer&) = delete;

  // Stops what plays, opens the name and starts playing (or rests paused on
  // its first picture) from StartPosition, which is then reset to 0. False
  // when the input does not open (LastError says why; OnError gets it too).
  bool OpenAndPlay(const std::string& name, bool paused = false);
  // Ends playback; the thread is always joined (it answers within a few
  // milliseconds), so Wait only tells callers that it is safe to reopen.
  void StopPlay(bool wait = true);
  void PausePlay();
  void ResumePlay();
  // Moves to position µs; flags are FFmpeg's seek flags. With
  // AVSEEK_FLAG_ANY the seek is accurate: the picture at the position is
  // shown, however far it lies from a key picture. Without it the key
  // picture at or before the position is shown, one picture's decode; a key
  // seek asked for while another one's picture is being decoded waits for
  // that picture, and only the latest of those waiting is served, so that a
  // run of them (a dragged bar) shows a picture for each decode and drops
  // the positions in between. An exact seek is served at once. With wait
  // the call returns once the picture is shown (at most about two seconds).
  bool SeekPlay(int flags, bool wait, int64_t position);

  bool IsPausedOrIdle() const;
  PlayState State() const { return state_.load(); }
  int64_t PlayPosition() const { return position_.load(); }
  int64_t Duration() const { return duration_.load(); }
  std::string LastError() const;
  // The last shown picture; empty before the first one.
  Bitmap CurrentFrameBitmap() const;
  // The shape that picture is seen in: its width / height with its sample
  // aspect applied, before any ScreenWidth/ScreenHeight scaling; 0 before
  // the first picture.
  double CurrentDisplayAspect() const;

  std::atomic<int> AudioVolume{128};  // 0..128
  std::atomic<bool> Mute{false};
  std::atomic<int> BitmapBits{24};    // 24 or 32
  int ScreenWidth = 0, ScreenHeight = 0;  // 0: the source's size
  int64_t StartPosition = 0;          // µs, where the next open starts

  // Events, on the main thread. OnFrame: a new picture is ready for
  // CurrentFrameBitmap (several pictures may be shown per event).
  std::function<void()> OnFileOpen;
  std::function<void(PlayState)> OnState;
  std::function<void(int64_t)> OnPosition;
  std::function<void()> OnFrame;
  std::function<void(const std::string&)> OnError;
  // Each picture before it is shown, on the player's thread.
  std::function<void(Bitmap&, int64_t pts)> VideoHook;
  // Events already posted are dropped (the window is closing).
  void DetachEvents();

 private:
  struct Events;
  struct Shared;
  void Run(std::shared_ptr<Shared> s);
  void Post(std::function<void(TFFPlayer&)> fn);
  void SetState(PlayState st);

  SinkFactory sinks_;
  std::shared_ptr<Events> events_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::atomic<PlayState> state_{PlayState::Stop};
  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> duration_{-1};
  mutable std::mutex frameMutex_;
  Bitmap frame_;
  double frameAspect_ = 0;
  std::string lastError_;
};

}  // namespace tess::media
