#include "core/conversion_sound.h"

#include <SDL.h>

namespace tess {

CompletionSound::~CompletionSound() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool CompletionSound::Play(const std::string& waveFile) {
  if (!initialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
  }
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(waveFile.c_str(), &spec, &data, &length)) return false;

  if (device_ && (spec.freq != freq_ || spec.channels != channels_ || spec.format != format_)) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (!device_) {
    SDL_AudioSpec want = spec;
    want.callback = nullptr;  // queued audio: nothing runs on our side
    want.userdata = nullptr;
    // A short device buffer: closing the device waits for one buffer.
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
      SDL_FreeWAV(data);
      return false;
    }
    freq_ = spec.freq;
    channels_ = spec.channels;
    format_ = spec.format;
  }
  SDL_ClearQueuedAudio(device_);
  const bool queued = SDL_QueueAudio(device_, data, length) == 0;
  SDL_FreeWAV(data);
  if (queued) SDL_PauseAudioDevice(device_, 0);
  return queued;
}

void CompletionSound::Stop() {
  if (device_) SDL_ClearQueuedAudio(device_);
}

uint32_t CompletionSound::QueuedBytes() const { return device_ ? SDL_GetQueuedAudioSize(device_) : 0; }

}  // namespace tess
