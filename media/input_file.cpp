#include "media/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "media/av_util.h"
#include "media/log.h"

namespace tess::media {

// "png_pipe" passes by its ending, while "image2pipe" has no underscore before "pipe" and needs
// the test by full name. The bare suffix "_pipe" does not count.
bool IsStillPictureFormat(const std::string& name) {
  if (name == "image2" || name == "image2pipe") return true;
  constexpr std::string_view kPipe = "_pipe";
  return name.size() > kPipe.size() && name.compare(name.size() - kPipe.size(), kPipe.size(), kPipe) == 0;
}

namespace {

// Damaged packets a decoder may reject in a row before the input counts as
// broken rather than scratched.
constexpr int kMaxConsecutiveDecodeErrors = 32;
// How far a seek that landed after its target backs off first (doubling).
constexpr int64_t kSeekBackoffUs = 1000000;
// With the doubling, the six retries start 1, 2, 4, 8, 16 and 32 seconds before the target.
constexpr int kMaxSeekRetries = 6;
// Bounds the memory used while a seek is unverified: the 257th held item makes Hold accept the
// seek as it is.
constexpr size_t kMaxHeldItems = 256;

struct Decoder {
  // Set for the chosen stream even when it is not decoded; active() tells whether a decoder is
  // open.
  int stream = -1;
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecContext* ctx = nullptr;
  AVRational timeBase{1, 1};
  int64_t nextPtsUs = AV_NOPTS_VALUE;  // for frames that come without a time
  int64_t discardBeforeUs = AV_NOPTS_VALUE;  // accurate seek: drop what ends before this
  bool flushSent = false;
  bool finished = false;
  // Failed sends and failed receives count together; a decoded frame or a seek sets this back to
  // 0.
  int consecutiveErrors = 0;
  bool active() const { return ctx != nullptr; }
};

// Something decoded while a seek was not yet known to have landed early enough.
struct Held {
  InputItem::Kind kind;
  int stream;
  // One of frame and packet is set. Held has no destructor, so whoever takes an entry off the
  // queue must free it, as read and ClearHeld do.
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t ptsUs;
};

// Looks at what the path names without waiting on it: opening a FIFO for
// reading blocks until a writer comes, and a device never ends. Only regular
// files are read; *size gets the file's size.
bool CheckRegularFile(const std::string& path, int64_t* size, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool statted = fstat(fd, &st) == 0;
  const int statError = errno;
  ::close(fd);
  if (!statted) {
    *error = std::strerror(statError);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    return false;
  }
  *size = static_cast<int64_t>(st.st_size);
  return true;
}

// Puts FFmpeg's last log line in brackets after the error text. Open and DoSeek clear the log
// first, so that an older message is not taken for the cause.
std::string LogCause(int err) {
  std::string cause = AvErrorText(err);
  std::string line = LastLogLine();
  if (!line.empty() && line != cause) cause += " (" + line + ")";
  return cause;
}

class FileInput final : public InputSource {
 public:
  ~FileInput() override { Close(); }

  bool Open(const std::string& name, const OpenOptions& options, std::string* error);

  const std::vector<StreamFacts>& streams() const override { return facts_; }
  int64_t durationUs() const override { return durationUs_; }
  int64_t startTimeUs() const override { return startUs_; }
  int64_t bitRate() const override { return fmt_ && fmt_->bit_rate > 0 ? fmt_->bit_rate : -1; }
  int64_t fileSize() const override { return fileSize_; }
  std::string formatName() const override { return fmt_ && fmt_->iformat ? fmt_->iformat->name : ""; }
  int videoStream() const override { return video_.stream; }
  int audioStream() const override { return audio_.stream; }
  int read(InputItem& out) override;
  int seek(int64_t targetUs) override;
  int seekToKeyPicture(int64_t targetUs) override;
  std::string lastError() const override { return lastError_; }
  std::string damageReport() const override;
  bool reopenable() const override { return fmt_ && !touched_; }
  bool Reopen(const OpenOptions& options) override;

