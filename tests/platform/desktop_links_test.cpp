// Desktop links and the uninstall entry: the exact text written, values that
// must reach the desktop unchanged, and the entry's round trip.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include "platform/desktop_links.h"
#include "platform/uninstall_entry.h"

namespace tess::platform {
namespace {

TEST(DesktopLinks, TextQuotesTheProgramAndEscapesValues) {
  DesktopLink app;
  app.Name = "Quellmark Tessaline";
  app.Program = R"(/home/u/A "b" $c `d` 100%\e/Tessaline)";
  app.WorkingDir = R"(/home/u/A "b" $c `d` 100%\e/)";
  app.InstallDir = "/home/u/A\tb";
  EXPECT_EQ(DesktopLinkText(app).toStdString(),
            "[Desktop Entry]\n"
            "Version=1.0\n"
            "Type=Application\n"
            "Name=Quellmark Tessaline\n"
            R"(Exec="/home/u/A \\"b\\" \\$c \\`d\\` 100%%\\\\e/Tessaline")" "\n"
            R"(Path=/home/u/A "b" $c `d` 100%\\e/)" "\n"
            "Terminal=false\n"
            "X-Tessaline-InstallDir=/home/u/A\\tb\n");

  DesktopLink web;
  web.Kind = DesktopLink::Link;
  web.Name = "Quellmark Tessaline on the web";
  web.Url = "https://www.tessaline.example.org/tessaline/";
  web.InstallDir = "/opt/x";
  EXPECT_EQ(DesktopLinkText(web).toStdString(),
            "[Desktop Entry]\nVersion=1.0\nType=Link\nName=Quellmark Tessaline on the web\n"
            "URL=https://www.tessaline.example.org/tessaline/\nX-Tessaline-InstallDir=/opt/x\n");

  // The other fields still hold the values that gave a full text above, so the line break in Name
  // alone empties the result.
  web.Name = "two\nlines";
  EXPECT_TRUE(DesktopLinkText(web).isEmpty());
}

TEST(DesktopLinks, WrittenEntryNamesItsInstallAndReplacesAPlantedLink) {
  QTemporaryDir dir;
  const QString victim = dir.path() + "/victim";
  QFile v(victim);
  ASSERT_TRUE(v.open(QIODevice::WriteOnly));
  v.write("keep");
  v.close();
  const QString file = dir.path() + "/Quellmark Tessaline.desktop";
  // The target name already exists as a link to victim. Opening it in place for writing would
  // follow the link and overwrite "keep".
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(file).constData()), 0);
  DesktopLink link;
  link.Name = "Quellmark Tessaline";
  link.Program = "/opt/Quellmark Soft/Quellmark Tessaline/Tessaline";
  link.WorkingDir = "/opt/Quellmark Soft/Quellmark Tessaline/";
  // The literal holds one backslash, so the comparison below passes only if reading undoes the
  // escaping done by writing.
  link.InstallDir = "/opt/Quellmark Soft/Quellmark Tessaline\\x";
  ASSERT_TRUE(WriteDesktopLink(file, link));
  EXPECT_FALSE(QFileInfo(file).isSymLink());
  EXPECT_TRUE(QFileInfo(file).isExecutable());
  QFile check(victim);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "keep");
  EXPECT_EQ(DesktopLinkInstallDir(file), link.InstallDir);
  EXPECT_EQ(DesktopLinkInstallDir(victim), QString());
}

TEST(UninstallEntry, WrittenReadAndRemovedUnderTheConfigHome) {
  QTemporaryDir config;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // Set before the first path lookup, so that the entry lands in the temporary folder and not in
  // the user's own configuration.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  EXPECT_EQ(UninstallEntryPath(), config.path() + "/Uninstall/QuellmarkTessaline");
  const std::vector<std::pair<QString, QString>> values = {
      {"DisplayName", "Quellmark Tessaline"},
      {"UninstallString", "\"/opt/Quellmark Soft/Quellmark Tessaline/Rimbolt\""}};
  ASSERT_TRUE(WriteUninstallEntry(values));
  // Vector equality also checks the order of the pairs, and the quotes inside UninstallString must
  // come back.
  EXPECT_EQ(ReadUninstallEntry(), values);
  QFile raw(UninstallEntryPath());
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_TRUE(raw.readAll().startsWith("[QuellmarkTessaline]\nDisplayName=Quellmark Tessaline\n"));
  EXPECT_FALSE(WriteUninstallEntry({{"DisplayName", "a\nb"}}));
  EXPECT_TRUE(RemoveUninstallEntry());
  EXPECT_FALSE(QFileInfo::exists(UninstallEntryPath()));
  EXPECT_FALSE(QFileInfo::exists(config.path() + "/Uninstall"));
  EXPECT_TRUE(RemoveUninstallEntry());  // a missing entry is no failure
  // qgetenv gives an empty array for an unset variable, so one that was set but empty ends up
  // unset.
  if (saved.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
}  // namespace tess::platform
