/*
 * Turns one chapter range of a DVD title into decoded pictures and sound on a single timeline that
 * starts at 0. Sectors come from a library bound at run time, pass through a byte stream over the
 * range's cells into FFmpeg's MPEG demuxer, and each packet is moved from its cell's clock to the
 * range's timeline before it is decoded. Pictures may then be deinterlaced and have subpictures
 * burned in, and sound may be remixed, before both land in one queue that read() empties. A seek
 * rebuilds the demuxer at another sector but keeps the decoders. The URL is parsed first and the
 * library loaded next, before an input is created and opened.
 */
#include "media/dvd_input.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include "media/av_util.h"
#include "media/filter_library.h"
#include "media/dvd_title_reader.h"
#include "media/dvddec/dvddec_stream.h"

namespace tess::media {
namespace {

constexpr AVRational kUs = kMicroseconds;
constexpr AVRational kPts90k{1, DVD_STREAM_PTS_HZ};
// 32 whole sectors, so that a request for a full buffer takes the direct path in ReadBytes and
// needs no staging.
constexpr int kAvioBufferSize = 32 * dvd::kSectorSize;
// The program stream has no header, so FFmpeg's stream search reads on to
// its limits (5 s of the title, 7 s for a picture, 30 s for subpictures, at
// most 5 MB) in case more streams begin: 5 MB of every title a load probes,
// several seconds on a drive. A title's picture and its sound tracks start in
// its first VOBUs (at most a second each), so the search first looks that far.
constexpr int64_t kFirstLookUs = 1000000;

// ---------------------------------------------------------------------------
// The library, bound by name once per process.

struct DvdStreamApi {
  DVDStreamOpenFn open = nullptr;
  DVDStreamGetFactsFn getFacts = nullptr;
  DVDStreamGetCellsFn getCells = nullptr;
  DVDStreamGetVobuMapFn getVobuMap = nullptr;
  DVDStreamReadBlocksFn readBlocks = nullptr;
  DVDStreamCloseFn close = nullptr;
  DVDStreamLastErrorFn lastError = nullptr;
};

// Guards the four globals below. g_api is filled once, before its address is first handed out, and
// is not changed or unloaded after that, so inputs use it without the lock.
std::mutex g_libraryMutex;
DvdSectorReaderWrapper g_sectorWrapper;
std::string g_libraryFolder;
void* g_library = nullptr;
DvdStreamApi g_api;

// A program at /opt/app/tool gives "/opt/app/Data". readlink writes no terminating zero, hence the
// explicit length; when the link cannot be read, the folder is relative to the working directory.
std::string DefaultLibraryFolder() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "Data";
  std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/Data";
}

// The type of out decides the cast, so each entry point must be bound to a field of its own
// signature; nothing checks that the two agree.
template <typename Fn>
bool Bind(void* lib, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(dlsym(lib, name));
  return *out != nullptr;
}

// The bound entry points, or null with *error set.
const DvdStreamApi* LoadLibrary(std::string* error) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  // Once loaded, the library stays for the life of the process, and a folder set later has no
  // effect. A failed load leaves g_library null, so the next open tries again.
  if (g_library) return &g_api;
  const std::string folder = g_libraryFolder.empty() ? DefaultLibraryFolder() : g_libraryFolder;
  const std::string file = folder + "/libdvddec.so";
  void* lib = nullptr;
  // A file present in the folder is loaded by its path, and if that fails there is no second try.
  // Only when the file is absent does the bare name go through the dynamic linker's own search.
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a read.
  if (access(file.c_str(), F_OK) == 0) lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  else lib = dlopen("libdvddec.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // dlerror clears its message when read, so it is fetched once and kept.
    const char* why = dlerror();
    *error = "the DVD library could not be loaded from \"" + folder + "\"" + (why ? std::string(": ") + why : "");
    return nullptr;
  }
  // Bound into a local first, so that g_api never holds a partly filled table.
  DvdStreamApi api;
  const bool bound = Bind(lib, "DVDStreamOpen", &api.open) && Bind(lib, "DVDStreamGetFacts", &api.getFacts) &&
                     Bind(lib, "DVDStreamGetCells", &api.getCells) &&
                     Bind(lib, "DVDStreamGetVobuMap", &api.getVobuMap) &&
                     Bind(lib, "DVDStreamReadBlocks", &api.readBlocks) && Bind(lib, "DVDStreamClose", &api.close) &&
                     Bind(lib, "DVDStreamLastError", &api.lastError);
  if (!bound) {
    dlclose(lib);
    *error = "the DVD library \"" + file + "\" lacks the entry points for reading titles";
    return nullptr;
  }
  g_library = lib;
  g_api = api;
  return &g_api;
}

// Returns a copy, so that the wrapper itself runs without the library lock held.
DvdSectorReaderWrapper SectorReaderWrapper() {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  return g_sectorWrapper;
}

// Presents the library's block reads as a SectorReader. It borrows the stream handle: DvdInput
// owns it and must close it only after this reader is gone.
class LibrarySectorReader final : public dvd::SectorReader {
 public:
  LibrarySectorReader(const DvdStreamApi& api, DVDStream* stream) : api_(api), stream_(stream) {}
  int read(uint32_t sector, int count, uint8_t* buffer) override {
    return api_.readBlocks(stream_, sector, count, buffer);
  }
  std::string lastError() const override { return api_.lastError(stream_); }

 private:
  const DvdStreamApi& api_;
  DVDStream* stream_;
};

// ---------------------------------------------------------------------------
// URL

bool ParseDecimal(const std::string& text, int* out) {
  // Accepts an optional sign and digits only: "+5" gives 5 and "-3" gives -3, while "", "-", " 7"
  // and "12a" fail. *out is written only on success.
  if (text.empty()) return false;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative || text[0] == '+') i = 1;
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value cannot overflow however long the text is. The limit
    // applies before the sign, which makes -2147483647 the lowest number accepted.
    if (value > INT_MAX) return false;
  }
  *out = static_cast<int>(negative ? -value : value);
  return true;
}

// Y, Cr, Cb as the IFO stores them (studio range) to full-range RGB.
uint32_t PaletteToRgb(uint32_t ycrcb) {
  // White at y 235, cr and cb 128: luma is 1.164 * 219 = 254.9, which rounds to 255 in each
  // channel. Black at y 16 gives 0.
  const double y = (ycrcb >> 16) & 0xff, cr = (ycrcb >> 8) & 0xff, cb = ycrcb & 0xff;
  auto clamp = [](double v) { return static_cast<uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
  const double luma = 1.164 * (y - 16);
  const uint32_t r = clamp(luma + 1.596 * (cr - 128));
  const uint32_t g = clamp(luma - 0.813 * (cr - 128) - 0.391 * (cb - 128));
  const uint32_t b = clamp(luma + 2.018 * (cb - 128));
  return (r << 16) | (g << 8) | b;
}

struct Yuva {
  uint8_t y, u, v, a;
};

// The reverse direction, back to studio range, because the subtitle decoder hands out RGB while
// the pictures are YUV. Opaque white becomes y 235, u 128, v 128; alpha passes through unchanged.
Yuva ArgbToYuva(uint32_t argb) {
  const double r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
  return Yuva{clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b), clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b),
              clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b), static_cast<uint8_t>(argb >> 24)};
}