 private:
  void Close();
  bool ChooseStreams(std::string* cause);
  bool OpenDecoder(Decoder& dec, int stream, std::string* error);
  int Fail(int err, const std::string& what) {
    lastError_ = name_ + ": " + what;
    return err;
  }
  bool Stopped() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }
  static int Interrupted(void* self) { return static_cast<FileInput*>(self)->Stopped() ? 1 : 0; }
  Decoder* DecoderFor(int stream) {
    if (video_.active() && stream == video_.stream) return &video_;
    if (audio_.active() && stream == audio_.stream) return &audio_;
    return nullptr;
  }
  int DoSeek(int64_t timelineUs);
  void ResetDecoding();
  void ClearHeld();
  // A decoded frame: times it, applies the seek rules. Returns true when it
  // is to be delivered now (out filled), false when dropped or held.
  bool Accept(Decoder& dec, InputItem& out);
  bool AcceptSubtitle(InputItem& out);
  bool Unverified() const { return seekTargetUs_ != AV_NOPTS_VALUE && !seekVerified_; }
  void Hold(InputItem::Kind kind, int stream, int64_t ptsUs, bool isPacket);
  bool Reseek();

  std::string name_;
  OpenOptions options_;
  AVFormatContext* fmt_ = nullptr;
  bool touched_ = false;           // read or sought since the open
  std::vector<StreamFacts> facts_;
  int64_t durationUs_ = -1;
  int64_t startUs_ = 0;
  int64_t fileSize_ = -1;
  Decoder video_, audio_;
  AVPacket* pkt_ = nullptr;       // read from the demuxer
  AVPacket* outPkt_ = nullptr;    // a subtitle packet handed out
  AVFrame* frame_ = nullptr;
  Decoder* receiving_ = nullptr;   // decoder that may hold more frames
  bool packetPending_ = false;     // pkt_ still to be sent to receiving_
  bool draining_ = false;          // demuxer at its end, decoders being flushed
  bool readToEnd_ = false;         // every decoder flushed: the data's end reached
  int64_t reachedUs_ = 0;          // end of the latest picture or sound delivered
  std::string lastError_;

  // Accurate seek: video is checked to start at or before the target; until
  // then later audio and subtitles are held back so that a second, earlier
  // seek can repeat them without duplicates.
  int64_t seekTargetUs_ = AV_NOPTS_VALUE;
  // Where the demuxer was last sent. At 0 there is nothing earlier to try, so Accept stops
  // retrying.
  int64_t seekFromUs_ = 0;
  int64_t seekBackoffUs_ = kSeekBackoffUs;
  int seekRetries_ = 0;
  bool seekVerified_ = true;
  std::deque<Held> held_;

