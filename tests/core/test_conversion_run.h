// The conversion control over the real transcoder without a window: the
// main thread's event queue, a view that records messages, the catalogue's
// profiles, and one run that converts the checked items into a scratch
// folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/conversion_control.h"
#include "media/dispatcher.h"
#include "tests/media/test_transcoder_util.h"

namespace tess::test {

// The main thread's event queue: the transcoder posts here, the test pumps.
class EventQueue {
 public:
  EventQueue() {
    media::SetMainThreadDispatcher([this](std::function<void()> fn) {
      std::lock_guard<std::mutex> l(m_);
      q_.push_back(std::move(fn));
      cv_.notify_all();
    });
  }
  ~EventQueue() {
    media::SetMainThreadDispatcher(nullptr);
  }
  // Runs posted events until done() holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int seconds = 240) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> l(m_);
        if (!cv_.wait_until(l, end, [this] { return !q_.empty(); })) return false;
        fn = std::move(q_.front());
        q_.pop_front();
      }
      fn();
    }
    return true;
  }
  void PumpPending() {
    PumpUntil([this] {
      std::lock_guard<std::mutex> l(m_);
      return q_.empty();
    }, 1);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

// The window as the run sees it, without a window.
class HeadlessView : public ConversionView {
 public:
  std::vector<std::string> messages, warnings;
  int afterActions = 0;
  OptionContext context;
  EventQueue* queue = nullptr;

  void PrepareRun() override {}
  void EnterBusyState() override {}
  void LeaveBusyState() override {}
  void ProcessMessages() override {}
  void SetRunButton(bool, bool) override {}
  void SetCancelButton(bool, bool) override {}
  void LockForConversion() override {}
  void UnlockAfterConversion() override {}
  void ShowBusyWindow() override {}
  void HideBusyWindow() override {}
  void StartStatusTimer() override {}
  void StopStatusTimer() override {}
  void SetStatusText(const std::string&) override {}
  void SetProgressBar(int) override {}
  void RepaintList() override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void PlayCompletionSound(const std::string&) override {}
  void RunAfterConversionAction() override { ++afterActions; }
  OptionContext ReadOptionContext() override { return context; }
};

class NoSound : public ConversionOptionsSource {
 public:
  ConversionOptions Read() const override {
    ConversionOptions o;
    o.Sound = false;
    return o;
  }
};

inline const std::vector<TFormat>& Profiles() {
  static const std::vector<TFormat> profiles = LoadCatalogue(std::string(TESS_PROGRAM_DIR) + "/format.dat");
  return profiles;
}

// The settings panel shows an empty encoder as "Default".
inline void ApplyAsThePanelDoes(TDVDItem& item, const TFormat& p) {
  ApplyProfile(item, p);
  if (item.AudioEncoder.empty()) item.AudioEncoder = "Default";
  if (item.VideoEncoder.empty()) item.VideoEncoder = "Default";
}

inline int EntryIndex(const std::string& list, const std::string& value) {
  const auto entries = SplitCommaList(list);
  auto it = std::find(entries.begin(), entries.end(), value);
  return it == entries.end() ? 0 : static_cast<int>(it - entries.begin());
}

struct ConversionRun {
  ItemListState state;
  EventQueue queue;
  std::unique_ptr<media::Transcoder> tc = media::CreateTranscoder();
  HeadlessView view;
  NoSound sound;
  test::ScratchDir out;
  std::unique_ptr<ConversionControl> control;

  // probe: how the run tries a DVD title's chapters (the window's decoder).
  explicit ConversionRun(PictureProbe probe = {}) {
    view.context.OutputFolder = out / "";
    view.context.OutputFolder.pop_back();
    view.context.ProcessorCount = 2;
    view.context.FileExists = [](const std::string& n) { return std::filesystem::exists(n); };
    control = std::make_unique<ConversionControl>(state, *tc, view, sound, std::move(probe));
  }
  void PanelOf(const TFormat& p, const TDVDItem& item) {
    static const char* const norms[] = {"Auto", "PAL", "NTSC"};
    view.context.NormIndex = p.Norm >= 0 && p.Norm <= 2 ? p.Norm : 0;
    view.context.NormText = norms[view.context.NormIndex];
    view.context.AudioEncoderIndex = EntryIndex(p.AudioEnclist, item.AudioEncoder);
  }
  // Runs the checked items to the end of the run.
  bool Convert() {
    control->RunButtonClick();
    if (!control->Running()) return false;
    return queue.PumpUntil([&] { return !control->Running(); });
  }
};

}  // namespace tess::test
