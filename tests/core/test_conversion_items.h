// Items of the conversion tests: a file item as loading a file makes it,
// from the decoder's facts of the file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "core/item_model.h"
#include "core/number_format.h"
#include "media/decoder.h"

namespace tess::test {

// A file item as loading a file makes it, with the decoder's facts of the
// source; trimmed to its first lengthUs. No profile applied yet.
inline std::unique_ptr<TDVDItem> FileItemOf(const std::string& path, int number, int64_t lengthUs = 1000000) {
  auto item = std::make_unique<TDVDItem>();
  media::TFFDecoder dec;
  EXPECT_TRUE(dec.OpenFile(path)) << path;
  dec.SeekTo(0, 100000);
  EXPECT_TRUE(dec.DecodeNextFrame(-1));
  media::TFileStreamInfo file;
  dec.QueryFileInfo(file);
  media::TVideoStreamInfo v;
  dec.QueryVideoStream(0, v);
  media::TAudioStreamInfo a;
  dec.QueryAudioStream(0, a);
  item->TitleInfo.AspectCode = 999;
  item->Checked = true;
  item->InputName = path;
  std::string base = std::filesystem::path(path).filename().string();
  std::replace(base.begin(), base.end(), '.', '_');
  item->BaseName = item->OutputName = base + "_Output_" + std::to_string(number);
  item->SourceWidth = dec.FrameWidth();
  item->SourceHeight = dec.FrameHeight();
  item->SourceVideoCodec = v.CodecName;
  const int64_t rate = v.BitRate > 1000 && v.BitRate < 5000000 ? v.BitRate : file.BitRate;
  item->SourceVideoBitrate = rate > 0 ? rate / 1000 * 1000 : 0;
  item->SourceFrameRate = v.FrameRateDen ? double(v.FrameRateNum) / v.FrameRateDen : 0;
  item->SourceSampleRate = a.SampleRate;
  item->SourceAudioBitrate = a.BitRate;
  item->SourceChannels = a.Channels;
  item->SourceAspect = FormatGeneral(v.DisplayAspectRatio > 0 ? double(v.DisplayAspectRatio)
                                                              : double(dec.FrameWidth()) / dec.FrameHeight());
  item->Volume = -1;
  item->Duration = file.Duration;
  item->StartTime = 0;
  item->EndTime = lengthUs;
  dec.CloseFile();
  return item;
}

// The same, with the MP4 profile's H.264 and AAC at the given size and rates,
// 25 pictures a second and 44.1 kHz stereo.
inline std::unique_ptr<TDVDItem> Mp4ItemOf(const std::string& path, int number, int64_t lengthUs, int width,
                                           int height, int videoBitrate, int audioBitrate) {
  auto item = FileItemOf(path, number, lengthUs);
  item->Format = ".mp4";
  item->Width = width;
  item->Height = height;
  item->VideoBitrate = videoBitrate;
  item->FrameRate = 25;
  item->SampleRate = 44100;
  item->AudioBitrate = audioBitrate;
  item->Channels = 2;
  item->AudioEncoder = "AAC";
  item->VideoEncoder = "H264";
  return item;
}

}  // namespace tess::test
