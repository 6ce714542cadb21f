#include "media/transcode_task.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "media/av_util.h"
#include "media/encoder_setup.h"
#include "media/log.h"
#include "media/filter_graph.h"
#include "media/hook_bridge.h"
#include "media/muxer.h"
#include "media/picture_encoder.h"
#include "media/read_ahead.h"
#include "media/sound_branch.h"
#include "media/target_presets.h"

namespace tess::media {

namespace {

constexpr AVRational kMicros{1, 1000000};
// Damaged packets the opener may report before the input counts as failed.
constexpr int kMaxSkippedErrors = 8;
// Packets held back while waiting for a stream's first frame; past this the
// missing stream is given up (or, for sound, started from the input's facts).
constexpr size_t kMaxPendingPackets = 2048;
// Once the sound runs on its own thread: how many of its commands may wait
// for their products to be muxed, and how many entries the packet order may
// hold, before the picture thread waits for the sound (a fraction of a second
// of both).
constexpr size_t kMaxSoundCommands = 32;
constexpr size_t kMaxOrdered = 64;
// Pictures posted to the picture encoder's thread and not yet muxed (a
// fraction of a second, of pictures already scaled to the output's size).
constexpr size_t kMaxPostedPictures = 8;

// The values index streamOf_ and slotTb_ and label the entries of pending_, so they must run from
// 0 without gaps and kSlots must stay last.
enum Slot { kVideo = 0, kAudio = 1, kSubtitle = 2, kSlots = 3 };

// Tells cover art from real video when Setup looks at a container's default picture codec; an
// image encoder asked for by name is not affected.
bool IsImageCodec(AVCodecID id) {
  return id == AV_CODEC_ID_PNG || id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_BMP;
}

// Where the run stands. Everything lives on the task's worker thread (the
// picture thread) but the sound branch, the picture encoder (once the header
// is written) and the input's read-ahead, which run beside it on threads of
// their own.
class Pipeline {
 public:
  // Inputs, output, control and hooks are held by reference, and o_ points into the output, so all
  // of them must outlive the pipeline and stay unchanged while it runs, apart from the atomics in
  // control.
  Pipeline(const std::vector<TaskInput>& inputs, const TaskOutput& output, int taskIndex,
           TaskControl& control, const TaskHooks& hooks)
      : inputs_(inputs), out_(output), o_(output.options), task_(taskIndex), control_(control),
        hooks_(hooks) {}

  ~Pipeline() {
    ReleaseEncoders();
    for (auto& p : pending_) av_packet_free(&p.second);
  }

  TaskResult Run();

 private:
  bool Setup();
  bool RunInput(size_t k, bool last, bool* stopAll);
  void ReleaseEncoders() {
    sound_.reset();  // its thread ends before anything it could reach goes
    pictures_.reset();
    avcodec_free_context(&venc_);
  }
  bool Fail(const std::string& text) {
    if (error_.empty()) error_ = text;
    return false;
  }

  // Pictures.
  bool VideoFrame(const AVFrame* decoded, int64_t ptsUs, size_t k);
  bool DrainVideoGraph();
  bool EncodeVideo(AVFrame* frame);
  bool OpenVideo(const AVFrame* first);

  // Posts to the picture encoder's thread, its packets muxed in their place.
  bool PostVideo(AVFrame* frame);

  // Sound: run here until the header is written, posted to the sound thread
  // from then on.
  bool Sound(SoundCommand command);
  bool SoundHere(const SoundCommand& command);
  const AVCodecContext* aenc() const { return sound_ ? sound_->encoder() : nullptr; }
  // Hands the sound's products to the muxer in their place in the packet
  // order; waits for the sound with wait, or when the order grew too long.
  bool Deliver(bool wait);

  bool Emit(int slot, AVPacket* packet, AVRational tb);
  bool WriteNow(int slot, AVPacket* packet, AVRational tb);
  bool MaybeWriteHeader(bool force);
  void UpdateProgress(int64_t us) {
    if (us > control_.currentUs.load(std::memory_order_relaxed))
      control_.currentUs.store(us, std::memory_order_relaxed);
  }

  const std::vector<TaskInput>& inputs_;
  const TaskOutput& out_;
  const OutputOptionSet& o_;
  int task_;
  TaskControl& control_;
  const TaskHooks& hooks_;
  std::string error_;

  Muxer mux_;
  bool wantVideo_ = false, wantAudio_ = false, copySubtitles_ = false;
  const AVCodec* vcodec_ = nullptr;
  const AVCodec* acodec_ = nullptr;