// Distance between two 33-bit MPEG clock values, as a signed number.
int64_t ClockDelta(int64_t ts, int64_t origin) {
  constexpr int64_t kWrap = int64_t(1) << 33;
  // The result lies from -2^32 up to just below 2^32, about 13 hours either way. With origin 92
  // ticks before the wrap and ts 100, the remainder is negative, adding 2^33 gives 192, and the
  // packet counts as 192 ticks later. A ts 100 ticks before its origin comes out as -100.
  int64_t d = (ts - origin) % kWrap;
  if (d < 0) d += kWrap;
  if (d >= kWrap / 2) d -= kWrap;
  return d;
}

// ---------------------------------------------------------------------------

// yadif counts in half its input's time base.
void ToMicroseconds(AVFrame* frame, AVRational tb) {
  // A missing time must stay AV_NOPTS_VALUE; rescaling would turn the marker into an ordinary
  // number. A pts of 66734 in units of 1/2000000 becomes 33367.
  if (frame->pts != AV_NOPTS_VALUE) frame->pts = av_rescale_q(frame->pts, tb, kUs);
  frame->pkt_duration = av_rescale_q(frame->pkt_duration, tb, kUs);
  frame->time_base = kUs;
}

// Shown from startUs up to but not including endUs; INT64_MAX means no end is known yet. Copies
// share the rectangles of sub, so the entry in subtitles_ is the one that owns them, and whoever
// removes it calls avsubtitle_free.
struct ShownSubtitle {
  int64_t startUs = 0, endUs = INT64_MAX;
  AVSubtitle sub{};
};

// One opened range. pump() moves one packet through the decoders into queue_ and read() takes
// items out; queue_ and held_ own the frames they contain. After open, the position changes only
// through restartAt(), which resets all state tied to the old position.
class DvdInput final : public InputSource {
 public:
  DvdInput(const DvdStreamApi& api, DvdUrl url, OpenOptions options)
      : api_(api), url_(std::move(url)), options_(std::move(options)) {}
  ~DvdInput() override;

  bool open(std::string* error);

  const std::vector<StreamFacts>& streams() const override { return streams_; }
  int64_t durationUs() const override { return durationUs_; }
  int64_t startTimeUs() const override { return 0; }
  int64_t bitRate() const override {
    // The average over the range: 1,000,000 bytes lasting 8 s give 1,000,000 bit/s.
    return durationUs_ > 0 ? fileSize_ * 8 * 1000000 / durationUs_ : -1;
  }
  int64_t fileSize() const override { return fileSize_; }
  std::string formatName() const override { return "mpeg"; }

  int read(InputItem& out) override;
  int seek(int64_t targetUs) override;
  std::string lastError() const override { return lastError_; }
  std::string damageReport() const override {
    // bytes_ is still null when open failed before the cells were known.
    const std::string skipped = bytes_ ? bytes_->skippedText() : std::string();
    return skipped.empty() ? skipped : where() + ": " + skipped;
  }

 private:
  struct Pending {
    InputItem::Kind kind;
    int stream;
    AVFrame* frame;
  };

  std::string where() const {
    return "DVD title " + std::to_string(url_.title) + " of \"" + url_.path + "\"";
  }
  // Records the text for lastError() and returns the code, so that a caller can write return
  // fail(...).
  int fail(const std::string& text, int code = AVERROR(EIO)) {
    lastError_ = text;
    return code;
  }

  static int ReadBytes(void* opaque, uint8_t* buf, int size);
  // The flag is set from outside and polled here; it carries no other data, so relaxed order is
  // enough. A null stop means the input cannot be cancelled.
  bool stopped() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }
  static int Interrupted(void* self) { return static_cast<DvdInput*>(self)->stopped() ? 1 : 0; }
  // probe: the streams are searched for, for at most analyzeUs of the title
  // (0: as far as FFmpeg's defaults go).
  bool openDemuxer(bool probe, std::string* error, int64_t analyzeUs = 0);
  bool wantedStreamsFound() const;
  void closeDemuxer();
  bool openDecoders(std::string* error);
  StreamFacts commonFacts(const AVStream* st, int index);
  int pump();
  void rebase(AVPacket* pkt);
  int decode(AVCodecContext* decoder, AVPacket* pkt, int (DvdInput::*out)(AVFrame*));
  void decodeSubtitle(AVPacket* pkt);
  int videoOut(AVFrame* frame);
  int finishVideo(AVFrame* frame);
  void releaseHeld(bool all);
  int audioOut(AVFrame* frame);
  bool setupDeinterlace(const AVFrame* frame);
  void burnSubtitles(AVFrame* frame);
  void clearQueue();
  int restartAt(size_t cell, uint32_t sector);
  int drainAtEnd();

  const DvdStreamApi& api_;
  DvdUrl url_;
  OpenOptions options_;
  DVDStream* handle_ = nullptr;
  DVDStreamFacts facts_{};
  std::unique_ptr<dvd::SectorReader> sectors_;
  std::unique_ptr<dvd::TitleByteStream> bytes_;
  std::vector<int64_t> firstSeenPts_;  // per cell, for cells whose NAV pack is unreadable

  AVFormatContext* fmt_ = nullptr;
  std::vector<uint8_t> stage_;  // a pack split over AVIO reads smaller than a sector
  size_t stageUsed_ = 0;
  // Tells a failed read from the end of the title, since the demuxer may report either one as an
  // end. It stays set until the demuxer is reopened.
  bool ioFailed_ = false;
  // The stream's id in the program stream, not its index: a reopened demuxer may number the
  // streams in another order.
  int videoId_ = 0;
  // The cell of the last rebased packet, used for packets that carry no byte position.
  int lastCell_ = 0;

  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVCodecContext* subtitle_ = nullptr;
  // Owned copies that the codecpar pointers in streams_ refer to; they live as long as the input.
  std::vector<AVCodecParameters*> params_;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* graphIn_ = nullptr;
  AVFilterContext* graphOut_ = nullptr;
  SwrContext* downmix_ = nullptr;
  // Zero channels means the sound keeps its own layout.
  AVChannelLayout downmixLayout_{};
  std::vector<ShownSubtitle> subtitles_;

  std::vector<StreamFacts> streams_;
  int audioIndex_ = -1;
  int64_t durationUs_ = -1;
  int64_t fileSize_ = 0;
  // One picture at 30000/1001 per second, until openDecoders sets the stream's own rate.
  int64_t frameUs_ = 33367;
  // Time of the last picture, or AV_NOPTS_VALUE at the start and after a restart. videoOut keeps
  // the times rising from it.
  int64_t lastVideoUs_ = AV_NOPTS_VALUE;
  int64_t nextAudioUs_ = AV_NOPTS_VALUE;
  // Target of the last seek while pictures before it are still being dropped, else AV_NOPTS_VALUE.
  int64_t skipUntilUs_ = AV_NOPTS_VALUE;

  std::deque<Pending> queue_;
  std::deque<AVFrame*> held_;   // pictures waiting for their subpictures
  // The furthest video decoding time demuxed so far. INT64_MIN keeps every held picture waiting
  // until a first time is known.
  int64_t demuxedUs_ = INT64_MIN;
  AVFrame* current_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* scratch_ = nullptr;
  // The data has run out and the decoders have been drained; what is left in queue_ can still be
  // read. Only a restart clears it.
  bool ended_ = false;
  std::string lastError_;
};

