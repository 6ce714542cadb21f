#include "media/muxer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "media/av_util.h"
#include "media/encoder_setup.h"
#include "media/log.h"

namespace tess::media {

Muxer::~Muxer() {
  if (!finished_) Abort();
  if (writebackFd_ >= 0) ::close(writebackFd_);
  for (AVPacket* p : queue_) av_packet_free(&p);
  av_dict_free(&options_);
  avformat_free_context(ctx_);
}

bool Muxer::Prepare(const std::string& path, const std::string& formatName, std::string* error) {
  path_ = path;
  int err = avformat_alloc_output_context2(&ctx_, nullptr,
                                           formatName.empty() ? nullptr : formatName.c_str(),
                                           path.c_str());
  if (err < 0 || !ctx_) {
    if (!formatName.empty())
      *error = "Requested output format '" + formatName + "' is not a suitable output format";
    else
      *error = "Unable to find a suitable output format for '" + path + "'";
    return false;
  }
  return true;
}

std::string Muxer::PartialPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".part";
}

bool Muxer::CanStore(AVCodecID codec) const {
  // The query can also answer with a negative code when the muxer cannot tell; only a definite yes
  // counts.
  return avformat_query_codec(ctx_->oformat, codec, FF_COMPLIANCE_NORMAL) == 1;
}

bool Muxer::Open(std::string* error) {
  if (ctx_->oformat->flags & AVFMT_NOFILE) {
    // The muxer names and writes its files itself (picture sequences).
    writingPath_ = path_;
    opened_ = true;
    return true;
  }
  // Written under a name of its own beside the final one and renamed when
  // complete: a killed program or a failed task never leaves a broken file
  // under the name of a finished one.
  writingPath_ = PartialPath(path_);
  // The output is a local file whatever its name looks like: a folder named
  // like a URL ("http://host/up") must not send the conversion to that host.
  const std::string url = "file:" + writingPath_;
  AVDictionary* protocolOptions = nullptr;
  av_dict_set(&protocolOptions, "protocol_whitelist", "file", 0);
  av_freep(&ctx_->protocol_whitelist);
  ctx_->protocol_whitelist = av_strdup("file");  // files a muxer opens itself
  int err = avio_open2(&ctx_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &protocolOptions);
  av_dict_free(&protocolOptions);
  if (err < 0) {
    *error = "Cannot write the output file '" + path_ + "': " + AvErrorText(err);
    return false;
  }
  // A second handle on the same file, through which the written part goes to
  // the disk while the task runs: the sync before the rename then only waits
  // for the last few megabytes, not for the whole file.
  writebackFd_ = ::open(writingPath_.c_str(), O_RDONLY | O_CLOEXEC);
  opened_ = true;
  return true;
}

void Muxer::StartWriteback() {
  if (writebackFd_ < 0 || !ctx_->pb) return;
  const int64_t at = avio_tell(ctx_->pb);
  if (at - writebackFrom_ < kWritebackStep) return;
  // Starts the write-out of what the file holds so far and returns at once;
  // a file system without it simply leaves everything to the final sync.
  sync_file_range(writebackFd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = at;
}

int Muxer::AddStream(const AVCodecContext* encoder, uint32_t codecTag) {
  AVStream* st = avformat_new_stream(ctx_, nullptr);
  if (!st) return -1;
  // Copies the encoder's extradata too, so the encoder must already be open.
  avcodec_parameters_from_context(st->codecpar, encoder);
  st->time_base = encoder->time_base;
  if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    st->sample_aspect_ratio = encoder->sample_aspect_ratio;
    st->avg_frame_rate = encoder->framerate;
    st->r_frame_rate = encoder->framerate;
  }
  if (codecTag) st->codecpar->codec_tag = codecTag;
  return st->index;
}

int Muxer::AddCopiedStream(const AVCodecParameters* par, AVRational timeBase) {
  AVStream* st = avformat_new_stream(ctx_, nullptr);
  if (!st) return -1;
  avcodec_parameters_copy(st->codecpar, par);
  // The source container's tag may be invalid in this one; 0 lets the muxer choose.
  st->codecpar->codec_tag = 0;
  st->time_base = timeBase;
  return st->index;
}

