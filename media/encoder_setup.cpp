/*
 * Settles which encoder and which formats a task's output uses, then opens the encoder. The format
 * functions share one pattern: with no list published by the codec, or with the wanted value on
 * it, the value passes through, otherwise a substitute from the list is returned. The two open
 * functions do not repeat these choices; they copy the given parameters and options into a fresh
 * context. Both finish in a shared helper that opens the context, or frees it and reports why.
 */
#include "media/encoder_setup.h"

#include "media/av_util.h"
#include "media/log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace tess::media {

// A name given in the options is final: if libavcodec does not know it the call fails, and the
// container's default is not tried. *error is written only when null is returned.
const AVCodec* FindOutputEncoder(const AVOutputFormat* format, const std::string& name,
                                 AVMediaType type, std::string* error) {
  if (!name.empty()) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) *error = "Unknown encoder '" + name + "'";
    return codec;
  }
  AVCodecID id = AV_CODEC_ID_NONE;
  if (type == AVMEDIA_TYPE_VIDEO) id = format->video_codec;
  if (type == AVMEDIA_TYPE_AUDIO) id = format->audio_codec;
  if (type == AVMEDIA_TYPE_SUBTITLE) id = format->subtitle_codec;
  if (id == AV_CODEC_ID_NONE) {
    *error = std::string("The container '") + format->name + "' has no default encoder";
    return nullptr;
  }
  const AVCodec* codec = avcodec_find_encoder(id);
  if (codec) return codec;
  // The libraries may lack the container's default (3GP's AMR): take the
  // first common encoder the container can store instead of failing.
  static const char* const video[] = {"libx264", "mpeg4", "h263", nullptr};
  static const char* const audio[] = {"aac", "libmp3lame", "ac3", "mp2", "pcm_s16le", nullptr};
  // The type test in the condition ends the loop at once for subtitles, which would otherwise walk
  // the sound list. A candidate must both exist in this libavcodec and get a 1 from the container
  // query; 0 (cannot store) and negative (not known) are passed over.
  for (const char* const* n = type == AVMEDIA_TYPE_VIDEO ? video : audio;
       type != AVMEDIA_TYPE_SUBTITLE && *n; ++n) {
    const AVCodec* c = avcodec_find_encoder_by_name(*n);
    if (c && avformat_query_codec(format, c->id, FF_COMPLIANCE_NORMAL) == 1) return c;
  }
  *error = std::string("No encoder for the ") + avcodec_get_name(id) + " default of '" +
           format->name + "'";
  return nullptr;
}

// A forced name that libavutil knows wins without a look at the encoder's list; an unknown one
// falls through to the automatic choice.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, AVPixelFormat source, const std::string& forced) {
  if (!forced.empty()) {
    AVPixelFormat f = av_get_pix_fmt(forced.c_str());
    if (f != AV_PIX_FMT_NONE) return f;
  }
  if (!codec->pix_fmts) return source;
  for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == source) return source;
  // The 0 tells libavutil that the source's alpha is not used, so a candidate is not marked down
  // for dropping it.
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

// For example 2397/100 with the MPEG-1/2 list becomes 24000/1001, the closest entry.
AVRational SnapFrameRate(const AVCodec* codec, AVRational rate) {
  if (!codec->supported_framerates) return rate;
  int idx = av_find_nearest_q_idx(rate, codec->supported_framerates);
  return codec->supported_framerates[idx];
}

int ChooseSampleRate(const AVCodec* codec, int wanted) {
  if (!codec->supported_samplerates) return wanted;
  int best = codec->supported_samplerates[0];
  // The list ends with a zero. With 44100, 48000, 32000 and 96000 wanted, the distances are 51900,
  // 48000 and 64000, so 48000 is returned; on a tie the earlier entry stays.
  for (const int* r = codec->supported_samplerates; *r; ++r) {
    if (*r == wanted) return wanted;
    if (std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
  }
  return best;
}

AVSampleFormat ChooseSampleFormat(const AVCodec* codec, AVSampleFormat source) {
  if (!codec->sample_fmts) return source;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == source) return source;
  // Prefer the same sample type in the other layout (planar/packed), else the
  // encoder's first choice.
  AVSampleFormat alt = av_sample_fmt_is_planar(source) ? av_get_packed_sample_fmt(source)
                                                       : av_get_planar_sample_fmt(source);
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == alt) return alt;
  // Reached, for example, by an s16 source and an encoder listing only fltp: the other layout,
  // s16p, is not listed either.
  return codec->sample_fmts[0];
}

// out must already be an initialised layout, because its old content is released first. For the
// same reason it must not be the object passed as wanted.
void ChooseChannelLayout(const AVCodec* codec, const AVChannelLayout& wanted, AVChannelLayout* out) {
  av_channel_layout_uninit(out);
  if (!codec->ch_layouts) {
    // An unspecified order carries only a channel count, so the default layout for that count
    // names the speakers: 2 becomes stereo.
    if (wanted.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(out, wanted.nb_channels);
    else
      av_channel_layout_copy(out, &wanted);
    return;
  }
  const AVChannelLayout* best = nullptr;
  for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
    if (av_channel_layout_compare(l, &wanted) == 0) {
      av_channel_layout_copy(out, l);
      return;
    }
    // Remembers the first layout with the right count, used only if no later entry matches
    // exactly.
    if (!best && l->nb_channels == wanted.nb_channels) best = l;
  }
  if (!best) {
    // Nearest channel count, preferring more over fewer.
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
      if (!best || std::abs(l->nb_channels - wanted.nb_channels) <
                       std::abs(best->nb_channels - wanted.nb_channels))
        best = l;
  }
  av_channel_layout_copy(out, best);
}

