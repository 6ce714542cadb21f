// The DVD library's title entry points. DVDEnumTitle opens a source and keeps
// it as the calling thread's current one; DVDGetTitle describes a title of
// that source. Each thread has its own current source and its own disc
// handle, so tasks that enumerate and describe at once never see each other's
// source; stream reading opens its own handles and never touches these.
#include <cstring>
#include <string>

#include "dvd_titles.h"
#include "dvddec.h"

#define DVDDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tess::dvddec;

struct Source {
  std::string path;
  DiscPtr disc;
  IfoPtr vmg;
  int titles = 0;
};

thread_local Source t_source;

// Errno-like: each thread sees the error of its own last call.
thread_local std::string t_last_error;

int32_t Fail(std::string text) {
  t_last_error = std::move(text);
  return 0;
}

int32_t CopyOut(const std::string& text, char* buffer, int32_t size) {
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return int32_t(text.size());
}

}  // namespace

DVDDEC_EXPORT int32_t DVDInitialize(void) { return 1; }

DVDDEC_EXPORT int32_t DVDGetLibVersion(void) { return 0x0100; }

DVDDEC_EXPORT int32_t DVDEnumTitle(const char* path) {
  // The title table's files belong to the disc handle: close them first.
  t_source.vmg.reset();
  t_source.disc.reset();
  t_source.titles = 0;
  t_last_error.clear();
  if (!path || !*path) return Fail("No DVD source is chosen.");
  std::string error;
  DiscPtr disc = OpenDisc(path, &error);
  if (!disc) return Fail(error);
  IfoPtr vmg = OpenVideoManager(disc.get(), path, &error);
  if (!vmg) return Fail(error);
  const int titles = vmg->tt_srpt->nr_of_srpts;
  if (titles < 1) return Fail("\"" + std::string(path) + "\" holds no titles.");
  t_source.path = path;
  t_source.disc = std::move(disc);
  t_source.vmg = std::move(vmg);
  t_source.titles = titles;
  return titles;
}

DVDDEC_EXPORT int32_t DVDGetTitle(int32_t index, TDVDTitleInfo* info) {
  if (!info) return Fail("No title record given.");
  t_last_error.clear();
  if (!t_source.disc) return Fail("No DVD source is open.");
  if (index < 0 || index >= t_source.titles)
    return Fail("Title index " + std::to_string(index) + " is outside the disc's " +
                std::to_string(t_source.titles) + " titles.");
  std::string error;
  TDVDTitleInfo filled{};
  if (!DescribeTitle(t_source.disc.get(), t_source.vmg.get(), index + 1, &filled, &error))
    return Fail(error);
  *info = filled;
  return 1;
}

DVDDEC_EXPORT int32_t DVDGetLastError(char* buffer, int32_t size) {
  return CopyOut(t_last_error, buffer, size);
}

DVDDEC_EXPORT int32_t DVDReadVolumeLabel(const char* path, char* label, int32_t size,
                                         uint32_t* serial) {
  std::string text, error;
  uint32_t s = 0;
  t_last_error.clear();
  const bool ok = path && *path && ReadVolumeLabel(path, &text, &s, &error);
  if (serial) *serial = ok ? s : 0;
  CopyOut(ok ? text : std::string(), label, size);
  if (!ok) return Fail(path && *path ? error : "No path given.");
  return 1;
}