  // A single picture: its demuxers cannot go back once read, so a seek to its
  // start replays the picture kept here.
  bool still_ = false;
  // Counts the pictures handed out; seek replays the kept one only while this is exactly 1.
  int stillPictures_ = 0;
  AVFrame* stillFrame_ = nullptr;
  bool stillReplaying_ = false;  // after a seek: deliver stillFrame_ (if replayPending_), then the end
  bool replayPending_ = false;
};

bool FileInput::Open(const std::string& name, const OpenOptions& options, std::string* error) {
  name_ = name;
  options_ = options;
  auto fail = [&](const std::string& cause) {
    if (error) *error = "Cannot open \"" + name + "\": " + cause;
    Close();
    return false;
  };

  const AVInputFormat* forced = nullptr;
  if (!options.formatName.empty()) {
    forced = av_find_input_format(options.formatName.c_str());
    if (!forced) return fail("unknown input format \"" + options.formatName + "\"");
  }

  // Only local files are read: a name is a path whatever it looks like
  // ("http://h/x", "pipe:0" and "concat:a|b" are file names), and the
  // protocol layer is held to "file" as well.
  const std::string path = name.rfind("file:", 0) == 0 ? name.substr(5) : name;
  std::string refused;
  if (!CheckRegularFile(path, &fileSize_, &refused)) return fail(refused);

  fmt_ = avformat_alloc_context();
  if (!fmt_) return fail("out of memory");
  fmt_->interrupt_callback = AVIOInterruptCB{&FileInput::Interrupted, this};
  AVDictionary* protocolOptions = nullptr;
  av_dict_set(&protocolOptions, "protocol_whitelist", "file", 0);
  ClearRecentLog();
  const std::string url = "file:" + path;
  int ret = avformat_open_input(&fmt_, url.c_str(), forced, &protocolOptions);
  av_dict_free(&protocolOptions);
  if (ret < 0) {
    fmt_ = nullptr;
    return fail(Stopped() ? "stopped" : LogCause(ret));
  }
  ret = avformat_find_stream_info(fmt_, nullptr);
  if (ret < 0 || Stopped()) return fail(Stopped() ? "stopped" : LogCause(ret));
  if (fileSize_ < 0 && fmt_->pb) {
    int64_t size = avio_size(fmt_->pb);
    if (size >= 0) fileSize_ = size;
  }

  startUs_ = fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0;
  if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0) durationUs_ = fmt_->duration;
  const bool still = IsStillPictureFormat(fmt_->iformat->name);
  if (still && (durationUs_ < 0 || durationUs_ <= kStillPictureDurationUs))
    durationUs_ = kStillPictureDurationUs;

  facts_.resize(fmt_->nb_streams);
  for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
    AVStream* st = fmt_->streams[i];
    const AVCodecParameters* par = st->codecpar;
    StreamFacts& f = facts_[i];
    f.index = static_cast<int>(i);
    f.type = par->codec_type;
    f.codecId = par->codec_id;
    f.codecName = avcodec_get_name(par->codec_id);
    f.bitRate = par->bit_rate > 0 ? par->bit_rate : -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
      f.durationUs = ToMicroseconds(st->duration, st->time_base);
    else
      f.durationUs = durationUs_;
    if (still) f.durationUs = durationUs_;
    f.attachedPicture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    f.width = par->width;
    f.height = par->height;
    f.frameRate = IsValidRational(st->avg_frame_rate) ? st->avg_frame_rate
                  : IsValidRational(st->r_frame_rate) ? st->r_frame_rate
                                                      : AVRational{0, 1};
    f.sampleAspect = av_guess_sample_aspect_ratio(fmt_, st, nullptr);
    if (f.width > 0 && f.height > 0) {
      double sar = IsValidRational(f.sampleAspect) ? RationalToDouble(f.sampleAspect) : 1.0;
      f.displayAspect = f.width * sar / f.height;
    }
    f.sampleRate = par->sample_rate;
    f.channels = par->ch_layout.nb_channels;
    if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "language", nullptr, 0)) f.language = e->value;
    f.codecpar = par;
    f.timeBase = st->time_base;
  }

  std::string cause;
  if (!ChooseStreams(&cause)) return fail(cause);
  return true;
}

bool FileInput::Reopen(const OpenOptions& options) {
  if (!reopenable() || options.formatName != options_.formatName) return false;
  avcodec_free_context(&video_.ctx);
  avcodec_free_context(&audio_.ctx);
  video_ = Decoder{};
  audio_ = Decoder{};
  options_ = options;
  std::string cause;
  if (ChooseStreams(&cause)) return true;
  Close();
  return false;
}

