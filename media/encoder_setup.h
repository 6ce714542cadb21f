// Choice and opening of a task's encoders. Everything here is decided from the
// decoded frames' real format (a DVD track downmixed to stereo is stereo here,
// whatever its stream facts say) and from what the encoder can take.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/option_parser.h"

namespace tess::media {

// The encoder named in the options, else the container's default for the type
// (null with *error when there is none).
const AVCodec* FindOutputEncoder(const AVOutputFormat* format, const std::string& name,
                                 AVMediaType type, std::string* error);

AVPixelFormat ChoosePixelFormat(const AVCodec* codec, AVPixelFormat source, const std::string& forced);
// A rate the encoder cannot take (23.97 for MPEG-1/2) becomes its nearest one.
AVRational SnapFrameRate(const AVCodec* codec, AVRational rate);
int ChooseSampleRate(const AVCodec* codec, int wanted);
AVSampleFormat ChooseSampleFormat(const AVCodec* codec, AVSampleFormat source);
void ChooseChannelLayout(const AVCodec* codec, const AVChannelLayout& wanted, AVChannelLayout* out);

// The H.264 encoder ignores -qscale; the quality choice of the profiles
// (0.01 highest, 4 medium, 100 lowest) maps onto its constant rate factor.
double QscaleToCrf(double qscale);

struct VideoEncoderParams {
  int width = 0, height = 0;
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  AVRational frameRate{25, 1};
  AVRational sampleAspect{0, 1};
  const AVFrame* sample = nullptr;  // colour properties are taken from it
};

struct AudioEncoderParams {
  int sampleRate = 0;
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
  AVChannelLayout layout{};
};

// Both allocate *ctx and open it; false with *error when the encoder refuses.
bool OpenVideoEncoder(const AVCodec* codec, const VideoEncoderParams& params,
                      const OutputOptionSet& options, bool globalHeader, AVCodecContext** ctx,
                      std::string* error);
bool OpenAudioEncoder(const AVCodec* codec, const AudioEncoderParams& params,
                      const OutputOptionSet& options, bool globalHeader, AVCodecContext** ctx,
                      std::string* error);

}  // namespace tess::media
