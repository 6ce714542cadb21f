#include "media/player.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/dispatcher.h"
#include "media/frame_bitmap.h"
#include "media/input_source.h"

namespace tess::media {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Sound queued ahead of what is heard: enough to ride over a slow picture,
// short enough that volume and mute changes are heard soon.
constexpr int64_t kSoundAheadUs = 250000;
// Decoded sound held back for the device. Files store sound in runs up to a
// second or more ahead of the pictures beside it; reading stops only when
// this much is held, so that the pictures never wait for the sound's reading.
constexpr int64_t kSoundHeldUs = 3000000;
// A picture due later than this is waited for in slices, so that commands
// are answered at once.
constexpr auto kWaitSlice = 20ms;
constexpr int64_t kSoundOnlyPositionEveryUs = 100000;
constexpr auto kSeekWaitLimit = 2s;

class SdlAudioSink : public AudioSink {
 public:
  ~SdlAudioSink() override { Close(); }
  bool Open(int sampleRate, int channels) override {
    Close();
    if (sampleRate <= 0 || channels <= 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts to the device's own format
    if (!device_) return false;
    channels_ = static_cast<Uint32>(channels);
    bytesPerSecond_ = int64_t(sampleRate) * channels * 2;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Close() override {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
  }
  void Write(const int16_t* samples, int frames) override {
    if (device_ && frames > 0) SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames) * channels_ * 2);
  }
  int64_t QueuedUs() const override {
    return device_ ? int64_t(SDL_GetQueuedAudioSize(device_)) * 1000000 / bytesPerSecond_ : 0;
  }
  void SetPaused(bool paused) override {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }
  void Clear() override {
    if (device_) SDL_ClearQueuedAudio(device_);
  }

 private:
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  int64_t bytesPerSecond_ = 1;
  Uint32 channels_ = 1;
};

}  // namespace

const char* PlayStateName(PlayState s) {
  switch (s) {
    case PlayState::Stop: return "stop";
    case PlayState::Play: return "play";
    case PlayState::Pause: return "pause";
    case PlayState::Resume: return "resume";
    case PlayState::Step: return "step";
    case PlayState::End: return "end";
  }
  return "?";
}

std::unique_ptr<AudioSink> MakeSdlAudioSink() { return std::make_unique<SdlAudioSink>(); }

void ApplyVolume(int16_t* samples, size_t count, int volume, bool mute) {
  volume = std::clamp(volume, 0, 128);
  if (mute || volume == 0) {
    std::fill(samples, samples + count, int16_t(0));
    return;
  }
  if (volume == 128) return;
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(int32_t(samples[i]) * volume / 128);
}

struct TFFPlayer::Events {
  std::atomic<bool> detached{false};
  std::atomic<bool> framePosted{false};
  TFFPlayer* owner = nullptr;
};

// What the calling thread and the player's thread share, guarded by m.
struct TFFPlayer::Shared {
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  bool paused = false;
  bool ended = false;
  std::optional<int64_t> seekTarget;
  bool seekExact = true;    // of seekTarget: the picture itself, not its key picture
  uint64_t seekSerial = 0;  // of the last seek asked for
  uint64_t seekDone = 0;    // of the last seek whose picture is shown
  // Raised with stop, outside the lock: a read the input is blocked in gives
  // up at once, so that a stop never waits on a slow disc.
  std::atomic<bool> inputStop{false};
  std::unique_ptr<InputSource> input;
  int screenWidth = 0, screenHeight = 0;
};

TFFPlayer::TFFPlayer(SinkFactory sinks) : sinks_(std::move(sinks)), events_(std::make_shared<Events>()) {
  events_->owner = this;
}

TFFPlayer::~TFFPlayer() {
  DetachEvents();
  StopPlay(true);
}

void TFFPlayer::DetachEvents() { events_->detached = true; }

void TFFPlayer::Post(std::function<void(TFFPlayer&)> fn) {
  auto ev = events_;
  PostToMainThread([ev, fn = std::move(fn)] {
    if (!ev->detached) fn(*ev->owner);
  });
}

void TFFPlayer::SetState(PlayState st) {
  state_ = st;
  Post([st](TFFPlayer& p) {
    if (p.OnState) p.OnState(st);
  });
}

std::string TFFPlayer::LastError() const { return lastError_; }

Bitmap TFFPlayer::CurrentFrameBitmap() const {
  std::lock_guard lk(frameMutex_);
  return frame_;
}