// Released from the consumer down to the source: the demuxer reads from bytes_, bytes_ reads
// through sectors_, and sectors_ uses handle_.
DvdInput::~DvdInput() {
  clearQueue();
  closeDemuxer();
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avcodec_free_context(&subtitle_);
  for (auto*& p : params_) avcodec_parameters_free(&p);
  // The filter library is touched only if a graph exists, because Filters() can be null when none
  // was ever set up.
  if (graph_) Filters()->avfilter_graph_free(&graph_);
  swr_free(&downmix_);
  av_channel_layout_uninit(&downmixLayout_);
  for (auto& s : subtitles_) avsubtitle_free(&s.sub);
  av_frame_free(&current_);
  av_frame_free(&scratch_);
  av_packet_free(&packet_);
  bytes_.reset();
  sectors_.reset();
  if (handle_) api_.close(handle_);
}

// The demuxer's read callback. It may return fewer bytes than asked for, and reports an error or
// the end only when it has no bytes to give.
int DvdInput::ReadBytes(void* opaque, uint8_t* buf, int size) {
  auto* self = static_cast<DvdInput*>(opaque);
  if (self->stopped()) return AVERROR_EXIT;
  int done = 0;
  while (done < size) {
    // Bytes left from a split sector go out first, or the stream would be out of order.
    if (self->stageUsed_ < self->stage_.size()) {
      const int n = static_cast<int>(std::min<size_t>(size - done, self->stage_.size() - self->stageUsed_));
      std::memcpy(buf + done, self->stage_.data() + self->stageUsed_, n);
      self->stageUsed_ += n;
      done += n;
      continue;
    }
    int got;
    if (size - done >= dvd::kSectorSize) {
      got = self->bytes_->read(buf + done, size - done);
      if (got > 0) done += got;
    } else {
      // The request is smaller than a sector: fetch a whole one into the stage and let the next
      // round of the loop copy out the part that fits.
      self->stage_.resize(dvd::kSectorSize);
      self->stageUsed_ = 0;
      got = self->bytes_->read(self->stage_.data(), dvd::kSectorSize);
      // An unfilled stage must not be handed out as data.
      if (got <= 0) self->stage_.clear();
    }
    if (got <= 0) {
      if (got < 0) self->ioFailed_ = true;
      break;
    }
    if (done > 0) break;  // hand out what there is; the demuxer asks again
  }
  // Bytes already copied are delivered before any error. ioFailed_ stays set, so a later call that
  // gets nothing still reports EIO and not the end.
  if (done > 0) return done;
  return self->ioFailed_ ? AVERROR(EIO) : AVERROR_EOF;
}

// Reads on from wherever bytes_ stands, so the caller positions it first. Staged bytes belong to
// the old position and are dropped.
bool DvdInput::openDemuxer(bool probe, std::string* error, int64_t analyzeUs) {
  stage_.clear();
  stageUsed_ = 0;
  ioFailed_ = false;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
  AVIOContext* pb = avio_alloc_context(buffer, kAvioBufferSize, 0, this, &DvdInput::ReadBytes, nullptr, nullptr);
  if (!pb) {
    av_free(buffer);
    *error = "out of memory";
    return false;
  }
  // The demuxer must not seek by itself: positions are changed by restarting bytes_ and opening a
  // new demuxer.
  pb->seekable = 0;
  fmt_ = avformat_alloc_context();
  fmt_->pb = pb;
  fmt_->interrupt_callback = AVIOInterruptCB{&DvdInput::Interrupted, this};
  // With custom I/O, avformat_close_input leaves pb alone, which is why closeDemuxer frees it.
  fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
  const AVInputFormat* mpeg = av_find_input_format("mpeg");
  int ret = avformat_open_input(&fmt_, "", mpeg, nullptr);
  if (ret < 0) {
    // avformat_open_input frees the context it was given when it fails.
    fmt_ = nullptr;
    avio_context_free(&pb);
    *error = "the title's data cannot be demuxed";
    return false;
  }
  if (probe) {
    fmt_->max_analyze_duration = analyzeUs;
    ret = avformat_find_stream_info(fmt_, nullptr);
    // The search can end on a read error and still return success with what it found, so the flag
    // is checked as well.
    if (ret < 0 || ioFailed_) {
      *error = ioFailed_ ? bytes_->error() : "the title's streams cannot be read";
      return false;
    }
  }
  return true;
}

// The picture with its size and, when one is chosen, the sound track with
// its rate and channels.
bool DvdInput::wantedStreamsFound() const {
  // With AudioID=0 there is no track to wait for, so the sound counts as found from the start.
  bool video = false, audio = url_.audioId == 0;
  for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
    const AVCodecParameters* par = fmt_->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->width > 0 && par->height > 0) video = true;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && fmt_->streams[i]->id == url_.audioId && par->sample_rate > 0 &&
        par->ch_layout.nb_channels > 0)
      audio = true;
  }
  return video && audio;
}

void DvdInput::closeDemuxer() {
  if (!fmt_) return;
  // Taken before the close, which frees the context and sets fmt_ to null.
  AVIOContext* pb = fmt_->pb;
  avformat_close_input(&fmt_);
  if (pb) {
    // FFmpeg may have replaced the buffer passed to avio_alloc_context, so the one pb holds now is
    // freed.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
  }
}

