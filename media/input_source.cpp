/*
 * Sends names that begin with the DVD prefix to a registered callback and other names to
 * OpenFileInput. The callback is a global behind a mutex, so it can be replaced while other
 * threads open inputs.
 */
#include "media/input_source.h"

#include <mutex>

#include "media/input_file.h"

namespace tess::media {

namespace {
constexpr std::string_view kDvdPrefix = "opendvd:";
std::mutex g_dvdMutex;
DvdInputOpener g_dvdOpener;
}  // namespace

void SetDvdInputOpener(DvdInputOpener opener) {
  std::lock_guard<std::mutex> lock(g_dvdMutex);
  g_dvdOpener = std::move(opener);
}

std::unique_ptr<InputSource> OpenInput(const std::string& name, const OpenOptions& options,
                                       std::string* error) {
  if (name.compare(0, kDvdPrefix.size(), kDvdPrefix) == 0) {
    DvdInputOpener opener;
    {
      std::lock_guard<std::mutex> lock(g_dvdMutex);
      // Copied under the lock but called outside it, so a slow DVD open does not hold up other
      // threads.
      opener = g_dvdOpener;
    }
    if (!opener) {
      if (error) *error = "Cannot open \"" + name + "\": DVD support is not available";
      return nullptr;
    }
    std::string dvdError;
    auto input = opener(name, options, &dvdError);
    if (!input && error) *error = dvdError.empty() ? "Cannot open \"" + name + "\"" : dvdError;
    return input;
  }
  return OpenFileInput(name, options, error);
}

}  // namespace tess::media
