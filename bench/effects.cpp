// Frames per second of each picture effect and of the whole pipeline, beside
// FFmpeg's own filters doing the nearest work, in one run, on one core.
//
//   build/bench/bench_effects [--benchmark_filter=...]
//
// Strengths: Brightness, Contrast, Saturation 50; Red, Green, Blue 30;
// Mosaic 5; Blur, Sharpen, Emboss 3; Noise 50; Old Film 10. FFmpeg's filters
// get their frames already converted to the format they work in (BGR for
// lutrgb, gbrp or yuv444p for the others), so only the filtering is timed.
// At the end a table gives FFmpeg's time over ours for each pair, in CPU
// time of the one thread (wall time follows whatever else the machine runs);
// with --benchmark_repetitions, of the medians, and
// --benchmark_enable_random_interleaving=true mixes the two sides' runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "edit/effects/effect_filters.h"
#include "edit/effects/effect_pipeline.h"

namespace {

using tess::Bitmap;
namespace fx = tess::effects;

// Times each effect on a generated picture at two frame sizes, and an FFmpeg filter chain as its
// counterpart. main registers both sides of every Pair under names made of side, effect and
// Size::Name(), such as "ours/Blur/720x480". RunOurs or RunPipeline does the one side, RunFFmpeg
// with a FilterGraph the other. Reporter stores the seconds per frame under the same names, and
// main looks them up again for the closing table, so a change to the name's form must be made at
// registration and lookup alike.
struct Size {
  int w, h;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
const Size kSizes[] = {{720, 480}, {1920, 1080}};

// A picture with detail everywhere, like a decoded frame: gradients plus grain.
Bitmap TestPicture(int w, int h) {
  Bitmap b(w, h);
  // The fixed seed makes the picture identical on every call, so both sides and repeated runs work
  // on the same pixels.
  std::mt19937 gen(7);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      const int grain = static_cast<int>(gen() % 32);
      // The sum can pass 255 and then wraps instead of clamping: 250 with a grain of 20 gives 270,
      // stored as 14. The bytes lie in blue, green, red order, as the conversion from BGR24 in
      // FilterGraph::Init expects.
      row[3 * x] = static_cast<uint8_t>((x * 255 / w + grain) & 255);
      row[3 * x + 1] = static_cast<uint8_t>((y * 255 / h + grain) & 255);
      row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 255 / (w + h) + grain) & 255);
    }
  }
  return b;
}

// The same strengths as the single-effect pairs use, here all set at once for one pipeline run.
// The FFmpeg chain of "AllTwelve" carries its own numbers and does not follow changes made here.
fx::EffectStrengths AllTwelve() {
  fx::EffectStrengths s;
  s.Brightness = s.Contrast = s.Saturation = 50;
  s.Red = s.Green = s.Blue = 30;
  s.Mosaic = 5;
  s.Blur = s.Sharpen = s.Emboss = 3;
  s.Noise = 50;
  s.OldFilm = 10;
  return s;
}

// Call it after the timing loop, when state.iterations() is the number of frames done.
void Rate(benchmark::State& state, const Size& size) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The cast comes first so that the whole product is 64-bit: a 1920x1080 frame has 6,220,800
  // bytes, and 346 of them already exceed a 32-bit int.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size.w * size.h * 3);
}

// --- ours -------------------------------------------------------------------

void RunOurs(benchmark::State& state, Size size, std::function<void(Bitmap&)> effect) {
  Bitmap frame = TestPicture(size.w, size.h);
  for (auto _ : state) {
    // The effect works in place and the frame is not reset, so each pass starts from the result of
    // the one before. A fresh copy per pass would be counted in the time.
    effect(frame);
    // These two calls make the compiler treat the pixels as read, so it cannot drop the effect's
    // writes as unused.
    benchmark::DoNotOptimize(frame.Data());
    benchmark::ClobberMemory();
  }
  Rate(state, size);
}

