// The program's side of the DVD library: loading and binding, the drive
// list, the volume query and the source menu's logic.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <dvdread/dvd_reader.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/dvd_source.h"
#include "dvd_fixture.h"
#include "dvd_lib.h"

namespace {

namespace fs = std::filesystem;
using tess::dvdtest::Lib;
using tess::dvdfx::Path;

using tess::dvdtest::ScratchDir;

void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(DvdPlugIn, LoadsFromDataAndBindsTheEntries) {
  tess::DVDPlugIn lib;
  EXPECT_FALSE(lib.Loaded());
  ASSERT_TRUE(lib.LoadDVDLib(std::string(TESS_PROGRAM_DIR) + "/Data"));
  EXPECT_TRUE(lib.LoadDVDLib("/nowhere"));  // already loaded: true at once
  EXPECT_EQ(lib.EnumDVDTitles(Path(tess::dvdfx::kPalIso)), 1);
}

// Each of these gives the start-up's Code=001 path: false, nothing bound, and
// the wrapper refuses to call through.
TEST(DvdPlugIn, UnloadableLibraryLeavesNothingBound) {
  Dl_info where{};
  // dladdr reports which loaded module holds DVDOpen. That file is a valid shared library without
  // the plug-in's entries, which makes it usable as the foreign case below.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&DVDOpen), &where), 0);
  const fs::path missing = ScratchDir("dvdlib_missing");
  const fs::path garbage = ScratchDir("dvdlib_garbage");
  WriteFile(garbage / tess::kDvdLibFileName, "not a library");
  const fs::path foreign = ScratchDir("dvdlib_foreign");  // loads, but has no DVDInitialize
  fs::copy_file(where.dli_fname, foreign / tess::kDvdLibFileName);

  for (const fs::path& folder : {missing, garbage, foreign}) {
    SCOPED_TRACE(folder.string());
    // The plain-name fallback finds a copy this process already loaded (when
    // the tests run in one process), as the loader would.
    if (folder == missing && dlopen(tess::kDvdLibFileName, RTLD_NOW | RTLD_NOLOAD)) continue;
    tess::DVDPlugIn lib;
    EXPECT_FALSE(lib.LoadDVDLib(folder.string()));
    EXPECT_FALSE(lib.Loaded());
    TDVDTitleInfo info;
    // Written as try and catch, not EXPECT_THROW, because the message text is compared too.
    // ADD_FAILURE covers a call that returns without throwing.
    try {
      lib.EnumDVDTitles(Path(tess::dvdfx::kPalIso));
      ADD_FAILURE() << "EnumDVDTitles called through an unbound library";
    } catch (const tess::DvdLibNotLoaded& e) {
      EXPECT_STREQ(e.what(), "DVD plug-in library is not loaded.");
    }
    EXPECT_THROW(lib.GetDVDTitle(0, info), tess::DvdLibNotLoaded);
  }
}

// With no file in the folder the library is asked for by plain name: a copy
// the loader can find that way (here: one already resident under its soname)
// is taken.
TEST(DvdPlugIn, FallsBackToThePlainName) {
  const std::string data_lib = std::string(TESS_PROGRAM_DIR) + "/Data/" + tess::kDvdLibFileName;
  // The handle stays open so that the library is still resident when LoadDVDLib asks for it by
  // plain name.
  void* resident = dlopen(data_lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(resident, nullptr) << dlerror();
  tess::DVDPlugIn lib;
  EXPECT_TRUE(lib.LoadDVDLib(ScratchDir("dvdlib_fallback").string()));
  EXPECT_EQ(lib.EnumDVDTitles(Path(tess::dvdfx::kPalIso)), 1);
}

TEST(DvdPlugIn, GetDvdTitleZeroesTheRecordEvenWhenItFails) {
  const tess::DVDPlugIn& lib = Lib();
  ASSERT_EQ(lib.EnumDVDTitles(Path(tess::dvdfx::kPalIso)), 1);
  TDVDTitleInfo info;
  // Filling with 0xab first makes any byte the call leaves untouched show up. The disc has one
  // title, so index 5 is out of range and the call must fail, yet the whole record has to read
  // zero.
  std::memset(&info, 0xab, sizeof info);
  EXPECT_FALSE(lib.GetDVDTitle(5, info));
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&info);
  EXPECT_TRUE(std::all_of(raw, raw + sizeof info, [](unsigned char b) { return b == 0; }));
  // The same fill before a successful call: the disc's title has a single sound track, so Audio[1]
  // and the reserved fields are zero only if the record was cleared before it was filled.
  std::memset(&info, 0xab, sizeof info);
  ASSERT_TRUE(lib.GetDVDTitle(0, info));
  EXPECT_EQ(info.Reserved1, 0);
  EXPECT_EQ(info.Audio[1].ID, 0);
  EXPECT_EQ(info.Reserved2[0], 0);
}

TEST(DvdSource, OpticalDrivesComeFromSysfsInNaturalOrder) {
  const fs::path root = ScratchDir("dvd_sysfs");
  // The folders are created out of order on purpose. A plain string sort would put sr10 before
  // sr2; natural order compares 2 with 10 as numbers. A device is listed for its sr name or for
  // the type text 5, so sr0 and vdb are in, while sda and loop0 meet neither condition.
  WriteFile(root / "sr10" / "device" / "type", "5\n");
  WriteFile(root / "sr2" / "device" / "type", "5\n");
  fs::create_directories(root / "sr0");  // named sr, type unreadable
  WriteFile(root / "sda" / "device" / "type", "0\n");
  WriteFile(root / "vdb" / "device" / "type", "5\n");  // optical under another name
  fs::create_directories(root / "loop0");
  EXPECT_EQ(tess::GetCDROMDrives(root.string()),
            (std::vector<std::string>{"/dev/sr0", "/dev/sr2", "/dev/sr10", "/dev/vdb"}));
  // A missing sysfs folder means no drives, not an error.
  EXPECT_TRUE(tess::GetCDROMDrives((root / "absent").string()).empty());
}

TEST(DvdSource, LabelReaderReadsTheDiscsOwnLabel) {
  const tess::DVDPlugIn& lib = Lib();
  std::string ntsc_label, pal_label, again_label;
  uint32_t ntsc = 0, pal = 0, again = 0;
  ASSERT_TRUE(lib.ReadVolumeLabel(Path(tess::dvdfx::kNtscIso), ntsc_label, ntsc));
  ASSERT_TRUE(lib.ReadVolumeLabel(Path(tess::dvdfx::kPalIso), pal_label, pal));
  // The first disc is read again after the second one, so the serial must depend on the disc and
  // not on the order of the calls.
  ASSERT_TRUE(lib.ReadVolumeLabel(Path(tess::dvdfx::kNtscIso), again_label, again));
  EXPECT_EQ(ntsc_label, tess::dvdfx::kNtscLabel);
  EXPECT_EQ(pal_label, tess::dvdfx::kPalLabel);
  EXPECT_NE(ntsc, 0u);
  EXPECT_NE(pal, 0u);
  EXPECT_NE(ntsc, pal);
  EXPECT_EQ(ntsc, again);

  // Both outputs start with leftover values to show that a failed read clears them instead of
  // leaving the previous disc's data.
  std::string label = "stale";
  uint32_t serial = 7;
  EXPECT_FALSE(lib.ReadVolumeLabel(Path("does/not/exist"), label, serial));
  EXPECT_EQ(label, "");
  EXPECT_EQ(serial, 0u);
}

TEST(DvdSource, OnlyDevicesAndMountPointsAreVolumes) {
  const tess::DVDPlugIn& lib = Lib();
  // A mount point (with a blank in its name, escaped in mountinfo) of a disc
  // that has no UDF or ISO label: label empty, serial from the disc's ID.
  const fs::path mnt = ScratchDir("dvd mount") / "my disc";
  fs::create_directories(mnt);
  fs::create_directory_symlink(Path(tess::dvdfx::kNtscVideoTs), mnt / "VIDEO_TS");
  std::string escaped = mnt.string();
  // Each pass searches from the start again. It ends because the replacement text contains no
  // blank.
  for (size_t at; (at = escaped.find(' ')) != std::string::npos;) escaped.replace(at, 1, "\\040");
  const fs::path mountinfo = mnt.parent_path() / "mountinfo";
  WriteFile(mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "97 22 11:0 / " + escaped + " ro - udf /dev/sr0 ro\n");

  // The path has a trailing slash and the mountinfo entry has none; the two must still match.
  const tess::VolumeInfo mounted = tess::GetVolumeInfo(lib, mnt.string() + "/", mountinfo.string());
  EXPECT_NE(mounted.Serial, 0u);
  EXPECT_EQ(mounted.Label, "");

  // None of these is itself a mount point, though the table has a line for the root that they lie
  // under. The ISO has a label that ReadVolumeLabel can read, yet as a plain file it counts as no
  // volume, which serial 0 expresses.
  for (const std::string& path : {std::string(), Path(tess::dvdfx::kNtscFolder),
                                  Path(tess::dvdfx::kNtscFolder) + "/", Path(tess::dvdfx::kNtscIso),
                                  Path("does/not/exist")}) {
    SCOPED_TRACE(path);
    const tess::VolumeInfo v = tess::GetVolumeInfo(lib, path, mountinfo.string());
    EXPECT_EQ(v.Label, "");
    EXPECT_EQ(v.Serial, 0u);
  }
}

TEST(DvdSource, AspectText) {
  const std::pair<int, const char*> cases[] = {
      {0, "TV(4:3)"}, {1, "HDTV(16:9)"}, {2, "Unknown"}, {999, "Unknown"}, {-1, "Unknown"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(tess::DVDAspectText(code), text) << code;
}

TEST(DvdSourceMenu, ListsDrivesAndDefaultsToTheFirst) {
  const tess::DvdSourceMenu menu = tess::BuildDvdSourceMenuModel({"/dev/sr0", "/dev/sr2"});
  ASSERT_EQ(menu.Entries.size(), 4u);
  EXPECT_EQ(menu.Entries[0].Caption, "Select DVD Device");
  EXPECT_TRUE(menu.Entries[0].Enabled);
  ASSERT_EQ(menu.Entries[0].Items.size(), 2u);
  EXPECT_EQ(menu.Entries[0].Items[1].Caption, "/dev/sr2");
  EXPECT_EQ(menu.Entries[1].Caption, "-");
  EXPECT_EQ(menu.Entries[2].Caption, "Select DVD Folder");
  EXPECT_EQ(menu.Entries[2].Tag, tess::kDvdMenuFolderTag);
  EXPECT_EQ(menu.Entries[3].Caption, "Select ISO File");
  EXPECT_EQ(menu.Entries[3].Tag, tess::kDvdMenuIsoTag);
  EXPECT_EQ(menu.DefaultPath, "/dev/sr0");

  const tess::DvdSourceMenu none = tess::BuildDvdSourceMenuModel({});
  EXPECT_EQ(none.Entries[0].Caption, "No DVD Device found");
  EXPECT_FALSE(none.Entries[0].Enabled);
  EXPECT_TRUE(none.Entries[0].Items.empty());
  EXPECT_EQ(none.DefaultPath, "");
}

TEST(DvdSourceMenu, ClicksSetTheSourceAndCancelKeepsIt) {
  const fs::path film = ScratchDir("dvd_menu") / "Film";
  fs::create_directories(film);
  std::string start_seen, filter_seen;
  // An empty optional plays the part of Cancel. The dialogs capture these variables by reference,
  // so each step sets the answer just before its click.
  std::optional<std::string> folder_answer, iso_answer;
  tess::DvdSourceDialogs dialogs;
  dialogs.SelectFolder = [&](const std::string& caption, const std::string& start) {
    EXPECT_EQ(caption, "Select DVD Folder");
    start_seen = start;
    return folder_answer;
  };
  dialogs.SelectIsoFile = [&](const std::string& filter) {
    filter_seen = filter;
    return iso_answer;
  };
  // Both strings are passed to every click below and carry over from one to the next, so the order
  // of the steps matters.
  std::string last_folder, source = "/dev/sr0";

  folder_answer = film.string();
  tess::DvdSourceMenuClick(tess::kDvdMenuFolderTag, "Select DVD Folder", dialogs, last_folder, source);
  EXPECT_EQ(start_seen, "");
  EXPECT_EQ(source, film.string() + "/");
  EXPECT_EQ(last_folder, film.string() + "/");

  folder_answer.reset();  // the dialog starts at the last folder; Cancel keeps all
  tess::DvdSourceMenuClick(tess::kDvdMenuFolderTag, "", dialogs, last_folder, source);
  EXPECT_EQ(fs::path(start_seen), fs::path(film.string() + "/"));
  EXPECT_EQ(source, film.string() + "/");

  fs::remove(film);  // a start folder that is gone gives no start
  tess::DvdSourceMenuClick(tess::kDvdMenuFolderTag, "", dialogs, last_folder, source);
  EXPECT_EQ(start_seen, "");

  iso_answer = "/media/a.iso";
  tess::DvdSourceMenuClick(tess::kDvdMenuIsoTag, "Select ISO File", dialogs, last_folder, source);
  EXPECT_EQ(filter_seen, tess::kIsoFileFilter);
  EXPECT_EQ(source, "/media/a.iso");
  iso_answer.reset();
  tess::DvdSourceMenuClick(tess::kDvdMenuIsoTag, "Select ISO File", dialogs, last_folder, source);
  EXPECT_EQ(source, "/media/a.iso");

  // With tag 0 the caption itself is the device path, and the ampersand in it is dropped:
  // "/dev/&sr1" becomes "/dev/sr1". A device or ISO choice leaves the last folder alone.
  tess::DvdSourceMenuClick(0, "/dev/&sr1", dialogs, last_folder, source);
  EXPECT_EQ(source, "/dev/sr1");
  EXPECT_EQ(last_folder, film.string() + "/");
}

}  // namespace
