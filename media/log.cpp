#include "media/log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace tess::media {

namespace {

constexpr size_t kKeptLines = 16;

std::mutex g_handlerMutex;
LogHandler g_handler;
int g_handlerLevel = AV_LOG_QUIET;

// Per thread: several decoders and tasks run side by side, and each error text
// must name its own cause, not a neighbour's.
thread_local std::deque<std::string> t_lines;
thread_local std::string t_partial;

void Callback(void* avcl, int level, const char* fmt, va_list vl) {
  int keepLevel = AV_LOG_WARNING;
  LogHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (g_handler && level <= g_handlerLevel) handler = g_handler;
  }
  if (level > keepLevel && !handler) return;

  char buf[1024];
  // No "[demuxer @ 0x...]" prefix: the lines end up in texts shown to users.
  int printPrefix = 0;
  av_log_format_line2(avcl, level, fmt, vl, buf, sizeof buf, &printPrefix);
  // FFmpeg writes one line in several calls; collect up to the newline.
  t_partial += buf;
  if (t_partial.empty() || t_partial.back() != '\n') return;
  t_partial.pop_back();
  std::string line = std::move(t_partial);
  t_partial.clear();
  if (line.empty()) return;

  if (level <= keepLevel) {
    t_lines.push_back(line);
    if (t_lines.size() > kKeptLines) t_lines.pop_front();
  }
  if (handler) handler(level, line);
}

}  // namespace

void InstallFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(Callback); });
}

void SetLogHandler(LogHandler handler, int maxLevel) {
  InstallFfmpegLog();
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_handler = std::move(handler);
  g_handlerLevel = maxLevel;
}

std::vector<std::string> RecentLogLines() { return {t_lines.begin(), t_lines.end()}; }

void ClearRecentLog() {
  t_lines.clear();
  t_partial.clear();
}

std::string LastLogLine() { return t_lines.empty() ? std::string() : t_lines.back(); }

}  // namespace tess::media
