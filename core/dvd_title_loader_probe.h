// The decoder as the probe of the DVD title loading. Header-only so that
// the widget-free library needs no link to the media engine; whoever makes
// one links it.
#pragma once

#include "core/dvd_title_loader.h"
#include "media/decoder.h"

namespace tess {

class DecoderTitleProbe : public DvdTitleProbe {
 public:
  explicit DecoderTitleProbe(media::TFFDecoder& decoder) : d_(decoder) {}
  bool Open(const std::string& url) override { return d_.OpenFile(url, ""); }
  bool DecodePicture() override { return d_.DecodeNextFrame(-1); }
  std::string LastError() override { return d_.LastErrorText(); }
  DvdProbeFacts Facts() override {
    DvdProbeFacts f;
    f.InfoText = d_.FileInfoText();
    media::TVideoStreamInfo v;
    if (d_.QueryVideoStream(0, v)) {
      f.VideoBitrate = v.BitRate;
      f.FrameRateNum = v.FrameRateNum;
      f.FrameRateDen = v.FrameRateDen;
      f.Aspect = v.DisplayAspectRatio;
    }
    media::TAudioStreamInfo a;
    if (d_.QueryAudioStream(0, a)) {
      f.SampleRate = a.SampleRate;
      f.Channels = a.Channels;
    }
    return f;
  }

 private:
  media::TFFDecoder& d_;
};

}  // namespace tess
