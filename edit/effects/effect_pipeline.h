// The effect pipeline: one decoded frame in, the processed picture out, in a
// fixed order of steps: Old Film overlay (scratch lines, dust, the old-film
// clip multiplied in), flip, mirror, then the strength effects Brightness,
// Contrast, Saturation, Mosaic, Blur, Sharpen, Emboss, Noise, the Old Film
// colour loss, Red, Green and Blue. A strength step runs only when its value
// is not 0.
//
// One pipeline serves the edit window's preview and every conversion task:
// the scratch-line list, the clip position and the random source are shared,
// so frames of tasks running side by side take turns on them.
//
// Conversions (wired by the main window's hook handlers):
//   - at the start of each task: pipeline.BeginTask(task, item) takes the
//     snapshot of the item's twelve strengths that the task's frames use (for
//     a merged task, the first merged item);
//   - in OnVideoInputHook / OnVideoOutputHook:
//       pipeline.ApplyTaskEffects(info.Task, *info.FrameBitmap);
//     or, with a snapshot held by the caller,
//       pipeline.ApplyEffects(*info.FrameBitmap, true, strengths);
//   - EndTasks() when the run is over.
// The calls are safe from the transcoder's worker threads: the pipeline
// touches no window, pumps no messages and locks its shared state itself (the
// transcoder's hook lock already keeps the calls from overlapping).
//
// The edit window's preview passes ForEncode false, the sliders' values and
// its PreviewSteps (crop, message processing, drawing into the view); without
// PreviewSteps the preview result is not shown anywhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/item_model.h"
#include "edit/effects/old_line.h"
#include "edit/effects/random_source.h"
#include "media/bitmap.h"

namespace tess::effects {

// The file name of the old-film clip, below the program folder.
inline constexpr const char* kOldFilmClipName = "Data/oldfilm.dat";

// The twelve effect strengths, in the item's field order.
struct EffectStrengths {
  int Brightness = 0, Mosaic = 0, Contrast = 0, Saturation = 0, Blur = 0, Sharpen = 0, Emboss = 0,
      Noise = 0, OldFilm = 0, Red = 0, Green = 0, Blue = 0;

  static EffectStrengths FromItem(const TDVDItem& item);
  // Any value other than 0: the option builder switches a video hook on.
  bool Any() const;
  // Each value limited to its slider's range (Brightness, Contrast,
  // Saturation, Red, Green, Blue -255..255; Mosaic and Old Film 0..30; Blur,
  // Sharpen and Emboss 0..10; Noise 0..255).
  EffectStrengths Limited() const;
  bool operator==(const EffectStrengths&) const = default;
};

// The decoder of the old-film clip as the overlay uses it.
class ClipDecoder {
 public:
  virtual ~ClipDecoder() = default;
  // True when a picture was decoded; Frame() then holds it.
  virtual bool DecodeNextFrame() = 0;
  // The end of the clip was reached.
  virtual bool EndOfStream() const = 0;
  virtual void SeekTo(int64_t positionUs) = 0;
  // The last decoded picture, 24-bit.
  virtual const Bitmap& Frame() const = 0;
};

// Opens "Data/oldfilm.dat" below programDir (which ends with a "/" or not);
// null with *error set when it does not open. Uses the media engine's decoder.
std::unique_ptr<ClipDecoder> OpenOldFilmClip(const std::string& programDir, std::string* error);

// What only the preview does; the edit window implements it. The conversion
// never calls any of these.
class PreviewSteps {
 public:
  virtual ~PreviewSteps() = default;
  // Process pending window messages (at the start of a call in effect mode,
  // and while the clip yields no picture).
  virtual void ProcessMessages() {}
  // Compute and show the crop; replace the frame by its crop rectangle when
  // the item is cropped; size the right view.
  virtual void PrepareFrame(Bitmap& /*frame*/) {}
  // Draw the processed picture into the right view.
  virtual void ShowResult(const Bitmap& /*result*/) {}
  // Refill the frame with the whole decoded picture after a crop.
  virtual void RestoreFrame(Bitmap& /*frame*/) {}
};

class EffectPipeline {
 public:
  // Without a random source the pipeline seeds one of its own.
  explicit EffectPipeline(std::unique_ptr<RandomSource> random = nullptr);
  ~EffectPipeline();

  // The old-film clip; without one the overlay leaves the blend out.
  void SetOldFilmClip(std::unique_ptr<ClipDecoder> clip);
  bool HasOldFilmClip() const;
  // The clip starts again from its beginning (opening an item, reset).
  void RewindOldFilmClip();

  // The flip (top to bottom) and mirror (left to right) buttons' states; not
  // per item, applied to every frame alike.
  void SetFlip(bool down) { flip_ = down; }
  void SetMirror(bool down) { mirror_ = down; }
  bool Flip() const { return flip_; }
  bool Mirror() const { return mirror_; }

  // The Old Film slider's setter: the lines are replaced by (value div 5) + 1
  // new ones, their columns drawn in 0..frameWidth - 1.
  void SetOldFilmStrength(int value, int frameWidth);
  std::vector<TOLDLine> OldFilmLines() const;

  // Per-task snapshots of the item's strengths, taken when the task starts.
  EffectStrengths BeginTask(int task, const TDVDItem& item);
  void EndTasks();
  // A hooked frame of a task; a task without a snapshot gets nothing done.
  void ApplyTaskEffects(int task, Bitmap& frame);

  // One frame through the steps. ForEncode: a conversion frame, processed in
  // place (its size kept). Otherwise a preview render: the result goes to
  // preview->ShowResult and the frame is left as it was.
  void ApplyEffects(Bitmap& bmp, bool forEncode, const EffectStrengths& strengths,
                    PreviewSteps* preview = nullptr);
  void ApplyEffects(Bitmap& bmp, bool forEncode, const TDVDItem& item) {
    ApplyEffects(bmp, forEncode, EffectStrengths::FromItem(item));
  }

  // True from the start to the end of every call.
  bool Rendering() const { return rendering_; }

  // How often the clip may be rewound for one frame before the blend is left
  // out for that frame (a clip of one frame, or one that no longer decodes).
  static constexpr int kClipRetries = 3;

 private:
  void Process(Bitmap& work, const EffectStrengths& s, PreviewSteps* preview);
  void OldFilmOverlay(Bitmap& work, PreviewSteps* preview);
  const Bitmap* NextClipFrame(PreviewSteps* preview);

  // Recursive: the preview's message processing inside a call may render
  // again.
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<RandomSource> random_;
  std::unique_ptr<ClipDecoder> clip_;
  std::vector<TOLDLine> lines_;
  std::map<int, EffectStrengths> tasks_;
  std::atomic<bool> flip_{false}, mirror_{false}, rendering_{false};
  // Reused from frame to frame so that the overlay does not allocate.
  std::vector<uint8_t> scratchSaved_, scratchMask_, clipRow_;
  std::vector<uint32_t> draws_, dustHits_;
};

}  // namespace tess::effects
