// FFmpeg's own log, routed through the engine.
//
// By default nothing is printed (the program has no console and no log file);
// the error lines are kept per thread so that a failed open or decode can say
// what FFmpeg complained of ("moov atom not found"). A handler can be set to
// see every line, e.g. while debugging.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tess::media {

using LogHandler = std::function<void(int level, const std::string& line)>;

// Installs the callback on FFmpeg's log once; every engine entry point that
// opens media calls it, so callers need not.
void InstallFfmpegLog();

// Receives every line up to maxLevel (AV_LOG_*). An empty handler restores
// the quiet default. Safe to call from any thread.
void SetLogHandler(LogHandler handler, int maxLevel);

// Warning and error lines FFmpeg wrote on the calling thread since the last
// ClearRecentLog, oldest first, at most the last 16.
std::vector<std::string> RecentLogLines();
void ClearRecentLog();
// The last of them, or an empty text.
std::string LastLogLine();

}  // namespace tess::media
