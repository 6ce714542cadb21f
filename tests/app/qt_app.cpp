/*
 * Registers the Qt environment for the test program and builds the callback sets a test passes to
 * TForm1: settings backed by a map, and start-up services that succeed and record what they were
 * asked to do. Several of the callbacks capture the MemorySettings or FakeDesktop that made them,
 * so that object must stay in place and outlive the window using it.
 */
#include "tests/app/qt_app.h"

#include "tests/support/qt_environment.h"
#include "widgets/skin.h"

namespace tess::testing {

namespace {
// The windows find their files (Load.gif, Help.html) in the build's program
// folder.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment("app_tests", [] {
  LoadPictureResources();
  SetProgramFolder(QStringLiteral(TESS_PROGRAM_DIR));
}));
}  // namespace

TSettingsAccess MemorySettings::Access() {
  TSettingsAccess s;
  s.ReadString = [this](const std::string& section, const std::string& key, const std::string& def) {
    auto it = values.find(section + "/" + key);
    return it == values.end() ? def : it->second;
  };
  // A write is logged even when the value is unchanged, so a test can clear writes and later prove
  // that nothing was stored.
  s.WriteString = [this](const std::string& section, const std::string& key, const std::string& value) {
    values[section + "/" + key] = value;
    writes.push_back(section + "/" + key + "=" + value);
  };
  return s;
}

TStartupServices FakeDesktop::Services() {
  TStartupServices s;
  s.CheckMediaLibraries = [](const QString&) { return true; };
  s.InitSdl = [] { return true; };
  s.LoadDvdLib = [](const QString&) { return true; };
  s.LoadCatalogue = [](const std::string&) {
    TFormat p;
    p.Name = "MP4 video";
    p.Format = ".mp4";
    p.CategoryID = 1;
    return std::vector<TFormat>{p};
  };
  s.ShowMessage = [this](const QString& text) { messages.push_back(text); };
  s.ChooseFolder = [this](QWidget*, const FolderRequest& request) {
    folderRequests.push_back(request);
    return folderToChoose;
  };
  // Read at call time, so changing today after Services() still takes effect.
  s.Today = [this] { return today; };
  s.OpenUrl = [this](const QString& u) { opened.push_back("url:" + u); return true; };
  s.OpenPath = [this](const QString& p) { opened.push_back("path:" + p); return true; };
  s.ShowFileSelected = [this](const QString& f) { opened.push_back("select:" + f); return true; };
  return s;
}

}  // namespace tess::testing