// Checks the URL's numbers against the title, builds the chain from sectors to decoders, then
// decodes up to a first picture. On failure it returns at once and leaves the cleanup to the
// destructor.
bool DvdInput::open(std::string* error) {
  handle_ = api_.open(url_.path.c_str(), url_.title);
  if (!handle_) {
    *error = "Cannot open " + where() + ": " + api_.lastError(nullptr);
    // There is no handle yet, so the library is asked for its error with null.
    return false;
  }
  if (!api_.getFacts(handle_, &facts_)) {
    *error = "Cannot open " + where() + ": " + api_.lastError(handle_);
    return false;
  }
  const std::string chapters = "title " + std::to_string(url_.title) + " has " +
                               std::to_string(facts_.ChapterCount) + " chapters";
  // ParseDvdUrl could only check that the chapters start at 1 and do not run backwards; the upper
  // limit is known only now that the title is open.
  if (url_.fromChapter < 1 || url_.fromChapter > facts_.ChapterCount) {
    *error = "Cannot open " + where() + ": FromChapter=" + std::to_string(url_.fromChapter) +
             " is out of range (" + chapters + ")";
    return false;
  }
  if (url_.toChapter < url_.fromChapter || url_.toChapter > facts_.ChapterCount) {
    *error = "Cannot open " + where() + ": ToChapter=" + std::to_string(url_.toChapter) +
             " is out of range (FromChapter=" + std::to_string(url_.fromChapter) + ", " + chapters + ")";
    return false;
  }
  // Doubles as the mark that the track was found: it stays 0 when no listed track has the id.
  int audioChannels = 0;
  if (url_.audioId != 0) {
    std::string known;
    for (int i = 0; i < facts_.AudioCount; ++i) {
      if (facts_.Audio[i].ID == url_.audioId) audioChannels = facts_.Audio[i].Channels;
      known += (known.empty() ? "" : ", ") + std::to_string(facts_.Audio[i].ID);
    }
    if (!audioChannels) {
      *error = "Cannot open " + where() + ": AudioID=" + std::to_string(url_.audioId) +
               " is not an audio stream of the title (" + (known.empty() ? "it has none" : "it has " + known) + ")";
      return false;
    }
  }
  if (url_.subtitleId != 0) {
    bool found = false;
    std::string known;
    for (int i = 0; i < facts_.SubtitleCount; ++i) {
      found = found || facts_.SubtitleID[i] == url_.subtitleId;
      known += (known.empty() ? "" : ", ") + std::to_string(facts_.SubtitleID[i]);
    }
    if (!found) {
      *error = "Cannot open " + where() + ": SubtitleID=" + std::to_string(url_.subtitleId) +
               " is not a subtitle stream of the title (" + (known.empty() ? "it has none" : "it has " + known) + ")";
      return false;
    }
  }

  // Asked twice: with a null array for the count, then to fill an array of that size. The second
  // answer must match the first.
  const int cellCount = api_.getCells(handle_, url_.fromChapter, url_.toChapter, nullptr, 0);
  std::vector<DVDStreamCell> cells(std::max(cellCount, 0));
  if (cellCount <= 0 || api_.getCells(handle_, url_.fromChapter, url_.toChapter, cells.data(), cellCount) != cellCount) {
    *error = "Cannot open " + where() + ": " +
             (cellCount < 0 ? std::string(api_.lastError(handle_)) : "chapters hold no cells");
    return false;
  }
  // A failed or empty map is not an error here; the stream then gets an empty one.
  const int mapCount = std::max(api_.getVobuMap(handle_, nullptr, 0), 0);
  std::vector<uint32_t> vobuMap(mapCount);
  if (mapCount > 0) api_.getVobuMap(handle_, vobuMap.data(), mapCount);
  int64_t ticks = 0;
  for (const auto& c : cells) {
    ticks += c.DurationPts;
    // LastSector is inclusive: sectors 100 to 109 are 10 sectors.
    fileSize_ += (int64_t(c.LastSector) - c.FirstSector + 1) * dvd::kSectorSize;
  }
  // The ticks are summed before converting, so rounding happens once and not per cell: 5,400,000
  // ticks become 60,000,000 µs.
  durationUs_ = av_rescale_q(ticks, kPts90k, kUs);
  // Sized here because cells is moved into bytes_ below and is empty afterwards.
  firstSeenPts_.assign(cells.size(), AV_NOPTS_VALUE);
  sectors_ = std::make_unique<LibrarySectorReader>(api_, handle_);
  // The wrapper takes over the library's reader and returns the one to use in its place.
  if (DvdSectorReaderWrapper wrap = SectorReaderWrapper()) sectors_ = wrap(std::move(sectors_), url_);
  bytes_ = std::make_unique<dvd::TitleByteStream>(*sectors_, std::move(cells), std::move(vobuMap), url_.title);
  bytes_->setStopFlag(options_.stop);

  packet_ = av_packet_alloc();
  current_ = av_frame_alloc();
  scratch_ = av_frame_alloc();
  std::string why;
  bool opened = openDemuxer(true, &why, kFirstLookUs);
  if (opened && !wantedStreamsFound()) {
    // A track that starts late, or none at all: the search as far as it goes.
    closeDemuxer();
    // The first look has consumed data, so the byte stream goes back to the range's first sector.
    bytes_->restart(0, bytes_->cells()[0].FirstSector);
    opened = openDemuxer(true, &why);
  }
  if (!opened) {
    *error = "Cannot open " + where() + ": " + why;
    return false;
  }
  if (!openDecoders(error)) return false;

  // Callers judge an open by its picture: a range without one fails here.
  const bool wantedVideo = options_.decodeVideo;
  // Forced on for the search, since pump() drops video packets when the caller wants no pictures.
  // The caller's choice is put back after the loop.
  options_.decodeVideo = true;
  int ret = 0;
  while (ret >= 0) {
    // Sound decoded before the first picture stays in the queue and is read in its place.
    if (std::any_of(queue_.begin(), queue_.end(), [](const Pending& p) { return p.kind == InputItem::Kind::Video; }))
      break;
    if (ended_) {
      ret = AVERROR_EOF;
      break;
    }
    ret = pump();
    // Draining can still bring out a picture that the decoder, the deinterlacer or the wait for
    // subpictures held back, so the queue is looked at once more before giving up.
    if (ret == AVERROR_EOF) ret = drainAtEnd();
  }
  options_.decodeVideo = wantedVideo;
  if (ret < 0) {
    *error = ret == AVERROR_EOF ? "Cannot open " + where() + ": chapters " + std::to_string(url_.fromChapter) +
                                      "-" + std::to_string(url_.toChapter) + " hold no picture"
                                : "Cannot open " + where() + ": " + lastError_;
    return false;
  }
  // When pictures are wanted, the items queued so far are simply the first ones read() returns.
  if (!wantedVideo) {
    // Start again so that the items skipped while looking are not lost.
    if (restartAt(0, bytes_->cells()[0].FirstSector) < 0) {
      *error = "Cannot open " + where() + ": " + lastError_;
      return false;
    }
  }
  return true;
}

// What every presented stream states; the codec parameters are copied, since
// a seek replaces the demuxer that owns its own.
StreamFacts DvdInput::commonFacts(const AVStream* st, int index) {
  StreamFacts f;
  f.index = index;
  f.type = st->codecpar->codec_type;
  f.codecId = st->codecpar->codec_id;
  f.codecName = avcodec_get_name(f.codecId);
  f.bitRate = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : -1;
  // Every stream gets the length of the chapter range, taken from the cells and not from the
  // demuxer.
  f.durationUs = durationUs_;
  params_.push_back(avcodec_parameters_alloc());
  avcodec_parameters_copy(params_.back(), st->codecpar);
  f.codecpar = params_.back();
  f.timeBase = kUs;
  return f;
}