  // Merge: start of the current input on the output timeline.
  int64_t offsetUs_ = 0;
  // Length of the whole output in microseconds, over all inputs. The checks test for > 0, so zero
  // and negative values both mean no limit.
  int64_t outLimitUs_ = -1;

  // Video state.
  AVRational outRate_{25, 1};
  AVPixelFormat vformat_ = AV_PIX_FMT_NONE;
  FilterGraph vgraph_;
  AVCodecContext* venc_ = nullptr;
  // The encoder's facts read by this thread, copied when it opens: once it
  // runs on its own thread the context is that thread's.
  struct VideoFacts {
    int width = 0, height = 0;
    AVRational timeBase{1, 1};
    bool fixedQuality = false;
    int quality = 0;
  } video_;
  std::unique_ptr<PictureEncoder> pictures_;
  HookBridge inputHook_, outputHook_;
  // The lowest frame number the encoder may still be given, which is the last number sent plus
  // one. It differs from a plain count if the numbers ever skip.
  int64_t videoFramesOut_ = 0;
  // Once set it stays set: pictures are still pulled from the graph but thrown away, and later
  // inputs are opened without video decoding.
  bool videoGivenUp_ = false;
  bool videoLimitReached_ = false;

  // Sound state.
  class SoundOut : public SoundBranch::Output {
   public:
    SoundOut(Pipeline& p, bool replay) : p_(p), replay_(replay) {}
    bool Packet(AVPacket* packet, AVRational tb) override {
      return replay_ ? p_.WriteNow(kAudio, packet, tb) : p_.Emit(kAudio, packet, tb);
    }
    bool Opened(const AVCodecContext* encoder) override {
      p_.slotTb_[kAudio] = encoder->time_base;
      return p_.MaybeWriteHeader(false);
    }
    void Progress(int64_t us) override {
      if (!p_.venc_) p_.UpdateProgress(us);
    }

   private:
    Pipeline& p_;
    bool replay_;
  };
  std::unique_ptr<SoundBranch> sound_;
  SoundOut soundHere_{*this, false}, soundReplay_{*this, true};

