/*
 * Turns one list item and the window's settings into the FFmpeg option texts and file names of a
 * transcoding task. BuildTaskOptions runs a Builder, which collects size, rates, codecs and
 * extension in working fields, lets the rules of the output extension override them, and then
 * writes them out in order. BuildOutput has to run before BuildInput, because the input options of
 * a merge reuse the filter chain. The item is changed on the way: a size of -1 is replaced by the
 * source's, and encoder names are lower-cased.
 */
#include "core/option_builder.h"

#include "core/dvd_source.h"
#include "core/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tess {
namespace {

// Numbers in option texts use a point whatever the locale.
std::string DecimalText(double value) { return FormatGeneral(value); }

std::string IntText(int64_t value) { return std::to_string(value); }

// Infinite, NaN or oversized values become 0.
int64_t RoundEven(double value) { return RoundHalfEven(value).value_or(0); }

// 0 when the text is not a number.
double ReadDecimal(const std::string& text) { return ParseDecimal(text).value_or(0); }

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void ReplaceAll(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

// "occurs within": a substring test that an empty text never passes.
bool OccursWithin(const std::string& needle, const std::string& hay) {
  return !needle.empty() && hay.find(needle) != std::string::npos;
}

// Unlike OccursWithin, an empty needle counts as found here.
bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// An aspect the -aspect option can take: a positive finite number or a:b of
// two positive numbers.
bool IsUsableAspect(const std::string& text) {
  // "16:9" passes because both sides are positive; "0:9" and "16:" do not, as a side that is no
  // number reads as 0.
  auto colon = text.find(':');
  if (colon == std::string::npos) return ReadDecimal(text) > 0;
  return ReadDecimal(text.substr(0, colon)) > 0 && ReadDecimal(text.substr(colon + 1)) > 0;
}

// An encoder text that names no encoder.
bool IsNoEncoder(const std::string& e) { return e.empty() || e == "-1" || e == "smart fit" || e == "default"; }

// The filter takes the new frame size and then the picture's place in it: 720 x 480 with 60 rows
// above and below gives "pad=720:600:0:60:black".
std::string MakePadFilter(int width, int height, int top, int bottom, int left, int right) {
  return "pad=" + IntText(int64_t(width) + left + right) + ":" + IntText(int64_t(height) + top + bottom) + ":" +
         IntText(left) + ":" + IntText(top) + ":black";
}

// Made for a single build: it keeps references to the item and the context, which must outlive it,
// and Build moves the result out.
class Builder {
 public:
  Builder(TDVDItem& item, const OptionContext& ctx) : it_(item), ctx_(ctx) {}

  TaskOptions Build() {
    BuildOutput();
    BuildInput();
    return std::move(result_);
  }

 private:
  void AddEncoderOption(std::string option) {
    // Commas become points so that numbers suit FFmpeg. A text with -vf is left alone, because
    // there commas separate the filters.
    if (!Contains(option, "-vf")) ReplaceAll(option, ',', '.');
    opts_ += " " + option;
  }

  void AddVideoFilter(std::string filter) {
    if (filter.empty()) return;
    // A comma would start a new filter in the chain, so each call may pass just one filter.
    ReplaceAll(filter, ',', '.');
    if (!chain_.empty()) chain_ += ",";
    chain_ += filter;
  }

  std::string AacEncoderName() const { return ctx_.HasLibfaac ? "libfaac" : "aac"; }

  static std::string VideoRateOption(int64_t bitsPerSecond) {
    // Integer division cuts to whole kbit/s: 1,234,567 gives "-b:v 1234k".
    return "-b:v " + IntText(bitsPerSecond / 1000) + "k";
  }

  // Norm 1 gives the PAL frame and norm 2 the NTSC one. With another index the target size and the
  // prefix keep their values, so FFmpeg gets the bare target name.
  void SetTargetSizeByNorm(bool vcd) {
    if (ctx_.NormIndex == 1) {
      tw_ = vcd ? 352 : 720;
      th_ = vcd ? 288 : 576;
      prefix_ = "pal-";
    } else if (ctx_.NormIndex == 2) {
      tw_ = vcd ? 352 : 720;
      th_ = vcd ? 240 : 480;
      prefix_ = "ntsc-";
    }
  }

  void DiscTarget() {
    // -target brings its own frame rate; an empty fr_ keeps a later -r from overriding it.
    fr_.clear();
    targetSw_ = scaleSw_ = true;
    std::string name = ext_ == ".vcd" ? "vcd" : ext_ == ".svcd" ? "svcd" : "dvd";
    if (name == "dvd" && acodec_ == "mp2") acodec_ = "aac";
    if (name != "svcd") SetTargetSizeByNorm(name == "vcd");
    else if (ctx_.NormIndex == 1) prefix_ = "pal-";
    else if (ctx_.NormIndex == 2) prefix_ = "ntsc-";
    // The output frame becomes the norm's, not the item's: a DVD with norm 1 gets 720 x 576.
    // KeepAspect, which scaleSw_ forces to run when there is a picture, copies this into size_ for
    // the scale filter.
    ow_ = tw_;
    oh_ = th_;
    AddEncoderOption("-target " + prefix_ + name);
  }

  void MpegTarget() {
    fr_.clear();
    targetSw_ = true;
    std::string name = "vcd";
    // Sources up to 352 x 288 go to the VCD target, larger ones to DVD: 640 x 360 is too wide and
    // becomes "dvd".
    if (iw_ > 352 || ih_ > 288) {
      name = "dvd";
      if (acodec_ == "mp2") acodec_ = "mp3";
    }
    SetTargetSizeByNorm(name == "vcd");
    AddEncoderOption("-target " + prefix_ + name);
    // With source and output of equal size no padding is asked for. The comparison uses the full
    // source picture, since the crop is applied later and switches scaling on again by itself.
    if (iw_ == ow_ && ih_ == oh_) targetSw_ = scaleSw_ = false;
  }

  void DvdTarget() {
    fr_.clear();
    targetSw_ = true;
    if (acodec_ == "mp2") acodec_ = "ac3";
    SetTargetSizeByNorm(false);
    AddEncoderOption("-target " + prefix_ + "dvd");
    if (iw_ == ow_ && ih_ == oh_) targetSw_ = scaleSw_ = false;
  }

  // Runs after the item's values are in the working fields and before -ac, -ar, -r and the codecs
  // are written, so an assignment here replaces the item's choice. Options added directly, such as
  // -f, come ahead of those.
  void PerExtensionRules() {
    // A reference, so assigning ext_ changes x as well. The else-if chain is what keeps a new
    // value from being tested against the later branches.
    const std::string& x = ext_;
    if (x == ".flv" || x == ".swf") {
      if (sr_ != "11025" && sr_ != "22050" && sr_ != "44100") sr_ = "44100";
    } else if (x == ".ogg") {
      acodec_ = "libvorbis";
      vcodec_ = "libtheora";
    } else if (x == ".psp") {
      AddEncoderOption("-f psp");
      vcodec_ = "mpeg4";
      acodec_ = AacEncoderName();
      size_ = "320x240";
      ow_ = 320;
      oh_ = 240;
      scaleSw_ = true;
      sr_ = "24000";
      fr_ = "15000/1001";
      // From here on ext_ is the ending of the file name, so "clip" becomes "clip_psp.mp4", and
      // later tests see this text instead of ".psp".
      ext_ = "_psp.mp4";
    } else if (x == ".ipod") {
      vcodec_ = "mpeg4";
      acodec_ = AacEncoderName();
      size_ = "320x240";
      ow_ = 320;
      oh_ = 240;
      scaleSw_ = true;
      if (fr_.empty()) fr_ = "15000/1001";
      ext_ = "_ipod.mp4";
    } else if (x == ".mp4") {
      acodec_ = AacEncoderName();
      // Only fills a gap: an encoder chosen for .mp4 is kept, whereas .mkv replaces it with
      // libx264.
      if (vcodec_.empty()) vcodec_ = "libx264";
    } else if (x == ".m4v") {
      acodec_ = AacEncoderName();
    } else if (x == ".mov") {
      if (ctx_.AudioEncoderIndex == 0) acodec_ = AacEncoderName();
    } else if (x == ".rm10") {
      vcodec_ = "rv10";
      ext_ = "_rv10.rm";
    } else if (x == ".rm") {
      vcodec_ = "rv20";
      ext_ = "_rv20.rm";
    } else if (x == ".webm") {
      AddEncoderOption("-f webm");
      vcodec_ = "libvpx";
      acodec_ = "libvorbis";
    } else if (x == ".wmv") {
      vcodec_ = "wmv2";
      acodec_ = "wmav2";
    } else if (x == ".mkv") {
      vcodec_ = "libx264";
    } else if (x == ".wma") {
      AddEncoderOption("-vn");
      acodec_ = "wmav2";
    } else if (x == ".3gp" || x == ".3g2") {
      chan_ = "1";
      sr_ = "8000";
      // The general audio rate was added earlier; FFmpeg uses the last -b:a it reads, so this one
      // counts.
      AddEncoderOption("-b:a 12.2k");
    } else if (x == ".dv") {
      // The DV encoder takes only its norm's rate, which the picture's
      // height names: 480 lines are NTSC, 576 lines PAL.
      // NTSC DV is 4:1:1 sampled.
      fr_.clear();
      if (!size_.empty() && oh_ == 480) {
        fr_ = "30000/1001";
        AddEncoderOption("-pix_fmt yuv411p");
      } else if (!size_.empty() && oh_ == 576) {
        fr_ = "25";
      }
    } else if (OccursWithin(x, ".vcd.svcd.dvd")) {
      // ".dv" also occurs within that text, so its own branch has to stay ahead of this one.
      DiscTarget();
    } else if (OccursWithin(x, ".mpg") && (ctx_.NormIndex == 1 || ctx_.NormIndex == 2)) {
      // Without a norm an .mpg output gets no -target and keeps the item's settings.
      MpegTarget();
    } else if (x == ".vob") {
      DvdTarget();
    }
  }

  // Keeps the display aspect inside the output frame by padding the (cropped)
  // input picture before it is scaled to the output size.
  void KeepAspect() {
    // d is the display aspect to preserve: the DVD title's own, else the source's decimal text,
    // else width by height of the input picture. r is the shape of the output frame, and the
    // difference between the two decides the bars.
    const std::string dvdAspect = DVDAspectText(it_.TitleInfo.AspectCode);
    double d = 0;
    if (dvdAspect != "Unknown") {
      d = dvdAspect == "TV(4:3)" ? 4.0 / 3.0 : 16.0 / 9.0;
    } else {
      d = ReadDecimal(it_.SourceAspect);
      if (d <= 0 && ih_ > 0) d = double(iw_) / ih_;
    }
    const bool haveR = ow_ > 0 && oh_ > 0;
    const double r = haveR ? double(ow_) / oh_ : 0;
    if (haveR) aspect_ = DecimalText(r);

    std::string pad;
    if (targetSw_ && cropped_) {
      tw_ = iw_;
      th_ = ih_;
      aspect_ = (Contains(ext_, "vcd") || Contains(ext_, "dvd") || Contains(ext_, "vob")) ? "" : DecimalText(d);
      if (haveR && d > 0) {
        if (iw_ < ih_) {
          int64_t v = RoundEven(ih_ * d / r - iw_);
          int p = int(2 * (std::llabs(v) / 4));
          if (p > 0) pad = MakePadFilter(iw_, ih_, 0, 0, p, p);
        } else {
          int64_t v = RoundEven(iw_ / d * r - ih_);
          // Half the missing rows go to each side, rounded down to an even number. A 640 x 360
          // crop at 16:9 for a 720 x 480 frame needs 540 rows, so v = 180 and p = 90.
          int p = int(2 * (std::llabs(v) / 4));
          if (p > 0) pad = MakePadFilter(iw_, ih_, p, p, 0, 0);
        }
      }
    } else if (targetSw_) {
      // The pad applies to the input picture, so the input size stands where a
      // target size would give a frame FFmpeg refuses. No target, no pad.
      if (haveR && d > 0 && tw_ > 0 && th_ > 0 && ih_ > 0) {
        const double w = iw_, h = ih_;
        // The steps amount to a padded height of h * d / r. A 720 x 480 title at 16:9 for 720 x
        // 576 (r = 1.25) has w2 = 853, m = 480 and m / inner = 682.4, so v = 202 and p = 100:
        // "pad=720:680:0:100:black".
        int64_t w2 = RoundEven(h * d);
        if (w2 > 0) {
          int64_t m = RoundEven(h / (w2 / d) * h);
          double inner = h / (w2 / r);
          if (inner != 0) {
            int64_t v = RoundEven(m / inner) - ih_;
            int p = int(2 * (v / 4));
            if (p > 0) pad = MakePadFilter(int(w), ih_, p, p, 0, 0);
          }
        }
      }
    } else if (iw_ > ih_) {
      if (haveR && d > 0) {
        if (RoundEven(ow_ / d) > oh_) {
          // At full output width the picture would be too high, so bars go left and right. 640 x
          // 480 at 4:3 for 1280 x 720 needs 853 columns: v = 213, p = 106, and the padded frame is
          // 852 x 480. A negative v adds no pad.
          int64_t v = RoundEven(iw_ / d * r) - iw_;
          int p = int(2 * (v / 4));
          if (p > 0) pad = MakePadFilter(iw_, ih_, 0, 0, p, p);
        } else {
          // The picture fits the output width, so bars go above and below. 1920 x 1080 at 16:9 for
          // 640 x 480 needs 1440 rows: v = 360, p = 180.
          int64_t v = RoundEven(ih_ * d / r) - ih_;
          int p = int(2 * (v / 4));
          if (p > 0) pad = MakePadFilter(iw_, ih_, p, p, 0, 0);
        }
      }
    } else {
      if (haveR && it_.SourceHeight > 0) {
        double s = double(it_.SourceWidth) / it_.SourceHeight;
        // k is 1 when the display aspect equals the stored shape, and differs for non-square
        // pixels. For 480 x 640 at 0.75 into 640 x 480, p0 = (853.3 - 480) / 2, rounded to 187,
        // and p = 186. The test below avoids dividing by zero.
        double k = d - s + 1;
        if (k != 0) {
          int64_t p0 = RoundEven((r * ih_ - k * iw_) / k / 2);
          int p = int(2 * (p0 / 2));
          if (p > 0) pad = MakePadFilter(iw_, ih_, 0, 0, p, p);
        }
      }
    }
    if (!pad.empty()) {
      AddVideoFilter(pad);
      // Tells the aspect step that the picture has changed shape, so the title's own aspect is no
      // longer written.
      padAdded_ = true;
    }
    // A disc target may have replaced the output size, and the scale filter reads size_.
    if (ow_ > 0 && oh_ > 0) size_ = IntText(ow_) + "x" + IntText(oh_);
  }

  std::string OutputFileName() const {
    std::string folder = ctx_.OutputFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string base = it_.OutputName;
    auto slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    auto taken = [&](const std::string& name) {
      // A null TakenNames and an empty FileExists are both allowed and simply take no part in the
      // test.
      if (ctx_.TakenNames && ctx_.TakenNames->count(name)) return true;
      return ctx_.FileExists && ctx_.FileExists(name);
    };
    std::string name = folder + base + ext_;
    // If "a.mp4" is taken, "a_(new_1).mp4" is tried, then "a_(new_2).mp4", until a name is neither
    // in the set nor reported as existing.
    for (int k = 1; taken(name); ++k) name = folder + base + "_(new_" + IntText(k) + ")" + ext_;
    return name;
  }

  // Works through numbered steps whose order matters: later ones read fields that earlier ones
  // set, and the options appear in the text in the order they are added.
  void BuildOutput() {
    TDVDItem& it = it_;
    // 1, 2
    if (it.Width == -1) it.Width = it.SourceWidth;
    if (it.Height == -1) it.Height = it.SourceHeight;
    ext_ = Lower(it.Format);
    iw_ = it.SourceWidth;
    ih_ = it.SourceHeight;
    // False for items without a size, such as plain sound. They get no frame rate or video bit
    // rate, and -vn later on.
    const bool picture = it.Width + it.Height > 0;

    // 3 channels
    if (it.Channels <= 0) {
      // More than two channels are mixed down to 2, so 6 gives "2". With no known count chan_
      // stays empty and -ac is left out.
      if (it.SourceChannels >= 3) chan_ = "2";
      else if (it.SourceChannels >= 1) chan_ = IntText(it.SourceChannels);
    } else {
      chan_ = it.Channels >= 3 ? "2" : IntText(it.Channels);
    }
    // 4 volume
    if (it.Volume != -1) AddEncoderOption("-vol " + IntText(it.Volume));
    // 5 sample rate
    sr_ = IntText(it.SampleRate > 0 ? it.SampleRate : it.SourceSampleRate);
    // 6 size
    if (it.Width > 0 && it.Height > 0) {
      size_ = IntText(it.Width) + "x" + IntText(it.Height);
      ow_ = it.Width;
      oh_ = it.Height;
    }
    // 7 frame rate
    if (picture) {
      if (it.FrameRate > 0) {
        fr_ = DecimalText(it.FrameRate);
      } else {
        // Only source rates from 12 to below 30 are kept, cut to two decimals: 23.976 becomes
        // "23.97" and 25 stays "25". Others, such as 50, become 23.97.
        double f = it.SourceFrameRate;
        // The small allowance keeps a rate stored as 29.97 from dropping to 29.96.
        if (f >= 12 && f < 30) fr_ = DecimalText(std::trunc(f * 100 + 1e-7) / 100);
        else fr_ = "23.97";
      }
    }
    // 8 aspect
    aspect_ = (it.AspectRatio.empty() || it.AspectRatio == "Auto") ? it.SourceAspect : it.AspectRatio;
    // 9 video rate, on the encoder names as the profile and panel gave them
    if (picture) {
      const std::string& ve = it.VideoEncoder;
      const bool h264Encoder = ve == "H264" || ve == "AVC1";
      if (ctx_.VbrChecked) {
        // The VBR switch outranks any bit rate, including one set in the item.
        const char* q = ctx_.VbrIndex == 0 ? "0.01" : ctx_.VbrIndex == 1 ? "4" : ctx_.VbrIndex == 2 ? "100" : "0";
        AddEncoderOption(std::string("-qscale ") + q + " ");
      } else if (it.VideoBitrate > 0) {
        AddEncoderOption(VideoRateOption(it.VideoBitrate));
      } else if (ctx_.DvdMode) {
        AddEncoderOption(h264Encoder ? "-b:v 3000k" : VideoRateOption(RoundEven(it.SourceVideoBitrate * 0.8)));
      } else if (Contains(it.SourceVideoCodec, "h264") || Contains(it.SourceVideoCodec, "avc")) {
        // A source in H.264 gets half as much again, 2,000,000 becoming "3000k", unless the
        // encoder text is "-1", which keeps the source rate.
        AddEncoderOption(ve == "-1" ? VideoRateOption(it.SourceVideoBitrate)
                                    : VideoRateOption(RoundEven(it.SourceVideoBitrate * 1.5)));
      } else {
        // H.264 output from another codec gets 0.65 of the source rate: 2,000,000 becomes "1300k".
        AddEncoderOption(h264Encoder ? VideoRateOption(RoundEven(it.SourceVideoBitrate * 0.65))
                                     : VideoRateOption(it.SourceVideoBitrate));
      }
    }
    // 10 audio rate
    if (it.AudioBitrate >= 64000 && it.AudioBitrate <= 192000)
      AddEncoderOption("-b:a " + IntText(it.AudioBitrate / 1000) + "k");
    else
      AddEncoderOption("-b:a 128k");
    // 11 encoder write-back
    for (std::string* e : {&it.VideoEncoder, &it.AudioEncoder}) {
      // Must come after the video rate step, which compares the encoder names in upper case and
      // looks for "-1".
      if (*e == "-1" || *e == "Smart Fit") e->clear();
      *e = Lower(*e);
    }
    // Tested on the lower-cased name, as IsNoEncoder knows only lower-case texts. An empty codec
    // writes no -c:a, which leaves the choice to FFmpeg.
    acodec_ = IsNoEncoder(it.AudioEncoder) ? "" : it.AudioEncoder;
    vcodec_ = IsNoEncoder(it.VideoEncoder) ? "" : it.VideoEncoder;
    // 12
    PerExtensionRules();
    // 13-15
    if (!chan_.empty()) AddEncoderOption("-ac " + chan_);
    // An unknown source rate stands here as "0" and writes no -ar.
    if (!sr_.empty() && ReadDecimal(sr_) > 0) AddEncoderOption("-ar " + sr_);
    if (!fr_.empty()) AddEncoderOption("-r " + fr_);
    // 16-18 audio codec
    if (acodec_ == "dts") acodec_ = "dca";
    else if (acodec_ == "mp3") acodec_ = "libmp3lame";
    if (!acodec_.empty()) AddEncoderOption("-c:a " + acodec_);
    if (acodec_ == "aac") AddEncoderOption("-astrict experimental");
    // 19-20 video codec
    if (vcodec_ == "xvid") {
      vcodec_ = "libxvid";
    } else if (vcodec_ == "x264" || vcodec_ == "h264") {
      vcodec_ = "libx264";
    } else if (vcodec_ == "divx") {
      // Cleared so that the general -c:v below does not follow the complete DivX option with a
      // second codec.
      vcodec_.clear();
      AddEncoderOption("-c:v mpeg4 -tag:v DIVX -vstrict unofficial");
      if (fr_.empty()) AddEncoderOption("-r 15000/1001");
    }
    if (!vcodec_.empty()) AddEncoderOption("-c:v " + vcodec_);
    // 21 disc target names
    if (OccursWithin(ext_, ".vcd.svcd.dvd") && ext_ != ".dv")
      ext_ = "_" + Lower(ctx_.NormText) + "_" + ext_.substr(1) + ".mpg";
    // 22 crop; a rectangle without width or height cuts nothing
    const int cw = it.CropEditRight - it.CropEditLeft;
    const int ch = it.CropEditBottom - it.CropEditTop;
    cropped_ = it.Cropped && cw > 0 && ch > 0;
    if (cropped_) {
      // A rectangle that covers the whole source needs no filter, but still counts as cropped for
      // the steps below.
      if (it.CropEditLeft > 0 || it.CropEditTop > 0 || it.CropEditRight < it.SourceWidth ||
          it.CropEditBottom < it.SourceHeight)
        AddVideoFilter("crop=" + IntText(cw) + ":" + IntText(ch) + ":" + IntText(it.CropEditLeft) + ":" +
                       IntText(it.CropEditTop));
      // From here the input picture is the cropped one, so padding is reckoned from it. Edges 100,
      // 60, 740 and 420 give "crop=640:360:100:60" and an input of 640 x 360.
      iw_ = cw;
      ih_ = ch;
      scaleSw_ = true;
    }
    // 23, 24 picture
    if (!picture) {
      AddEncoderOption("-vn ");
    } else if (iw_ != ow_ || ih_ != oh_ || scaleSw_ || ext_ == ".wmv" || ext_ == ".asf" || ext_ == ".avi") {
      KeepAspect();
    }
    // 25 aspect; the title's own aspect only where no pad changed the picture
    const std::string dvdAspect = DVDAspectText(it.TitleInfo.AspectCode);
    if (dvdAspect != "Unknown" && !cropped_ && it.Width == it.SourceWidth && it.Height == it.SourceHeight &&
        !padAdded_) {
      // Cuts "4:3" out of "TV(4:3)". This relies on each aspect text other than "Unknown" having
      // its ratio in brackets.
      auto open = dvdAspect.find('('), close = dvdAspect.find(')');
      aspect_ = dvdAspect.substr(open + 1, close - open - 1);
      AddEncoderOption("-aspect " + aspect_);
    } else if (!aspect_.empty() && IsUsableAspect(aspect_)) {
      AddEncoderOption("-aspect " + aspect_);
    }
    // 26 scale
    if (!size_.empty()) {
      // Wherever size_ is set it has the form WxH, so the x is found: "1280x720" becomes
      // "scale=1280:720". Scaling is added last, after crop and pad, because both of those count
      // in input pixels.
      std::string s = size_;
      s.replace(s.find('x'), 1, ":");
      AddVideoFilter("scale=" + s);
    }
    // 27, 28
    result_.OutputFileName = OutputFileName();
    result_.Output.Join = ctx_.MergeMode;
    // 29 duration; a merged input carries its own
    const int64_t length = it.EndTime - it.StartTime;
    // The range is in microseconds, so 90,500,000 gives "-t 90.5". An empty range writes no limit.
    if (!ctx_.MergeMode && length > 0) AddEncoderOption("-t " + DecimalText(length / 1e6));
    // 30 subtitles
    if (!ctx_.DvdMode) {
      // For files index 1 means "Disable". In DVD mode the index counts tracks instead, and the
      // input URL carries the stream's id.
      if (it.SubtitleIndex == 1) AddEncoderOption("-sn");
      else if (ext_ == ".mkv") AddEncoderOption("-c:s copy");
    }
    // 31 filter chain; a merged input carries its own
    if (!ctx_.MergeMode && !chain_.empty()) AddEncoderOption("-vf \"" + chain_ + "\"");
    // 32
    if (vcodec_ == "libx264" && ctx_.ProcessorCount > 1) AddEncoderOption("-threads " + IntText(ctx_.ProcessorCount));
    // 33 hooks: effects work on the smaller of the two pictures. A flip or
    // mirror happens in the hook too, so it switches one on by itself.
    const bool effects = it.Brightness || it.Mosaic || it.Contrast || it.Saturation || it.Blur || it.Sharpen ||
                         it.Emboss || it.Noise || it.OldFilm || it.Red || it.Green || it.Blue || ctx_.FlipOrMirror;
    if (effects && picture) {
      // An output larger than the source puts the hook on the input, as with 320 x 240 going to
      // 1280 x 720; equal sizes use the output hook. The 64-bit products cannot overflow.
      if (int64_t(it.SourceWidth) * it.SourceHeight < int64_t(it.Width) * it.Height)
        result_.Output.VideoInputHook = true;
      else
        result_.Output.VideoOutputHook = true;
    }
    result_.Output.Options = opts_;
  }

  void BuildInput() {
    result_.InputFileName = it_.InputName;
    std::string in;
    const std::string& name = it_.InputName;
    auto slash = name.rfind('/');
    auto dot = name.rfind('.');
    // The point must lie behind the last slash, or a folder such as "disc.1/clip" would pass for
    // an extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      const std::string ext = Lower(name.substr(dot + 1));
      static const char* const audioOnly[] = {"aac", "ac3", "mp2", "mp3", "wav", "wma", "mka", "au", "aiff", "flac"};
      // Keeps a cover picture inside a sound file from being taken for its video stream.
      if (std::find(std::begin(audioOnly), std::end(audioOnly), ext) != std::end(audioOnly)) in += " -vn";
    }
    in += " -ss " + DecimalText(it_.StartTime / 1e6);
    // When merging, each input is cut and filtered before joining, so its length and chain stand
    // here. BuildOutput leaves both out under the same flag.
    if (ctx_.MergeMode) {
      const int64_t length = it_.EndTime - it_.StartTime;
      if (length > 0) in += " -t " + DecimalText(length / 1e6);
      if (!chain_.empty()) in += " -vf \"" + chain_ + "\"";
    }
    result_.InputOptions = in;
  }

  TDVDItem& it_;
  const OptionContext& ctx_;
  TaskOptions result_;
  std::string opts_, chain_;
  // ext_ starts as the item's lower-cased format, which selects the extension rules, and ends as
  // the suffix of the output file name.
  std::string chan_, sr_, size_, fr_, aspect_, acodec_, vcodec_, ext_, prefix_;
  // Input picture (the source, later the crop), output frame and the norm's target frame, as width
  // and height; 0 means not known.
  int iw_ = 0, ih_ = 0, ow_ = 0, oh_ = 0, tw_ = 0, th_ = 0;
  // scaleSw_ makes KeepAspect run even when the sizes agree, and targetSw_ selects its branches
  // for disc targets.
  bool scaleSw_ = false, targetSw_ = false, cropped_ = false, padAdded_ = false;
};

}  // namespace

TaskOptions BuildTaskOptions(TDVDItem& item, const OptionContext& context) {
  return Builder(item, context).Build();
}

}  // namespace tess
