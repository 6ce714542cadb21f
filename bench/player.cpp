// What one step of a dragged position bar costs the preview player on a
// long group of pictures: a 1080p clip with a key picture every 12 s, sought
// paused to places between its key pictures, waiting for the picture. The
// key seek is what a drag step asks for, the exact seek what the release
// asks for (both now run on the player's thread; the window waits for
// neither). The clip is made on the first run into the temporary folder.
//
//   build/bench/bench_player [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/player.h"

namespace {

const std::string& LongGopClip() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "tess-bench-gop300-1080p.mp4").string();
    if (!std::filesystem::exists(p)) {
      const std::string command =
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=24 "
          "-c:v libx264 -preset veryfast -x264-params keyint=300:min-keyint=300:scenecut=0 -pix_fmt yuv420p '" +
          p + "'";
      if (std::system(command.c_str()) != 0) std::filesystem::remove(p);
    }
    return p;
  }();
  return path;
}

// flags 0: to the key picture; 4 (AVSEEK_FLAG_ANY): to the picture itself.
void BM_PausedSeek(benchmark::State& state) {
  tess::media::TFFPlayer player([] { return std::unique_ptr<tess::media::AudioSink>(); });
  if (!player.OpenAndPlay(LongGopClip(), /*paused=*/true)) {
    state.SkipWithError("the clip does not open");
    return;
  }
  const int flags = static_cast<int>(state.range(0));
  // Places spread over both groups, none on a key picture.
  const int64_t places[] = {3100000, 9900000, 11700000, 14300000, 20500000, 6700000, 17900000, 1300000};
  size_t i = 0;
  for (auto _ : state) player.SeekPlay(flags, /*wait=*/true, places[i++ % std::size(places)]);
  state.SetLabel(flags == 0 ? "key picture (drag step)" : "exact picture (release)");
}
BENCHMARK(BM_PausedSeek)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
