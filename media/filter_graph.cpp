/*
 * Builds a libavfilter graph from a sample frame and runs later frames through it, making the
 * filter calls through the function table from Filters(). Both builders start with Reset(), create
 * a source and a sink, append an output format filter to the caller's text and let Finish() parse
 * and configure the whole. They also record the sample frame's shape, which Accepts() compares
 * with later frames. Push(), Close(), Pull() and the sink getters need a successful build first.
 */
#include "media/filter_graph.h"

#include "media/av_util.h"
#include "media/filter_library.h"

#include <cstdio>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace tess::media {

FilterGraph::~FilterGraph() { Reset(); }

void FilterGraph::Reset() {
  // f_ is set whenever graph_ is, since the builders open the library before allocating. Freeing
  // the graph frees its filters too, so the pointers below are only cleared.
  if (graph_) f_->avfilter_graph_free(&graph_);
  source_ = sink_ = last_ = nullptr;
  av_channel_layout_uninit(&inLayout_);
}

bool FilterGraph::BuildVideo(const AVFrame* frame, AVRational frameRate,
                             const std::string& description, AVPixelFormat outFormat, int threads,
                             std::string* error) {
  Reset();
  if (!OpenLibrary(error)) return false;
  graph_ = f_->avfilter_graph_alloc();
  // The comma operator stores the message, then the function returns false.
  if (!graph_) return *error = "Out of memory", false;
  // Must be set before the first filter is added; 0 lets libavfilter choose the number.
  graph_->nb_threads = threads;
  // Same scaler choice as the ffmpeg tool, so pictures match its output.
  av_opt_set(graph_, "scale_sws_opts", "flags=bicubic", 0);
  AVRational sar = frame->sample_aspect_ratio;
  // 0/1 is libavfilter's value for an unknown aspect; a pair such as 0/0 is replaced by it.
  if (sar.num <= 0 || sar.den <= 0) sar = {0, 1};
  char args[512];
  std::snprintf(args, sizeof args,
                "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", frame->width,
                frame->height, frame->format, sar.num, sar.den);
  std::string full = args;
  // An unknown rate is left out rather than passed as 0; NTSC adds ":frame_rate=30000/1001".
  if (frameRate.num > 0 && frameRate.den > 0)
    full += ":frame_rate=" + std::to_string(frameRate.num) + "/" + std::to_string(frameRate.den);
  int err = f_->avfilter_graph_create_filter(&source_, f_->avfilter_get_by_name("buffer"), "in",
                                         full.c_str(), nullptr, graph_);
  if (err < 0) return *error = "Cannot create the picture source: " + AvErrorText(err), false;
  err = f_->avfilter_graph_create_filter(&sink_, f_->avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph_);
  if (err < 0) return *error = "Cannot create the picture sink: " + AvErrorText(err), false;
  std::string desc = description;
  // "scale=640:480" with yuv420p becomes "scale=640:480,format=yuv420p"; an empty description
  // leaves only the format filter.
  if (outFormat != AV_PIX_FMT_NONE) {
    if (!desc.empty()) desc += ",";
    desc += std::string("format=") + av_get_pix_fmt_name(outFormat);
  }
  inWidth_ = frame->width;
  inHeight_ = frame->height;
  inFormat_ = frame->format;
  // With neither a description nor a format, the pass-through filter "null" still links source to
  // sink.
  return Finish(desc.empty() ? "null" : desc, error);
}

bool FilterGraph::BuildAudio(const AVFrame* frame, const std::string& description,
                             AVSampleFormat outFormat, int outRate, const AVChannelLayout& outLayout,
                             std::string* error) {
  Reset();
  if (!OpenLibrary(error)) return false;
  graph_ = f_->avfilter_graph_alloc();
  if (!graph_) return *error = "Out of memory", false;
  graph_->nb_threads = 1;
  AVChannelLayout layout{};
  // The source needs a definite layout: an unspecified one becomes the default for its channel
  // count, and a missing count is taken as 2, stereo.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&layout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 2);
  else
    av_channel_layout_copy(&layout, &frame->ch_layout);
  char layoutName[128] = {0};
  av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
  char args[512];
  std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                frame->sample_rate, frame->sample_rate,
                av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format)), layoutName);
  int err = f_->avfilter_graph_create_filter(&source_, f_->avfilter_get_by_name("abuffer"), "in", args,
                                         nullptr, graph_);
  if (err < 0) {
    // The local copy may own memory, so every way out from here on releases it.
    av_channel_layout_uninit(&layout);
    return *error = "Cannot create the sound source: " + AvErrorText(err), false;
  }
  err = f_->avfilter_graph_create_filter(&sink_, f_->avfilter_get_by_name("abuffersink"), "out", nullptr,
                                     nullptr, graph_);
  if (err < 0) {
    av_channel_layout_uninit(&layout);
    return *error = "Cannot create the sound sink: " + AvErrorText(err), false;
  }
  char outLayoutName[128] = {0};
  av_channel_layout_describe(&outLayout, outLayoutName, sizeof outLayoutName);
  std::string desc = description;
  if (!desc.empty()) desc += ",";
  desc += std::string("aformat=sample_fmts=") + av_get_sample_fmt_name(outFormat) +
          ":sample_rates=" + std::to_string(outRate) + ":channel_layouts=" + outLayoutName;
  inRate_ = frame->sample_rate;
  inFormat_ = frame->format;
  av_channel_layout_uninit(&inLayout_);
  // Keeps the frame's own layout, not the default substituted above: later frames arrive with the
  // same unspecified order and would not compare equal to the substitute.
  av_channel_layout_copy(&inLayout_, &frame->ch_layout);
  av_channel_layout_uninit(&layout);
  return Finish(desc, error);
}

