// Helpers of the "opendvd:" tests: URLs of the fixture discs, decoding a DVD
// input or a reference clip into plain pictures and sound.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "dvd_fixture.h"
#include "media/dvd_input.h"
#include "tests/media/test_sound_util.h"

namespace tess::dvdtest {

inline std::string Url(const std::string& source, int title, int from, int to, int audio = 0, int subtitle = 0,
                       int channels = 2, int deinterlace = 0) {
  char keys[256];
  std::snprintf(keys, sizeof keys,
                "|Title=%d,FromChapter=%d,ToChapter=%d,AudioID=%d,SubtitleID=%d,AudioChannels=%d,Deinterlace=%d",
                title, from, to, audio, subtitle, channels, deinterlace);
  return "opendvd:" + source + keys;
}

inline std::unique_ptr<media::InputSource> Open(const std::string& url, std::string* error,
                                                media::OpenOptions options = {}) {
  // Through the opener every consumer uses, as the program registers it.
  media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
  return media::OpenInput(url, options, error);
}

// A decoded picture as its planes packed without padding (8-bit YUV).
struct Picture {
  int64_t ptsUs = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> planes;
  // Mean of the luma in a rectangle.
  double lumaMean(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += planes[size_t(y) * width + x];
    return sum / (double(x1 - x0) * (y1 - y0));
  }
};

inline Picture ToPicture(const AVFrame* f, int64_t ptsUs) {
  Picture p;
  p.ptsUs = ptsUs;
  p.width = f->width;
  p.height = f->height;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane ? (f->width + 1) / 2 : f->width, h = plane ? (f->height + 1) / 2 : f->height;
    for (int y = 0; y < h; ++y)
      p.planes.insert(p.planes.end(), f->data[plane] + y * f->linesize[plane], f->data[plane] + y * f->linesize[plane] + w);
  }
  return p;
}

struct Decoded {
  std::vector<Picture> pictures;
  std::vector<float> sound;    // first channel, as decoded
  int soundChannels = 0;       // of the decoded frames
  int sampleRate = 0;
  std::vector<int64_t> audioPts;
  int result = 0;              // AVERROR_EOF at a clean end
};

using test::AppendChannel0;
using test::ToneHz;

// Reads an input to its end (or maxPictures pictures).
inline Decoded ReadAll(media::InputSource& input, size_t maxPictures = SIZE_MAX) {
  Decoded d;
  media::InputItem item;
  while (d.pictures.size() < maxPictures && (d.result = input.read(item)) == 0) {
    if (item.kind == media::InputItem::Kind::Video) {
      d.pictures.push_back(ToPicture(item.frame, item.ptsUs));
    } else if (item.kind == media::InputItem::Kind::Audio) {
      d.soundChannels = item.frame->ch_layout.nb_channels;
      d.sampleRate = item.frame->sample_rate;
      d.audioPts.push_back(item.ptsUs);
      AppendChannel0(item.frame, &d.sound);
    }
  }
  return d;
}

// The pictures of a reference clip, decoded straight with libavformat.
inline std::vector<Picture> ClipPictures(const std::string& path) {
  std::vector<Picture> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(fmt->streams[vs]->codecpar->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, fmt->streams[vs]->codecpar);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(dec, frame) >= 0) {
      out.push_back(ToPicture(frame, 0));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vs && avcodec_send_packet(dec, pkt) >= 0) drain();
    av_packet_unref(pkt);
  }
  avcodec_send_packet(dec, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return out;
}

}  // namespace tess::dvdtest
