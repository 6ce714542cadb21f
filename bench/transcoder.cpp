// Our transcoder against the ffmpeg command-line tool, HandBrakeCLI and the
// x264 command on the same jobs, each side timed as a whole process (start-up
// and probing count on both sides): ours through bench_transcode_cli, built
// beside this program.
//
//   480p  30 s 720x480 MPEG-2 -> x264 4800k + AAC (the MP4 profile's options)
//   720p  60 s 1280x720 H.264 -> 854x480 x264 2000k + AAC
//   dvd   a 60 s PAL DVD title (opendvd:) -> the MP4 profile
//   avi   the 480p clip -> mpeg4 + MP3;  mp3  its sound -> MP3
// The picture jobs run through x264 alone too, on pictures decoded (and
// scaled) beforehand: the encoder's own limit. The 480p, avi and mp3 jobs run
// again as five tasks at once (five processes of the other tools).
//
//   bench_transcoder [-r repeats] [-j job,job...] [-n 1,5] [-b before-driver] [-g]
//
// Each round runs every side once, the order rotated from round to round;
// the figures are medians over the rounds (5 by default) and the ratios are
// ours / theirs, below 1 when ours is faster. -b names a second driver (an
// older build's bench_transcode_cli) timed in the same rounds as "before".
// HandBrakeCLI and x264 are used where installed (scripts/bench-tools). Peak
// memory is each process's own (wait4), the largest of its rounds. The
// inputs are made once in the fixture folder. -g ends with the ratios that
// the performance goals name, each beside its goal (bench/run-issue-figures
// runs every job that way).
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Args = std::vector<std::string>;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int Shell(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool Installed(const std::string& program) {
  return Shell("command -v " + program + " >/dev/null 2>&1") == 0;
}

Args Split(const std::string& text) {
  Args out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct Measure {
  double wall = 0;     // seconds from the first start to the last end
  double cpu = 0;      // user + system seconds of all the processes
  double peakMb = 0;   // largest peak resident size of one process
  bool ok = true;
};

// Starts every command at once and waits for all; output goes to /dev/null
// (errors to a log file, printed when a command fails).
Measure RunAll(const std::vector<Args>& commands, const fs::path& log) {
  Measure m;
  auto start = Clock::now();
  std::vector<pid_t> pids;
  for (const Args& a : commands) {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err >= 0 ? err : null, 2);
      std::vector<char*> argv;
      for (const std::string& s : a) argv.push_back(const_cast<char*>(s.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) m.ok = false;
    m.cpu += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    m.peakMb = std::max(m.peakMb, u.ru_maxrss / 1024.0);
  }
  m.wall = std::chrono::duration<double>(Clock::now() - start).count();
  return m;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One side of a job: how to run it `count` times at once.
struct Side {
  std::string name;
  std::vector<Args> commands;
};

struct Job {
  std::string name;
  std::string input;          // our input name (a file or an opendvd: URL)
  std::string ffmpegInput;    // the same for the ffmpeg tool
  std::string extension;
  std::string options;        // our option text (as the option builder writes it)
  std::string ffmpegOptions;
  std::string handbrake;      // HandBrakeCLI's options, empty: not compared
  std::string handbrakeInput;
  std::string x264;           // the x264 command's options, empty: not compared
  std::string x264Pictures;   // ffmpeg options that make its pre-decoded input
  bool fiveAtOnce = false;
};

std::string Threads() { return std::to_string(std::thread::hardware_concurrency()); }

void MakeInputs(const fs::path& dir, fs::path* clip480, fs::path* clip720, fs::path* disc) {
  fs::create_directories(dir);
  *clip480 = dir / "mpeg2_720x480_30s.mpg";
  *clip720 = dir / "h264_1280x720_60s.mp4";
  *disc = dir / "pal_60s_dvd";
  if (!fs::exists(*clip480)) {
    std::printf("making %s\n", clip480->c_str());
    Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=30 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -c:v mpeg2video -b:v 6M "
          "-g 15 -c:a ac3 -b:a 192k -ac 2 -f dvd " + Quote(*clip480));
  }
  if (!fs::exists(*clip720)) {
    std::printf("making %s\n", clip720->c_str());
    Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30000/1001:duration=60 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -c:v libx264 -preset veryfast "
          "-b:v 5M -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 " + Quote(*clip720));
  }
  if (!fs::exists(*disc / "VIDEO_TS" / "VIDEO_TS.IFO")) {
    std::printf("making %s\n", disc->c_str());
    fs::path mpg = dir / "pal_60s.mpg";
    Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x576:rate=25:duration=60 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -target pal-dvd -aspect 16:9 -ac 2 "
          + Quote(mpg));
    fs::remove_all(*disc);
    Shell("VIDEO_FORMAT=PAL dvdauthor -o " + Quote(*disc) + " -t -c 0,15,30,45 " + Quote(mpg) +
          " >/dev/null 2>&1 && VIDEO_FORMAT=PAL dvdauthor -o " + Quote(*disc) + " -T >/dev/null 2>&1");
    fs::remove(mpg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  std::string onlyJobs, counts = "1,5", before;
  bool goals = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-g")) {
      goals = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (!std::strcmp(argv[i], "-r")) repeats = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "-j")) onlyJobs = "," + std::string(argv[i + 1]) + ",";
    else if (!std::strcmp(argv[i], "-n")) counts = argv[i + 1];
    else if (!std::strcmp(argv[i], "-b")) before = fs::absolute(argv[i + 1]).string();
    ++i;
  }
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  const std::string driver = (self / "bench_transcode_cli").string();
  if (!fs::exists(driver)) {
    std::fprintf(stderr, "%s is missing: build the benchmarks\n", driver.c_str());
    return 1;
  }
  fs::path fixtures = std::getenv("TESS_FIXTURE_DIR") ? std::getenv("TESS_FIXTURE_DIR") : TESS_FIXTURE_DIR;
  fs::path clip480, clip720, disc;
  MakeInputs(fixtures / "bench", &clip480, &clip720, &disc);
  const bool haveHandbrake = Installed("HandBrakeCLI"), haveX264 = Installed("x264");
  fs::path dir = fs::temp_directory_path() / ("tess-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path log = dir / "errors.log";

  const std::string t = " -threads " + Threads();
  const std::string hbFiltersOff =
      " --crop-mode none --no-comb-detect --no-deinterlace --no-bwdif --no-decomb --no-detelecine"
      " --no-hqdn3d --no-nlmeans --no-chroma-smooth --no-unsharp --no-lapsharp --no-deblock"
      " --no-grayscale --no-markers --encopts threads=" + Threads();
  const std::string dvdUrl = "opendvd:" + (disc / "VIDEO_TS").string() +
                             "|Title=1,FromChapter=1,ToChapter=4,AudioID=0,SubtitleID=0,AudioChannels=2,Deinterlace=0";
  const std::vector<Job> jobs = {
      {"480p", clip480, clip480, ".mp4",
       " -b:v 4800k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v libx264 "
       "-aspect 4:3 -t 30 -vf \"scale=720:480\"" + t,
       "-b:v 4800k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -c:v libx264 -aspect 4:3 -t 30 "
       "-vf scale=720:480" + t,
       "-e x264 --encoder-preset medium -b 4800 -E av_aac -B 128 -R 44.1 --mixdown stereo -w 720 -l 480 "
       "--non-anamorphic -r 29.97 --cfr" + hbFiltersOff, clip480,
       "--preset medium --bitrate 4800 --threads " + Threads(), "-vf scale=720:480 -r 30000/1001", true},
      {"720p", clip720, clip720, ".mp4",
       " -b:v 2000k -b:a 128k -ac 2 -ar 44100 -c:a aac -astrict experimental -c:v libx264 "
       "-vf \"scale=854:480\"" + t,
       "-b:v 2000k -b:a 128k -ac 2 -ar 44100 -c:a aac -c:v libx264 -vf scale=854:480" + t,
       "-e x264 --encoder-preset medium -b 2000 -E av_aac -B 128 -R 44.1 --mixdown stereo -w 854 -l 480 "
       "--non-anamorphic --vfr" + hbFiltersOff, clip720,
       "--preset medium --bitrate 2000 --threads " + Threads(), "-vf scale=854:480", false},
      {"dvd", dvdUrl, (disc / "VIDEO_TS" / "VTS_01_1.VOB").string(), ".mp4",
       " -b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264 "
       "-aspect 16:9" + t,
       "-b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -c:v libx264 -aspect 16:9" + t,
       "-t 1 -e x264 --encoder-preset medium -b 1500 -E av_aac -B 128 -R 48 --mixdown stereo -w 720 -l 576 "
       "--custom-anamorphic --display-width 1024 -r 25 --cfr" + hbFiltersOff, (disc / "VIDEO_TS").string(),
       "--preset medium --bitrate 1500 --threads " + Threads(), "-r 25", false},
      {"avi", clip480, clip480, ".avi", " -qscale 4 -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -c:v mpeg4 -t 30",
       "-qscale 4 -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -c:v mpeg4 -t 30", "", "", "", "", true},
      {"mp3", clip480, clip480, ".mp3", " -vn  -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -t 30",
       "-vn -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -t 30", "", "", "", "", true},
  };

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("%u cores, load average %.1f %.1f %.1f at the start; medians of %d rounds\n",
              std::thread::hardware_concurrency(), load[0], load[1], load[2], repeats);
  std::printf("%-5s %5s %-10s %9s %9s %8s %9s  %s\n", "job", "tasks", "side", "wall s", "cpu s", "peak MB",
              "ours/it", "(wall; cpu ratio)");
  // Medians by job, task count and side, for the goals.
  std::map<std::string, double> wallOf, peakOf;
  auto key = [](const std::string& job, int count, const std::string& side) {
    return job + "/" + std::to_string(count) + "/" + side;
  };
  for (const Job& job : jobs) {
    if (!onlyJobs.empty() && onlyJobs.find("," + job.name + ",") == std::string::npos) continue;
    // x264 alone reads the pictures the others decode, made once here.
    fs::path pictures;
    if (haveX264 && !job.x264.empty()) {
      pictures = dir / (job.name + ".y4m");
      if (Shell("ffmpeg -nostdin -v error -y -i " + Quote(job.ffmpegInput) + " " + job.x264Pictures +
                " -t 60 -pix_fmt yuv420p -f yuv4mpegpipe " + Quote(pictures)) != 0)
        pictures.clear();
    }
    std::istringstream countList(counts);
    for (std::string c; std::getline(countList, c, ',');) {
      const int count = std::max(1, std::atoi(c.c_str()));
      if (count > 1 && !job.fiveAtOnce) continue;
      std::vector<Side> sides;
      auto ours = [&](const std::string& name, const std::string& program) {
        Side s{name, {}};
        Args a = {program, "-n", std::to_string(count), "-in", "-ss 0", job.input,
                  (dir / (name + job.extension)).string(), job.options};
        s.commands.push_back(a);
        sides.push_back(s);
      };
      ours("ours", driver);
      if (!before.empty()) ours("before", before);
      Side ff{"ffmpeg", {}};
      for (int k = 0; k < count; ++k) {
        Args a = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", "0", "-i", job.ffmpegInput};
        for (const std::string& w : Split(job.ffmpegOptions)) a.push_back(w);
        a.push_back((dir / ("ffmpeg" + std::to_string(k) + job.extension)).string());
        ff.commands.push_back(a);
      }
      sides.push_back(ff);
      if (count == 1 && haveHandbrake && !job.handbrake.empty()) {
        Args a = {"HandBrakeCLI", "-i", job.handbrakeInput, "-o", (dir / ("handbrake" + job.extension)).string()};
        for (const std::string& w : Split(job.handbrake)) a.push_back(w);
        sides.push_back(Side{"HandBrake", {a}});
      }
      if (count == 1 && !pictures.empty()) {
        Args a = {"x264", "--quiet", "-o", (dir / "x264.264").string()};
        for (const std::string& w : Split(job.x264)) a.push_back(w);
        a.push_back(pictures.string());
        sides.push_back(Side{"x264 alone", {a}});
      }
      std::map<std::string, std::vector<double>> wall, cpu;
      std::map<std::string, double> peak;
      bool failed = false;
      for (int r = 0; r < repeats && !failed; ++r) {
        for (size_t k = 0; k < sides.size(); ++k) {
          const Side& s = sides[(k + r) % sides.size()];
          Measure m = RunAll(s.commands, log);
          if (!m.ok) {
            std::fprintf(stderr, "%s %s failed; its errors are in %s\n", job.name.c_str(), s.name.c_str(),
                         log.c_str());
            failed = true;
            break;
          }
          wall[s.name].push_back(m.wall);
          cpu[s.name].push_back(m.cpu);
          peak[s.name] = std::max(peak[s.name], m.peakMb);
        }
      }
      if (failed) continue;
      const double oursWall = Median(wall["ours"]), oursCpu = Median(cpu["ours"]);
      for (const Side& s : sides) {
        const double w = Median(wall[s.name]), u = Median(cpu[s.name]);
        wallOf[key(job.name, count, s.name)] = w;
        peakOf[key(job.name, count, s.name)] = peak[s.name];
        std::printf("%-5s %5d %-10s %9.2f %9.2f %8.0f", job.name.c_str(), count, s.name.c_str(), w, u,
                    peak[s.name]);
        if (s.name != "ours") std::printf(" %9.3f  (cpu %.3f)", oursWall / w, oursCpu / u);
        std::printf("\n");
      }
      std::fflush(stdout);
    }
    if (!pictures.empty()) fs::remove(pictures);
  }
  if (goals) {
    std::printf("\ngoals: ours / theirs, wall time (peak MB for memory); '-' where a side did not run\n");
    struct Goal {
      const char* what;
      std::string ours, theirs;
      double limit;
    };
    const Goal list[] = {
        {"480p one task vs the ffmpeg tool", key("480p", 1, "ours"), key("480p", 1, "ffmpeg"), 0.90},
        {"480p one task vs HandBrake", key("480p", 1, "ours"), key("480p", 1, "HandBrake"), 0.90},
        {"480p one task vs x264 alone", key("480p", 1, "ours"), key("480p", 1, "x264 alone"), 1.05},
        {"720p -> 480p one task vs HandBrake", key("720p", 1, "ours"), key("720p", 1, "HandBrake"), 0.90},
        {"DVD title vs HandBrake", key("dvd", 1, "ours"), key("dvd", 1, "HandBrake"), 0.95},
        {"480p five tasks vs five ffmpeg", key("480p", 5, "ours"), key("480p", 5, "ffmpeg"), 1.0},
        {"480p five tasks vs before", key("480p", 5, "ours"), key("480p", 5, "before"), 1.0},
        {"avi five tasks vs five ffmpeg", key("avi", 5, "ours"), key("avi", 5, "ffmpeg"), 1.0},
        {"mp3 five tasks vs five ffmpeg", key("mp3", 5, "ours"), key("mp3", 5, "ffmpeg"), 1.0},
    };
    for (const Goal& g : list) {
      if (!wallOf.count(g.ours) || !wallOf.count(g.theirs)) {
        std::printf("  %-38s %7s  (goal <= %.2f)\n", g.what, "-", g.limit);
        continue;
      }
      const double r = wallOf[g.ours] / wallOf[g.theirs];
      std::printf("  %-38s %7.3f  (goal <= %.2f) %s\n", g.what, r, g.limit, r <= g.limit ? "met" : "NOT met");
    }
    const std::string mem = key("480p", 1, "ours");
    if (peakOf.count(mem))
      std::printf("  %-38s %7.0f  (goal < 250) %s\n", "480p one task peak memory, MB", peakOf[mem],
                  peakOf[mem] < 250 ? "met" : "NOT met");
  }
  getloadavg(load, 3);
  std::printf("load average %.1f %.1f %.1f at the end\n", load[0], load[1], load[2]);
  fs::remove_all(dir);
  return 0;
}