bool DvdInput::openDecoders(std::string* error) {
  const AVStream* video = nullptr;
  const AVStream* audio = nullptr;
  for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
    const AVStream* st = fmt_->streams[i];
    // The first video stream is the title's picture; sound is matched by id.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !video) video = st;
    if (url_.audioId && st->id == url_.audioId && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audio = st;
  }
  if (!video) {
    *error = "Cannot open " + where() + ": chapters " + std::to_string(url_.fromChapter) + "-" +
             std::to_string(url_.toChapter) + " hold no picture";
    return false;
  }
  // A track the disc lists but whose data the title lacks (title sets share
  // their track list) leaves the title without sound rather than unopenable.
  videoId_ = video->id;

  // The context is stored in *out before anything can fail, so the destructor frees it in every
  // case. Its packet time base is 1/90000 because rebase converts packets to that before they are
  // decoded.
  auto makeDecoder = [&](const AVCodecParameters* par, AVCodecContext** out, AVDictionary** opts) -> bool {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    *out = avcodec_alloc_context3(codec);
    if (!*out || avcodec_parameters_to_context(*out, par) < 0) return false;
    (*out)->pkt_timebase = kPts90k;
    (*out)->thread_count = options_.decoderThreads;
    return avcodec_open2(*out, codec, opts) >= 0;
  };

  if (!makeDecoder(video->codecpar, &video_, nullptr)) {
    *error = "Cannot open " + where() + ": no decoder for its picture";
    return false;
  }
  StreamFacts v = commonFacts(video, 0);
  v.width = video->codecpar->width;
  v.height = video->codecpar->height;
  v.frameRate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
  // The last resort when the stream states no rate: the IFO's 25 pictures per second, or else
  // 30000/1001.
  if (v.frameRate.num <= 0) v.frameRate = facts_.FramesPerSecond == 25 ? AVRational{25, 1} : AVRational{30000, 1001};
  // 25/1 gives 40000 µs, and 30000/1001 gives 33367 µs.
  frameUs_ = av_rescale(1000000, v.frameRate.den, v.frameRate.num);
  v.sampleAspect = video->codecpar->sample_aspect_ratio;
  // 720x576 with 16:15 pixels gives 720 * 16 / (576 * 15) = 1.333. Without a pixel shape the
  // display aspect keeps its default.
  if (v.sampleAspect.num > 0 && v.sampleAspect.den > 0 && v.height > 0)
    v.displayAspect = double(v.width) * v.sampleAspect.num / (double(v.height) * v.sampleAspect.den);
  v.dvdStreamId = video->id;
  streams_.push_back(v);

  if (audio) {
    if (!makeDecoder(audio->codecpar, &audio_, nullptr)) {
      *error = "Cannot open " + where() + ": no decoder for audio stream AudioID=" + std::to_string(url_.audioId);
      return false;
    }
    StreamFacts a = commonFacts(audio, 1);
    a.sampleRate = audio->codecpar->sample_rate;
    a.channels = audio->codecpar->ch_layout.nb_channels;
    a.dvdStreamId = url_.audioId;
    // Indexes are this input's own, with the picture at 0 and the sound at 1, whatever the demuxer
    // numbers them.
    audioIndex_ = 1;
    streams_.push_back(a);
    // Other values of AudioChannels leave the sound as it is. A mono track with AudioChannels=2 is
    // converted as well, not only tracks with more channels.
    if ((url_.audioChannels == 1 || url_.audioChannels == 2) && a.channels != url_.audioChannels)
      av_channel_layout_default(&downmixLayout_, url_.audioChannels);
  }

  if (url_.subtitleId) {
    // Found by codec and not by a demuxer stream, because the first subpicture may come long after
    // the part searched. pump() matches the id when packets arrive.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
    subtitle_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!subtitle_) {
      *error = "Cannot open " + where() + ": no decoder for DVD subtitles";
      return false;
    }
    std::string palette;
    // The decoder's palette option takes 16 hex RGB values with commas between them, like
    // "000000,ffffff,...". The colours come from the disc's IFO data.
    for (int i = 0; i < 16; ++i) {
      char entry[16];
      std::snprintf(entry, sizeof entry, "%s%06x", i ? "," : "", PaletteToRgb(facts_.Palette[i]));
      palette += entry;
    }
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "palette", palette.c_str(), 0);
    subtitle_->pkt_timebase = kPts90k;
    const int ret = avcodec_open2(subtitle_, codec, &opts);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not the open succeeded.
    av_dict_free(&opts);
    if (ret < 0) {
      *error = "Cannot open " + where() + ": the subtitle decoder does not start";
      return false;
    }
  }
  return true;
}

// Each cell's clock may restart: move a packet from its cell's clock onto the
// range's timeline, where the cell starts at the sum of the IFO times before it.
void DvdInput::rebase(AVPacket* pkt) {
  // A packet without a byte position is taken to belong to the same cell as the one before it.
  const size_t cell = pkt->pos >= 0 ? bytes_->cellAt(pkt->pos) : size_t(lastCell_);
  lastCell_ = static_cast<int>(cell);
  const AVRational tb = fmt_->streams[pkt->stream_index]->time_base;
  int64_t origin = bytes_->cellFirstPtm(cell);
  if (origin < 0) {
    // Its NAV pack was unreadable: the cell's first timestamp stands in.
    int64_t& seen = firstSeenPts_[cell];
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    // Kept for the cell from then on, so that later packets, and packets after a seek, use the
    // same origin.
    if (seen == AV_NOPTS_VALUE && ts != AV_NOPTS_VALUE) seen = av_rescale_q(ts, tb, kPts90k);
    origin = seen == AV_NOPTS_VALUE ? 0 : seen;
  }
  // With origin 900000 and StartPts 270000, a pts of 945000 becomes 45000 + 270000 = 315000, which
  // is 3.5 s into the range.
  const int64_t start = bytes_->cells()[cell].StartPts;
  for (int64_t* ts : {&pkt->pts, &pkt->dts}) {
    if (*ts == AV_NOPTS_VALUE) continue;
    *ts = ClockDelta(av_rescale_q(*ts, tb, kPts90k), origin) + start;
  }
  // From here on packet times are in 1/90000 s, as the decoders were told; decodeSubtitle,
  // videoOut and audioOut rely on it.
  pkt->time_base = kPts90k;
}

// Takes one packet. 0 means go on, even if the packet was not wanted or produced nothing; the
// caller loops until the queue holds what it needs.
int DvdInput::pump() {
  int ret = av_read_frame(fmt_, packet_);
  // Asked first, because a stopped read can surface as any error, or as the end.
  if (ret < 0 && stopped()) return fail(where() + ": stopped", AVERROR_EXIT);
  // A read failure is reported as such even when the demuxer calls it the end, so that damage does
  // not pass for a shorter title.
  if (ret == AVERROR_EOF || (ret < 0 && ioFailed_)) {
    if (ioFailed_) return fail(where() + ": " + bytes_->error());
    return AVERROR_EOF;
  }
  if (ret < 0) return fail(where() + ": the title's data cannot be demuxed", ret);
  const AVStream* st = fmt_->streams[packet_->stream_index];
  const int id = st->id;
  ret = 0;
  if (id == videoId_ && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    rebase(packet_);
    // Decoding times grow in mux order, while display times jump back and forth with B-frames.
    // This is the clock releaseHeld waits on.
    if (packet_->dts != AV_NOPTS_VALUE) demuxedUs_ = std::max(demuxedUs_, av_rescale_q(packet_->dts, kPts90k, kUs));
    if (options_.decodeVideo) ret = decode(video_, packet_, &DvdInput::videoOut);
  } else if (audio_ && id == url_.audioId && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    rebase(packet_);
    if (options_.decodeAudio) ret = decode(audio_, packet_, &DvdInput::audioOut);
  } else if (subtitle_ && id == url_.subtitleId && st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
    rebase(packet_);
    // Subpictures are only drawn into pictures, so without video they are not needed.
    if (options_.decodeVideo) decodeSubtitle(packet_);
  }
  av_packet_unref(packet_);
  return ret;
}

// Sends a packet (null: the end) and hands every frame it yields to `out`.
// A damaged packet is skipped: the decoder picks up at the next one.
int DvdInput::decode(AVCodecContext* decoder, AVPacket* pkt, int (DvdInput::*out)(AVFrame*)) {
  int ret = avcodec_send_packet(decoder, pkt);
  if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) return 0;
  // Ends with EAGAIN (more input needed), EOF or a decoding error, all of which return 0; only an
  // error from out is passed on.
  while ((ret = avcodec_receive_frame(decoder, scratch_)) >= 0) {
    ret = (this->*out)(scratch_);
    // scratch_ is reused for each frame, so out must take its own reference to what it keeps.
    av_frame_unref(scratch_);
    if (ret < 0) return ret;
  }
  return 0;
}