bool FileInput::ChooseStreams(std::string* cause) {
  const OpenOptions& options = options_;
  // The best streams as the ffmpeg tool picks them; cover art is a picture
  // attached to the file, not a video stream.
  auto named = [&](int index, AVMediaType type) {
    return index < static_cast<int>(facts_.size()) && facts_[index].type == type;
  };
  int videoIndex = -1, audioIndex = -1;
  auto refuse = [&](const std::string& why) {
    *cause = why;
    return false;
  };
  if (options.videoStream >= 0) {
    if (!named(options.videoStream, AVMEDIA_TYPE_VIDEO))
      return refuse("stream " + std::to_string(options.videoStream) + " is not a video stream");
    videoIndex = options.videoStream;
  } else {
    videoIndex = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || facts_[videoIndex].attachedPicture) videoIndex = FirstOfType(AVMEDIA_TYPE_VIDEO);
  }
  if (options.audioStream >= 0) {
    if (!named(options.audioStream, AVMEDIA_TYPE_AUDIO))
      return refuse("stream " + std::to_string(options.audioStream) + " is not an audio stream");
    audioIndex = options.audioStream;
  } else {
    audioIndex = std::max(av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0), -1);
  }
  video_.stream = videoIndex;
  audio_.stream = audioIndex;

  if (options.decodeVideo && videoIndex >= 0 && !OpenDecoder(video_, videoIndex, cause)) return false;
  if (options.decodeAudio && audioIndex >= 0 && !OpenDecoder(audio_, audioIndex, cause)) return false;

  for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
    bool used = DecoderFor(static_cast<int>(i)) != nullptr ||
                (options.passSubtitles && facts_[i].type == AVMEDIA_TYPE_SUBTITLE);
    fmt_->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }

  still_ = IsStillPictureFormat(fmt_->iformat->name) && video_.active();
  if (!pkt_) pkt_ = av_packet_alloc();
  if (!outPkt_) outPkt_ = av_packet_alloc();
  if (!frame_) frame_ = av_frame_alloc();
  if (!pkt_ || !outPkt_ || !frame_) return refuse("out of memory");
  return true;
}

// On failure dec.ctx is null again, so the decoder stays inactive.
bool FileInput::OpenDecoder(Decoder& dec, int stream, std::string* error) {
  AVStream* st = fmt_->streams[stream];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) {
    *error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
    return false;
  }
  dec.ctx = avcodec_alloc_context3(codec);
  if (!dec.ctx) {
    *error = "out of memory";
    return false;
  }
  int ret = avcodec_parameters_to_context(dec.ctx, st->codecpar);
  if (ret >= 0) {
    // Packets are sent with the stream's own times; this tells the decoder their unit and has to
    // be set before it opens.
    dec.ctx->pkt_timebase = st->time_base;
    // The task's share of the cores, by frame and by slice; 0 is the ffmpeg
    // tool's choice, one per core.
    dec.ctx->thread_count = options_.decoderThreads > 0 ? options_.decoderThreads : 0;
    dec.ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    ret = avcodec_open2(dec.ctx, codec, nullptr);
  }
  if (ret < 0) {
    *error = std::string("cannot open the ") + codec->name + " decoder: " + LogCause(ret);
    avcodec_free_context(&dec.ctx);
    return false;
  }
  dec.type = st->codecpar->codec_type;
  dec.timeBase = st->time_base;
  return true;
}

// The FFmpeg free functions accept null and reset the pointer, so this works after an Open that
// stopped halfway, and again from the destructor.
void FileInput::Close() {
  ClearHeld();
  avcodec_free_context(&video_.ctx);
  avcodec_free_context(&audio_.ctx);
  av_packet_free(&pkt_);
  av_packet_free(&outPkt_);
  av_frame_free(&frame_);
  av_frame_free(&stillFrame_);
  if (fmt_) avformat_close_input(&fmt_);
  receiving_ = nullptr;
}

void FileInput::ClearHeld() {
  for (auto& h : held_) {
    av_frame_free(&h.frame);
    av_packet_free(&h.packet);
  }
  held_.clear();
}