// Ask after CloseStreams: writing the header may replace the time base the stream was added with.
AVRational Muxer::streamTimeBase(int stream) const { return ctx_->streams[stream]->time_base; }

void Muxer::SetOption(const char* key, int64_t value) { av_dict_set_int(&options_, key, value, 0); }

bool Muxer::CloseStreams(std::string* error) {
  if (headerWritten_) return true;
  if (maxDelayUs_ >= 0) ctx_->max_delay = static_cast<int>(maxDelayUs_);
  // Drops older lines, so LastLogLine below can only report what this header write complained of.
  ClearRecentLog();
  int err = avformat_write_header(ctx_, &options_);
  if (err < 0) {
    std::string why = LastLogLine();
    *error = "Cannot write the output file '" + path_ + "': " + (why.empty() ? AvErrorText(err) : why);
    return false;
  }
  headerWritten_ = true;
  while (!queue_.empty()) {
    AVPacket* p = queue_.front();
    queue_.pop_front();
    bool ok = WriteNow(p, error);
    av_packet_free(&p);
    if (!ok) return false;
  }
  return true;
}

bool Muxer::WriteNow(AVPacket* packet, std::string* error) {
  int err = av_interleaved_write_frame(ctx_, packet);
  if (err < 0) {
    *error = "Cannot write the output file '" + path_ + "': " + AvErrorText(err);
    return false;
  }
  StartWriteback();
  return true;
}

bool Muxer::Write(AVPacket* packet, int stream, AVRational from, std::string* error) {
  packet->stream_index = stream;
  // For example, pts 50 at 1/25 becomes 180000 in a 1/90000 stream.
  av_packet_rescale_ts(packet, from, ctx_->streams[stream]->time_base);
  if (!headerWritten_) {
    AVPacket* copy = av_packet_alloc();
    av_packet_move_ref(copy, packet);
    queue_.push_back(copy);
    return true;
  }
  bool ok = WriteNow(packet, error);
  av_packet_unref(packet);
  return ok;
}

bool Muxer::Finish(std::string* error) {
  if (!CloseStreams(error)) return false;
  int err = av_write_trailer(ctx_);
  if (err < 0) {
    *error = "Cannot write the output file '" + path_ + "': " + AvErrorText(err);
    return false;
  }
  if (ctx_->pb) {
    avio_flush(ctx_->pb);
    if (ctx_->pb->error < 0) {
      *error = "Cannot write the output file '" + path_ + "': " + AvErrorText(ctx_->pb->error);
      return false;
    }
    const int64_t written = avio_size(ctx_->pb);
    err = avio_closep(&ctx_->pb);
    if (err < 0) {
      *error = "Cannot write the output file '" + path_ + "': " + AvErrorText(err);
      return false;
    }
    if (!Publish(written, error)) return false;
  }
  finished_ = true;
  return true;
}

bool Muxer::Publish(int64_t written, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "Cannot write the output file '" + path_ + "': " + why;
    return false;
  };
  // On the disk before it takes the final name, so that a crash right after
  // never shows an empty file under it.
  const int fd = ::open(writingPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::string("it vanished while being written (") + std::strerror(errno) + ")");
  const bool synced = fsync(fd) == 0;
  const int syncError = errno;
  ::close(fd);
  if (!synced) return fail(std::strerror(syncError));
  if (std::rename(writingPath_.c_str(), path_.c_str()) != 0)
    return fail(std::string("it cannot be given its name (") + std::strerror(errno) + ")");
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return fail(std::string("it is gone (") + std::strerror(errno) + ")");
  if (written >= 0 && st.st_size != written)
    return fail("it holds " + std::to_string(st.st_size) + " bytes of the " + std::to_string(written) + " written");
  return true;
}

void Muxer::Abort() {
  if (finished_) return;
  finished_ = true;
  if (!opened_) return;
  if (ctx_ && ctx_->pb) avio_closep(&ctx_->pb);
  std::remove(writingPath_.c_str());
  opened_ = false;
}

}  // namespace tess::media