  // Muxing.
  bool headerWritten_ = false;
  int streamOf_[kSlots] = {-1, -1, -1};
  AVRational slotTb_[kSlots] = {{1, 1}, {1, 1}, {1, 1}};
  std::vector<std::pair<int, AVPacket*>> pending_;
  // After the header, while sound commands or pictures are out: the packets
  // in the order one thread would have written them, a null packet standing
  // for the products of the next posted sound command, or with pictures set,
  // for the packets of the next posted picture.
  struct Ordered {
    int slot = kAudio;
    PacketPtr packet;
    AVRational tb{1, 1};
    bool pictures = false;
  };
  std::deque<Ordered> order_;
  bool orderFailed_ = false;
  std::vector<std::string> warnings_;  // what the inputs skipped, one line each
};

TaskResult Pipeline::Run() {
  TaskResult result;
  bool ok = Setup();
  bool stopAll = false;
  for (size_t k = 0; ok && k < inputs_.size() && !stopAll; ++k) {
    ok = RunInput(k, k + 1 == inputs_.size(), &stopAll);
  }
  // A stop can also end a read of the input part-way, which then fails.
  if (control_.stop.load()) {
    mux_.Abort();
    return result;  // stopped: neither flag
  }
  if (ok && venc_) ok = EncodeVideo(nullptr);
  if (ok) ok = Deliver(true);
  if (ok && sound_) ok = SoundHere(SoundCommand(SoundCommand::Kind::Flush));
  if (ok) ok = MaybeWriteHeader(true);
  if (ok && !venc_ && !aenc()) ok = Fail("The output file would hold no stream: nothing was decoded");
  if (!ok && !orderFailed_) {
    // This failure comes after everything still in the packet order; a
    // failure of the sound there came first and is the one to report.
    std::string later = error_;
    error_.clear();
    if (Deliver(true)) error_ = later;
  }
  if (ok) {
    // Everything is muxed, so the encoders are done with. Closing them (x264
    // ends its frame threads and frees its lookahead) takes about as long as
    // the sync of the finished file, and the two need nothing of each other.
    std::thread release;
    try {
      release = std::thread([this] { ReleaseEncoders(); });
    } catch (const std::system_error&) {
      ReleaseEncoders();
    }
    std::string err;
    ok = mux_.Finish(&err) || Fail(err);
    if (release.joinable()) release.join();
  }
  if (!ok) {
    mux_.Abort();
    result.failed = true;
    result.error = error_.empty() ? "Conversion failed" : error_;
    return result;
  }
  result.finished = true;
  for (const std::string& w : warnings_) result.warning += (result.warning.empty() ? "" : "; ") + w;
  return result;
}

bool Pipeline::Setup() {
  std::string err;
  if (!mux_.Prepare(out_.path, o_.format, &err)) return Fail(err);
  const AVOutputFormat* fmt = mux_.format();

  bool anyVideo = false, anyAudio = false;
  for (const TaskInput& in : inputs_) {
    if (in.videoStream >= 0 && !in.options.noVideo) anyVideo = true;
    if (in.audioStream >= 0) anyAudio = true;
  }
  // Containers whose default picture codec is an image (an audio file's
  // cover art) take pictures only when an encoder is asked for.
  wantVideo_ = anyVideo && !o_.noVideo &&
               (!o_.videoCodec.empty() ||
                (fmt->video_codec != AV_CODEC_ID_NONE && !IsImageCodec(fmt->video_codec)));
  wantAudio_ = anyAudio && (!o_.audioCodec.empty() || fmt->audio_codec != AV_CODEC_ID_NONE);
  if (wantVideo_) {
    vcodec_ = FindOutputEncoder(fmt, o_.videoCodec, AVMEDIA_TYPE_VIDEO, &err);
    if (!vcodec_) return Fail(err);
  }
  if (wantAudio_) {
    acodec_ = FindOutputEncoder(fmt, o_.audioCodec, AVMEDIA_TYPE_AUDIO, &err);
    if (!acodec_) return Fail(err);
  }
  outLimitUs_ = o_.durationUs;
  if (wantAudio_)
    sound_ = std::make_unique<SoundBranch>(inputs_, o_, acodec_, mux_.needsGlobalHeader(), outLimitUs_);
  if (!wantVideo_ && !wantAudio_) return Fail("The output file would hold no stream");

  // Subtitles of a single input: copied where the container stores them.
  const TaskInput& first = inputs_.front();
  if (inputs_.size() == 1 && first.subtitleStream >= 0 && !o_.noSubtitles) {
    const StreamFacts& s = first.streams[first.subtitleStream];
    bool storable = s.codecpar && mux_.CanStore(s.codecId);
    if (o_.subtitleCodec == "copy")
      copySubtitles_ = storable;
    else if (o_.subtitleCodec.empty())
      copySubtitles_ = storable && fmt->subtitle_codec != AV_CODEC_ID_NONE;
  }

  if (o_.frameRate) {
    outRate_ = *o_.frameRate;
  } else {
    for (const TaskInput& in : inputs_)
      if (in.frameRate.num > 0 && in.frameRate.den > 0) {
        outRate_ = in.frameRate;
        break;
      }
  }
  if (vcodec_) outRate_ = SnapFrameRate(vcodec_, outRate_);

  if (!mux_.Open(&err)) return Fail(err);
  if (o_.packetSize) mux_.SetOption("packetsize", *o_.packetSize);
  if (o_.muxRate) mux_.SetOption("muxrate", *o_.muxRate);
  if (o_.muxPreloadUs) mux_.SetOption("preload", *o_.muxPreloadUs);
  mux_.SetMaxDelay(700000);  // the ffmpeg tool's default interleaving delay
  return true;
}

bool Pipeline::RunInput(size_t k, bool last, bool* stopAll) {
  const TaskInput& in = inputs_[k];
  OpenOptions open;
  open.decodeVideo = wantVideo_ && !videoGivenUp_ && !in.options.noVideo && in.videoStream >= 0;
  open.decodeAudio = wantAudio_;
  open.passSubtitles = copySubtitles_;
  open.stop = &control_.stop;
  open.decoderThreads = control_.threadShare;
  std::string err;
  std::unique_ptr<InputSource> source = in.probed ? in.probed->Take(open) : nullptr;
  if (!source) source = OpenInput(in.name, open, &err);
  if (!source) return Fail(err.empty() ? "Cannot open '" + in.name + "'" : err);
  const int64_t start = in.options.startUs;
  if (start > 0) {
    int r = source->seek(start);
    if (r < 0) return Fail("Cannot seek in '" + in.name + "': " + source->lastError());
  }
  const int64_t limit = in.options.durationUs;
  const double inRate = in.frameRate.num > 0 ? av_q2d(in.frameRate) : av_q2d(outRate_);
  const int64_t frameUs = static_cast<int64_t>(1e6 / (inRate > 0 ? inRate : 25));

  bool videoActive = open.decodeVideo;
  bool audioActive = open.decodeAudio && in.audioStream >= 0;
  bool videoDone = !videoActive, audioDone = !audioActive;
  int64_t videoEnd = 0, audioEnd = 0, lastVideoRel = -frameUs;
  int skipped = 0;

  auto reader = std::make_unique<ReadAhead>(*source);
  ReadAhead::Item item;
  while (!(videoDone && audioDone)) {
    if (control_.stop.load(std::memory_order_relaxed)) {
      *stopAll = true;
      return true;
    }
    if (!Deliver(false)) return false;
    reader->Next(&item);
    int r = item.result;
    if (r == AVERROR_EOF) break;
    if (r < 0) {
      if (r == AVERROR_INVALIDDATA && ++skipped <= kMaxSkippedErrors) continue;
      const std::string& why = item.error;
      return Fail("Read error in '" + in.name + "': " + (why.empty() ? AvErrorText(r) : why));
    }
    if (item.kind == InputItem::Kind::Video && item.frame && !videoDone) {
      int64_t rel = item.ptsUs == AV_NOPTS_VALUE ? lastVideoRel + frameUs : item.ptsUs - start;
      lastVideoRel = rel;
      if (rel < 0) continue;
      if ((limit > 0 && rel >= limit) || (outLimitUs_ > 0 && offsetUs_ + rel >= outLimitUs_)) {
        videoDone = true;
        continue;
      }
      if (!VideoFrame(item.frame.get(), offsetUs_ + rel, k)) return false;
      videoEnd = std::max(videoEnd, rel + frameUs);
      if (videoLimitReached_) videoDone = true;
    } else if (item.kind == InputItem::Kind::Audio && item.frame && !audioDone) {
      const AVFrame* f = item.frame.get();
      int64_t rel = item.ptsUs == AV_NOPTS_VALUE ? audioEnd : item.ptsUs - start;
      int64_t len = f->sample_rate > 0 ? av_rescale(f->nb_samples, 1000000, f->sample_rate) : 0;
      if (rel + len <= 0) continue;
      if ((limit > 0 && rel >= limit) || (outLimitUs_ > 0 && offsetUs_ + rel >= outLimitUs_)) {
        audioDone = true;
        continue;
      }
      SoundCommand c(SoundCommand::Kind::Frame, offsetUs_);
      c.frame = std::move(item.frame);
      c.relUs = rel;
      if (!Sound(std::move(c))) return false;
      audioEnd = std::max(audioEnd, rel + len);
    } else if (item.kind == InputItem::Kind::Subtitle && item.packet && copySubtitles_ &&
               item.stream == in.subtitleStream) {
      AVPacket* p = av_packet_clone(item.packet.get());
      if (!p) continue;
      int64_t base = offsetUs_ - start;
      if (p->pts != AV_NOPTS_VALUE) p->pts += base;
      if (p->dts != AV_NOPTS_VALUE) p->dts += base;
      bool keep = p->pts == AV_NOPTS_VALUE || (p->pts >= 0 && (outLimitUs_ <= 0 || p->pts < outLimitUs_));
      // A line still shown at the end of the output ends with it.
      if (keep && outLimitUs_ > 0 && p->pts != AV_NOPTS_VALUE && p->pts + p->duration > outLimitUs_)
        p->duration = outLimitUs_ - p->pts;
      bool ok = !keep || Emit(kSubtitle, p, kMicros);
      av_packet_free(&p);
      if (!ok) return false;
    }
  }

  reader.reset();  // nothing more is needed from this input
  // Skipping damage keeps a conversion going, but it is no plain success.
  std::string damage = source->damageReport();
  if (skipped > 0)
    damage += (damage.empty() ? in.name + ": " : "; ") + std::to_string(skipped) + " damaged packets skipped";
  if (!damage.empty()) warnings_.push_back(damage);
  int64_t segment = std::max(videoEnd, audioEnd);
  if (limit > 0) segment = std::min(segment, limit);
  // Pictures: the graph ends at the end of this input's part (later inputs
  // follow seamlessly), for the last input at its last picture.
  if (vgraph_.built()) {
    int64_t endUs = offsetUs_ + (last ? std::min(videoEnd, segment) : segment);
    vgraph_.Close(endUs);
    if (!DrainVideoGraph()) return false;
    vgraph_.Reset();
  }
  if (sound_) {
    SoundCommand c(SoundCommand::Kind::EndInput, offsetUs_);
    c.segmentUs = segment;
    c.last = last;
    if (!Sound(std::move(c))) return false;
  }
  offsetUs_ += segment;
  if (outLimitUs_ > 0 && offsetUs_ >= outLimitUs_) *stopAll = true;
  return true;
}

// ---- pictures --------------------------------------------------------------

bool Pipeline::VideoFrame(const AVFrame* decoded, int64_t ptsUs, size_t k) {
  FramePtr frame(av_frame_alloc());
  if (!frame || av_frame_ref(frame.get(), decoded) < 0) return Fail("Out of memory");
  frame->pts = ptsUs;
  if (hooks_.input && out_.switches.VideoInputHook) {
    AVFrame* f = frame.release();
    std::string err;
    bool ok = inputHook_.Run(hooks_.input, task_, &f, &err);
    frame.reset(f);
    if (!ok) return Fail(err);
  }
  if (!vgraph_.Accepts(frame.get())) {
    if (vgraph_.built()) {
      // The picture changed shape: finish the old graph's frames first.
      vgraph_.Close(ptsUs);
      if (!DrainVideoGraph()) return false;
    }
    if (vformat_ == AV_PIX_FMT_NONE)
      vformat_ = ChoosePixelFormat(vcodec_, static_cast<AVPixelFormat>(frame->format), o_.pixelFormat);
    std::vector<std::string> parts;
    const TaskInput& in = inputs_[k];
    if (!in.options.videoFilters.empty()) parts.push_back(in.options.videoFilters);
    if (!o_.videoFilters.empty()) parts.push_back(o_.videoFilters);
    if (o_.width > 0 && o_.height > 0)
      parts.push_back("scale=" + std::to_string(o_.width) + ":" + std::to_string(o_.height));
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(vformat_);
    if (desc && (desc->log2_chroma_w || desc->log2_chroma_h)) {
      // A subsampled encoder cannot take an odd size: round down to even.
      parts.push_back(std::string("scale=") + (desc->log2_chroma_w ? "trunc(iw/2)*2" : "iw") + ":" +
                      (desc->log2_chroma_h ? "trunc(ih/2)*2" : "ih"));
    }
    if (venc_) {
      // Later inputs of a join (or a changed picture) are brought to the size
      // the encoder was opened with.
      parts.push_back("scale=" + std::to_string(video_.width) + ":" + std::to_string(video_.height));
    }
    char fps[64];
    std::snprintf(fps, sizeof fps, "fps=%d/%d", outRate_.num, outRate_.den);
    parts.push_back(fps);
    std::string chain;
    for (const std::string& p : parts) chain += (chain.empty() ? "" : ",") + p;
    std::string err;
    if (!vgraph_.BuildVideo(frame.get(), in.frameRate, chain, vformat_, control_.threadShare, &err))
      return Fail(err);
  }
  int r = vgraph_.Push(frame.get());
  if (r < 0) return Fail("Filter error: " + AvErrorText(r));
  return DrainVideoGraph();
}

bool Pipeline::DrainVideoGraph() {
  for (;;) {
    FramePtr f(av_frame_alloc());
    if (!f) return Fail("Out of memory");
    int r = vgraph_.Pull(f.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail("Filter error: " + AvErrorText(r));
    if (videoGivenUp_ || videoLimitReached_) continue;
    if (!venc_ && !OpenVideo(f.get())) return false;
    // The encoder counts in frames of the output rate.
    int64_t pts = av_rescale_q(f->pts, vgraph_.timeBase(), video_.timeBase);
    if (pts < videoFramesOut_) continue;  // a duplicate at a join
    if (outLimitUs_ > 0 && av_rescale_q(pts, video_.timeBase, kMicros) >= outLimitUs_) {
      videoLimitReached_ = true;
      continue;
    }
    f->pts = pts;
    f->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed quantiser is read from each picture, not from the context.
    if (video_.fixedQuality) f->quality = video_.quality;
    if (hooks_.output && out_.switches.VideoOutputHook) {
      AVFrame* raw = f.release();
      std::string err;
      bool ok = outputHook_.Run(hooks_.output, task_, &raw, &err);
      f.reset(raw);
      if (!ok) return Fail(err);
    }
    if (!EncodeVideo(f.get())) return false;
    videoFramesOut_ = pts + 1;
    control_.videoFrames.fetch_add(1, std::memory_order_relaxed);
    UpdateProgress(av_rescale_q(pts + 1, video_.timeBase, kMicros));
  }
}

bool Pipeline::OpenVideo(const AVFrame* first) {
  VideoEncoderParams p;
  p.width = first->width;
  p.height = first->height;
  p.pixelFormat = static_cast<AVPixelFormat>(first->format);
  p.frameRate = outRate_;
  p.sample = first;
  if (o_.aspect) {
    AVRational sar = av_mul_q(*o_.aspect, AVRational{p.height, p.width});
    av_reduce(&sar.num, &sar.den, sar.num, sar.den, 65535);
    p.sampleAspect = sar;
  } else {
    p.sampleAspect = first->sample_aspect_ratio.num > 0 ? first->sample_aspect_ratio
                                                        : vgraph_.sampleAspect();
  }
  std::string err;
  if (!OpenVideoEncoder(vcodec_, p, o_, mux_.needsGlobalHeader(), &venc_, &err)) return Fail(err);
  video_.width = venc_->width;
  video_.height = venc_->height;
  video_.timeBase = venc_->time_base;
  video_.fixedQuality = (venc_->flags & AV_CODEC_FLAG_QSCALE) != 0;
  video_.quality = venc_->global_quality;
  slotTb_[kVideo] = venc_->time_base;
  return MaybeWriteHeader(false);
}

bool Pipeline::EncodeVideo(AVFrame* frame) {
  if (headerWritten_) return PostVideo(frame);
  // Until the header is written the encoder runs here.
  PictureEncoder::Result encoded = PictureEncoder::Encode(venc_, frame);
  for (PacketPtr& p : encoded.packets)
    if (!Emit(kVideo, p.get(), video_.timeBase)) return false;
  return encoded.error.empty() || Fail(encoded.error);
}

bool Pipeline::PostVideo(AVFrame* frame) {
  FramePtr copy;
  if (frame) {
    copy.reset(av_frame_clone(frame));
    if (!copy) return Fail("Out of memory");
  }
  if (!pictures_) pictures_ = std::make_unique<PictureEncoder>(venc_);
  Ordered o;
  o.pictures = true;
  order_.push_back(std::move(o));
  pictures_->Post(std::move(copy));
  return Deliver(false);
}

// ---- sound -----------------------------------------------------------------

bool Pipeline::SoundHere(const SoundCommand& command) {
  return sound_->Run(command, soundHere_) || Fail(sound_->error());
}

bool Pipeline::Sound(SoundCommand command) {
  if (!headerWritten_) return SoundHere(command);
  order_.push_back(Ordered{});
  sound_->Post(std::move(command));
  return Deliver(false);
}

bool Pipeline::Deliver(bool wait) {
  while (!order_.empty()) {
    Ordered& front = order_.front();
    if (front.packet) {
      PacketPtr p = std::move(front.packet);
      const int slot = front.slot;
      const AVRational tb = front.tb;
      order_.pop_front();
      if (!WriteNow(slot, p.get(), tb)) {
        orderFailed_ = true;
        return false;
      }
      continue;
    }
    const bool mustWait = wait || order_.size() > kMaxOrdered ||
                          (sound_ && sound_->outstanding() > kMaxSoundCommands) ||
                          (pictures_ && pictures_->outstanding() > kMaxPostedPictures);
    const bool pictures = front.pictures;
    auto write = [this](AVPacket* p) { return WriteNow(kVideo, p, video_.timeBase); };
    const BranchReplay r =
        pictures ? pictures_->ReplayNext(write, mustWait) : sound_->ReplayNext(soundReplay_, mustWait);
    if (r == BranchReplay::NotReady) return true;
    order_.pop_front();
    if (r == BranchReplay::Failed) {
      orderFailed_ = true;
      return Fail(pictures ? pictures_->error() : sound_->error());
    }
  }
  return true;
}

// ---- muxing ----------------------------------------------------------------

bool Pipeline::MaybeWriteHeader(bool force) {
  if (headerWritten_) return true;
  bool videoReady = !wantVideo_ || videoGivenUp_ || venc_;
  bool audioReady = !wantAudio_ || aenc();
  if (!force && !(videoReady && audioReady)) {
    if (pending_.size() < kMaxPendingPackets) return true;
    // A stream that has not started by now: sound starts from the facts,
    // pictures are left out.
    if (wantAudio_ && !aenc() && !SoundHere(SoundCommand(SoundCommand::Kind::Start, offsetUs_)))
      return false;
    if (headerWritten_) return true;
    if (wantVideo_ && !venc_) videoGivenUp_ = true;
  }
  if (!venc_ && !aenc()) return true;  // nothing to write yet; Run reports it
  if (wantVideo_ && !venc_) videoGivenUp_ = true;
  if (venc_) {
    uint32_t tag = 0;
    if (!o_.videoTag.empty()) {
      if (o_.videoTag.size() <= 4) {
        char t[4] = {' ', ' ', ' ', ' '};
        std::memcpy(t, o_.videoTag.data(), o_.videoTag.size());
        tag = MKTAG(t[0], t[1], t[2], t[3]);
      } else {
        tag = static_cast<uint32_t>(std::strtoul(o_.videoTag.c_str(), nullptr, 0));
      }
    }
    streamOf_[kVideo] = mux_.AddStream(venc_, tag);
  }
  if (aenc()) streamOf_[kAudio] = mux_.AddStream(aenc(), 0);
  if (copySubtitles_) {
    const TaskInput& in = inputs_.front();
    streamOf_[kSubtitle] = mux_.AddCopiedStream(in.streams[in.subtitleStream].codecpar, kMicros);
    slotTb_[kSubtitle] = kMicros;
  }
  for (int s = 0; s < kSlots; ++s)
    if ((s == kVideo && venc_ && streamOf_[s] < 0) || (s == kAudio && aenc() && streamOf_[s] < 0))
      return Fail("Cannot add a stream to the output file");
  std::string err;
  if (!mux_.CloseStreams(&err)) return Fail(err);
  headerWritten_ = true;
  for (auto& [slot, p] : pending_) {
    bool ok = streamOf_[slot] < 0 || mux_.Write(p, streamOf_[slot], slotTb_[slot], &err);
    av_packet_free(&p);
    if (!ok) {
      pending_.clear();
      return Fail(err);
    }
  }
  pending_.clear();
  return true;
}

bool Pipeline::Emit(int slot, AVPacket* packet, AVRational tb) {
  if (!headerWritten_) {
    AVPacket* copy = av_packet_alloc();
    if (!copy) return Fail("Out of memory");
    av_packet_move_ref(copy, packet);
    // Queued packets are kept in their slot's time base.
    if (av_cmp_q(tb, slotTb_[slot]) != 0) av_packet_rescale_ts(copy, tb, slotTb_[slot]);
    pending_.emplace_back(slot, copy);
    return MaybeWriteHeader(false);
  }
  if (!order_.empty()) {
    // Behind sound still being made: it waits for its turn.
    Ordered o;
    o.slot = slot;
    o.packet.reset(av_packet_alloc());
    if (!o.packet) return Fail("Out of memory");
    av_packet_move_ref(o.packet.get(), packet);
    o.tb = tb;
    order_.push_back(std::move(o));
    return Deliver(false);
  }
  return WriteNow(slot, packet, tb);
}

bool Pipeline::WriteNow(int slot, AVPacket* packet, AVRational tb) {
  if (streamOf_[slot] < 0) {
    av_packet_unref(packet);
    return true;
  }
  std::string err;
  if (!mux_.Write(packet, streamOf_[slot], tb, &err)) return Fail(err);
  return true;
}

// Picks the first stream of a kind unless a later one is strictly larger, or has more channels;
// ties stay with the earlier one. Of 640x480, 1280x720 and 1280x720 the second wins. Cover art is
// never chosen. A stream's index must equal its position in the vector, as it is used to look up
// the best so far.
int FirstStream(const std::vector<StreamFacts>& streams, AVMediaType type) {
  int best = -1;
  for (const StreamFacts& s : streams) {
    if (s.type != type || s.attachedPicture) continue;
    if (best < 0) best = s.index;
    // The opener prefers the largest picture / most channels; so do we.
    const StreamFacts& b = streams[best];
    if (type == AVMEDIA_TYPE_VIDEO && s.width * s.height > b.width * b.height) best = s.index;
    if (type == AVMEDIA_TYPE_AUDIO && s.channels > b.channels) best = s.index;
  }
  return best;
}

}  // namespace

bool TranscodeTask::ProbeInput(const std::string& name, const std::string& optionText,
                               TaskInput* out, std::string* error) {
  InstallFfmpegLog();
  TaskInput in;
  in.name = name;
  in.optionText = optionText;
  if (!ParseInputOptions(optionText, &in.options, error)) return false;
  OpenOptions open;
  open.decodeVideo = !in.options.noVideo;
  open.decoderThreads = 1;  // only to see that they open: no thread pools
  std::string err;
  std::unique_ptr<InputSource> source = OpenInput(name, open, &err);
  if (!source) {
    *error = err.empty() ? "Cannot open '" + name + "'" : err;
    return false;
  }
  in.streams = source->streams();
  in.durationUs = source->durationUs();
  if (!in.options.noVideo) in.videoStream = FirstStream(in.streams, AVMEDIA_TYPE_VIDEO);
  in.audioStream = FirstStream(in.streams, AVMEDIA_TYPE_AUDIO);
  if (in.videoStream >= 0) in.frameRate = in.streams[in.videoStream].frameRate;
  int sub = FirstStream(in.streams, AVMEDIA_TYPE_SUBTITLE);
  if (sub >= 0 && in.streams[sub].codecpar) {
    // The streams' parameters belong to the source, which may close before
    // the run.
    in.subtitleStream = sub;
    in.subtitleParameters = std::shared_ptr<AVCodecParameters>(
        avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    avcodec_parameters_copy(in.subtitleParameters.get(), in.streams[sub].codecpar);
  }
  for (StreamFacts& s : in.streams) s.codecpar = nullptr;
  if (in.subtitleStream >= 0) in.streams[in.subtitleStream].codecpar = in.subtitleParameters.get();
  if (source->reopenable()) in.probed = std::make_shared<ProbedSource>(std::move(source));
  *out = std::move(in);
  return true;
}

std::unique_ptr<InputSource> ProbedSource::Take(const OpenOptions& options) {
  std::unique_ptr<InputSource> source = std::move(source_);
  if (source && !source->Reopen(options)) source.reset();
  return source;
}

// output_ is replaced only after every check has passed, so a failed call keeps the previous
// output settings.
bool TranscodeTask::SetOutput(const std::string& path, const std::string& optionText,
                              const TOutputOptions& switches, std::string* error) {
  InstallFfmpegLog();
  TaskOutput out;
  out.path = path;
  out.optionText = optionText;
  out.switches = switches;
  out.switches.Options = optionText;
  if (!ParseOutputOptions(optionText, &out.options, error)) return false;
  // The first known input rate, from the inputs present at this call, goes to the target preset;
  // 0/1 tells it that none is known.
  AVRational inputRate{0, 1};
  for (const TaskInput& in : inputs_)
    if (in.frameRate.num > 0) {
      inputRate = in.frameRate;
      break;
    }
  // Runs before the muxer is probed, because it works on the same options that supply the format.
  if (!ApplyTargetPreset(inputRate, &out.options, error)) return false;
  // The container and encoders must exist now, not when the task runs.
  Muxer probe;
  if (!probe.Prepare(path, out.options.format, error)) return false;
  out.set = true;
  output_ = std::move(out);
  return true;
}

// An output limit is returned as it stands, even if the inputs are shorter. Otherwise the parts
// add up: a 60 s input started at 10 s with its own limit of 20 s counts as min(50, 20) = 20 s.
// One input with neither a known length nor a limit makes the whole unknown, -1.
int64_t TranscodeTask::TotalDurationUs() const {
  if (output_.options.durationUs > 0) return output_.options.durationUs;
  int64_t total = 0;
  for (const TaskInput& in : inputs_) {
    int64_t d = in.durationUs >= 0 ? std::max<int64_t>(0, in.durationUs - in.options.startUs) : -1;
    if (in.options.durationUs > 0) d = d < 0 ? in.options.durationUs : std::min(d, in.options.durationUs);
    if (d < 0) return -1;
    total += d;
  }
  return total;
}

TaskResult TranscodeTask::Run(int taskIndex, TaskControl& control, const TaskHooks& hooks) const {
  InstallFfmpegLog();
  TaskResult result;
  // Also covers a task without inputs, which Setup relies on when it takes inputs_.front().
  if (!output_.set || inputs_.empty()) {
    result.failed = true;
    result.error = "The task has no output";
    return result;
  }
  // A new pipeline for every run means nothing carries over from an earlier one. It refers to this
  // task's inputs and output, so the task must not be changed until Run returns.
  Pipeline pipeline(inputs_, output_, taskIndex, control, hooks);
  return pipeline.Run();
}

}  // namespace tess::media