// Moves the reference out of frame_ or pkt_, leaving the shared one blank for the next decode or
// read. If the allocation fails, the item is dropped.
void FileInput::Hold(InputItem::Kind kind, int stream, int64_t ptsUs, bool isPacket) {
  Held h{kind, stream, nullptr, nullptr, ptsUs};
  if (isPacket) {
    h.packet = av_packet_alloc();
    if (h.packet) av_packet_move_ref(h.packet, pkt_);
  } else {
    h.frame = av_frame_alloc();
    if (h.frame) av_frame_move_ref(h.frame, frame_);
  }
  if (h.frame || h.packet) held_.push_back(h);
  // A video stream that ended before the target gives no picture to check:
  // do not keep the rest of the sound in memory waiting for one.
  if (held_.size() > kMaxHeldItems) seekVerified_ = true;
}

int FileInput::read(InputItem& out) {
  out = InputItem{};
  if (!fmt_) return Fail(AVERROR(EINVAL), "not open");
  touched_ = true;
  if (Stopped()) return Fail(AVERROR_EXIT, "stopped");
  av_frame_unref(frame_);
  av_packet_unref(outPkt_);
  if (!packetPending_) av_packet_unref(pkt_);

  if (stillReplaying_) {
    if (!replayPending_ || !stillFrame_ || av_frame_ref(frame_, stillFrame_) < 0) return AVERROR_EOF;
    replayPending_ = false;
    out.kind = InputItem::Kind::Video;
    out.stream = video_.stream;
    out.frame = frame_;
    out.ptsUs = frame_->pts;
    return 0;
  }

  for (;;) {
    if (!Unverified() && !held_.empty()) {
      Held h = held_.front();
      held_.pop_front();
      out.kind = h.kind;
      out.stream = h.stream;
      out.ptsUs = h.ptsUs;
      reachedUs_ = std::max(reachedUs_, h.ptsUs);
      if (h.frame) {
        av_frame_move_ref(frame_, h.frame);
        av_frame_free(&h.frame);
        out.frame = frame_;
      } else {
        av_packet_move_ref(outPkt_, h.packet);
        av_packet_free(&h.packet);
        out.packet = outPkt_;
      }
      return 0;
    }

    if (receiving_) {
      Decoder& dec = *receiving_;
      int ret = avcodec_receive_frame(dec.ctx, frame_);
      if (ret == 0) {
        dec.consecutiveErrors = 0;
        if (Accept(dec, out)) return 0;
        av_frame_unref(frame_);
        continue;
      }
      if (ret == AVERROR(EAGAIN)) {
        if (packetPending_) {
          ret = avcodec_send_packet(dec.ctx, pkt_);
          if (ret == AVERROR(EAGAIN)) continue;  // still full: receive first
          packetPending_ = false;
          av_packet_unref(pkt_);
          if (ret < 0 && ++dec.consecutiveErrors > kMaxConsecutiveDecodeErrors)
            return Fail(ret, "too many damaged packets: " + LogCause(ret));
          continue;
        }
        receiving_ = nullptr;
      } else if (ret == AVERROR_EOF) {
        dec.finished = true;
        receiving_ = nullptr;
      } else {
        // A damaged picture: skip it, as players do, unless it goes on.
        if (++dec.consecutiveErrors > kMaxConsecutiveDecodeErrors)
          return Fail(ret, "too many decoding errors: " + LogCause(ret));
        continue;
      }
    }

    if (draining_) {
      Decoder* next = nullptr;
      for (Decoder* d : {&video_, &audio_}) {
        if (d->active() && !d->finished) {
          next = d;
          break;
        }
      }
      if (!next) {
        if (Unverified()) {  // nothing more will come to check: take what is held
          seekVerified_ = true;
          continue;
        }
        readToEnd_ = true;
        return AVERROR_EOF;
      }
      if (!next->flushSent) {
        next->flushSent = true;
        avcodec_send_packet(next->ctx, nullptr);
      }
      receiving_ = next;
      continue;
    }

    int ret = av_read_frame(fmt_, pkt_);
    if (ret == AVERROR(EAGAIN)) continue;
    if (ret < 0 && Stopped()) return Fail(AVERROR_EXIT, "stopped");
    if (ret < 0) {
      if (ret == AVERROR_EOF || (fmt_->pb && avio_feof(fmt_->pb))) {
        draining_ = true;
        continue;
      }
      return Fail(ret, "read error: " + LogCause(ret));
    }
    if (Decoder* dec = DecoderFor(pkt_->stream_index)) {
      ret = avcodec_send_packet(dec->ctx, pkt_);
      if (ret == AVERROR(EAGAIN)) {
        packetPending_ = true;
      } else {
        av_packet_unref(pkt_);
        if (ret < 0 && ret != AVERROR_EOF) {
          if (++dec->consecutiveErrors > kMaxConsecutiveDecodeErrors)
            return Fail(ret, "too many damaged packets: " + LogCause(ret));
          continue;
        }
      }
      receiving_ = dec;
      continue;
    }
    if (options_.passSubtitles && pkt_->stream_index >= 0 &&
        pkt_->stream_index < static_cast<int>(facts_.size()) &&
        facts_[pkt_->stream_index].type == AVMEDIA_TYPE_SUBTITLE) {
      if (AcceptSubtitle(out)) return 0;
    }
    av_packet_unref(pkt_);
  }
}

