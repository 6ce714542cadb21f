// A command-line driver over our transcoder, for the benchmarks: times and
// peak memory of a whole process, start-up and probing included, as for the
// ffmpeg tool beside it.
//
//   bench_transcode_cli [-n tasks] [-p parallel] [-in "input options"] [-add input]...
//                       input output "output options"
//
// -add joins further inputs to each task, after the first (a merge).
// With -n above 1 the outputs are numbered before their extension (out0.mp4,
// out1.mp4, ...), and all tasks run at once unless -p says otherwise. Exits 0
// when every task finished, else prints the failures and exits 1.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "media/dvd_input.h"
#include "media/transcoder.h"

int main(int argc, char** argv) {
  int tasks = 1, parallel = 0;
  std::string inputOptions;
  std::vector<std::string> joined;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i += 2) {
    if (!std::strcmp(argv[i], "-n")) tasks = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "-p")) parallel = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "-in")) inputOptions = " " + std::string(argv[i + 1]);
    else if (!std::strcmp(argv[i], "-add")) joined.push_back(argv[i + 1]);
    else break;
  }
  if (argc - i != 3 || tasks < 1) {
    std::fprintf(stderr,
                 "usage: %s [-n tasks] [-p parallel] [-in \"input options\"] [-add input]... input output "
                 "\"output options\"\n",
                 argv[0]);
    return 2;
  }
  const std::string input = argv[i], output = argv[i + 1], options = " " + std::string(argv[i + 2]);
  tess::media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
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
  for (int k = 0; k < tasks; ++k) {
    std::filesystem::path out = output;
    if (tasks > 1)
      out.replace_filename(out.stem().string() + std::to_string(k) + out.extension().string());
    int task = t->AddTask(input, inputOptions);
    bool ok = task >= 0;
    for (const std::string& name : joined) ok = ok && t->AddInput(task, name, inputOptions) >= 0;
    tess::media::TOutputOptions switches;
    switches.Join = !joined.empty();
    if (!ok || t->SetOutput(task, out.string(), options, switches) < 0) {
      std::fprintf(stderr, "cannot set up: %s\n", t->LastErrorText().c_str());
      return 1;
    }
  }
  t->StartTask(parallel > 0 ? parallel : tasks);
  std::unique_lock<std::mutex> l(m);
  cv.wait(l, [&] { return done; });
  return failed ? 1 : 0;
}
