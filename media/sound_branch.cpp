#include "media/sound_branch.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "media/encoder_setup.h"
#include "media/transcode_task.h"

namespace tess::media {

namespace {
// How far a sound frame's time may stray from the samples written before its
// input's sound is padded or cut to it (see SoundBranch::WriteSamples).
constexpr int64_t kAudioSyncToleranceUs = 40000;
}  // namespace

// Keeps a posted command's products for the pipeline's thread.
class SoundBranch::Collector : public SoundBranch::Output {
 public:
  explicit Collector(Result& result) : result_(result) {}
  bool Packet(AVPacket* packet, AVRational timeBase) override {
    Event e;
    e.kind = Event::Kind::Packet;
    e.packet.reset(av_packet_alloc());
    if (!e.packet) return false;
    av_packet_move_ref(e.packet.get(), packet);
    e.timeBase = timeBase;
    result_.events.push_back(std::move(e));
    return true;
  }
  bool Opened(const AVCodecContext*) override {
    Event e;
    e.kind = Event::Kind::Opened;
    result_.events.push_back(std::move(e));
    return true;
  }
  void Progress(int64_t us) override {
    if (!result_.events.empty() && result_.events.back().kind == Event::Kind::Progress) {
      result_.events.back().us = us;
      return;
    }
    Event e;
    e.kind = Event::Kind::Progress;
    e.us = us;
    result_.events.push_back(std::move(e));
  }

