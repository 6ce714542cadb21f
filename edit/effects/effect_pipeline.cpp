/*
 * Runs one frame through the effect steps, for a conversion or for the preview. ApplyEffects takes
 * the lock, works in place or on a 24-bit copy, and hands the limited strengths to Process, which
 * calls the steps in order and leaves scratches, dust and clip to OldFilmOverlay. The scratch
 * lines, the clip position and the random source carry over from frame to frame, so the order of
 * frames affects the result. BeginTask has to come before a task's frames, because
 * ApplyTaskEffects looks up the snapshot it stores.
 */
#include "edit/effects/effect_pipeline.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "edit/effects/effect_filters.h"
#include "edit/effects/effect_tables.h"
#include "edit/effects/pixel_math.h"
#include "edit/effects/row_kernels.h"
#include "edit/effects/smooth_resize.h"

namespace tess::effects {

EffectStrengths EffectStrengths::FromItem(const TDVDItem& item) {
  EffectStrengths s;
  s.Brightness = item.Brightness;
  s.Mosaic = item.Mosaic;
  s.Contrast = item.Contrast;
  s.Saturation = item.Saturation;
  s.Blur = item.Blur;
  s.Sharpen = item.Sharpen;
  s.Emboss = item.Emboss;
  s.Noise = item.Noise;
  s.OldFilm = item.OldFilm;
  s.Red = item.Red;
  s.Green = item.Green;
  s.Blue = item.Blue;
  return s;
}

bool EffectStrengths::Any() const {
  return Brightness || Mosaic || Contrast || Saturation || Blur || Sharpen || Emboss || Noise || OldFilm ||
         Red || Green || Blue;
}

EffectStrengths EffectStrengths::Limited() const {
  EffectStrengths s;
  s.Brightness = std::clamp(Brightness, -255, 255);
  s.Mosaic = std::clamp(Mosaic, 0, 30);
  s.Contrast = std::clamp(Contrast, -255, 255);
  s.Saturation = std::clamp(Saturation, -255, 255);
  s.Blur = std::clamp(Blur, 0, 10);
  s.Sharpen = std::clamp(Sharpen, 0, 10);
  s.Emboss = std::clamp(Emboss, 0, 10);
  s.Noise = std::clamp(Noise, 0, 255);
  s.OldFilm = std::clamp(OldFilm, 0, 30);
  s.Red = std::clamp(Red, -255, 255);
  s.Green = std::clamp(Green, -255, 255);
  s.Blue = std::clamp(Blue, -255, 255);
  return s;
}

namespace {

// A 24-bit copy of a 24- or 32-bit picture.
Bitmap To24(const Bitmap& src) {
  if (src.BitsPerPixel() == 24) return src;
  Bitmap out(src.Width(), src.Height());
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = out.Row(y);
    // Four bytes are read per source pixel and the fourth is dropped.
    for (int x = 0; x < src.Width(); ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
  }
  return out;
}

// Draws a 24-bit picture into another of any depth at (0, 0).
void DrawInto(Bitmap& dst, const Bitmap& src) {
  const int w = std::min(dst.Width(), src.Width()), h = std::min(dst.Height(), src.Height());
  const int step = dst.BytesPerPixel();
  for (int y = 0; y < h; ++y) {
    uint8_t* d = dst.Row(y);
    const uint8_t* s = src.Row(y);
    if (step == 3) {
      std::memcpy(d, s, static_cast<size_t>(w) * 3);
    } else {
      // The target's bytes beyond the first three of each pixel keep their values.
      for (int x = 0; x < w; ++x) std::memcpy(d + step * x, s + 3 * x, 3);
    }
  }
}

}  // namespace

EffectPipeline::EffectPipeline(std::unique_ptr<RandomSource> random)
    : random_(random ? std::move(random) : MakeDefaultRandom()) {}

EffectPipeline::~EffectPipeline() = default;

void EffectPipeline::SetOldFilmClip(std::unique_ptr<ClipDecoder> clip) {
  std::lock_guard lock(mutex_);
  clip_ = std::move(clip);
}

bool EffectPipeline::HasOldFilmClip() const {
  std::lock_guard lock(mutex_);
  return clip_ != nullptr;
}

void EffectPipeline::RewindOldFilmClip() {
  std::lock_guard lock(mutex_);
  if (clip_) clip_->SeekTo(0);
}

void EffectPipeline::SetOldFilmStrength(int value, int frameWidth) {
  std::lock_guard lock(mutex_);
  lines_.clear();
  // Value 0 to 4 gives one line, 30 gives seven. The overlay replaces dead lines one for one, so
  // this count holds until the next call.
  const int count = std::clamp(value, 0, 30) / 5 + 1;
  for (int i = 0; i < count; ++i) lines_.push_back(TOLDLine::Random(*random_, frameWidth));
}

std::vector<TOLDLine> EffectPipeline::OldFilmLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

EffectStrengths EffectPipeline::BeginTask(int task, const TDVDItem& item) {
  const EffectStrengths s = EffectStrengths::FromItem(item);
  std::lock_guard lock(mutex_);
  tasks_[task] = s;
  return s;
}

void EffectPipeline::EndTasks() {
  std::lock_guard lock(mutex_);
  tasks_.clear();
}

void EffectPipeline::ApplyTaskEffects(int task, Bitmap& frame) {
  EffectStrengths s;
  {
    // The snapshot is copied under the lock, so a frame already past this block keeps its
    // strengths when EndTasks clears the map.
    std::lock_guard lock(mutex_);
    const auto it = tasks_.find(task);
    if (it == tasks_.end()) return;
    s = it->second;
  }
  ApplyEffects(frame, true, s);
}

void EffectPipeline::ApplyEffects(Bitmap& bmp, bool forEncode, const EffectStrengths& strengths,
                                  PreviewSteps* preview) {
  if (forEncode) preview = nullptr;  // a worker thread never reaches the window
  if (preview) preview->ProcessMessages();
  {
    std::lock_guard lock(mutex_);
    // The destructor clears the flag even when a step throws.
    struct RenderingScope {
      std::atomic<bool>& flag;
      explicit RenderingScope(std::atomic<bool>& f) : flag(f) { flag = true; }
      ~RenderingScope() { flag = false; }
    } rendering(rendering_);

    // Has to precede the copy below, so that the steps work on the cropped picture.
    if (preview) preview->PrepareFrame(bmp);
    if (forEncode && bmp.BitsPerPixel() == 24) {
      Process(bmp, strengths.Limited(), nullptr);
    } else {
      // The preview always works on a copy, which leaves its frame untouched; a conversion frame
      // that is not 24-bit gets the result written back by DrawInto.
      Bitmap work = To24(bmp);
      Process(work, strengths.Limited(), preview);
      if (forEncode) DrawInto(bmp, work);
      else if (preview) preview->ShowResult(work);
    }
  }
  if (preview) preview->RestoreFrame(bmp);
}

void EffectPipeline::Process(Bitmap& work, const EffectStrengths& s, PreviewSteps* preview) {
  if (s.OldFilm != 0) OldFilmOverlay(work, preview);
  if (flip_) FlipVertical(work);
  if (mirror_) MirrorHorizontal(work);

  // Brightness and Contrast follow each other: one pass through both.
  if (s.Brightness != 0 || s.Contrast != 0) {
    // Width times 3 leaves out the fill bytes at the end of each row.
    const int n = work.Width() * 3;
    for (int y = 0; y < work.Height(); ++y) kernels::BrightnessContrast(work.Row(y), n, s.Brightness, s.Contrast);
  }
  // Shifts -255..255 to a factor of 0..510. Strength 0 must be skipped: factor 255 lies just below
  // the neutral 256 and would turn a byte of 0 in a pixel with byte sum 300 into 100 - 99 + 0 = 1.
  if (s.Saturation != 0) AdjustSaturation(work, s.Saturation + 255);
  if (s.Mosaic != 0) Mosaic(work, s.Mosaic, s.Mosaic);
  if (s.Blur != 0) Blur(work, s.Blur);
  if (s.Sharpen != 0) Sharpen(work, s.Sharpen);
  // The strength only switches this step on; 1 and 10 give the same picture.
  if (s.Emboss != 0) Emboss(work);
  if (s.Noise != 0) AddMonoNoise(work, s.Noise, *random_);
  // The Old Film colour loss and the Red, Green and Blue offsets follow each
  // other: one pass.
  if (s.OldFilm != 0) SaturateWithOffsets(work, std::max(0, 255 - 25 * s.OldFilm), s.Red, s.Green, s.Blue);
  else AdjustRGB(work, s.Red, s.Green, s.Blue);
}

void EffectPipeline::OldFilmOverlay(Bitmap& work, PreviewSteps* preview) {
  const int w = work.Width(), h = work.Height(), stride = work.Stride();

  // Scratches. The frame's own bytes under the lines are kept, because the
  // dust below puts some of them back; nothing else of the frame changes.
  std::vector<int> columns;
  for (const TOLDLine& line : lines_) {
    const double c = RoundHalfEven(line.X);
    if (c >= 0 && c < w) {
      const int col = static_cast<int>(c);
      // Lines sharing a column share one slot. The rounding must match the one in TOLDLine::Draw,
      // or the saved column would not be the drawn one.
      if (std::find(columns.begin(), columns.end(), col) == columns.end()) columns.push_back(col);
    }
  }
  const size_t column = static_cast<size_t>(h) * 3;
  scratchSaved_.resize(columns.size() * column);
  scratchMask_.assign(static_cast<size_t>(stride), 0);
  for (size_t slot = 0; slot < columns.size(); ++slot) {
    const int off = columns[slot] * 3;
    // Each byte offset of a row maps to its slot plus 1, with 0 meaning no scratch; fill bytes
    // stay 0.
    for (int k = 0; k < 3; ++k) scratchMask_[static_cast<size_t>(off + k)] = static_cast<uint8_t>(slot + 1);
    // Must run before any line draws, otherwise the dust would put scratch colour back.
    for (int y = 0; y < h; ++y) std::memcpy(&scratchSaved_[slot * column + static_cast<size_t>(y) * 3], work.Row(y) + off, 3);
  }
  std::vector<TOLDLine> survivors, born;
  survivors.reserve(lines_.size());
  for (TOLDLine& line : lines_) {
    line.Draw(work);
    // Draw also ages the line, so a line may die here after its last appearance. Its replacement
    // is first drawn in the next frame.
    if (line.Dead) born.push_back(TOLDLine::Random(*random_, w));
    else survivors.push_back(line);
  }
  survivors.insert(survivors.end(), born.begin(), born.end());
  lines_ = std::move(survivors);

  // Dust: Width x Height byte positions of the frame's buffer, counted from
  // the bottom row as in a bottom-up picture (row fill bytes included), get
  // the frame's own byte back. Only positions under a scratch change.
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  // The range counts colour bytes without row fill, so it never exceeds stride times height and
  // the row computed below stays inside the picture.
  const uint32_t range =
      static_cast<uint32_t>(std::min<uint64_t>(pixels * 3, std::numeric_limits<uint32_t>::max()));
  // p div stride by a multiply: exact while p * stride stays below 2^40.
  const bool shortcut = static_cast<uint64_t>(range) * static_cast<uint64_t>(stride) < (uint64_t{1} << 40);
  // 2^40 / stride rounded up. For stride 12 and p = 12 the product is 2^40 + 8, giving row 1;
  // rounded down it would be 2^40 - 4, giving row 0.
  const uint64_t magic = stride > 0 ? ((uint64_t{1} << 40) + static_cast<uint64_t>(stride) - 1) / stride : 0;
  constexpr size_t kBlock = 4096;
  draws_.resize(kBlock);
  dustHits_.resize(kBlock);
  std::vector<uint32_t> starts;
  for (int col : columns) starts.push_back(static_cast<uint32_t>(col) * 3);
  const uint8_t* mask = scratchMask_.data();
  for (uint64_t done = 0; done < pixels;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, pixels - done));
    random_->Draw(draws_.data(), n, range);
    done += n;
    // Checked after the draw, so the random source advances equally whether or not a line lies in
    // the picture.
    if (columns.empty()) continue;
    // Most positions miss every scratch: a vector pass finds the few that
    // may not, where it can.
    const int hits = shortcut ? kernels::DustUnderColumns(draws_.data(), static_cast<int>(n), magic,
                                                          static_cast<uint32_t>(stride), starts.data(),
                                                          static_cast<int>(starts.size()), dustHits_.data())
                              : -1;
    const size_t visits = hits < 0 ? n : static_cast<size_t>(hits);
    for (size_t v = 0; v < visits; ++v) {
      const uint32_t p = draws_[hits < 0 ? v : dustHits_[v]];
      const uint32_t fromBottom =
          shortcut ? static_cast<uint32_t>((p * magic) >> 40) : p / static_cast<uint32_t>(stride);
      const uint32_t off = p - fromBottom * static_cast<uint32_t>(stride);
      const uint8_t slot = mask[off];
      if (slot == 0) continue;
      const int y = h - 1 - static_cast<int>(fromBottom);
      // Columns start at multiples of 3, so off % 3 is the byte within the pixel: offset 16 lies
      // in column 5, byte 1. One byte comes back, not the whole pixel.
      work.Row(y)[off] = scratchSaved_[(slot - 1u) * column + static_cast<size_t>(y) * 3 + off % 3];
    }
  }

  // The clip multiplied in: frame x clip div 255, byte by byte.
  const Bitmap* clip = NextClipFrame(preview);
  if (!clip || clip->Empty() || clip->BitsPerPixel() != 24 || work.Empty()) return;
  SmoothResizer resized(*clip, w, h);
  clipRow_.resize(static_cast<size_t>(w) * 3);
  const int n = w * 3;
  for (int y = 0; y < h; ++y) {
    resized.Row(y, clipRow_.data());
    // A clip byte of 255 keeps the frame's byte, 0 makes it black, and 128 turns 200 into 100.
    kernels::Multiply(work.Row(y), clipRow_.data(), n);
  }
}

// The returned picture belongs to the decoder. Of a clip with five pictures, frames use 2 and 4;
// the next attempt runs into the end, rewinds and uses 2 again.
const Bitmap* EffectPipeline::NextClipFrame(PreviewSteps* preview) {
  if (!clip_) return nullptr;
  clip_->DecodeNextFrame();  // every other picture of the clip is dropped
  bool ok = clip_->DecodeNextFrame();
  for (int retry = 0; !ok && retry < kClipRetries; ++retry) {
    if (preview) preview->ProcessMessages();
    // A failure before the end does not rewind; decoding just goes on from where it stands.
    if (clip_->EndOfStream()) clip_->SeekTo(0);
    clip_->DecodeNextFrame();
    ok = clip_->DecodeNextFrame();
  }
  return ok ? &clip_->Frame() : nullptr;
}

}  // namespace tess::effects