// Used where a pair has no function of its own. The clip is opened and the pipeline set up before
// the loop, so neither is timed.
void RunPipeline(benchmark::State& state, Size size, fx::EffectStrengths strengths) {
  fx::EffectPipeline pipeline;
  std::string error;
  auto clip = fx::OpenOldFilmClip(TESS_PROGRAM_DIR, &error);
  if (!clip) {
    // The error marks this benchmark alone as failed and the others still run. Reporter stores no
    // time for it, so its row is left out of the table.
    state.SkipWithError(("old-film clip: " + error).c_str());
    return;
  }
  pipeline.SetOldFilmClip(std::move(clip));
  pipeline.SetOldFilmStrength(strengths.OldFilm, size.w);
  Bitmap frame = TestPicture(size.w, size.h);
  for (auto _ : state) {
    pipeline.ApplyEffects(frame, true, strengths);
    benchmark::DoNotOptimize(frame.Data());
    benchmark::ClobberMemory();
  }
  Rate(state, size);
}

// --- FFmpeg -----------------------------------------------------------------

class FilterGraph {
 public:
  // The frames and the graph may still be null when Init failed early; FFmpeg's free functions
  // accept that. The graph owns src_ and sink_, so they are not freed separately.
  ~FilterGraph() {
    av_frame_free(&input_);
    av_frame_free(&output_);
    avfilter_graph_free(&graph_);
  }

  // Builds source, chain and sink, then prepares the input frame. Run may be called only after
  // this returned true; on false, error says which step failed.
  bool Init(const Size& size, AVPixelFormat format, const std::string& chain, std::string* error) {
    graph_ = avfilter_graph_alloc();
    // Must be set before the first filter is created in the graph, or it has no effect on that
    // filter.
    graph_->nb_threads = 1;  // one core, as ours
    char args[256];
    // With a time base of 1/25, the step of 1 that Run adds to pts is one frame at 25 fps.
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", size.w, size.h,
                  static_cast<int>(format));
    if (avfilter_graph_create_filter(&src_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_) < 0) {
      *error = "buffer filters";
      return false;
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The names are seen from the chain's outside: "outputs" is the open output of the source,
    // which feeds the chain's input, and "inputs" is the open input of the sink. The names are
    // duplicated because avfilter_inout_free releases them.
    outputs->name = av_strdup("in");  // the chain's first input, or its [in]
    outputs->filter_ctx = src_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    const int rc = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
    // The parser replaces both lists with whatever stayed unconnected, so they are freed here on
    // success and on failure.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc < 0 || avfilter_graph_config(graph_, nullptr) < 0) {
      *error = "cannot build \"" + chain + "\"";
      return false;
    }
    // The test picture in the filter's own format, converted once.
    const Bitmap bgr = TestPicture(size.w, size.h);
    // The size and format must be set before av_frame_get_buffer, which derives the planes and
    // line sizes from them.
    input_ = av_frame_alloc();
    input_->format = format;
    input_->width = size.w;
    input_->height = size.h;
    av_frame_get_buffer(input_, 0);
    // Source and target sizes are equal, so this changes the pixel format without scaling. For a
    // BGR24 target it still moves the rows to the frame's own line size.
    SwsContext* sws = sws_getContext(size.w, size.h, AV_PIX_FMT_BGR24, size.w, size.h, format, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    const uint8_t* srcData[1] = {bgr.Data()};
    const int srcStride[1] = {bgr.Stride()};
    sws_scale(sws, srcData, srcStride, 0, size.h, input_->data, input_->linesize);
    sws_freeContext(sws);
    output_ = av_frame_alloc();
    return true;
  }

  // Pushes one frame and pulls one. A chain that holds frames back would yield nothing at the pull
  // and count as a failure, so only filters giving one frame out for each one in fit here.
  bool Run() {
    // The clone is a new reference to the same pixels, not a copy. input_ keeps its own reference,
    // so a filter must not write into the shared buffer and every run starts from the unchanged
    // picture.
    AVFrame* in = av_frame_clone(input_);
    in->pts = pts_++;
    if (av_buffersrc_add_frame(src_, in) < 0) return false;
    // The source has taken over the reference; what is left to free is the empty frame structure.
    av_frame_free(&in);
    if (av_buffersink_get_frame(sink_, output_) < 0) return false;
    // Gives the picture's buffer back, and leaves output_ ready for the next frame.
    av_frame_unref(output_);
    return true;
  }

 private:
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* src_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  AVFrame* input_ = nullptr;
  AVFrame* output_ = nullptr;
  int64_t pts_ = 0;
};

