// A picture file decoded back by the ffmpeg tools, independent of the
// writers under test: its codec, its size and its pixels as B, G, R.
#pragma once

#include <sstream>
#include <string>

#include "tests/media/fixture_paths.h"

namespace tess::test {

struct DecodedPicture {
  std::string Codec;  // "mjpeg", "bmp"; empty when the file does not decode
  int Width = 0, Height = 0;
  std::string Bgr;    // Width * Height * 3 bytes, rows top-down, no padding
  // The pixel at (x, y) as B, G, R.
  int At(int x, int y, int c) const { return static_cast<unsigned char>(Bgr[size_t(3 * (y * Width + x) + c)]); }
};

inline DecodedPicture DecodePicture(const std::string& file) {
  DecodedPicture d;
  int status = 0;
  std::string info = RunCapture("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
                                "-of csv=p=0 " + ShellQuote(file), &status);
  if (status != 0) return d;
  for (char& c : info)
    if (c == ',') c = ' ';
  std::istringstream in(info);
  in >> d.Codec >> d.Width >> d.Height;
  d.Bgr = RunCapture("ffmpeg -v error -i " + ShellQuote(file) + " -f rawvideo -pix_fmt bgr24 -", &status);
  if (status != 0 || d.Bgr.size() != size_t(d.Width) * d.Height * 3) d.Codec.clear();
  return d;
}

}  // namespace tess::test
