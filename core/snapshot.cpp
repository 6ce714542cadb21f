#include "core/snapshot.h"

#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/number_format.h"
#include "core/settings_file.h"

namespace tess {

namespace {

bool ParsePositive(const std::string& text, int& out) {
  const std::optional<int32_t> v = ParseInt32(text);
  if (!v || *v <= 0) return false;
  out = *v;
  return true;
}

std::string LowerTail(const std::string& s, size_t n) {
  std::string t = s.size() >= n ? s.substr(s.size() - n) : s;
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

double Hermite(double t) {
  t = std::fabs(t);
  return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

// For each output position along one axis: the first source index and the
// normalised weights of the source pixels it takes.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<double>> weights;
};

Taps MakeTaps(int from, int to) {
  Taps taps;
  taps.first.resize(size_t(to));
  taps.weights.resize(size_t(to));
  const double scale = double(from) / to;
  const double widen = std::max(1.0, scale);
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    int lo = static_cast<int>(std::floor(centre - widen)) + 1;
    int hi = static_cast<int>(std::ceil(centre + widen)) - 1;
    lo = std::clamp(lo, 0, from - 1);
    hi = std::clamp(hi, lo, from - 1);
    std::vector<double> w;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      w.push_back(Hermite((s - centre) / widen));
      sum += w.back();
    }
    if (sum <= 0) {  // a centre on the very edge: take the nearest pixel
      const int nearest = std::clamp(static_cast<int>(std::lround(centre)), 0, from - 1);
      lo = nearest;
      w.assign(1, 1.0);
      sum = 1.0;
    }
    for (double& x : w) x /= sum;
    taps.first[size_t(i)] = lo;
    taps.weights[size_t(i)] = std::move(w);
  }
  return taps;
}

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The whole picture file or nothing under `path`.
void WriteWhole(const std::string& path, const unsigned char* bytes, size_t size) {
  if (path.empty()) throw SnapshotWriteError("no file name");
  errno = 0;
  if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes), size)))
    throw SnapshotWriteError(path + ": " + std::strerror(errno != 0 ? errno : EIO));
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Kept free of objects with destructors between setjmp and longjmp.
bool CompressJpeg(const Bitmap& picture, int quality, unsigned char* row, unsigned char** out,
                  unsigned long* outSize, char* message) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  if (setjmp(err.jump)) {
    std::strncpy(message, err.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = JDIMENSION(picture.Width());
  cinfo.image_height = JDIMENSION(picture.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const int bpp = picture.BytesPerPixel();
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = picture.Row(int(cinfo.next_scanline));
    for (int x = 0; x < picture.Width(); ++x) {
      row[3 * x + 0] = src[bpp * x + 2];
      row[3 * x + 1] = src[bpp * x + 1];
      row[3 * x + 2] = src[bpp * x + 0];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

void Put16(std::vector<unsigned char>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

}  // namespace

std::optional<int> SnapshotAspectWidth(int height, const std::string& aspectText) {
  const size_t open = aspectText.find('(');
  const size_t close = aspectText.find(')', open == std::string::npos ? 0 : open);
  if (height <= 0 || open == std::string::npos || close == std::string::npos) return std::nullopt;
  const std::string inner = aspectText.substr(open + 1, close - open - 1);
  const size_t colon = inner.find(':');
  int a = 0, b = 0;
  if (colon == std::string::npos || !ParsePositive(inner.substr(0, colon), a) ||
      !ParsePositive(inner.substr(colon + 1), b))
    return std::nullopt;
  const std::optional<int64_t> w = RoundHalfEven(double(height) * a / b);
  if (!w || *w < 2 || *w > 65536) return std::nullopt;
  return static_cast<int>(*w & ~int64_t(1));
}

Bitmap To24Bit(const Bitmap& source) {
  if (source.BitsPerPixel() == 24) return source;
  Bitmap out(source.Width(), source.Height(), 24);
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.Row(y);
    uint8_t* d = out.Row(y);
    for (int x = 0; x < source.Width(); ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
  }
  return out;
}

Bitmap ResampleHermite(const Bitmap& source, int width, int height) {
  if (source.Empty() || width <= 0 || height <= 0) return Bitmap{};
  const Bitmap src = To24Bit(source);
  const Taps across = MakeTaps(src.Width(), width);
  const Taps down = MakeTaps(src.Height(), height);
  // Across first into a row buffer of doubles, then down.
  std::vector<double> mid(size_t(width) * 3 * size_t(src.Height()));
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* s = src.Row(y);
    double* m = &mid[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      const auto& w = across.weights[size_t(x)];
      const int first = across.first[size_t(x)];
      double acc[3] = {0, 0, 0};
      for (size_t k = 0; k < w.size(); ++k)
        for (int c = 0; c < 3; ++c) acc[c] += w[k] * s[3 * (first + int(k)) + c];
      for (int c = 0; c < 3; ++c) m[3 * x + c] = acc[c];
    }
  }
  Bitmap out(width, height, 24);
  for (int y = 0; y < height; ++y) {
    const auto& w = down.weights[size_t(y)];
    const int first = down.first[size_t(y)];
    uint8_t* d = out.Row(y);
    for (int x = 0; x < width * 3; ++x) {
      double acc = 0;
      for (size_t k = 0; k < w.size(); ++k) acc += w[k] * mid[size_t(first + int(k)) * width * 3 + size_t(x)];
      d[x] = Clamp8(acc);
    }
  }
  return out;
}

std::string SnapshotDefaultName(int position, const std::tm& local) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "(%04d-%02d-%02d %02d.%02d.%02d)", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return "Title" + std::to_string(position) + stamp;
}

std::string SnapshotFileName(const std::string& confirmed, int filterIndex) {
  const std::string ext = filterIndex == 1 ? ".jpg" : ".bmp";
  const size_t slash = confirmed.rfind('/');
  const std::string base = slash == std::string::npos ? confirmed : confirmed.substr(slash + 1);
  if (base.size() > ext.size() && LowerTail(base, ext.size()) == ext) return confirmed;
  return confirmed + ext;
}

SnapFormat SnapshotFormatOf(const std::string& fileName) {
  return LowerTail(fileName, 4) == ".bmp" ? SnapFormat::Bmp : SnapFormat::Jpeg;
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void WriteJpeg(const Bitmap& picture, const std::string& path, int quality) {
  if (picture.Empty()) throw SnapshotWriteError("no picture");
  std::vector<unsigned char> row(size_t(picture.Width()) * 3);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = CompressJpeg(picture, quality, row.data(), &bytes, &size, message);
  if (!ok) {
    std::free(bytes);
    throw SnapshotWriteError(std::string("JPEG: ") + message);
  }
  try {
    WriteWhole(path, bytes, size);
  } catch (...) {
    std::free(bytes);
    throw;
  }
  std::free(bytes);
}

void WriteBmp24(const Bitmap& source, const std::string& path) {
  if (source.Empty()) throw SnapshotWriteError("no picture");
  const Bitmap picture = To24Bit(source);
  const uint32_t stride = uint32_t(picture.Stride());
  const uint32_t pixels = stride * uint32_t(picture.Height());
  std::vector<unsigned char> b;
  b.reserve(54 + pixels);
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + pixels);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(picture.Width()));
  Put32(b, uint32_t(picture.Height()));  // positive: rows bottom-up
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);  // no compression
  Put32(b, pixels);
  Put32(b, 2835);  // 72 dpi
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = picture.Height() - 1; y >= 0; --y) b.insert(b.end(), picture.Row(y), picture.Row(y) + stride);
  WriteWhole(path, b.data(), b.size());
}

void WriteSnapshot(const Bitmap& picture, const std::string& path) {
  if (SnapshotFormatOf(path) == SnapFormat::Bmp)
    WriteBmp24(picture, path);
  else
    WriteJpeg(picture, path, 100);
}

}  // namespace tess