// The + 2 shifts log10(0.01) = -2 to zero. So q = 1 gives 18 + 2 * 5 / 2.602, about 21.84, and q =
// 4 gives 23 from either branch. The early return also keeps zero and negative values away from
// the logarithm.
double QscaleToCrf(double q) {
  // Piecewise linear in log10(q) through (0.01, 18), (4, 23), (100, 30):
  // monotone, and the three profile choices land on the usual crf steps.
  if (q <= 0.01) return 18;
  double l = std::log10(q);
  double crf;
  const double l4 = std::log10(4.0);
  if (l <= l4)
    crf = 18 + (l + 2) * (23 - 18) / (l4 + 2);
  else
    crf = 23 + (l - l4) * (30 - 23) / (2 - l4);
  return std::min(51.0, crf);
}

namespace {

// Has to run before the open, which is when libavcodec checks the compliance level, for instance
// to refuse experimental encoders.
void SetStrict(AVCodecContext* ctx, const std::string& strict) {
  if (!strict.empty()) av_opt_set(ctx, "strict", strict.c_str(), 0);
}

// Consumes the options on success and failure alike; entries the encoder did not recognise are
// dropped with them. On failure the context is freed too and the caller's pointer becomes null.
// The log is cleared first so that the line quoted in *error belongs to this open.
bool Open(AVCodecContext** ctx, const AVCodec* codec, AVDictionary** opts, std::string* error) {
  ClearRecentLog();
  int err = avcodec_open2(*ctx, codec, opts);
  av_dict_free(opts);
  if (err < 0) {
    std::string why = LastLogLine();
    *error = std::string("Cannot open the encoder ") + codec->name + ": " +
             (why.empty() ? AvErrorText(err) : why);
    avcodec_free_context(ctx);
    return false;
  }
  return true;
}

}  // namespace

bool OpenVideoEncoder(const AVCodec* codec, const VideoEncoderParams& p, const OutputOptionSet& o,
                      bool globalHeader, AVCodecContext** out, std::string* error) {
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return *error = "Out of memory", false;
  ctx->width = p.width;
  ctx->height = p.height;
  ctx->pix_fmt = p.pixelFormat;
  // One tick is one frame: 25/1 gives a time base of 1/25, so timestamps count frames.
  ctx->time_base = av_inv_q(p.frameRate);
  ctx->framerate = p.frameRate;
  ctx->sample_aspect_ratio = p.sampleAspect;
  if (p.sample) {
    ctx->color_range = p.sample->color_range;
    ctx->color_primaries = p.sample->color_primaries;
    ctx->color_trc = p.sample->color_trc;
    ctx->colorspace = p.sample->colorspace;
    ctx->chroma_sample_location = p.sample->chroma_location;
  }
  AVDictionary* opts = nullptr;
  const bool x264 = std::strcmp(codec->name, "libx264") == 0;
  // For libx264 the quality travels as text in the private crf option, so 4 becomes "23.00", and a
  // bit rate given as well is not applied.
  if (o.qscale && x264) {
    char crf[32];
    std::snprintf(crf, sizeof crf, "%.2f", QscaleToCrf(*o.qscale));
    av_dict_set(&opts, "crf", crf, 0);
  } else if (o.qscale) {
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // global_quality is in lambda units, 118 to one quantiser step, so a qscale of 4 is stored as
    // 472.
    ctx->global_quality = static_cast<int>(std::lround(FF_QP2LAMBDA * *o.qscale));
  } else if (o.videoBitRate) {
    ctx->bit_rate = *o.videoBitRate;
  }
  // The chain above stops at qscale, so an encoder other than libx264 gets its accompanying bit
  // rate here.
  if (o.videoBitRate && o.qscale && !x264) ctx->bit_rate = *o.videoBitRate;
  if (o.gopSize) ctx->gop_size = *o.gopSize;
  if (o.maxRate) ctx->rc_max_rate = *o.maxRate;
  if (o.minRate) ctx->rc_min_rate = *o.minRate;
  if (o.bufferSize) ctx->rc_buffer_size = static_cast<int>(*o.bufferSize);
  if (o.scanOffset) av_dict_set(&opts, "scan_offset", "1", 0);
  // 0 lets libavcodec pick the number of threads.
  ctx->thread_count = o.threads.value_or(0);
  SetStrict(ctx, o.videoStrict);
  // Containers such as MP4 keep the codec headers apart from the packets; the flag must be set
  // before the open, when the encoder writes them to extradata.
  if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (!Open(&ctx, codec, &opts, error)) return false;
  *out = ctx;
  return true;
}

bool OpenAudioEncoder(const AVCodec* codec, const AudioEncoderParams& p, const OutputOptionSet& o,
                      bool globalHeader, AVCodecContext** out, std::string* error) {
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return *error = "Out of memory", false;
  ctx->sample_rate = p.sampleRate;
  ctx->sample_fmt = p.sampleFormat;
  av_channel_layout_copy(&ctx->ch_layout, &p.layout);
  // Timestamps count samples: at 48000 Hz one second is 48000 ticks.
  ctx->time_base = {1, p.sampleRate};
  if (o.audioBitRate) ctx->bit_rate = *o.audioBitRate;
  ctx->thread_count = o.threads.value_or(0);
  SetStrict(ctx, o.audioStrict);
  if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  if (!Open(&ctx, codec, &opts, error)) return false;
  *out = ctx;
  return true;
}

}  // namespace tess::media
