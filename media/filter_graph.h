// One libavfilter graph with one source and one sink, for the pictures or the
// sound of one input of a task. The task rebuilds it when the frames' format
// changes (a DVD switching picture size, a merge moving to its next input).
#pragma once

#include <string>

#include "media/filter_library.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace tess::media {

class FilterGraph {
 public:
  FilterGraph() = default;
  ~FilterGraph();
  FilterGraph(const FilterGraph&) = delete;
  FilterGraph& operator=(const FilterGraph&) = delete;

  // Pictures: a source for frames like `frame` (timestamps in µs), then the
  // filter description (comma-separated, may be empty), then a sink giving
  // `outFormat`.
  bool BuildVideo(const AVFrame* frame, AVRational frameRate, const std::string& description,
                  AVPixelFormat outFormat, int threads, std::string* error);
  // Sound: a source for frames like `frame` (timestamps in samples), the
  // description, then conversion to the given format, rate and layout.
  bool BuildAudio(const AVFrame* frame, const std::string& description, AVSampleFormat outFormat,
                  int outRate, const AVChannelLayout& outLayout, std::string* error);

  bool built() const { return graph_ != nullptr; }
  void Reset();
  // True while frames of this shape can go into the graph unchanged.
  bool Accepts(const AVFrame* frame) const;

  // Hands a frame to the graph, which takes its reference (the frame is left blank).
  int Push(AVFrame* frame);
  // Marks the end of the input at the given time (the source's time base).
  int Close(int64_t pts);
  // 0 with a frame, AVERROR(EAGAIN) when it needs input, AVERROR_EOF at its end.
  int Pull(AVFrame* out);

  int width() const;
  int height() const;
  AVRational sampleAspect() const;
  AVRational timeBase() const;
  AVRational frameRate() const;
  int sampleRate() const;
  int format() const;

  // The sink delivers sound in chunks of this many samples (encoders with a
  // fixed frame size); 0 for any size.
  void SetAudioFrameSize(int samples);

 private:
  bool OpenLibrary(std::string* error);
  bool Finish(const std::string& description, std::string* error);

  const FilterLibrary* f_ = nullptr;  // once a graph was built
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  AVFilterContext* last_ = nullptr;  // where the description's output joins the tail
  int inWidth_ = 0, inHeight_ = 0, inFormat_ = -1, inRate_ = 0;
  AVChannelLayout inLayout_{};
};

}  // namespace tess::media