void DvdInput::decodeSubtitle(AVPacket* pkt) {
  ShownSubtitle shown;
  int got = 0;
  if (avcodec_decode_subtitle2(subtitle_, &shown.sub, &got, pkt) < 0 || !got) return;
  const int64_t ptsUs = pkt->pts != AV_NOPTS_VALUE ? av_rescale_q(pkt->pts, kPts90k, kUs) : lastVideoUs_;
  // Display times are in milliseconds from the packet's time: a pts of 2 s with a start of 100
  // starts at 2,100,000 µs.
  shown.startUs = ptsUs + int64_t(shown.sub.start_display_time) * 1000;
  shown.endUs = shown.sub.end_display_time && shown.sub.end_display_time != UINT32_MAX
                    ? ptsUs + int64_t(shown.sub.end_display_time) * 1000
                    : INT64_MAX;
  // A subpicture without an end stays until the next one replaces it.
  for (auto& s : subtitles_)
    if (s.endUs == INT64_MAX) s.endUs = shown.startUs;
  // A subpicture without rectangles only ends the one before it, which has just happened.
  if (shown.sub.num_rects == 0) {
    avsubtitle_free(&shown.sub);
    return;
  }
  // The copy shares the rectangles, so ownership passes to subtitles_ and shown.sub must not be
  // freed here.
  subtitles_.push_back(shown);
}

int DvdInput::videoOut(AVFrame* frame) {
  int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  int64_t us = ts != AV_NOPTS_VALUE ? av_rescale_q(ts, kPts90k, kUs) : AV_NOPTS_VALUE;
  // A missing time, or one that does not rise, is replaced by the last time plus one picture:
  // after 1,000,000 a repeated 1,000,000 becomes 1,033,367. With no picture before it, the time is
  // 0.
  if (us == AV_NOPTS_VALUE || (lastVideoUs_ != AV_NOPTS_VALUE && us <= lastVideoUs_))
    us = lastVideoUs_ == AV_NOPTS_VALUE ? 0 : lastVideoUs_ + frameUs_;
  lastVideoUs_ = us;
  frame->pts = us;
  frame->time_base = kUs;
  frame->pkt_duration = frameUs_;
  if (!url_.deinterlace) return finishVideo(frame);
  if (!graph_ && !setupDeinterlace(frame)) return fail(where() + ": the deinterlacer does not start");
  // The graph takes its own reference, since decode() still unreferences frame afterwards.
  int ret = Filters()->av_buffersrc_add_frame_flags(graphIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (ret < 0) return fail(where() + ": the deinterlacer fails", ret);
  AVFrame* out = av_frame_alloc();
  // One picture in may give none out: yadif compares neighbouring pictures and runs behind its
  // input.
  while ((ret = Filters()->av_buffersink_get_frame(graphOut_, out)) >= 0) {
    ToMicroseconds(out, Filters()->av_buffersink_get_time_base(graphOut_));
    ret = finishVideo(out);
    av_frame_unref(out);
    if (ret < 0) break;
  }
  av_frame_free(&out);
  // An empty sink is the normal end of the loop; an error from finishVideo is passed on.
  return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF ? 0 : ret;
}

int DvdInput::finishVideo(AVFrame* frame) {
  if (skipUntilUs_ != AV_NOPTS_VALUE) {
    // Dropped only after decoding and deinterlacing, because later pictures depend on these.
    if (frame->pts < skipUntilUs_) return 0;
    // The first picture at or after the target ends the skipping, for the sound as well.
    skipUntilUs_ = AV_NOPTS_VALUE;
  }
  // A new reference to the same picture data, not a copy of the pixels.
  AVFrame* out = av_frame_clone(frame);
  if (!out) return fail("out of memory", AVERROR(ENOMEM));
  if (!subtitle_) {
    queue_.push_back(Pending{InputItem::Kind::Video, 0, out});
    return 0;
  }
  held_.push_back(out);
  releaseHeld(false);
  return 0;
}

// Subpictures are muxed later than the pictures they belong on (the picture
// travels ahead of its time in the mux), so a picture waits until the demuxer
// has gone a margin past it before its subtitle is burned in.
void DvdInput::releaseHeld(bool all) {
  constexpr int64_t kSubtitleLookaheadUs = 1500000;
  // A picture at 10 s is released once demuxedUs_ reaches 11.5 s. They leave in order of time,
  // which burnSubtitles needs, as it discards subtitles that have ended.
  while (!held_.empty() && (all || held_.front()->pts + kSubtitleLookaheadUs <= demuxedUs_)) {
    AVFrame* frame = held_.front();
    held_.pop_front();
    if (!subtitles_.empty()) burnSubtitles(frame);
    queue_.push_back(Pending{InputItem::Kind::Video, 0, frame});
  }
}

int DvdInput::audioOut(AVFrame* frame) {
  const int rate = frame->sample_rate > 0 ? frame->sample_rate : 48000;
  // A frame without a time follows directly on the end of the one before it.
  int64_t us = frame->best_effort_timestamp != AV_NOPTS_VALUE ? av_rescale_q(frame->best_effort_timestamp, kPts90k, kUs)
                                                               : nextAudioUs_;
  if (us == AV_NOPTS_VALUE) us = 0;
  // 1536 samples at 48000 Hz last 32000 µs.
  const int64_t length = av_rescale(frame->nb_samples, 1000000, rate);
  nextAudioUs_ = us + length;
  // Only sound that ends by the target is dropped. For a target of 1,000,000, a frame from 990,000
  // to 1,022,000 is kept whole, so sound may begin slightly before the target.
  if (skipUntilUs_ != AV_NOPTS_VALUE && us + length <= skipUntilUs_) return 0;
  AVFrame* out = nullptr;
  if (downmixLayout_.nb_channels > 0 && frame->ch_layout.nb_channels != downmixLayout_.nb_channels) {
    // Set up from the first frame's format, layout and rate, and reused until a restart frees it.
    if (!downmix_) {
      if (swr_alloc_set_opts2(&downmix_, &downmixLayout_, AVSampleFormat(frame->format), rate, &frame->ch_layout,
                              AVSampleFormat(frame->format), rate, 0, nullptr) < 0 ||
          swr_init(downmix_) < 0)
        return fail(where() + ": the audio cannot be downmixed");
    }
    out = av_frame_alloc();
    av_channel_layout_copy(&out->ch_layout, &downmixLayout_);
    out->format = frame->format;
    out->sample_rate = rate;
    // An upper bound that includes samples the converter still holds; the true count replaces it
    // after the conversion.
    out->nb_samples = swr_get_out_samples(downmix_, frame->nb_samples);
    if (av_frame_get_buffer(out, 0) < 0) {
      av_frame_free(&out);
      return fail("out of memory", AVERROR(ENOMEM));
    }
    const int got = swr_convert(downmix_, out->extended_data, out->nb_samples,
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) {
      av_frame_free(&out);
      return fail(where() + ": the audio cannot be downmixed", got);
    }
    out->nb_samples = got;
  } else {
    out = av_frame_clone(frame);
    if (!out) return fail("out of memory", AVERROR(ENOMEM));
  }
  out->pts = us;
  out->time_base = kUs;
  out->pkt_duration = length;
  queue_.push_back(Pending{InputItem::Kind::Audio, audioIndex_, out});
  return 0;
}

// Built from the first picture, whose size and format configure the graph. Its time base of
// 1/1000000 matches the µs that videoOut writes into the frame.
bool DvdInput::setupDeinterlace(const AVFrame* frame) {
  const FilterLibrary* f = Filters();
  if (!f) return false;
  graph_ = f->avfilter_graph_alloc();
  if (!graph_) return false;
  char args[256];
  const AVRational sar = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{1, 1};
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", frame->width,
                frame->height, frame->format, sar.num, sar.den);
  AVFilterContext* yadif = nullptr;
  // mode=0 gives one picture for each picture in, parity=-1 detects the field order, and deint=0
  // treats every picture, flagged as interlaced or not.
  if (f->avfilter_graph_create_filter(&graphIn_, f->avfilter_get_by_name("buffer"), "in", args, nullptr, graph_) < 0 ||
      f->avfilter_graph_create_filter(&yadif, f->avfilter_get_by_name("yadif"), "yadif", "mode=0:parity=-1:deint=0",
                                   nullptr, graph_) < 0 ||
      f->avfilter_graph_create_filter(&graphOut_, f->avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_) < 0 ||
      f->avfilter_link(graphIn_, 0, yadif, 0) < 0 || f->avfilter_link(yadif, 0, graphOut_, 0) < 0 ||
      f->avfilter_graph_config(graph_, nullptr) < 0) {
    // Frees the filters with the graph and sets graph_ back to null.
    f->avfilter_graph_free(&graph_);
    return false;
  }
  return true;
}