 private:
  Result& result_;
};

SoundBranch::~SoundBranch() {
  thread_.Stop();  // before anything the thread could reach goes
  avcodec_free_context(&aenc_);
  if (fifo_) av_audio_fifo_free(fifo_);
  av_packet_free(&packet_);
}

bool SoundBranch::Run(const SoundCommand& command, Output& out) {
  if (failed_) return false;
  if (!Execute(command, out)) {
    failed_ = true;
    return false;
  }
  return true;
}

SoundBranch::Result SoundBranch::RunPosted(SoundCommand& command) {
  Result result;
  Collector collector(result);
  // After a failure the rest is only answered: the pipeline stops at the
  // first failed result.
  result.failed = !Run(command, collector);
  return result;
}

SoundBranch::Replay SoundBranch::ReplayNext(Output& out, bool wait) {
  Result result;
  if (!thread_.Take(&result, wait)) return Replay::NotReady;
  for (Event& e : result.events) {
    switch (e.kind) {
      case Event::Kind::Packet:
        if (!out.Packet(e.packet.get(), e.timeBase)) return Replay::Failed;
        break;
      case Event::Kind::Opened:
        if (!out.Opened(aenc_)) return Replay::Failed;
        break;
      case Event::Kind::Progress:
        out.Progress(e.us);
        break;
    }
  }
  return result.failed ? Replay::Failed : Replay::Done;
}

bool SoundBranch::Execute(const SoundCommand& c, Output& out) {
  switch (c.kind) {
    case SoundCommand::Kind::Frame:
      return Frame(c.frame.get(), c.relUs, c.offsetUs, out);
    case SoundCommand::Kind::Start:
      return EnsureEncoder(nullptr, c.offsetUs, out);
    case SoundCommand::Kind::EndInput:
      if (graph_.built()) {
        graph_.Close(AV_NOPTS_VALUE);
        if (!DrainGraph(out)) return false;
        graph_.Reset();
      }
      if (!c.last) {
        // Sound of a joined input is cut or padded to its part so that the
        // next input starts in step with its pictures.
        if (!EnsureEncoder(nullptr, c.offsetUs, out)) return false;
        int64_t end = av_rescale(c.offsetUs + c.segmentUs, aenc_->sample_rate, 1000000);
        if (!PadSilenceTo(end, out)) return false;
        if (!EncodeFromFifo(false, out)) return false;
      }
      segmentAligned_ = false;  // the next input's first sound is placed at its time
      return true;
    case SoundCommand::Kind::Flush:
      return !aenc_ || EncodeFromFifo(true, out);
  }
  return false;
}

bool SoundBranch::EnsureEncoder(const AVFrame* sample, int64_t offsetUs, Output& out) {
  if (aenc_) return true;
  int rate = 0, channels = 0;
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  AVChannelLayout wanted{};
  if (sample) {
    rate = sample->sample_rate;
    format = static_cast<AVSampleFormat>(sample->format);
    av_channel_layout_copy(&wanted, &sample->ch_layout);
  } else {
    for (const TaskInput& in : inputs_)
      if (in.audioStream >= 0) {
        rate = in.streams[in.audioStream].sampleRate;
        channels = in.streams[in.audioStream].channels;
        break;
      }
    av_channel_layout_default(&wanted, channels > 0 ? channels : 2);
  }
  if (o_.channels) {
    av_channel_layout_uninit(&wanted);
    av_channel_layout_default(&wanted, *o_.channels);
  }
  if (wanted.nb_channels <= 0) av_channel_layout_default(&wanted, 2);
  if (o_.sampleRate) rate = *o_.sampleRate;
  if (rate <= 0) rate = 44100;
  AudioEncoderParams p;
  p.sampleRate = ChooseSampleRate(codec_, rate);
  p.sampleFormat = ChooseSampleFormat(codec_, format == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_FLTP : format);
  ChooseChannelLayout(codec_, wanted, &p.layout);
  av_channel_layout_uninit(&wanted);
  std::string err;
  bool ok = OpenAudioEncoder(codec_, p, o_, globalHeader_, &aenc_, &err);
  av_channel_layout_uninit(&p.layout);
  if (!ok) return Fail(err);
  fifo_ = av_audio_fifo_alloc(aenc_->sample_fmt, aenc_->ch_layout.nb_channels, 4096);
  if (!fifo_) return Fail("Out of memory");
  // Sound that starts late in a join begins where the task now stands.
  samplesWritten_ = samplesEncoded_ = av_rescale(offsetUs, aenc_->sample_rate, 1000000);
  if (outLimitUs_ > 0) limitSamples_ = av_rescale(outLimitUs_, aenc_->sample_rate, 1000000);
  return out.Opened(aenc_);
}

bool SoundBranch::Frame(const AVFrame* decoded, int64_t relUs, int64_t offsetUs, Output& out) {
  if (!EnsureEncoder(decoded, offsetUs, out)) return false;
  if (!graph_.Accepts(decoded)) {
    if (graph_.built()) {
      graph_.Close(AV_NOPTS_VALUE);
      if (!DrainGraph(out)) return false;
    }
    std::string desc;
    if (o_.volume && *o_.volume != 256) {
      char v[64];
      std::snprintf(v, sizeof v, "volume=%f", *o_.volume / 256.0);
      desc = v;
    }
    std::string err;
    if (!graph_.BuildAudio(decoded, desc, aenc_->sample_fmt, aenc_->sample_rate, aenc_->ch_layout, &err))
      return Fail(err);
  }
  FramePtr frame(av_frame_alloc());
  if (!frame || av_frame_ref(frame.get(), decoded) < 0) return Fail("Out of memory");
  // The graph counts in input samples, on the output timeline.
  frame->pts = av_rescale(offsetUs + relUs, decoded->sample_rate, 1000000);
  int r = graph_.Push(frame.get());
  if (r < 0) return Fail("Filter error: " + AvErrorText(r));
  return DrainGraph(out);
}

bool SoundBranch::DrainGraph(Output& out) {
  for (;;) {
    FramePtr f(av_frame_alloc());
    if (!f) return Fail("Out of memory");
    int r = graph_.Pull(f.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail("Filter error: " + AvErrorText(r));
    int64_t start = f->pts == AV_NOPTS_VALUE
                        ? samplesWritten_
                        : av_rescale_q(f->pts, graph_.timeBase(), AVRational{1, aenc_->sample_rate});
    if (!WriteSamples(f.get(), start, out)) return false;
    if (!EncodeFromFifo(false, out)) return false;
  }
}

bool SoundBranch::WriteSamples(const AVFrame* frame, int64_t start, Output& out) {
  int64_t count = frame->nb_samples;
  // Within an input the sound is taken as contiguous, as the ffmpeg tool
  // does, while its times stay within the tolerance of the samples written.
  // The tolerance is wider than one frame of the common codecs (AC-3 32 ms,
  // MP2/MP3 24-26 ms, AAC 21-23 ms at 44.1-48 kHz), so demuxers that guess
  // the times of a packet's later frames, containers that round times to
  // milliseconds and a clock that drifts slowly against the rate leave an
  // ordinary file's sound untouched; and narrower than the holes that matter,
  // such as the ~0.1 s of sound a DVD cell lacks before its last pictures,
  // which written back to back would put every later chapter's sound early.
  // The first sound of an input is always placed at its time.
  const int64_t tolerance = segmentAligned_ ? av_rescale(kAudioSyncToleranceUs, aenc_->sample_rate, 1000000) : 0;
  int64_t skip = 0;
  if (start > samplesWritten_ + tolerance) {
    // A hole in the sound: silence up to this frame's time.
    if (!PadSilenceTo(start, out)) return false;
  } else if (start < samplesWritten_ - tolerance) {
    // Sound that overlaps what is already written: its overlap is cut away.
    skip = std::min(count, samplesWritten_ - start);
  }
  // A frame cut away whole leaves the next one to be placed at its time, or
  // the end of an overlap would follow on up to the tolerance late.
  segmentAligned_ = skip < count;
  count -= skip;
  if (limitSamples_ >= 0) count = std::min(count, limitSamples_ - samplesWritten_);
  if (count <= 0) return true;
  const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
  const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
  const int channels = frame->ch_layout.nb_channels;
  void* planes[AV_NUM_DATA_POINTERS] = {nullptr};
  const int nPlanes = planar ? channels : 1;
  for (int i = 0; i < nPlanes; ++i)
    planes[i] = frame->extended_data[i] + skip * bytes * (planar ? 1 : channels);
  if (av_audio_fifo_write(fifo_, planes, static_cast<int>(count)) < count) return Fail("Out of memory");
  samplesWritten_ += count;
  return true;
}

bool SoundBranch::PadSilenceTo(int64_t sample, Output& out) {
  if (limitSamples_ >= 0) sample = std::min(sample, limitSamples_);
  while (samplesWritten_ < sample) {
    int n = static_cast<int>(std::min<int64_t>(sample - samplesWritten_, 4096));
    uint8_t** data = nullptr;
    if (av_samples_alloc_array_and_samples(&data, nullptr, aenc_->ch_layout.nb_channels, n,
                                           aenc_->sample_fmt, 0) < 0)
      return Fail("Out of memory");
    av_samples_set_silence(data, 0, n, aenc_->ch_layout.nb_channels, aenc_->sample_fmt);
    int w = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(data), n);
    av_freep(&data[0]);
    av_freep(&data);
    if (w < n) return Fail("Out of memory");
    samplesWritten_ += n;
    // A long hole is encoded as it is filled, not held whole in the fifo.
    if (av_audio_fifo_size(fifo_) >= 65536 && !EncodeFromFifo(false, out)) return false;
  }
  return true;
}

bool SoundBranch::Receive(Output& out) {
  for (;;) {
    int r = avcodec_receive_packet(aenc_, packet_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail("Audio encoding failed: " + AvErrorText(r));
    if (!out.Packet(packet_, aenc_->time_base)) return false;
  }
}

bool SoundBranch::EncodeFromFifo(bool flush, Output& out) {
  const bool anySize = aenc_->frame_size <= 0 ||
                       (aenc_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  const int chunk = aenc_->frame_size > 0 ? aenc_->frame_size : 1024;
  for (;;) {
    int have = av_audio_fifo_size(fifo_);
    if (have <= 0 || (have < chunk && !flush)) break;
    int n = std::min(have, chunk);
    if (!anySize && n < chunk && !flush) break;
    FramePtr f(av_frame_alloc());
    if (!f) return Fail("Out of memory");
    f->nb_samples = n;
    f->format = aenc_->sample_fmt;
    f->sample_rate = aenc_->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &aenc_->ch_layout);
    if (av_frame_get_buffer(f.get(), 0) < 0) return Fail("Out of memory");
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(f->extended_data), n);
    f->pts = samplesEncoded_;
    samplesEncoded_ += n;
    int r = avcodec_send_frame(aenc_, f.get());
    if (r < 0) return Fail("Audio encoding failed: " + AvErrorText(r));
    if (!Receive(out)) return false;
    out.Progress(av_rescale(samplesEncoded_, 1000000, aenc_->sample_rate));
  }
  if (flush) {
    int r = avcodec_send_frame(aenc_, nullptr);
    if (r < 0 && r != AVERROR_EOF) return Fail("Audio encoding failed: " + AvErrorText(r));
    if (!Receive(out)) return false;
  }
  return true;
}

}  // namespace tess::media