bool FileInput::AcceptSubtitle(InputItem& out) {
  AVStream* st = fmt_->streams[pkt_->stream_index];
  // From here on the packet's times are microseconds, and the lines below count them from the
  // input's start, like the frames' times.
  av_packet_rescale_ts(pkt_, st->time_base, kMicroseconds);
  pkt_->time_base = kMicroseconds;
  if (pkt_->pts != AV_NOPTS_VALUE) pkt_->pts -= startUs_;
  if (pkt_->dts != AV_NOPTS_VALUE) pkt_->dts -= startUs_;
  int64_t pts = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
  // A subtitle still showing at the target is kept with its early start. For a target of 10 s, one
  // at 8 s lasting 3 s passes, while one lasting 1 s is dropped.
  if (seekTargetUs_ != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE &&
      pts + std::max<int64_t>(pkt_->duration, 0) < seekTargetUs_)
    return false;
  if (Unverified()) {
    Hold(InputItem::Kind::Subtitle, pkt_->stream_index, pts, true);
    return false;
  }
  out.kind = InputItem::Kind::Subtitle;
  // Read before the move, which resets pkt_.
  out.stream = pkt_->stream_index;
  av_packet_move_ref(outPkt_, pkt_);
  out.packet = outPkt_;
  out.ptsUs = pts;
  return true;
}