// Draws every subtitle showing at the frame's time straight into its planes, then drops those that
// have ended. RGB, palette and grey formats are left untouched.
void DvdInput::burnSubtitles(AVFrame* frame) {
  const int64_t t = frame->pts;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
  if (!desc || (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->nb_components < 3 || (desc->flags & AV_PIX_FMT_FLAG_PAL))
    return;
  bool writable = false;
  for (const auto& s : subtitles_) {
    if (t < s.startUs || t >= s.endUs) continue;
    for (unsigned r = 0; r < s.sub.num_rects; ++r) {
      const AVSubtitleRect* rect = s.sub.rects[r];
      if (rect->type != SUBTITLE_BITMAP || !rect->data[0] || !rect->data[1]) continue;
      // The decoder may still use these buffers as a reference, so the frame gets its own copy
      // before the first change, and none if there is nothing to draw.
      if (!writable) {
        if (av_frame_make_writable(frame) < 0) return;
        writable = true;
      }
      Yuva colours[256];
      const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
      // An index byte can be anything up to 255, so entries beyond the palette are filled in as
      // transparent.
      for (int i = 0; i < 256; ++i) colours[i] = i < rect->nb_colors ? ArgbToYuva(palette[i]) : Yuva{0, 128, 128, 0};
      const int x0 = std::max(rect->x, 0), y0 = std::max(rect->y, 0);
      const int x1 = std::min(rect->x + rect->w, frame->width), y1 = std::min(rect->y + rect->h, frame->height);
      // Weighted mean with rounding: 235 over 16 at alpha 128 gives (30080 + 2032 + 127) / 255 =
      // 126.
      auto blend = [](uint8_t& dst, uint8_t src, int a) { dst = uint8_t((src * a + dst * (255 - a) + 127) / 255); };
      for (int y = y0; y < y1; ++y) {
        // Shifted left by rect->x, so that the index row can be addressed with the frame's own x.
        const uint8_t* idx = rect->data[0] + (y - rect->y) * rect->linesize[0] - rect->x;
        uint8_t* luma = frame->data[0] + y * frame->linesize[0];
        for (int x = x0; x < x1; ++x) {
          const Yuva& c = colours[idx[x]];
          if (c.a) blend(luma[x], c.y, c.a);
        }
      }
      const int sw = desc->log2_chroma_w, sh = desc->log2_chroma_h;
      for (int cy = y0 >> sh; cy <= (y1 - 1) >> sh; ++cy) {
        const int y = std::clamp(cy << sh, y0, y1 - 1);
        const uint8_t* idx = rect->data[0] + (y - rect->y) * rect->linesize[0] - rect->x;
        uint8_t* u = frame->data[1] + cy * frame->linesize[1];
        uint8_t* v = frame->data[2] + cy * frame->linesize[2];
        for (int cx = x0 >> sw; cx <= (x1 - 1) >> sw; ++cx) {
          const int x = std::clamp(cx << sw, x0, x1 - 1);
          const Yuva& c = colours[idx[x]];
          if (!c.a) continue;
          blend(u[cx], c.u, c.a);
          blend(v[cx], c.v, c.a);
        }
      }
    }
  }
  // Forget what has been shown for good.
  auto gone = std::remove_if(subtitles_.begin(), subtitles_.end(), [&](ShownSubtitle& s) {
    // Pictures arrive in order of time, so a subtitle that has ended by now is not needed by a
    // later one.
    if (s.endUs > t) return false;
    avsubtitle_free(&s.sub);
    return true;
  });
  subtitles_.erase(gone, subtitles_.end());
}

// Empties the chain from front to back: decoders, then the deinterlacer they feed, then the held
// pictures. Errors are ignored, so whatever still comes out is delivered.
int DvdInput::drainAtEnd() {
  ended_ = true;
  if (options_.decodeVideo) decode(video_, nullptr, &DvdInput::videoOut);
  if (audio_ && options_.decodeAudio) decode(audio_, nullptr, &DvdInput::audioOut);
  if (graph_) {
    AVFrame* out = av_frame_alloc();
    // A null frame tells the graph that no more will come, which makes yadif give up the picture
    // it kept back.
    const bool flushed = Filters()->av_buffersrc_add_frame(graphIn_, nullptr) >= 0;
    while (flushed && Filters()->av_buffersink_get_frame(graphOut_, out) >= 0) {
      ToMicroseconds(out, Filters()->av_buffersink_get_time_base(graphOut_));
      finishVideo(out);
      av_frame_unref(out);
    }
    av_frame_free(&out);
  }
  // No further subpicture can arrive, so nothing is left to wait for.
  releaseHeld(true);
  return 0;
}

void DvdInput::clearQueue() {
  for (auto& p : queue_) av_frame_free(&p.frame);
  queue_.clear();
  for (auto*& f : held_) av_frame_free(&f);
  held_.clear();
}

// The frame handed out belongs to the input and is valid only until the next read, which
// unreferences it first.
int DvdInput::read(InputItem& out) {
  av_frame_unref(current_);
  if (stopped()) return fail(where() + ": stopped", AVERROR_EXIT);
  while (queue_.empty()) {
    if (ended_) return AVERROR_EOF;
    const int ret = pump();
    if (ret == AVERROR_EOF) drainAtEnd();
    else if (ret < 0) return ret;
  }
  Pending p = queue_.front();
  queue_.pop_front();
  // Moves the data into current_ and leaves p.frame an empty shell to be freed.
  av_frame_move_ref(current_, p.frame);
  av_frame_free(&p.frame);
  out = InputItem{};
  out.kind = p.kind;
  out.stream = p.stream;
  out.frame = current_;
  out.ptsUs = current_->pts;
  return 0;
}

// Goes to a sector of a cell with a new demuxer, while the decoders and stream facts stay, so no
// stream search is needed. Everything remembered from the old position is dropped; firstSeenPts_
// stays, as it describes the cells.
int DvdInput::restartAt(size_t cell, uint32_t sector) {
  closeDemuxer();
  clearQueue();
  bytes_->restart(cell, sector);
  std::string why;
  if (!openDemuxer(false, &why)) return fail(where() + ": " + why);
  if (video_) avcodec_flush_buffers(video_);
  if (audio_) avcodec_flush_buffers(audio_);
  if (subtitle_) avcodec_flush_buffers(subtitle_);
  // The graph still holds pictures from before the jump; videoOut builds a new one with the next
  // picture. The resampler below is dropped for the same reason.
  if (graph_) Filters()->avfilter_graph_free(&graph_);
  swr_free(&downmix_);
  for (auto& s : subtitles_) avsubtitle_free(&s.sub);
  subtitles_.clear();
  // Kept from before a backward seek, this would make videoOut push every new picture behind the
  // old time.
  lastVideoUs_ = AV_NOPTS_VALUE;
  nextAudioUs_ = AV_NOPTS_VALUE;
  demuxedUs_ = INT64_MIN;
  lastCell_ = static_cast<int>(cell);
  ended_ = false;
  skipUntilUs_ = AV_NOPTS_VALUE;
  return 0;
}

int DvdInput::seek(int64_t targetUs) {
  const auto& cells = bytes_->cells();
  const int64_t target = av_rescale_q(std::max<int64_t>(targetUs, 0), kUs, kPts90k);
  size_t cell = 0;
  while (cell + 1 < cells.size() && cells[cell + 1].StartPts <= target) ++cell;
  uint32_t sector = cells[cell].FirstSector;
  const int64_t origin = bytes_->cellFirstPtm(cell);
  // One VOBU earlier than the target's, so that an open GOP finds the
  // pictures it refers to; the frames before the target are decoded and
  // dropped. A subpicture is muxed once, where it starts showing: go back far
  // enough to read one that is already up at the target.
  constexpr int64_t kSubtitleRewindPts = 5 * DVD_STREAM_PTS_HZ;
  // Never below 0, so going back stops at the cell's start. In that example the target is 90000
  // into its cell, and with subtitles the rewind brings it to 0.
  const int64_t inCell = std::max<int64_t>(target - cells[cell].StartPts - (subtitle_ ? kSubtitleRewindPts : 0), 0);
  // Without a readable clock for the cell, reading begins at its first sector. That also lets
  // rebase take the cell's origin from its true first timestamp.
  if (origin >= 0) sector = bytes_->vobuBefore(cell, origin + inCell, 1);
  const int ret = restartAt(cell, sector);
  if (ret < 0) return ret;
  // Set after restartAt, which clears it.
  skipUntilUs_ = std::max<int64_t>(targetUs, 0);
  return 0;
}

}  // namespace

