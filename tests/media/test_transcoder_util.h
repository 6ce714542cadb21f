// Helpers of the transcoder tests: running tasks to their end, probing
// outputs with ffprobe, making extra small inputs with the ffmpeg tool.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "media/transcoder.h"
#include "tests/media/fixture_paths.h"

namespace tess::test {

struct ProbedStream {
  std::map<std::string, std::string> f;
  std::string operator[](const std::string& k) const {
    auto it = f.find(k);
    return it == f.end() ? "" : it->second;
  }
  double num(const std::string& k) const { return std::atof((*this)[k].c_str()); }
};

struct Probed {
  bool ok = false;
  std::string format;
  double duration = 0;
  std::vector<ProbedStream> streams;
  const ProbedStream* first(const std::string& type) const {
    for (const auto& s : streams)
      if (s["codec_type"] == type) return &s;
    return nullptr;
  }
};

inline Probed ProbeOutput(const std::string& path) {
  Probed p;
  int status = 0;
  std::string out = RunCapture(
      "ffprobe -v error -show_entries format=format_name,duration:stream=codec_type,codec_name,"
      "codec_tag_string,width,height,display_aspect_ratio,r_frame_rate,avg_frame_rate,channels,"
      "sample_rate,duration -of compact=p=1:nk=0 " + ShellQuote(path),
      &status);
  if (status != 0) return p;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::map<std::string, std::string> fields;
    std::string section = line.substr(0, line.find('|'));
    std::istringstream parts(line.substr(line.find('|') + 1));
    std::string kv;
    while (std::getline(parts, kv, '|')) {
      auto eq = kv.find('=');
      if (eq != std::string::npos) fields[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    if (section == "stream") p.streams.push_back({fields});
    if (section == "format") {
      p.format = fields["format_name"];
      p.duration = std::atof(fields["duration"].c_str());
    }
  }
  p.ok = true;
  return p;
}

inline double Rate(const std::string& r) {
  auto slash = r.find('/');
  if (slash == std::string::npos) return std::atof(r.c_str());
  double d = std::atof(r.substr(slash + 1).c_str());
  return d == 0 ? 0 : std::atof(r.substr(0, slash).c_str()) / d;
}

// A scratch folder of the test, removed with it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tess-tx-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes a file with the ffmpeg tool from lavfi sources; returns its path.
inline std::string MakeClip(const std::string& path, const std::string& args) {
  int status = 0;
  RunCapture("ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " " + ShellQuote(path), &status);
  EXPECT_EQ(status, 0) << "making " << path;
  return path;
}

// Collects the events of a run and waits for its -1.
struct EventLog {
  std::mutex m;
  std::condition_variable cv;
  std::vector<media::TTerminateInfo> ends;
  std::vector<media::TProgressInfo> progress;
  bool done = false;

  void Attach(media::Transcoder& t) {
    t.OnProgress = [this](const media::TProgressInfo& p) {
      std::lock_guard<std::mutex> l(m);
      progress.push_back(p);
    };
    t.OnTerminate = [this](const media::TTerminateInfo& e) {
      std::lock_guard<std::mutex> l(m);
      ends.push_back(e);
      if (e.Task < 0) {
        done = true;
        cv.notify_all();
      }
    };
  }
  bool Wait(int seconds = 120) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::seconds(seconds), [this] { return done; });
  }
  media::TTerminateInfo EndOf(int task) {
    std::lock_guard<std::mutex> l(m);
    for (const auto& e : ends)
      if (e.Task == task) return e;
    return {};
  }
};

// Converts one input into one output with a transcoder of its own and waits
// for the end; returns the task's termination record (Task -1 when setting
// it up failed, with the reason as its error text).
inline media::TTerminateInfo ConvertOne(const std::string& input, const std::string& inputOptions,
                                        const std::string& output, const std::string& outputOptions,
                                        const media::TOutputOptions& switches = {}) {
  // The log outlives the transcoder: a wait that times out leaves tasks
  // running, and their last events reach the log while the transcoder ends.
  EventLog log;
  auto t = media::CreateTranscoder();
  log.Attach(*t);
  media::TTerminateInfo failed;
  failed.Failed = true;
  int task = t->AddTask(input, inputOptions);
  if (task < 0 || t->SetOutput(task, output, outputOptions, switches) < 0) {
    failed.ErrorText = t->LastErrorText();
    return failed;
  }
  t->StartTask(1);
  if (!log.Wait()) return failed;
  return log.EndOf(task);
}

}  // namespace tess::test
