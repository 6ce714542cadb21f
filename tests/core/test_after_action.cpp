// The after-conversion action by list entry, against a recording target.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/after_action.h"

namespace tess {
namespace {

// Performs nothing: each request is appended to calls in order, with its argument in the text, so
// comparing the whole list catches an extra, missing or reordered call. FileExists answers from
// files, which starts empty, so a file is gone unless a test inserts it.
struct RecordingTarget : AfterActionTarget {
  std::set<std::string> files;  // the files that exist
  std::string folder = "/home/u/Videos/";
  std::vector<std::string> calls;
  std::string OutputFolder() override { return folder; }
  bool FileExists(const std::string& f) override { return files.count(f) > 0; }
  void ShowFileSelected(const std::string& f) override { calls.push_back("select " + f); }
  void OpenFolder(const std::string& f) override { calls.push_back("open " + f); }
  void StartCloseTimer() override { calls.push_back("close timer"); }
  void ShutdownOrRestart(bool restart) override { calls.push_back(restart ? "restart" : "shut down"); }
};

TEST(AfterAction, EachEntryDoesItsAction) {
  const std::string last = "/home/u/Videos/b_mp4_Output_2.mp4";
  // Entry 3 is entry 2 followed by the close timer, in that order. Entries -1, 6 and 1000 lie
  // outside 0 to 5 and must call nothing.
  struct Case {
    int entry;
    bool lastExists;
    std::vector<std::string> calls;
  } cases[] = {
      {0, true, {}},
      {1, true, {"close timer"}},
      {2, true, {"select " + last}},
      {2, false, {"open /home/u/Videos/"}},  // deleted or moved since: the folder instead
      {3, true, {"select " + last, "close timer"}},
      {3, false, {"open /home/u/Videos/", "close timer"}},
      {4, true, {"restart"}},
      {5, true, {"shut down"}},
      {-1, true, {}},
      {6, true, {}},
      {1000, true, {}},
  };
  for (const Case& c : cases) {
    // A new target for each case keeps earlier calls out of the comparison.
    RecordingTarget t;
    if (c.lastExists) t.files.insert(last);
    RunAfterAction(c.entry, last, t);
    EXPECT_EQ(t.calls, c.calls) << "entry " << c.entry << (c.lastExists ? "" : ", file gone");
  }
}

// With "" as the last output the folder opens, though this target would answer that "" exists.
TEST(AfterAction, NoLastOutputOpensTheFolderWithoutAskingForAFile) {
  RecordingTarget t;
  t.files.insert("");  // an empty name must not count as a file
  RunAfterAction(2, "", t);
  EXPECT_EQ(t.calls, std::vector<std::string>{"open /home/u/Videos/"});
}

}  // namespace
}  // namespace tess
