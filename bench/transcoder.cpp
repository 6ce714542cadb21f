// Our transcoder against the ffmpeg command-line tool on the same jobs: a
// 30 s 720x480 MPEG-2 clip to the MP4 profile's options (libx264), to AVI
// (mpeg4) and to MP3, one task at a time and five at once. Prints the wall
// times and their ratios (ours / ffmpeg; below 1 is faster), and the peak
// memory of one libx264 task.
//
//   bench_transcoder [clip [job [repeats]]]   (the clip is made in the fixture folder when
//   missing; job "mp4", "avi" or "mp3" runs only that one; each figure is the
//   best of `repeats` runs, 1 by default, as the machine may be shared)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/transcoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int Shell(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

struct Job {
  const char* name;
  const char* extension;
  const char* ours;    // our option text, as the option builder writes it
  const char* ffmpeg;  // the same for the ffmpeg tool
};

// CPU seconds (user + system) of this process, or of its ended children.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string Threads() { return std::to_string(std::thread::hardware_concurrency()); }

double RunOurs(const std::string& clip, const Job& job, int count, const fs::path& dir) {
  auto t = tess::media::CreateTranscoder();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  int failed = 0;
  t->OnTerminate = [&](const tess::media::TTerminateInfo& e) {
    std::lock_guard<std::mutex> l(m);
    if (e.Task >= 0 && !e.Finished) {
      ++failed;
      std::fprintf(stderr, "task %d failed: %s\n", e.Task, e.ErrorText.c_str());
    }
    if (e.Task < 0) {
      done = true;
      cv.notify_all();
    }
  };
  std::string options = job.ours;
  if (std::string(job.name) == "mp4") options += " -threads " + Threads();
  for (int i = 0; i < count; ++i) {
    int task = t->AddTask(clip, " -ss 0");
    std::string out = (dir / ("ours" + std::to_string(i) + job.extension)).string();
    if (task < 0 || t->SetOutput(task, out, options, {}) < 0) {
      std::fprintf(stderr, "cannot set up: %s\n", t->LastErrorText().c_str());
      std::exit(1);
    }
  }
  auto start = Clock::now();
  t->StartTask(count);
  std::unique_lock<std::mutex> l(m);
  cv.wait(l, [&] { return done; });
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed) std::exit(1);
  return seconds;
}

double RunFfmpeg(const std::string& clip, const Job& job, int count, const fs::path& dir) {
  std::string options = job.ffmpeg;
  if (std::string(job.name) == "mp4") options += " -threads " + Threads();
  std::string command;
  for (int i = 0; i < count; ++i) {
    std::string out = (dir / ("ffmpeg" + std::to_string(i) + job.extension)).string();
    command += "ffmpeg -nostdin -v error -y -ss 0 -i " + Quote(clip) + " " + options + " " +
               Quote(out) + " & ";
  }
  command += "wait";
  auto start = Clock::now();
  if (Shell(command) != 0) std::exit(1);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path fixtures = std::getenv("TESS_FIXTURE_DIR") ? std::getenv("TESS_FIXTURE_DIR") : TESS_FIXTURE_DIR;
  std::string clip = argc > 1 ? argv[1] : (fixtures / "bench" / "mpeg2_720x480_30s.mpg").string();
  if (!fs::exists(clip)) {
    fs::create_directories(fs::path(clip).parent_path());
    std::printf("making %s\n", clip.c_str());
    if (Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=30 "
              "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -c:v mpeg2video -b:v 6M "
              "-g 15 -c:a ac3 -b:a 192k -ac 2 -f dvd " + Quote(clip)) != 0)
      return 1;
  }
  std::string only = argc > 2 ? argv[2] : "";
  int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  fs::path dir = fs::temp_directory_path() / ("tess-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  const Job jobs[] = {
      {"mp4", ".mp4",
       " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v libx264 "
       "-aspect 4:3 -t 30 -vf \"scale=720:480\"",
       "-b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -strict:a experimental -c:v libx264 "
       "-aspect 4:3 -t 30 -vf scale=720:480"},
      {"avi", ".avi", " -qscale 4 -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -c:v mpeg4 -t 30",
       "-qscale 4 -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -c:v mpeg4 -t 30"},
      {"mp3", ".mp3", " -vn  -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -t 30",
       "-vn -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -t 30"},
  };

  std::printf("%-5s %5s %10s %10s %8s %10s %10s %8s\n", "job", "tasks", "ours s", "ffmpeg s",
              "ratio", "ours cpu", "ffmpeg cpu", "ratio");
  long peakAfterX264 = 0;
  for (int count : {1, 5}) {
    for (const Job& job : jobs) {
      if (!only.empty() && only != job.name) continue;
      double ffmpeg = 1e9, ours = 1e9, ffmpegCpu = 1e9, oursCpu = 1e9;
      for (int r = 0; r < repeats; ++r) {
        double c0 = CpuSeconds(RUSAGE_CHILDREN);
        ffmpeg = std::min(ffmpeg, RunFfmpeg(clip, job, count, dir));
        double c1 = CpuSeconds(RUSAGE_CHILDREN), s0 = CpuSeconds(RUSAGE_SELF);
        ours = std::min(ours, RunOurs(clip, job, count, dir));
        double s1 = CpuSeconds(RUSAGE_SELF);
        ffmpegCpu = std::min(ffmpegCpu, c1 - c0);
        oursCpu = std::min(oursCpu, s1 - s0);
      }
      if (count == 1 && std::string(job.name) == "mp4") {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peakAfterX264 = usage.ru_maxrss;
      }
      std::printf("%-5s %5d %10.2f %10.2f %8.3f %10.2f %10.2f %8.3f\n", job.name, count, ours,
                  ffmpeg, ours / ffmpeg, oursCpu, ffmpegCpu, oursCpu / ffmpegCpu);
      std::fflush(stdout);
    }
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("peak memory: ours after one libx264 task %.0f MB (whole process); largest ffmpeg %.0f MB\n",
              peakAfterX264 / 1024.0, children.ru_maxrss / 1024.0);
  fs::remove_all(dir);
  return 0;
}