bool FileInput::Accept(Decoder& dec, InputItem& out) {
  AVFrame* f = frame_;
  int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  int64_t us = ts != AV_NOPTS_VALUE ? ToMicroseconds(ts, dec.timeBase) - startUs_ : AV_NOPTS_VALUE;
  if (us == AV_NOPTS_VALUE)
    us = dec.nextPtsUs != AV_NOPTS_VALUE ? dec.nextPtsUs
         : seekTargetUs_ != AV_NOPTS_VALUE ? seekTargetUs_
                                            : 0;

  int64_t durUs = 0;
  if (dec.type == AVMEDIA_TYPE_AUDIO) {
    if (f->sample_rate > 0) durUs = av_rescale(f->nb_samples, 1000000, f->sample_rate);
  } else if (f->pkt_duration > 0) {
    durUs = ToMicroseconds(f->pkt_duration, dec.timeBase);
  } else {
    AVRational rate = facts_[dec.stream].frameRate;
    if (IsValidRational(rate)) durUs = av_rescale(1000000, rate.den, rate.num);
  }
  dec.nextPtsUs = us + durUs;

  const bool isVideo = dec.type == AVMEDIA_TYPE_VIDEO;
  if (isVideo && Unverified()) {
    // The first picture after a seek tells whether the demuxer landed at or
    // before the target; if after, go back further and decode forward again.
    if (us > seekTargetUs_ && seekFromUs_ > 0 && seekRetries_ < kMaxSeekRetries) {
      Reseek();
      return false;
    }
    seekVerified_ = true;
  }

  if (dec.discardBeforeUs != AV_NOPTS_VALUE) {
    int64_t target = dec.discardBeforeUs;
    if (isVideo) {
      if (us < target) return false;
    } else {
      if (us + durUs <= target) return false;
      if (us < target && f->sample_rate > 0) {
        // Keep only the samples from the target on.
        int skip = static_cast<int>(av_rescale(target - us, f->sample_rate, 1000000));
        if (skip >= f->nb_samples) return false;
        if (skip > 0) {
          AVFrame* cut = av_frame_alloc();
          bool ok = cut != nullptr;
          if (ok) {
            cut->format = f->format;
            cut->sample_rate = f->sample_rate;
            ok = av_channel_layout_copy(&cut->ch_layout, &f->ch_layout) >= 0;
            cut->nb_samples = f->nb_samples - skip;
            ok = ok && av_frame_get_buffer(cut, 0) >= 0 && av_frame_copy_props(cut, f) >= 0;
          }
          if (ok) {
            av_samples_copy(cut->extended_data, f->extended_data, 0, skip, cut->nb_samples,
                            f->ch_layout.nb_channels, static_cast<AVSampleFormat>(f->format));
            av_frame_unref(f);
            av_frame_move_ref(f, cut);
            us += av_rescale(skip, 1000000, f->sample_rate);
            durUs = av_rescale(f->nb_samples, 1000000, f->sample_rate);
          }
          av_frame_free(&cut);
        }
      }
    }
    dec.discardBeforeUs = AV_NOPTS_VALUE;
  }

  f->pts = us;
  f->time_base = kMicroseconds;
  f->pkt_duration = durUs;
  const auto kind = isVideo ? InputItem::Kind::Video : InputItem::Kind::Audio;
  if (Unverified()) {
    Hold(kind, dec.stream, us, false);
    return false;
  }
  if (still_ && isVideo && ++stillPictures_ <= 1) {
    stillFrame_ = av_frame_clone(f);
  } else if (stillFrame_ && isVideo) {
    av_frame_free(&stillFrame_);  // more than one picture: seek as any input
  }
  out.kind = kind;
  out.stream = dec.stream;
  out.frame = f;
  out.ptsUs = us;
  reachedUs_ = std::max(reachedUs_, us + durUs);
  return true;
}

std::string FileInput::damageReport() const {
  // A file cut inside its data (a broken download, a full disk) decodes
  // cleanly up to the cut; its container still states the whole length.
  if (!readToEnd_ || durationUs_ <= 0 || still_) return {};
  const int64_t tolerance = std::max<int64_t>(1000000, durationUs_ / 50);
  if (reachedUs_ >= durationUs_ - tolerance) return {};
  char text[160];
  std::snprintf(text, sizeof text, "the data ends at %.2f s of the %.2f s its container states",
                reachedUs_ / 1e6, durationUs_ / 1e6);
  return name_ + ": " + text;
}

void FileInput::ResetDecoding() {
  readToEnd_ = false;
  for (Decoder* d : {&video_, &audio_}) {
    if (!d->active()) continue;
    avcodec_flush_buffers(d->ctx);
    d->nextPtsUs = AV_NOPTS_VALUE;
    d->flushSent = false;
    d->finished = false;
    d->consecutiveErrors = 0;
  }
  receiving_ = nullptr;
  packetPending_ = false;
  av_packet_unref(pkt_);
  av_frame_unref(frame_);
  draining_ = false;
  ClearHeld();
}