bool FilterGraph::OpenLibrary(std::string* error) {
  if (!f_) f_ = Filters();
  if (!f_) *error = "Cannot set up the filters: " + FilterLibraryError();
  return f_ != nullptr;
}

bool FilterGraph::Finish(const std::string& description, std::string* error) {
  AVFilterInOut* outputs = f_->avfilter_inout_alloc();
  AVFilterInOut* inputs = f_->avfilter_inout_alloc();
  if (!outputs || !inputs) {
    f_->avfilter_inout_free(&outputs);
    f_->avfilter_inout_free(&inputs);
    return *error = "Out of memory", false;
  }
  // The lists are named from the existing filters' side: the source's open output feeds the
  // description's first input, and the description's last output feeds the sink. The names are
  // duplicated because avfilter_inout_free releases them.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source_;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink_;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  int err = f_->avfilter_graph_parse_ptr(graph_, description.c_str(), &inputs, &outputs, nullptr);
  f_->avfilter_inout_free(&outputs);
  f_->avfilter_inout_free(&inputs);
  if (err < 0) {
    *error = "Invalid filter chain '" + description + "': " + AvErrorText(err);
    Reset();
    return false;
  }
  // Links are checked and formats negotiated here, so the sink getters have meaningful values only
  // afterwards.
  err = f_->avfilter_graph_config(graph_, nullptr);
  if (err < 0) {
    *error = "Cannot set up the filter chain '" + description + "': " + AvErrorText(err);
    Reset();
    return false;
  }
  return true;
}

bool FilterGraph::Accepts(const AVFrame* frame) const {
  if (!graph_) return false;
  // Sound frames have no width or height, so either one marks a picture. A change from 720x576 to
  // 720x480 returns false.
  if (frame->width > 0 || frame->height > 0)
    return frame->width == inWidth_ && frame->height == inHeight_ && frame->format == inFormat_;
  return frame->sample_rate == inRate_ && frame->format == inFormat_ &&
         av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0;
}

int FilterGraph::Push(AVFrame* frame) {
  // Without the push flag the frame is only queued; the filters run when Pull() asks for output.
  return f_->av_buffersrc_add_frame_flags(source_, frame, 0);
}

int FilterGraph::Close(int64_t pts) { return f_->av_buffersrc_close(source_, pts, AV_BUFFERSRC_FLAG_PUSH); }

int FilterGraph::Pull(AVFrame* out) { return f_->av_buffersink_get_frame(sink_, out); }

// These getters describe the filtered result: after "scale=640:480" the width is 640 even if 720
// went in.
int FilterGraph::width() const { return f_->av_buffersink_get_w(sink_); }
int FilterGraph::height() const { return f_->av_buffersink_get_h(sink_); }
AVRational FilterGraph::sampleAspect() const { return f_->av_buffersink_get_sample_aspect_ratio(sink_); }
AVRational FilterGraph::timeBase() const { return f_->av_buffersink_get_time_base(sink_); }
AVRational FilterGraph::frameRate() const { return f_->av_buffersink_get_frame_rate(sink_); }
int FilterGraph::sampleRate() const { return f_->av_buffersink_get_sample_rate(sink_); }
int FilterGraph::format() const { return f_->av_buffersink_get_format(sink_); }

void FilterGraph::SetAudioFrameSize(int samples) {
  // A rebuild creates a new sink, so the size must be set again after each build. With 1024, the
  // last chunk may be shorter.
  if (sink_ && samples > 0) f_->av_buffersink_set_frame_size(sink_, static_cast<unsigned>(samples));
}

}  // namespace tess::media
