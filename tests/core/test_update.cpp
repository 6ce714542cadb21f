// The update's widget-free parts: the version and the update text as the
// check reads them, the signature and digests, the targets confined to the
// program folder, the download's temporary file, and "Update.dat".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/update_files.h"
#include "core/update_signature.h"
#include "core/update_text.h"
#include "tests/core/update_signing_key.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF as it stands, which the list test compares. A file that cannot be opened
// reads as "".
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, because a directory listing comes in no fixed order.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A new folder for one test, deleted with all it holds when the object goes out of scope.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tess-update-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // The tests append file names directly to Path(), which therefore has to end in a slash.
    dir_ += "/";
  }
  // remove_all deletes symbolic links themselves and does not follow them, so the links to /tmp
  // and /etc/passwd that the target test makes here do no harm to what they point at.
  ~TempFolder() { fs::remove_all(dir_); }
  const std::string& Path() const { return dir_; }

 private:
  std::string dir_;
};

TEST(UpdateVersion, PointDecimalWhateverTheLocale) {
  // Spaces around the number are accepted, but anything else left over makes the whole text
  // invalid, even a single CR. Invalid text yields 1.0 instead of an error.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2.1", 2.1},  {" 2.1 ", 2.1}, {"3", 3.0},    {"2.0", 2.0},  {"10.25", 10.25},
      // Not a number: 1.0, so never greater than the own "2.0".
      {"2.1\r", 1.0}, {"2,1", 1.0},  {"", 1.0},     {"v2.1", 1.0}, {"2.1.1", 1.0},
      {"inf", 1.0},   {"nan", 1.0},  {"2.1 beta", 1.0},
  };
  // The German locale writes the decimal point as a comma. A parser that follows the locale would
  // stop "2.1" at 2 and accept "2,1", so both are checked under each locale.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (!std::setlocale(LC_NUMERIC, locale)) {
      // Reports the missing locale as a failure but goes on with the next one, so the test cannot
      // pass by skipping it.
      ADD_FAILURE() << "locale " << locale << " missing (scripts/deps makes it)";
      continue;
    }
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseUpdateVersion(c.text), c.value) << locale << " " << c.text;
  }
  // The locale belongs to the whole process; left changed, it would affect the tests that run
  // after this one.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(UpdateText, VerdictMessageLinkAndFiles) {
  // A digest line holds the algorithm, 64 hex digits, the file's length and its address, which
  // ties it to an entry in the download list.
  const std::string digestA = "sha256 " + std::string(64, 'a') + " 10 http://h/u/Tessaline_\n";
  // Upper-case digits on purpose: the parser is expected to store them in lower case, as checked
  // at the end of this test.
  const std::string digestB = "sha256 " + std::string(64, 'B') + " 0 http://h/u/format.dat_\n";
  // The fields after the verdict matter only for Offer. urls and folders run in parallel, one
  // folder line for each address. With a link, the message is the text before the marker plus a
  // line feed, so "New<link>" gives "New\n".
  struct Case {
    const char* name;
    std::string text;
    UpdateVerdict verdict;
    std::string message;
    // "" is a link that is present but empty, as when the marker ends its line, so "no link" needs
    // a mark of its own.
    std::string link;  // "-" for none
    std::vector<std::string> urls, folders;
    size_t digests;
  } cases[] = {
      {"equal version", "2.0\nNew\n<download>\n<end>\n", UpdateVerdict::NoUpdate, "", "-", {}, {}, 0},
      {"lower version", "1.9\nNew\n<download>\n<end>\n", UpdateVerdict::NoUpdate, "", "-", {}, {}, 0},
      {"CR LF text", "2.1\r\nNew\r\n<download>\r\n<end>\r\n", UpdateVerdict::NoUpdate, "", "-", {}, {}, 0},
      {"no line end at all", "2.1", UpdateVerdict::SilentEnd, "", "-", {}, {}, 0},
      {"no download marker", "2.1\nNew version\n", UpdateVerdict::SilentEnd, "", "-", {}, {}, 0},
      {"end right after download", "2.1\nNew\nGet it.\n<download>\n<end>\n", UpdateVerdict::Offer,
       "New\nGet it.\n", "-", {}, {}, 0},
      {"a link keeps the message's last character",
       "2.1\nSee the page\n<link>https://x.example/p\n<download>\nhttp://h/a_\nxxxxxxxx\n<end>\n",
       UpdateVerdict::Offer, "See the page\n\n", "https://x.example/p", {"http://h/a_"}, {"xxxxxxxx"}, 0},
      {"link marker last", "2.1\nNew<link>\n<download>\n<end>\n", UpdateVerdict::Offer, "New\n", "", {}, {}, 0},
      {"two files with digests",
       "2.1\nNew\n<download>\nhttp://h/u/Tessaline_\nxxxxxxxx\nhttp://h/u/format.dat_\nxxxxxxxx\\Data\n<end>\n" +
           digestA + "\n" + digestB,
       UpdateVerdict::Offer, "New\n", "-", {"http://h/u/Tessaline_", "http://h/u/format.dat_"},
       {"xxxxxxxx", "xxxxxxxx\\Data"}, 2},
      {"no end line: the list ends with the text, the open pair dropped",
       "2.1\nNew\n<download>\nhttp://h/a_\nxxxxxxxx\nhttp://h/b_", UpdateVerdict::Offer, "New\n", "-",
       {"http://h/a_"}, {"xxxxxxxx"}, 0},
      {"the marker's next character is dropped whatever it is", "2.1\nNew\n<download>Xhttp://h/a_\nf\n<end>",
       UpdateVerdict::Offer, "New\n", "-", {"http://h/a_"}, {"f"}, 0},
      {"a line that is no digest", "2.1\nNew\n<download>\n<end>\nmd5 abc 1 http://h/a_\n",
       UpdateVerdict::Malformed, "", "-", {}, {}, 0},
      {"a digest of the wrong size", "2.1\nNew\n<download>\n<end>\nsha256 abcd 1 http://h/a_\n",
       UpdateVerdict::Malformed, "", "-", {}, {}, 0},
      {"a negative length", "2.1\nNew\n<download>\n<end>\nsha256 " + std::string(64, 'a') + " -1 http://h/a_\n",
       UpdateVerdict::Malformed, "", "-", {}, {}, 0},
      {"two different digests for one address",
       "2.1\nNew\n<download>\n<end>\n" + digestA + "sha256 " + std::string(64, 'c') + " 10 http://h/u/Tessaline_\n",
       UpdateVerdict::Malformed, "", "-", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "2.0" is the own version, and only a greater one is offered. The CR LF text ends as NoUpdate
    // because its first line is "2.1\r", which counts as 1.0.
    const UpdateOffer offer = ExamineUpdateText(c.text, "2.0");
    EXPECT_EQ(offer.Verdict, c.verdict) << offer.Problem;
    // For the other verdicts nothing else in the result is relied on.
    if (c.verdict != UpdateVerdict::Offer) continue;
    EXPECT_EQ(offer.Message, c.message);
    EXPECT_EQ(offer.HasLink, c.link != "-");
    if (offer.HasLink) {
      EXPECT_EQ(offer.Link, c.link);
    }
    EXPECT_EQ(offer.FileURLs, c.urls);
    EXPECT_EQ(offer.FileFolders, c.folders);
    EXPECT_EQ(offer.Digests.size(), c.digests);
  }
  // Index 8 is the row "two files with digests"; a row inserted above it shifts this number.
  const UpdateOffer two = ExamineUpdateText(cases[8].text, "2.0");
  // Asserted, since at() below throws when the address is missing.
  ASSERT_EQ(two.Digests.count("http://h/u/format.dat_"), 1u);
  // The text had 'B' digits. Lower case matters because Sha256Hex produces lower case, and the two
  // must be comparable as strings.
  EXPECT_EQ(two.Digests.at("http://h/u/format.dat_").Sha256Hex, std::string(64, 'b'));
  EXPECT_EQ(two.Digests.at("http://h/u/Tessaline_").Length, 10);
}

