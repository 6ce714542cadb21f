// The installer's payload and free-space text: round trip, damage found,
// names that would leave the install folder refused.
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "scratch.h"
#include "setup/installer/free_space.h"
#include "setup/installer/payload.h"

namespace tess::setup {
namespace {

using testing::ReadAll;
using testing::WriteFileWithMode;

class PayloadArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.path() + "/setup";
    // Three cases in one archive: a large file that compresses well, an empty one, and one in a
    // subfolder with the other mode.
    files_ = {{"Tessaline", 0755, QByteArray(300000, 'x') + "end"},
              {"Se001.ini", 0644, QByteArray()},
              {"Data/oldfilm.dat", 0644, "clip bytes"}};
    const QByteArray program = "#!/bin/false\nprogram part\n";
    // The payload sits behind the program's own bytes, as in a real installer. PackPayload() is
    // given the length of that front part, so the two must agree or the payload would not be where
    // it was packed for.
    ASSERT_TRUE(WriteFileWithMode(file_, program + PackPayload(files_, program.size()), 0755));
  }
  QTemporaryDir dir_;
  QString file_;
  std::vector<PayloadFile> files_;
};

TEST_F(PayloadArchive, RoundTripKeepsNamesModesAndBytes) {
  Payload payload;
  QString error;
  ASSERT_TRUE(payload.Open(file_, &error)) << error.toStdString();
  // The count is checked first, as the loop indexes both lists; entries must come back in the
  // order they were packed.
  ASSERT_EQ(payload.Entries().size(), files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    EXPECT_EQ(payload.Entries()[i].Name, files_[i].Name);
    EXPECT_EQ(payload.Entries()[i].Mode, files_[i].Mode);
    QByteArray bytes;
    ASSERT_TRUE(payload.Extract(i, bytes, &error)) << error.toStdString();
    EXPECT_EQ(bytes, files_[i].Bytes);
  }
  // Compressed: the 300 kB of one letter take a few hundred bytes.
  EXPECT_LT(QFileInfo(file_).size(), 10000);
}

TEST_F(PayloadArchive, DamageIsFoundNotInstalled) {
  const QByteArray whole = ReadAll(file_);
  struct Row {
    const char* what;
    QByteArray bytes;
    bool opens;  // the index reads; the damage shows on extracting
  };
  QByteArray flipped = whole;
  // XOR with a value other than zero is sure to change the byte, whatever it was.
  flipped[whole.size() - 40] = char(flipped[whole.size() - 40] ^ 0x55);  // inside the last file's data
  QByteArray badName = whole;
  // Both names are 16 bytes long, so nothing after the name shifts and the lengths in the archive
  // still hold.
  badName.replace("Data/oldfilm.dat", "../../oldfilm.da");
  const std::vector<Row> rows = {
      {"no payload at all", "#!/bin/false\n", false},
      {"cut short", whole.left(whole.size() - 100), false},
      {"a byte changed", flipped, true},
      {"a name out of the folder", badName, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(WriteFileWithMode(file_, row.bytes, 0755));
    Payload payload;
    QString error;
    ASSERT_EQ(payload.Open(file_, &error), row.opens) << error.toStdString();
    if (!row.opens) continue;
    QByteArray bytes;
    // The changed byte lies in the last file's data, so the last entry is the one to extract.
    EXPECT_FALSE(payload.Extract(payload.Entries().size() - 1, bytes, &error));
    EXPECT_TRUE(error.startsWith("damaged payload")) << error.toStdString();
    // A failed extract must hand back no bytes, so that damaged data cannot be written by mistake.
    EXPECT_TRUE(bytes.isEmpty());
  }
}

TEST(PayloadNames, OnlyPathsBelowTheFolder) {
  for (const char* good : {"Tessaline", "Data/libdvddec.so", "a.b/c"}) EXPECT_TRUE(IsSafePayloadName(good)) << good;
  // "Data/../../x" starts inside the folder and still climbs out of it. "a//b" and "./a" would
  // stay inside, but are refused too: one plain spelling is accepted for each path.
  for (const char* bad : {"", "/etc/passwd", "../x", "Data/../../x", "a//b", "a/", "./a", "a\\b"})
    EXPECT_FALSE(IsSafePayloadName(bad)) << bad;
}

TEST(FreeSpace, TextForAbsolutePathsWithAPointWhateverTheLocale) {
  // German writes a decimal comma, so text formatted by the default locale would fail the pattern
  // below.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QRegularExpression form(R"(^Space available: \d+\.\d\d MB$)");
  QTemporaryDir dir;
  for (const QString& path : {QStringLiteral("/"), dir.path(), dir.path() + "/not/yet/made",
                              QStringLiteral("/opt/Quellmark Soft")})
    EXPECT_TRUE(form.match(GetFreeSpaceText(path)).hasMatch()) << path.toStdString();
  // Without an absolute path there is no text at all, not a figure for the current folder.
  for (const char* none : {"", "relative/path", "Quellmark Soft"})
    EXPECT_EQ(GetFreeSpaceText(none), QString()) << none;
  // A missing folder is measured on the nearest one that exists.
  EXPECT_EQ(GetFreeSpaceText(dir.path() + "/a/b").left(17), GetFreeSpaceText(dir.path()).left(17));
  // The default locale is shared by the whole process, so it is set back for the tests that
  // follow.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace tess::setup
