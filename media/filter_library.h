// FFmpeg's filter library, opened when the program first needs it rather than
// when it starts: it brings some thirty libraries of its own (speech, fonts,
// Vulkan, linear algebra), a fifth of the start-up of a conversion that has
// nothing else to wait for. StartLoadingFilters() opens it on a thread of its
// own while the first input is probed; Filters() waits for that, or opens it
// itself.
#pragma once

#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace tess::media {

#define TESS_FILTER_FUNCTIONS(X)                                                                  \
  X(avfilter_version) X(avfilter_graph_alloc) X(avfilter_graph_free) X(avfilter_get_by_name)      \
  X(avfilter_graph_create_filter) X(avfilter_inout_alloc) X(avfilter_inout_free)                  \
  X(avfilter_graph_parse_ptr) X(avfilter_graph_config) X(avfilter_link)                           \
  X(av_buffersrc_add_frame) X(av_buffersrc_add_frame_flags) X(av_buffersrc_close)                 \
  X(av_buffersink_get_frame) X(av_buffersink_get_w) X(av_buffersink_get_h)                        \
  X(av_buffersink_get_sample_aspect_ratio) X(av_buffersink_get_time_base)                         \
  X(av_buffersink_get_frame_rate) X(av_buffersink_get_sample_rate) X(av_buffersink_get_format)    \
  X(av_buffersink_set_frame_size)

// The library's functions we call, under their own names.
struct FilterLibrary {
#define TESS_FILTER_FUNCTION(name) decltype(&::name) name = nullptr;
  TESS_FILTER_FUNCTIONS(TESS_FILTER_FUNCTION)
#undef TESS_FILTER_FUNCTION
};

// The library, or null when it cannot be opened (FilterLibraryError says why).
const FilterLibrary* Filters();
std::string FilterLibraryError();
// Begins opening it in the background; any later call returns at once.
void StartLoadingFilters();

}  // namespace tess::media
