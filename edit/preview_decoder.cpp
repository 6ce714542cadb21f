/*
 * Forwards each preview operation to one media::TFFDecoder held by value, so whoever holds the
 * pointer from the factory owns wrapper and decoder together and sees only the interface.
 */
#include "edit/preview_decoder.h"

#include "media/decoder.h"

namespace tess {
namespace {

class MediaPreviewDecoder final : public PreviewDecoder {
 public:
  bool OpenFile(const std::string& name) override { return d_.OpenFile(name); }
  void CloseFile() override { d_.CloseFile(); }
  bool SeekTo(int64_t us) override { return d_.SeekTo(0, us); }
  bool DecodeNextFrame() override { return d_.DecodeNextFrame(-1); }
  bool FrameToBitmap(Bitmap& bmp) override { return d_.FrameToBitmap(bmp); }
  int64_t FrameTime() const override { return d_.FrameTime(); }
  bool EndOfStream() const override { return d_.EndOfStream(); }
  int VideoStreamCount() const override { return d_.VideoStreamCount(); }
  int64_t VideoDuration() const override {
    // info is read only when the query succeeds; the -1 otherwise is handled by TimelineModel like
    // a zero duration.
    media::TVideoStreamInfo info;
    return d_.QueryVideoStream(0, info) ? info.Duration : -1;
  }

 private:
  media::TFFDecoder d_;
};

}  // namespace

std::unique_ptr<PreviewDecoder> MakeMediaPreviewDecoder() { return std::make_unique<MediaPreviewDecoder>(); }

}  // namespace tess
