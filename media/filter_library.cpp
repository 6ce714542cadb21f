#include "media/filter_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavutil/macros.h>
}

#include <mutex>
#include <system_error>
#include <thread>

namespace tess::media {

namespace {

// The major version the program was built against: another one has another ABI.
constexpr const char* kSoname = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);

std::once_flag opened;
FilterLibrary library;
bool usable = false;
std::string failure;

void Open() {
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    failure = std::string("Cannot load ") + kSoname + (why ? std::string(": ") + why : std::string());
    return;
  }
#define TESS_FILTER_FUNCTION(name)                                           \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!library.name) {                                                       \
    failure = std::string(kSoname) + " has no " #name;                       \
    return;                                                                  \
  }
  TESS_FILTER_FUNCTIONS(TESS_FILTER_FUNCTION)
#undef TESS_FILTER_FUNCTION
  // Kept open for the life of the program: frames and graphs it made may
  // outlive any one user of it.
  usable = true;
}

}  // namespace

const FilterLibrary* Filters() {
  std::call_once(opened, Open);
  return usable ? &library : nullptr;
}

std::string FilterLibraryError() {
  std::call_once(opened, Open);
  return failure;
}

void StartLoadingFilters() {
  static std::once_flag started;
  std::call_once(started, [] {
    try {
      std::thread([] { Filters(); }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the first user opens it.
    }
  });
}

}  // namespace tess::media