// chain is taken by value because its size marks are replaced here: at 1920x1080, "scale=%W:%H"
// becomes "scale=1920:1080". The search ends because the digits put in never contain a mark.
void RunFFmpeg(benchmark::State& state, Size size, AVPixelFormat format, std::string chain) {
  for (const auto& [key, value] : {std::pair<std::string, int>{"%W", size.w}, {"%H", size.h}})
    for (size_t at; (at = chain.find(key)) != std::string::npos;) chain.replace(at, key.size(), std::to_string(value));
  FilterGraph graph;
  std::string error;
  if (!graph.Init(size, format, chain, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state)
    if (!graph.Run()) {
      state.SkipWithError("filtering failed");
      return;
    }
  Rate(state, size);
}

// --- the pairs ----------------------------------------------------------------

struct Pair {
  // Part of the benchmark names and the key for the table, so it must be unique among the pairs.
  std::string effect;
  std::function<void(Bitmap&)> ours;  // null: through the pipeline
  fx::EffectStrengths strengths;      // for the pipeline
  // The format the input frame is converted to before timing; choose one the first filter of the
  // chain accepts, or FFmpeg inserts a conversion that is timed too.
  AVPixelFormat format;
  std::string ffmpeg;
};

std::vector<Pair> Pairs() {
  fx::EffectStrengths oldFilm;
  oldFilm.OldFilm = 10;
  // One 3x3 matrix, repeated for each of the four planes the filter can address. Its coefficients
  // add up to 1, so an even area keeps its level and only edges change.
  const std::string emboss = "convolution=0m='-2 -1 0 -1 1 1 0 1 2':1m='-2 -1 0 -1 1 1 0 1 2':"
                             "2m='-2 -1 0 -1 1 1 0 1 2':3m='-2 -1 0 -1 1 1 0 1 2'";
  // The strengths are written out on both sides, so change them together. In the Brightness
  // formula a value of 100 becomes 100 + 155 * 50 / 256, about 130, while 255 stays 255; the
  // Contrast formula leaves 128 unchanged and moves other values away from it. The order here is
  // the order of the table's rows.
  return {
      {"Brightness", [](Bitmap& b) { fx::AdjustBrightness(b, 50); }, {}, AV_PIX_FMT_BGR24,
       "lutrgb=r='val+(255-val)*50/256':g='val+(255-val)*50/256':b='val+(255-val)*50/256'"},
      {"Contrast", [](Bitmap& b) { fx::AdjustContrast(b, 50); }, {}, AV_PIX_FMT_BGR24,
       "lutrgb=r='clip(val+(val-128)*50/256,0,255)':g='clip(val+(val-128)*50/256,0,255)':"
       "b='clip(val+(val-128)*50/256,0,255)'"},
      {"Saturation", [](Bitmap& b) { fx::AdjustSaturation(b, 50 + 255); }, {}, AV_PIX_FMT_YUV444P, "hue=s=1.2"},
      {"Red", [](Bitmap& b) { fx::AdjustRGB(b, 30, 0, 0); }, {}, AV_PIX_FMT_BGR24, "lutrgb=r='val+30'"},
      {"Green", [](Bitmap& b) { fx::AdjustRGB(b, 0, 30, 0); }, {}, AV_PIX_FMT_BGR24, "lutrgb=g='val+30'"},
      {"Blue", [](Bitmap& b) { fx::AdjustRGB(b, 0, 0, 30); }, {}, AV_PIX_FMT_BGR24, "lutrgb=b='val+30'"},
      {"Mosaic", [](Bitmap& b) { fx::Mosaic(b, 5, 5); }, {}, AV_PIX_FMT_GBRP, "pixelize=w=5:h=5"},
      {"Blur", [](Bitmap& b) { fx::Blur(b, 3); }, {}, AV_PIX_FMT_GBRP, "boxblur=luma_radius=3:luma_power=1"},
      {"Sharpen", [](Bitmap& b) { fx::Sharpen(b, 3); }, {}, AV_PIX_FMT_YUV444P, "unsharp=7:7:1.0:7:7:1.0"},
      {"Emboss", [](Bitmap& b) { fx::Emboss(b); }, {}, AV_PIX_FMT_GBRP, emboss},
      {"Noise", [](Bitmap& b) {
         // Static, so the generator is seeded once and runs on from frame to frame instead of
         // being set up again inside the timed loop.
         static fx::DefaultRandom random(1);
         fx::AddMonoNoise(b, 50, random);
       }, {}, AV_PIX_FMT_GBRP, "noise=alls=50:allf=u"},
      // A second picture scaled up from the clip's size and multiplied in,
      // then the colour taken out (the clip's decoding left to ours alone).
      {"OldFilm", nullptr, oldFilm, AV_PIX_FMT_YUV444P,
       "split[a][b];[b]scale=320:240,scale=%W:%H:flags=bilinear[c];[a][c]blend=all_mode=multiply,hue=s=0"},
      {"AllTwelve", nullptr, AllTwelve(), AV_PIX_FMT_YUV444P,
       "eq=brightness=0.2:contrast=1.2:saturation=1.2,pixelize=w=5:h=5,boxblur=luma_radius=3:luma_power=1,"
       "unsharp=7:7:1.0:7:7:1.0," + emboss + ",noise=alls=50:allf=u,hue=s=0"},
  };
}

// Keeps each benchmark's time per frame (the median when repeated) so that
// the ratios can be printed at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // The adjusted time is per iteration, in the run's own unit; the multiplier is units per
      // second, so 4.2 ms becomes 4.2 / 1000 = 0.0042 s.
      const double s = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      // The run name lacks the "_median" ending of an aggregate, so the median and its single runs
      // share one key.
      const std::string name = r.run_name.str();
      // A median replaces any single time stored earlier, and the set keeps later single runs from
      // overwriting it. Without repetitions the one iteration run supplies the value.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        seconds[name] = s;
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians.count(name)) {
        seconds[name] = s;
      }
    }
    // Keeps the usual console lines, which this override would otherwise suppress.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  const std::vector<Pair> pairs = Pairs();
  for (const Size& size : kSizes)
    for (const Pair& p : pairs) {
      const std::string ours = "ours/" + p.effect + "/" + size.Name();
      // An empty function selects the pipeline, with the pair's strengths.
      if (p.ours)
        benchmark::RegisterBenchmark(ours.c_str(), RunOurs, size, p.ours)->Unit(benchmark::kMillisecond);
      else
        benchmark::RegisterBenchmark(ours.c_str(), RunPipeline, size, p.strengths)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("ffmpeg/" + p.effect + "/" + size.Name()).c_str(), RunFFmpeg, size, p.format,
                                   p.ffmpeg)
          ->Unit(benchmark::kMillisecond);
    }
  // Reads the command line's filter and repetition options, so it must come before the run.
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-12s %-10s %10s %10s %9s %8s\n", "effect", "size", "ours ms", "ffmpeg ms", "ours fps", "ratio");
  for (const Size& size : kSizes)
    for (const Pair& p : pairs) {
      // Uses find because a benchmark that was filtered out or failed has no entry. Without our
      // time the row is skipped; without FFmpeg's, the row shows "-" for its time and the ratio.
      const auto a = reporter.seconds.find("ours/" + p.effect + "/" + size.Name());
      const auto b = reporter.seconds.find("ffmpeg/" + p.effect + "/" + size.Name());
      if (a == reporter.seconds.end()) continue;
      const double ms = a->second * 1e3;
      // Bytes of one frame over its time: 6,220,800 bytes in 2 ms are 3.11 GB/s.
      const double gbs = size.w * size.h * 3 / a->second / 1e9;
      if (b == reporter.seconds.end())
        std::printf("%-12s %-10s %10.3f %10s %9.0f %8s  %.2f GB/s\n", p.effect.c_str(), size.Name().c_str(), ms, "-",
                    1.0 / a->second, "-", gbs);
      else
        std::printf("%-12s %-10s %10.3f %10.3f %9.0f %7.2fx  %.2f GB/s\n", p.effect.c_str(), size.Name().c_str(), ms,
                    b->second * 1e3, 1.0 / a->second, b->second / a->second, gbs);
    }
  std::printf("ratio: FFmpeg's time over ours (above 1: ours is faster)\n");
  benchmark::Shutdown();
  return 0;
}
