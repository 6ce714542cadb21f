// What the DVD button's loading costs on a two-title disc (two 30 s titles of
// 6 Mbit/s, NTSC, AC3): the titles' records and the probe of each title
// through the decoder, as the main window runs them, with the sectors the
// probes read. Read once as the disc reads from the page cache, once with
// every sector read held to a 1x drive's 1.385 MB/s, which is what makes the
// bytes a probe reads count. The disc is made on the first run into the
// temporary folder (ffmpeg and dvdauthor).
//
//   build/bench/bench_dvd_load [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/dvd_source.h"
#include "core/dvd_title_loader.h"
#include "core/dvd_title_loader_probe.h"
#include "media/decoder.h"
#include "media/dvd_input.h"
#include "media/dvd_title_reader.h"

namespace {

namespace fs = std::filesystem;

const std::string& TwoTitleDisc() {
  static const std::string folder = [] {
    const fs::path dir = fs::temp_directory_path() / "tess-bench-dvd-two-titles";
    if (fs::exists(dir / "VIDEO_TS" / "VTS_02_1.VOB")) return dir.string();
    const fs::path work = fs::temp_directory_path() / "tess-bench-dvd-work";
    fs::remove_all(work);
    fs::remove_all(dir);
    fs::create_directories(work);
    std::string xml = "<dvdauthor><vmgm/>";
    for (int t = 1; t <= 2; ++t) {
      const std::string clip = (work / ("t" + std::to_string(t) + ".mpg")).string();
      const std::string command =
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=30 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -target ntsc-dvd -b:v 6000k -aspect 16:9 '" +
          clip + "'";
      if (std::system(command.c_str()) != 0) return std::string();
      xml += "<titleset><titles><pgc><vob file=\"" + clip + "\" chapters=\"0,0:10,0:20\"/></pgc></titles></titleset>";
    }
    xml += "</dvdauthor>";
    const std::string xmlFile = (work / "dvd.xml").string();
    if (std::FILE* f = std::fopen(xmlFile.c_str(), "w")) {
      std::fputs(xml.c_str(), f);
      std::fclose(f);
    }
    const std::string author =
        "VIDEO_FORMAT=NTSC dvdauthor -o '" + dir.string() + "' -x '" + xmlFile + "' >/dev/null 2>&1";
    const bool made = std::system(author.c_str()) == 0;
    fs::remove_all(work);
    return made ? dir.string() : std::string();
  }();
  return folder;
}

// Counts what the titles read and, with a rate, holds each read as long as
// a drive of that rate takes for it.
class DriveReader final : public tess::media::dvd::SectorReader {
 public:
  DriveReader(std::unique_ptr<tess::media::dvd::SectorReader> disc, double bytesPerSecond, int64_t* sectors)
      : disc_(std::move(disc)), rate_(bytesPerSecond), sectors_(sectors) {}
  int read(uint32_t sector, int count, uint8_t* buffer) override {
    const int got = disc_->read(sector, count, buffer);
    if (got <= 0) return got;
    *sectors_ += got;
    if (rate_ > 0) std::this_thread::sleep_for(std::chrono::duration<double>(got * 2048.0 / rate_));
    return got;
  }
  std::string lastError() const override { return disc_->lastError(); }

 private:
  std::unique_ptr<tess::media::dvd::SectorReader> disc_;
  double rate_;
  int64_t* sectors_;
};

// Arg: the drive's rate in kB/s; 0: as the disc reads.
void BM_DvdLoad(benchmark::State& state) {
  const std::string disc = TwoTitleDisc();
  static tess::DVDPlugIn lib;
  static const bool loaded = lib.LoadDVDLib(std::string(TESS_PROGRAM_DIR) + "/Data");
  if (disc.empty() || !loaded) {
    state.SkipWithError(disc.empty() ? "the disc could not be made" : "Data/libdvddec.so does not load");
    return;
  }
  tess::media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
  const double rate = static_cast<double>(state.range(0)) * 1000.0;
  int64_t sectors = 0;
  tess::media::SetDvdSectorReaderWrapper(
      [rate, &sectors](std::unique_ptr<tess::media::dvd::SectorReader> d, const tess::media::DvdUrl&) {
        return std::make_unique<DriveReader>(std::move(d), rate, &sectors);
      });
  tess::TFormat profile;
  profile.Name = "MP4";
  profile.Format = ".mp4";
  tess::PlugInTitleLibrary titles(lib);
  int loads = 0;
  for (auto _ : state) {
    tess::ItemListState list;
    tess::media::TFFDecoder decoder;
    tess::DecoderTitleProbe probe(decoder);
    tess::DvdLoadProgress progress;
    tess::DvdLoadRequest request;
    request.SourcePath = disc;
    request.TitleCount = titles.EnumTitles(disc);
    request.Profile = &profile;
    const tess::DvdLoadResult result = tess::LoadDvdTitles(list, request, titles, probe, progress);
    if (result.ItemsMade != 2) state.SkipWithError("the disc did not load as two items");
    ++loads;
  }
  tess::media::SetDvdSectorReaderWrapper(nullptr);
  state.counters["MB_read"] = loads ? sectors * 2048.0 / 1e6 / loads : 0;
  state.SetLabel(rate > 0 ? "1x drive" : "page cache");
}
BENCHMARK(BM_DvdLoad)->Arg(0)->Arg(1385)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
