// A file item as the conversion tests start from: a 4:3 picture at 25
// pictures a second, stereo sound at 44.1 kHz, 128 kb/s, the volume kept and
// the profile's encoders at their first entry. Each test sets what it is
// about on top.
#pragma once

#include <string>

#include "core/item_model.h"

namespace tess::testing {

inline TDVDItem FileItemFor(std::string input, std::string output, std::string format, int width, int height) {
  TDVDItem it;
  it.TitleInfo.AspectCode = 999;  // a file, not a DVD title
  it.InputName = std::move(input);
  it.OutputName = std::move(output);
  it.Format = std::move(format);
  it.SourceWidth = width;
  it.SourceHeight = height;
  it.Width = width;
  it.Height = height;
  it.FrameRate = 25;
  it.SourceFrameRate = 25;
  it.SampleRate = 44100;
  it.AudioBitrate = 128000;
  it.Channels = 2;
  it.Volume = -1;
  it.AudioEncoder = "-1";
  it.VideoEncoder = "-1";
  it.AspectRatio = "4:3";
  it.SourceAspect = "1.33333333333333";
  return it;
}

}  // namespace tess::testing
