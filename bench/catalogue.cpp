// Loading a profile catalogue of many profiles: parsing, the stable sort by
// category and the renumbering, for 1,000 to 20,000 profiles spread over
// seven categories in no order.
//
//   build/bench/bench_catalogue [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "core/catalogue.h"

namespace {

// Times tess::ParseCatalogue on text generated in memory, so no file access enters the figures.
// The text depends on the count alone, which gives repeated runs the same input. Profiles differ
// in ID, name, description and category; their other settings are identical.
std::string ManyProfiles(int count) {
  const char* categories[] = {"07", "03", "05", "01", "03", "09", "05"};
  std::string text = "<Product>\r\n";
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(i);
    // The index i * 5 visits all seven table entries within seven profiles, and i / 7 shifts the
    // start for the next seven: profiles 0 to 6 take entries 0, 5, 3, 1, 6, 4, 2, and profile 7
    // takes entry 1. Neighbours thus arrive unsorted, with many equal keys.
    text += "\t<FormatInfo ID=\"" + id + "\" Format=\".mp4\" FourCC=\"MP4 \" Icon=\"mp4\" categoryid=\"" +
            categories[(i * 5 + i / 7) % 7] + "\">\r\n";
    text += "\t\t<Name>Profile " + id + "</Name>\r\n\t\t&#13;\r\n\t\t<Description>About " + id +
            "</Description>\r\n";
    text +=
        "\t\t<Resolution>Smart Fit,320*240</Resolution>\r\n"
        "\t\t<FrameRate>Smart Fit,25 fps</FrameRate>\r\n"
        "\t\t<VideoBitrate>Smart Fit,512 kbps</VideoBitrate>\r\n"
        "\t\t<AudioBitrate>Smart Fit,128 kbps</AudioBitrate>\r\n"
        "\t\t<SampleRate>Smart Fit,44100 Hz</SampleRate>\r\n"
        "\t\t<Channel>Smart Fit,2 Channels Stereo</Channel>\r\n"
        "\t\t<EncParam>\r\n\t\t\t<Width>320</Width>\r\n\t\t\t&#13;\r\n"
        "\t\t\t<Height>240</Height>\r\n\t\t\t<VideoBitrate>512000</VideoBitrate>\r\n"
        "\t\t\t<FrameRate>25000</FrameRate>\r\n\t\t\t<SampleRate>44100</SampleRate>\r\n"
        "\t\t\t<AudioBitrate>128000</AudioBitrate>\r\n\t\t\t<Channels>2</Channels>\r\n"
        "\t\t\t<Interpolation>0</Interpolation>\r\n\t\t\t<ResizeStyle>1</ResizeStyle>\r\n"
        "\t\t\t<Zoom>1</Zoom>\r\n\t\t</EncParam>\r\n\t</FormatInfo>\r\n";
  }
  return text + "</Product>\r\n";
}

void BM_ParseCatalogue(benchmark::State& state) {
  // Built before the loop, so the generation is not timed.
  const std::string text = ManyProfiles(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tess::ParseCatalogue(text));
  // Counts profiles, not parses, so rates at different sizes compare directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseCatalogue)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