TEST(UpdateText, OnlyWebAddressesAreOpened) {
  // Only http and https pass, in whatever case, and something must follow the "//". Spaces and
  // control characters are refused anywhere, even a CR at the very end.
  struct Case {
    const char* address;
    bool web;
  } cases[] = {
      {"https://www.tessaline.example.org/new.html", true},
      {"HTTP://x.example/", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"https://x.example/a b", false},
      {"https://x.example/\r", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST(UpdateSignature, VerifiesTheExactBytesAgainstTheKey) {
  testing::UpdateSigningKey key;
  // A second valid key, to show that a well-formed signature over the same text is still refused
  // when another key made it.
  testing::UpdateSigningKey otherKey;
  const std::string text = "2.1\nNew\n<download>\n<end>\n";
  const std::string signature = key.Sign(text);
  // An Ed25519 signature is 64 raw bytes, not text; the row that cuts it to 63 depends on this
  // size.
  ASSERT_EQ(signature.size(), 64u);
  // The key is held by reference, so both key pairs have to be declared before the table and
  // outlive it. The rows change one thing at a time: the text, the signature or the key. Converted
  // line ends count as a change, so the text must be verified as received, before anything
  // normalises it.
  struct Case {
    const char* name;
    const UpdatePublicKey& key;
    std::string text, signature;
    bool valid;
  } cases[] = {
      {"as signed", key.Public, text, signature, true},
      {"one byte changed", key.Public, "2.2\nNew\n<download>\n<end>\n", signature, false},
      {"CR LF line ends", key.Public, "2.1\r\nNew\r\n<download>\r\n<end>\r\n", signature, false},
      {"a byte added", key.Public, text + "\n", signature, false},
      {"signature cut short", key.Public, text, signature.substr(0, 63), false},
      {"signature damaged", key.Public, text, std::string(1, static_cast<char>(signature[0] ^ 1)) + signature.substr(1),
       false},
      {"no signature", key.Public, text, "", false},
      {"another key's signature", key.Public, text, otherKey.Sign(text), false},
      {"the maker's key", MakerUpdateKey(), text, signature, false},
  };
  for (const Case& c : cases) EXPECT_EQ(VerifyUpdateSignature(c.key, c.text, c.signature), c.valid) << c.name;
}

TEST(UpdateSignature, Sha256InPiecesAndWhole) {
  // The published SHA-256 values for the empty text and "abc" tie the result to the standard and
  // not just to itself.
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Data may arrive in blocks of any size, so the split must not influence the digest, and an
  // empty block must change nothing.
  Sha256 pieces;
  pieces.Add("a");
  pieces.Add("");
  pieces.Add("bc");
  EXPECT_EQ(pieces.FinishHex(), Sha256Hex("abc"));
}

TEST(UpdateTarget, ConfinedToTheProgramFolder) {
  TempFolder program;
  const fs::path base = program.Path();
  // A real tree is needed because the check looks at the disk: folders have to exist, and links
  // are refused.
  fs::create_directories(base / "Data/sub");
  std::ofstream(base / "Data/file") << "x";
  fs::create_directory_symlink("/tmp", base / "Link");
  // This link leads from Data back to the program folder itself, so it never leaves it, yet it is
  // refused like the one to /tmp.
  fs::create_directory_symlink("..", base / "Data/up");
  // Hit by the address ending in "Linked_": the installed name is the download's name without its
  // last character.
  fs::create_symlink("/etc/passwd", base / "Linked");    // an installed file
  fs::create_symlink("/etc/passwd", base / "Pointer_");  // a download's own name
  // Hit by "Folder__", whose installed name "Folder_" is a folder and cannot be replaced by a
  // file.
  fs::create_directory(base / "Folder_");
  const std::string b = program.Path();
  // The first eight characters of a folder line are dropped, then one leading separator; both
  // kinds of slash count. "xxxxxxxx\\Data" becomes "Data", and with the address's last part this
  // gives "Data/format.dat_". A second separator, "." or ".." as a step, a drive letter or a
  // control character refuses the line, and a missing folder is not created.
  struct Case {
    const char* folderLine;
    const char* address;
    const char* path;  // relative to the program folder; nullptr: refused
  } cases[] = {
      {"xxxxxxxx", "http://h/u/Tessaline_", "Tessaline_"},
      {"", "http://h/u/Tessaline_", "Tessaline_"},
      {"xxxxxxxx\\", "http://h/u/Tessaline_", "Tessaline_"},
      {"xxxxxxxx\\Data", "http://h/u/format.dat_", "Data/format.dat_"},
      {"xxxxxxxxData\\sub\\", "http://h/u/a.dat_", "Data/sub/a.dat_"},
      {"xxxxxxxx/Data/sub", "http://h/u/a.dat_", "Data/sub/a.dat_"},
      {"xxxxxxxxData", "Tessaline_", "Data/Tessaline_"},  // an address without "/"
      {"xxxxxxxx\\..\\", "http://h/u/a_", nullptr},
      {"xxxxxxxxData\\..\\..", "http://h/u/a_", nullptr},
      {"xxxxxxxx\\\\etc", "http://h/u/passwd_", nullptr},
      {"xxxxxxxx//etc", "http://h/u/passwd_", nullptr},
      {"xxxxxxxxC:\\Windows", "http://h/u/a_", nullptr},
      {"xxxxxxxxData\\.\\sub", "http://h/u/a_", nullptr},
      {"xxxxxxxxData\\\\sub", "http://h/u/a_", nullptr},
      {"xxxxxxxxMissing", "http://h/u/a_", nullptr},
      {"xxxxxxxxLink", "http://h/u/a_", nullptr},
      {"xxxxxxxxData\\up", "http://h/u/a_", nullptr},
      {"xxxxxxxxData\\file", "http://h/u/a_", nullptr},
      {"xxxxxxxxData\x01", "http://h/u/a_", nullptr},
      {"xxxxxxxx", "http://h/u/", nullptr},
      {"xxxxxxxx", "http://h/u/x", nullptr},      // installs onto the folder itself
      {"xxxxxxxx", "http://h/u/..x", nullptr},    // installs onto ".."
      {"xxxxxxxx", "http://h/u/.._", nullptr},
      {"xxxxxxxx", "http://h/u/a\\..\\b_", nullptr},
      {"xxxxxxxx", "C:a_", nullptr},
      {"xxxxxxxx", "http://h/u/Linked_", nullptr},  // the updater would write through the link
      {"xxxxxxxx", "http://h/u/Pointer_", nullptr},
      {"xxxxxxxx", "http://h/u/Folder__", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folderLine) + " | " + c.address);
    const UpdateTarget t = UpdateTargetPath(b, c.folderLine, c.address);
    if (!c.path) {
      EXPECT_FALSE(t.Ok) << t.Path;
      // A refusal must always carry a reason.
      EXPECT_FALSE(t.Error.empty());
      continue;
    }
    EXPECT_TRUE(t.Ok) << t.Error;
    // The path is the program folder as passed in plus the relative part, with backslashes turned
    // into slashes.
    EXPECT_EQ(t.Path, b + c.path);
  }
}

TEST(UpdateDownloadSink, BecomesTheTargetOnlyWhenLengthAndDigestMatch) {
  const std::string content = "0123456789abcdef";
  // Length and hash are varied separately below, so each of the two checks has to work without
  // help from the other.
  const UpdateFileDigest right{Sha256Hex(content), 16};
  const UpdateFileDigest wrongHash{Sha256Hex("something else"), 16};
  const UpdateFileDigest wrongLength{Sha256Hex(content), 15};
  const UpdateFileDigest empty{Sha256Hex(""), 0};
  // writes tells whether all blocks are accepted, commits whether the file may replace the target.
  // With 15 announced, the first block brings 10 bytes and the second would make 16, so Write
  // refuses it. With 17 announced, all 16 bytes are accepted and only Commit notices the shortage.
  // A null digest refuses the commit too.
  struct Case {
    const char* name;
    int64_t announced;
    std::vector<std::string> blocks;
    const UpdateFileDigest* digest;
    bool writes, commits;
  } cases[] = {
      {"all blocks as announced", 16, {"0123", "456789ab", "cdef"}, &right, true, true},
      {"more than announced", 15, {"0123456789", "abcdef"}, &right, false, false},
      {"less than announced", 17, {"0123456789abcdef"}, &right, true, false},
      {"a wrong digest", 16, {content}, &wrongHash, true, false},
      {"a wrong listed length", 16, {content}, &wrongLength, true, false},
      {"no digest listed", 16, {content}, nullptr, true, false},
      {"an empty file", 0, {}, &empty, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs with and without an existing target, as a failed download must leave the
    // installed file's content alone.
    for (bool oldFile : {false, true}) {
      TempFolder dir;
      const std::string target = dir.Path() + "Tessaline_";
      if (oldFile) std::ofstream(target) << "old";
      {
        // The inner block ends the sink's life before the folder is listed, so its clean-up is
        // part of what is checked.
        DownloadSink sink(target, c.announced);
        ASSERT_TRUE(sink.IsOpen()) << sink.Error();
        bool wrote = true;
        // Once a block is refused, no further ones are sent.
        for (const std::string& b : c.blocks) wrote = wrote && sink.Write(b);
        EXPECT_EQ(wrote, c.writes);
        // Commit is tried only after complete writes; a refused block already decides the case.
        if (wrote) {
          EXPECT_EQ(sink.Commit(c.digest), c.commits) << sink.Error();
        }
        if (!c.commits) {
          // The message has to name the target, whether Write or Commit failed.
          EXPECT_NE(sink.Error().find(target), std::string::npos) << sink.Error();
        }
      }
      // Nothing but the target is left, and it is the new file only when committed.
      EXPECT_EQ(FilesIn(dir.Path()), (c.commits || oldFile) ? std::vector<std::string>{"Tessaline_"}
                                                              : std::vector<std::string>{});
      if (c.commits) {
        // Only the empty-file row announces 0 bytes.
        EXPECT_EQ(ReadAll(target), c.announced ? content : "");
      } else if (oldFile) {
        EXPECT_EQ(ReadAll(target), "old");
      }
    }
  }
}

TEST(UpdateDownloadSink, UncommittedOrUnopenedLeavesNothing) {
  TempFolder dir;
  {
    // Goes out of scope after half of the announced bytes and without Commit, like a download that
    // is broken off.
    DownloadSink sink(dir.Path() + "a_", 10);
    ASSERT_TRUE(sink.IsOpen());
    EXPECT_TRUE(sink.Write("01234"));
    EXPECT_TRUE(fs::exists(sink.TemporaryPath()));
    // The temporary file must lie beside its target: a rename replaces a file in one step only
    // within one file system.
    EXPECT_EQ(fs::path(sink.TemporaryPath()).parent_path(), fs::path(dir.Path() + "a_").parent_path());
  }
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  // The sink does not create folders. It reports the failure through IsOpen and Error, and a later
  // Write just returns false.
  DownloadSink missing(dir.Path() + "Missing/a_", 10);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_NE(missing.Error().find("Missing"), std::string::npos) << missing.Error();
  EXPECT_FALSE(missing.Write("x"));
}

TEST(UpdateList, CrLfLinesWrittenAtomically) {
  // The program's name comes first, then one path a line. Each line ends in CR LF, the last one
  // included, even when there are no files.
  EXPECT_EQ(UpdateListText("Tessaline", {}), "Tessaline\r\n");
  EXPECT_EQ(UpdateListText("Tessaline", {"/opt/t/Tessaline_", "/opt/t/Data/format.dat_"}),
            "Tessaline\r\n/opt/t/Tessaline_\r\n/opt/t/Data/format.dat_\r\n");
  TempFolder dir;
  // The unnamed stream is closed at the end of this statement, so the old list is on disk before
  // it is replaced.
  std::ofstream(dir.Path() + "Update.dat") << "an older list\r\n";
  ASSERT_TRUE(WriteUpdateList(dir.Path(), "Tessaline", {dir.Path() + "Tessaline_"}));
  // The old content must be gone completely, not appended to.
  EXPECT_EQ(ReadAll(dir.Path() + "Update.dat"), "Tessaline\r\n" + dir.Path() + "Tessaline_\r\n");
  // No temporary file may stay beside the list.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"Update.dat"});
  // A folder that does not exist gives false, not an exception.
  EXPECT_FALSE(WriteUpdateList(dir.Path() + "Missing/", "Tessaline", {}));
}

}  // namespace
}  // namespace tess