bool IsDvdUrl(const std::string& name) { return name.rfind("opendvd:", 0) == 0; }

// Takes
// "opendvd:SOURCE|Title=1,FromChapter=1,ToChapter=3,AudioID=0,SubtitleID=0,AudioChannels=0,Deinterlace=0".
// The keys may come in any order, but each must be there exactly once. *out is written only when
// everything is valid.
bool ParseDvdUrl(const std::string& url, DvdUrl* out, std::string* error) {
  auto bad = [&](const std::string& why) {
    *error = "Invalid DVD URL \"" + url + "\": " + why;
    return false;
  };
  if (!IsDvdUrl(url)) return bad("it does not start with \"opendvd:\"");
  // The last bar separates, so the source path may itself contain one.
  const size_t bar = url.rfind('|');
  if (bar == std::string::npos) return bad("no \"|\" separates the source from the keys");
  DvdUrl result;
  // 8 is the length of "opendvd:".
  result.path = url.substr(8, bar - 8);
  if (result.path.empty()) return bad("it names no source");
  // Each entry points into result, so parsing a value stores it directly.
  struct Key {
    const char* name;
    int* value;
    bool seen;
  } keys[] = {{"Title", &result.title, false},           {"FromChapter", &result.fromChapter, false},
              {"ToChapter", &result.toChapter, false},   {"AudioID", &result.audioId, false},
              {"SubtitleID", &result.subtitleId, false}, {"AudioChannels", &result.audioChannels, false},
              {"Deinterlace", &result.deinterlace, false}};
  const std::string list = url.substr(bar + 1);
  size_t at = 0;
  // With <=, an empty list or a trailing comma still yields an empty item, which is refused below.
  // After the last item, at is one past the size and the loop ends.
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(at, comma - at);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return bad("\"" + item + "\" is not a key=value pair");
    const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    Key* key = nullptr;
    for (auto& k : keys)
      if (name == k.name) key = &k;
    if (!key) return bad("unknown key \"" + name + "\"");
    if (key->seen) return bad("key \"" + name + "\" is given twice");
    if (!ParseDecimal(value, key->value)) return bad(name + "=\"" + value + "\" is not a decimal number");
    key->seen = true;
    at = comma + 1;
  }
  for (const auto& k : keys)
    if (!k.seen) return bad("the key \"" + std::string(k.name) + "\" is missing");
  // Only what can be judged without the disc is checked from here on; DvdInput::open compares the
  // numbers with the title.
  if (result.title < 1) return bad("Title=" + std::to_string(result.title) + " is out of range (titles count from 1)");
  if (result.fromChapter < 1)
    return bad("FromChapter=" + std::to_string(result.fromChapter) + " is out of range (chapters count from 1)");
  if (result.toChapter < result.fromChapter)
    return bad("ToChapter=" + std::to_string(result.toChapter) + " is before FromChapter=" +
               std::to_string(result.fromChapter));
  if (result.audioId < 0) return bad("AudioID=" + std::to_string(result.audioId) + " is negative");
  if (result.subtitleId < 0) return bad("SubtitleID=" + std::to_string(result.subtitleId) + " is negative");
  if (result.audioChannels < 0) return bad("AudioChannels=" + std::to_string(result.audioChannels) + " is negative");
  if (result.deinterlace != 0 && result.deinterlace != 1)
    return bad("Deinterlace=" + std::to_string(result.deinterlace) + " is neither 0 nor 1");
  *out = result;
  return true;
}

// Applies to inputs opened afterwards; those already open keep the reader they have.
void SetDvdSectorReaderWrapper(DvdSectorReaderWrapper wrapper) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  g_sectorWrapper = std::move(wrapper);
}

// Counts only until the library has been loaded. An empty folder means the default next to the
// program.
void SetDvdLibraryFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  g_libraryFolder = folder;
}

// Does not load the library: that waits for the first OpenDvdInput, so a missing library shows up
// as the error of that open.
void RegisterDvdInput(const std::string& libraryFolder) {
  SetDvdLibraryFolder(libraryFolder);
  SetDvdInputOpener(&OpenDvdInput);
}

// Returns null on failure, with the reason in *error if error is not null. The URL is checked
// before the library is loaded, so a malformed one is reported even without the library.
std::unique_ptr<InputSource> OpenDvdInput(const std::string& url, const OpenOptions& options, std::string* error) {
  std::string why;
  DvdUrl parsed;
  if (!ParseDvdUrl(url, &parsed, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  const DvdStreamApi* api = LoadLibrary(&why);
  if (!api) {
    if (error) *error = "Cannot open \"" + url + "\": " + why;
    return nullptr;
  }
  auto input = std::make_unique<DvdInput>(*api, std::move(parsed), options);
  // On failure the input is destroyed half built; its destructor copes with the parts that were
  // not created.
  if (!input->open(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return input;
}

}  // namespace tess::media
