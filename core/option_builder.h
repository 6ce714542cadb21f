// Turns one item into the option texts of one transcoder task: the input name
// and input options, the output file name, output options and switches.
//
// Widget-free: what the window's settings panel and output folder row hold is
// passed in as an OptionContext, read once per run. Every number written into
// an option text uses a point as decimal separator whatever the locale.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "core/item_model.h"
#include "media/transcoder.h"

namespace tess {

struct OptionContext {
  bool DvdMode = false;
  bool MergeMode = false;
  int NormIndex = 0;            // settings panel "Norm": 0 "Auto", 1 "PAL", 2 "NTSC"
  std::string NormText = "Auto";
  bool VbrChecked = false;      // "VBR_CHECK"
  int VbrIndex = 0;             // "Vbr_value": 0 "Highest", 1 "Medium", 2 "Lowest"
  int AudioEncoderIndex = 0;    // entry index of the panel's audio encoder list
  std::string OutputFolder;     // the output folder row
  int ProcessorCount = 1;
  bool HasLibfaac = false;      // the FFmpeg libraries hold an encoder "libfaac"
  bool FlipOrMirror = false;    // the edit window's flip or mirror is down
  // Whether a file of that name exists; null counts nothing as existing.
  std::function<bool(const std::string&)> FileExists;
  // Output names already given to earlier tasks of the same run.
  const std::set<std::string>* TakenNames = nullptr;
};

struct TaskOptions {
  std::string InputFileName;
  std::string InputOptions;
  std::string OutputFileName;
  media::TOutputOptions Output;  // Output.Options holds the output option text
};

// Builds both option records of one item. Writes back into the item what the
// build settles: Width/Height of -1 become the source size, and the encoder
// names are emptied of "-1"/"Smart Fit" and turned to lower case.
TaskOptions BuildTaskOptions(TDVDItem& item, const OptionContext& context);

}  // namespace tess