// Takes a time counted from the input's start and adds startUs_ to get the file's own time.
int FileInput::DoSeek(int64_t timelineUs) {
  int64_t ts = std::max<int64_t>(timelineUs, 0) + startUs_;
  ClearRecentLog();
  // With the upper limit equal to the target, the demuxer is asked for a point at or before it;
  // the older call is the second try.
  int ret = avformat_seek_file(fmt_, -1, INT64_MIN, ts, ts, 0);
  if (ret < 0) ret = av_seek_frame(fmt_, -1, ts, AVSEEK_FLAG_BACKWARD);
  // avio_seek returns the new position or an error; the minimum with 0 turns a position into plain
  // success that fits an int.
  if (ret < 0 && timelineUs <= 0 && fmt_->pb) {
    // Demuxers that cannot seek (picture pipes) can still start over.
    ret = static_cast<int>(std::min<int64_t>(avio_seek(fmt_->pb, 0, SEEK_SET), 0));
    if (ret >= 0) avformat_flush(fmt_);
  }
  ResetDecoding();
  // Uses the real target, not timelineUs, so that a retry from further back still drops everything
  // up to it.
  for (Decoder* d : {&video_, &audio_}) d->discardBeforeUs = seekTargetUs_;
  return ret;
}

// Each step counts from the target, not from the last try: for a target of 10 s the retries start
// at 9, 8, 6, 2 and 0 s.
bool FileInput::Reseek() {
  ++seekRetries_;
  seekFromUs_ = std::max<int64_t>(seekTargetUs_ - seekBackoffUs_, 0);
  seekBackoffUs_ *= 2;
  int ret = DoSeek(seekFromUs_);
  if (ret < 0) seekVerified_ = true;  // keep what the first seek gave
  return ret >= 0;
}

int FileInput::seek(int64_t targetUs) {
  if (!fmt_) return Fail(AVERROR(EINVAL), "not open");
  touched_ = true;
  if (Stopped()) return Fail(AVERROR_EXIT, "stopped");
  if (targetUs < 0) targetUs = 0;
  if (still_ && stillPictures_ == 1 && stillFrame_) {
    stillReplaying_ = true;
    replayPending_ = targetUs <= stillFrame_->pts;
    return 0;
  }
  if (still_ && stillPictures_ == 0) {
    // Not read yet: the picture is still to come, only the target applies.
    seekTargetUs_ = targetUs;
    seekVerified_ = true;
    video_.discardBeforeUs = targetUs;
    return 0;
  }
  seekTargetUs_ = targetUs;
  seekFromUs_ = targetUs;
  seekBackoffUs_ = kSeekBackoffUs;
  seekRetries_ = 0;
  seekVerified_ = !video_.active();
  int ret = DoSeek(targetUs);
  if (ret < 0) {
    seekTargetUs_ = AV_NOPTS_VALUE;
    seekVerified_ = true;
    for (Decoder* d : {&video_, &audio_}) d->discardBeforeUs = AV_NOPTS_VALUE;
    return Fail(ret, "cannot seek: " + LogCause(ret));
  }
  return 0;
}

int FileInput::seekToKeyPicture(int64_t targetUs) {
  if (!fmt_) return Fail(AVERROR(EINVAL), "not open");
  touched_ = true;
  if (still_) return seek(targetUs);
  if (Stopped()) return Fail(AVERROR_EXIT, "stopped");
  // No target: nothing is dropped or checked, the first picture decoded is
  // the key picture the demuxer landed on.
  seekTargetUs_ = AV_NOPTS_VALUE;
  seekVerified_ = true;
  const int ret = DoSeek(std::max<int64_t>(targetUs, 0));
  if (ret < 0) return Fail(ret, "cannot seek: " + LogCause(ret));
  return 0;
}

}  // namespace

// The log hook goes in before Open, so that the first failure can already quote FFmpeg's message.
// On failure the result is null, and *error is filled if the caller gave one.
std::unique_ptr<InputSource> OpenFileInput(const std::string& name, const OpenOptions& options,
                                           std::string* error) {
  InstallFfmpegLog();
  auto input = std::make_unique<FileInput>();
  if (!input->Open(name, options, error)) return nullptr;
  return input;
}

}  // namespace tess::media