double TFFPlayer::CurrentDisplayAspect() const {
  std::lock_guard lk(frameMutex_);
  return frame_.Empty() ? 0 : frameAspect_;
}

bool TFFPlayer::IsPausedOrIdle() const {
  const PlayState s = state_;
  return s != PlayState::Play && s != PlayState::Resume;
}

bool TFFPlayer::OpenAndPlay(const std::string& name, bool paused) {
  StopPlay(true);
  const int64_t start = std::max<int64_t>(StartPosition, 0);
  StartPosition = 0;
  auto s = std::make_shared<Shared>();
  OpenOptions options;
  options.stop = &s->inputStop;
  std::string error;
  auto input = OpenInput(name, options, &error);
  if (!input) {
    lastError_ = error.empty() ? "cannot open " + name : error;
    Post([e = lastError_](TFFPlayer& p) {
      if (p.OnError) p.OnError(e);
    });
    return false;
  }
  lastError_.clear();
  duration_ = input->durationUs();
  position_ = start;
  {
    std::lock_guard lk(frameMutex_);
    frame_.Clear();
  }
  s->input = std::move(input);
  s->paused = paused;
  if (start > 0) {
    // The start position is sought by the player's thread, as any seek: a
    // title's seek can take a while and must not hold the window.
    s->seekTarget = start;
    s->seekSerial = 1;
  }
  s->screenWidth = ScreenWidth;
  s->screenHeight = ScreenHeight;
  shared_ = s;
  Post([](TFFPlayer& p) {
    if (p.OnFileOpen) p.OnFileOpen();
  });
  SetState(paused ? PlayState::Pause : PlayState::Play);
  thread_ = std::thread([this, s] { Run(s); });
  return true;
}

void TFFPlayer::StopPlay(bool /*wait*/) {
  if (!thread_.joinable()) return;
  shared_->inputStop = true;
  {
    std::lock_guard lk(shared_->m);
    shared_->stop = true;
  }
  shared_->cv.notify_all();
  thread_.join();
  shared_.reset();
  {
    std::lock_guard lk(frameMutex_);
    frame_.Clear();
  }
  SetState(PlayState::Stop);
}

void TFFPlayer::PausePlay() {
  const PlayState st = state_;
  if (!shared_ || st == PlayState::Pause || st == PlayState::Stop) return;
  {
    std::lock_guard lk(shared_->m);
    shared_->paused = true;
  }
  shared_->cv.notify_all();
  SetState(PlayState::Pause);
}

void TFFPlayer::ResumePlay() {
  const PlayState st = state_;
  if (!shared_ || (st != PlayState::Pause && st != PlayState::End)) return;
  {
    std::lock_guard lk(shared_->m);
    // Resuming at the end starts over.
    if (shared_->ended && !shared_->seekTarget) {
      shared_->seekTarget = 0;
      shared_->seekExact = true;
      ++shared_->seekSerial;
    }
    shared_->paused = false;
  }
  shared_->cv.notify_all();
  SetState(PlayState::Resume);
}

bool TFFPlayer::SeekPlay(int flags, bool wait, int64_t position) {
  if (!shared_) return false;
  // Moved away from its end, the player rests paused at the new place.
  if (state_ == PlayState::End) SetState(PlayState::Pause);
  std::unique_lock lk(shared_->m);
  shared_->seekTarget = std::max<int64_t>(position, 0);
  shared_->seekExact = (flags & AVSEEK_FLAG_ANY) != 0;
  const uint64_t serial = ++shared_->seekSerial;
  shared_->cv.notify_all();
  if (wait) shared_->cv.wait_for(lk, kSeekWaitLimit, [&] { return shared_->seekDone >= serial; });
  return true;
}

