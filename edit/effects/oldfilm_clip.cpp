// The old-film clip read through the media engine's decoder. Only the
// pictures the overlay uses are converted to bitmaps; the dropped ones are
// just decoded.
#include <memory>
#include <string>

#include "edit/effects/effect_pipeline.h"
#include "media/decoder.h"

namespace tess::effects {

namespace {

class DecoderClip final : public ClipDecoder {
 public:
  bool Open(const std::string& path, std::string* error) {
    if (!decoder_.OpenFile(path) || decoder_.VideoStreamCount() <= 0) {
      if (error) {
        *error = decoder_.LastErrorText();
        // A file that opens but holds no video stream may leave the decoder without an error text,
        // so the path stands in.
        if (error->empty()) *error = path + ": no picture stream";
      }
      return false;
    }
    return true;
  }

  bool DecodeNextFrame() override {
    // Marks the bitmap as stale, so that Frame() converts the new picture once, on the first
    // request.
    converted_ = false;
    decoded_ = decoder_.DecodeNextFrame(-1);
    return decoded_;
  }
  bool EndOfStream() const override { return decoder_.EndOfStream(); }
  void SeekTo(int64_t positionUs) override {
    decoder_.SeekTo(0, positionUs);
    // Until a later decode succeeds, Frame() converts nothing and returns the bitmap as it was
    // last filled.
    decoded_ = converted_ = false;
  }
  const Bitmap& Frame() const override {
    if (decoded_ && !converted_) {
      // A failed conversion gives an empty bitmap and still counts as done, so the same picture is
      // not tried again.
      if (!decoder_.FrameToBitmap(frame_)) frame_.Clear();
      converted_ = true;
    }
    return frame_;
  }

 private:
  // Mutable because the const Frame() converts on demand.
  mutable media::TFFDecoder decoder_;
  mutable Bitmap frame_;
  mutable bool converted_ = false;
  bool decoded_ = false;
};

}  // namespace

std::unique_ptr<ClipDecoder> OpenOldFilmClip(const std::string& programDir, std::string* error) {
  std::string path = programDir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kOldFilmClipName;
  auto clip = std::make_unique<DecoderClip>();
  if (!clip->Open(path, error)) return nullptr;
  return clip;
}

}  // namespace tess::effects
