/*
 * Scales and converts a decoded frame into a BGR bitmap in one swscale pass. The scaling context
 * and the colour settings last given to it are kept between calls, so a run of like frames sets
 * them up once.
 */
#include "media/frame_bitmap.h"

#include <string_view>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tess::media {

FrameBitmapConverter::FrameBitmapConverter(int scaleFlags) : flags_(scaleFlags) {}

FrameBitmapConverter::~FrameBitmapConverter() { sws_freeContext(sws_); }

bool FrameBitmapConverter::Convert(const AVFrame* frame, Bitmap& bmp, int width, int height, int bits) {
  // Rejected input leaves bmp untouched, as Resize comes only after the context is ready.
  if (!frame || !frame->data[0] || frame->width <= 0 || frame->height <= 0 || width <= 0 || height <= 0)
    return false;
  const bool bgra = bits == 32;
  const AVPixelFormat src = static_cast<AVPixelFormat>(frame->format);
  SwsContext* ctx = sws_getCachedContext(sws_, frame->width, frame->height, src, width, height,
                                         bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, flags_, nullptr, nullptr,
                                         nullptr);
  if (!ctx) return false;
  // -1 equals no colour space or range worked out below, so the next YUV frame applies its
  // settings again.
  if (ctx != sws_) colorspace_ = range_ = -1;
  sws_ = ctx;

  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(src);
  // RGB sources need no YUV matrix, so they skip this step.
  if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
    const int cs = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
    int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (cs != colorspace_ || range != range_) {
      int* inv = nullptr;
      int* table = nullptr;
      int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
      if (sws_getColorspaceDetails(sws_, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                   &saturation) >= 0) {
        // yuvj formats are full range by definition: keep what swscale chose.
        if (desc->name && std::string_view(desc->name).substr(0, 4) == "yuvj") range = srcRange;
        // Only the source's matrix and range change; the other values go back as they were read.
        sws_setColorspaceDetails(sws_, sws_getCoefficients(cs), range, table, dstRange, brightness, contrast,
                                 saturation);
      }
      colorspace_ = cs;
      range_ = range;
    }
  }

  bmp.Resize(width, height, bgra ? 32 : 24);
  uint8_t* dstData[4] = {bmp.Data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {bmp.Stride(), 0, 0, 0};
  // swscale returns the rows it wrote, so a partly filled bitmap counts as failure.
  return sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dstData, dstStride) == height;
}

}  // namespace tess::media