void TFFPlayer::Run(std::shared_ptr<Shared> s) {
  InputSource& in = *s->input;
  const int vstream = in.videoStream();
  const int astream = in.audioStream();
  const int64_t duration = in.durationUs();

  std::unique_ptr<AudioSink> sink;
  SwrContext* swr = nullptr;
  AVChannelLayout outLayout{};
  int outRate = 0, outChannels = 0;
  bool sound = false;
  if (astream >= 0 && sinks_) {
    const StreamFacts& a = in.streams()[astream];
    outChannels = std::clamp(a.channels, 1, 2);
    outRate = a.sampleRate;
    sink = sinks_();
    sound = sink && sink->Open(outRate, outChannels);
    av_channel_layout_default(&outLayout, outChannels);
  }
  struct SoundChunk {
    int64_t endPts;
    int64_t lengthUs;
    int frames;
    std::vector<int16_t> samples;
  };
  std::deque<SoundChunk> held;
  int64_t heldUs = 0;

  FrameBitmapConverter convert(SWS_BILINEAR);
  AVFrame* pending = av_frame_alloc();
  bool havePending = false;
  int64_t pendingPts = 0;
  bool eof = false;
  int64_t endPts = 0;          // the latest end of anything read
  int64_t audioEnd = AV_NOPTS_VALUE;  // end of the sound written to the sink
  int64_t basePts = position_.load(), baseTime = NowUs();
  int64_t lastSoundPost = 0;
  bool showOne = vstream >= 0;  // show the next picture at once (open, seek)
  uint64_t serving = 0;        // the seek whose picture showOne is for
  bool servingKey = false;     // that seek is to a key picture
  bool paused = false;         // as the last look under the lock saw it

  // The sound clock while sound is heard; the wall clock carries on from it
  // when the sound runs dry (a track shorter than the pictures).
  auto clock = [&] {
    if (sound && audioEnd != AV_NOPTS_VALUE) {
      const int64_t queued = sink->QueuedUs();
      if (queued > 0) {
        basePts = audioEnd - queued;
        baseTime = NowUs();
        return basePts;
      }
    }
    return basePts + (NowUs() - baseTime);
  };
  auto finishSeek = [&] {
    showOne = false;
    {
      std::lock_guard lk(s->m);
      s->seekDone = std::max(s->seekDone, serving);
    }
    s->cv.notify_all();
  };
  auto postPosition = [&](int64_t p) {
    position_ = p;
    Post([p](TFFPlayer& pl) {
      if (pl.OnPosition) pl.OnPosition(p);
    });
  };
  auto interrupted = [&] { return s->stop || s->seekTarget.has_value() || s->paused; };

  for (;;) {
    {
      std::unique_lock lk(s->m);
      if (s->stop) break;
      // A key picture being decoded is shown before the next key seek is
      // taken: dragging faster than pictures decode still shows pictures.
      // An exact seek (the release) is taken at once.
      if (s->seekTarget && !(showOne && servingKey && !s->seekExact)) {
        const int64_t t = *s->seekTarget;
        servingKey = !s->seekExact;
        s->seekTarget.reset();
        serving = s->seekSerial;
        s->ended = false;
        lk.unlock();
        if ((servingKey ? in.seekToKeyPicture(t) : in.seek(t)) < 0) {
          Post([e = in.lastError()](TFFPlayer& p) {
            if (p.OnError) p.OnError(e);
          });
        }
        if (sound) sink->Clear();
        held.clear();
        heldUs = 0;
        audioEnd = AV_NOPTS_VALUE;
        av_frame_unref(pending);
        havePending = false;
        eof = false;
        basePts = t;
        baseTime = NowUs();
        showOne = true;
        if (vstream < 0) {
          postPosition(t);
          finishSeek();
        }
        continue;
      }
      if (s->paused && !showOne) {
        // Resumed, the clock goes on from the picture on show.
        const int64_t at = vstream >= 0 ? position_.load() : clock();
        if (sound) sink->SetPaused(true);
        s->cv.wait(lk, [&] { return s->stop || s->seekTarget || !s->paused; });
        // A seek wakes the pause too: the device stays paused for it.
        if (sound && !s->paused) sink->SetPaused(false);
        basePts = at;
        baseTime = NowUs();
        continue;
      }
      paused = s->paused;
    }

    // Keep the device only a little ahead of what is heard; the volume and
    // mute of the moment go with each piece handed over.
    // Nothing is handed over while paused (the picture of an open or a seek
    // in pause is shown without its sound).
    while (sound && !paused && !held.empty() && sink->QueuedUs() < kSoundAheadUs) {
      SoundChunk& c = held.front();
      ApplyVolume(c.samples.data(), c.samples.size(), AudioVolume.load(), Mute.load());
      sink->Write(c.samples.data(), c.frames);
      audioEnd = c.endPts;
      heldUs -= c.lengthUs;
      held.pop_front();
    }

    if (vstream < 0 && !showOne) {
      const int64_t now = NowUs();
      if (now - lastSoundPost >= kSoundOnlyPositionEveryUs) {
        lastSoundPost = now;
        int64_t p = clock();
        if (duration > 0) p = std::min(p, duration);
        postPosition(std::max<int64_t>(p, 0));
      }
    }

    if (havePending) {
      if (!showOne) {
        const int64_t c = clock();
        if (pendingPts > c + 2000) {
          std::unique_lock lk(s->m);
          s->cv.wait_for(lk, std::min<std::chrono::microseconds>(std::chrono::microseconds(pendingPts - c), kWaitSlice),
                         interrupted);
          continue;
        }
      }
      const int w = s->screenWidth > 0 ? s->screenWidth : pending->width;
      const int h = s->screenHeight > 0 ? s->screenHeight : pending->height;
      Bitmap bmp;
      if (convert.Convert(pending, bmp, w, h, BitmapBits.load() == 32 ? 32 : 24)) {
        if (VideoHook) VideoHook(bmp, pendingPts);
        const AVRational sar = pending->sample_aspect_ratio;
        const double aspect = double(pending->width) * (sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0) /
                              std::max(pending->height, 1);
        {
          std::lock_guard lk(frameMutex_);
          frame_ = std::move(bmp);
          frameAspect_ = aspect;
        }
        if (!events_->framePosted.exchange(true)) {
          Post([](TFFPlayer& p) {
            p.events_->framePosted = false;
            if (p.OnFrame) p.OnFrame();
          });
        }
      }
      postPosition(pendingPts);
      av_frame_unref(pending);
      havePending = false;
      if (showOne) finishSeek();
      continue;
    }

    if (!eof && heldUs > kSoundHeldUs) {
      std::unique_lock lk(s->m);
      s->cv.wait_for(lk, kWaitSlice, interrupted);
      continue;
    }
    if (!eof) {
      InputItem item;
      const int r = in.read(item);
      if (r < 0) {
        eof = true;
        if (r != AVERROR_EOF) {
          Post([e = in.lastError()](TFFPlayer& p) {
            if (p.OnError) p.OnError(e);
          });
        }
        continue;
      }
      if (!item.frame) continue;
      if (item.kind == InputItem::Kind::Video && item.stream == vstream) {
        av_frame_ref(pending, item.frame);
        pendingPts = item.ptsUs;
        havePending = true;
        endPts = std::max(endPts, pendingPts + std::max<int64_t>(item.frame->pkt_duration, 0));
      } else if (item.kind == InputItem::Kind::Audio && item.stream == astream) {
        AVFrame* f = item.frame;
        const int64_t frameEnd =
            item.ptsUs + (f->sample_rate > 0 ? int64_t(f->nb_samples) * 1000000 / f->sample_rate : 0);
        endPts = std::max(endPts, frameEnd);
        if (!sound) continue;
        if (!swr) {
          if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &f->ch_layout,
                                  AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
              swr_init(swr) < 0) {
            swr_free(&swr);
            sound = false;
            sink->Close();
            continue;
          }
        }
        const int room = swr_get_out_samples(swr, f->nb_samples);
        SoundChunk chunk{frameEnd, frameEnd - item.ptsUs, 0, std::vector<int16_t>(size_t(std::max(room, 0)) * outChannels)};
        uint8_t* out = reinterpret_cast<uint8_t*>(chunk.samples.data());
        const int got = swr_convert(swr, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got <= 0) continue;
        chunk.frames = got;
        chunk.samples.resize(size_t(got) * outChannels);
        heldUs += chunk.lengthUs;
        held.push_back(std::move(chunk));
      }
      continue;
    }

    // The input is read to its end: what was read plays out, then the
    // player rests paused at the end.
    if (showOne) finishSeek();
    const int64_t c = clock();
    if (c < endPts - 1000) {
      std::unique_lock lk(s->m);
      s->cv.wait_for(lk, std::min<std::chrono::microseconds>(std::chrono::microseconds(endPts - c), kWaitSlice),
                     interrupted);
      continue;
    }
    postPosition(duration > 0 ? duration : endPts);
    {
      std::lock_guard lk(s->m);
      if (s->stop || s->seekTarget) continue;
      s->paused = true;
      s->ended = true;
    }
    SetState(PlayState::End);
  }

  av_frame_free(&pending);
  swr_free(&swr);
  av_channel_layout_uninit(&outLayout);
  if (sink) sink->Close();
}

}  // namespace tess::media
