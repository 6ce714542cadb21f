// Opening web pages, files and folders through the desktop, with a stand-in
// opener first on PATH and a stand-in file manager on a session bus of the
// test's own: the real desktop is never asked. Qt hands such requests to the
// desktop only on a real display's platform, so this runs on the virtual
// display of run_under_wm.sh.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <memory>

#include "platform/shell.h"
#include "tests/platform/private_bus.h"

namespace tess::platform {
namespace {

// Set up by main() before Qt starts, so that Qt finds these and no other.
QTemporaryDir* scratch = nullptr;
test::PrivateBus* sessionBus = nullptr;

QString CallsFolder() { return scratch->filePath("calls"); }

void ForgetCalls() {
  QDir(CallsFolder()).removeRecursively();
  QDir().mkpath(CallsFolder());
}

// The argument lists the stand-in opener was started with, after waiting
// up to waitMs for the first one.
std::vector<QStringList> OpenerCalls(int waitMs) {
  QElapsedTimer t;
  t.start();
  QStringList files;
  for (;;) {
    files = QDir(CallsFolder()).entryList({"call-*"}, QDir::Files, QDir::Name);
    if (!files.isEmpty() || t.elapsed() >= waitMs) break;
    QThread::msleep(20);
  }
  std::vector<QStringList> calls;
  for (const QString& name : files) {
    QFile f(CallsFolder() + "/" + name);
    if (!f.open(QIODevice::ReadOnly)) continue;
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0')) args << QString::fromUtf8(a);
    args.removeLast();  // after the last NUL
    calls.push_back(args);
  }
  return calls;
}

// Paths a user's files may have: nothing in them may become an option of
// the opener or a command of a shell.
QStringList AwkwardNames() {
  return {"Output Video", "-n --help", "\"quoted\" and 'single'", "$(touch pwned); `touch pwned` | touch pwned &",
          "new\nline"};
}

TEST(Shell, ALocalPathReachesTheOpenerAsOneFileUrl) {
  const QString base = scratch->filePath("files");
  for (const QString& name : AwkwardNames()) {
    SCOPED_TRACE(name.toStdString());
    const QString folder = base + "/" + name;
    ASSERT_TRUE(QDir().mkpath(folder));
    ForgetCalls();
    EXPECT_TRUE(OpenLocalPath(folder));
    const auto calls = OpenerCalls(5000);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1);
    EXPECT_TRUE(calls[0][0].startsWith("file:///"));
    EXPECT_EQ(QUrl(calls[0][0]).toLocalFile(), folder);
  }
  // A path relative to the working folder, beginning with "-".
  ForgetCalls();
  ASSERT_TRUE(QDir::setCurrent(base));
  EXPECT_TRUE(OpenLocalPath("-n --help"));
  const auto calls = OpenerCalls(5000);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 1);
  EXPECT_EQ(QUrl(calls[0][0]).toLocalFile(), base + "/-n --help");
  EXPECT_FALSE(QFile::exists(base + "/pwned"));
  EXPECT_FALSE(QFile::exists(scratch->filePath("pwned")));
  ForgetCalls();
  EXPECT_FALSE(OpenLocalPath(""));
  EXPECT_TRUE(OpenerCalls(300).empty());
}

TEST(Shell, OnlyAWellFormedAddressWithASchemeIsOpened) {
  struct Case {
    QString url;
    bool opened;
  } cases[] = {
      {"https://www.example.com/help/index.html?lang=en&v=2", true},
      {"mailto:support@example.com?subject=Tessaline", true},
      {"-n https://www.example.com/", false},
      {"--help", false},
      {"www.example.com", false},  // no scheme
      {"https://www.example.com/a b", false},
      {"https://www.example.com/\"x\" -e", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    ForgetCalls();
    EXPECT_EQ(OpenUrl(c.url), c.opened);
    const auto calls = OpenerCalls(c.opened ? 5000 : 300);
    if (!c.opened) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], QStringList{c.url});
  }
}

TEST(Shell, AFileIsShownSelectedByTheFileManagerElseItsFolderOpens) {
  using Answer = test::StandInService::Answer;
  const QString folder = scratch->filePath("files/-n --help");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/\"cover\" $(touch pwned).mp4";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString fileUrl = QUrl::fromLocalFile(file).toString();

  {
    SCOPED_TRACE("a file manager that answers");
    test::StandInService manager(sessionBus->Address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                 [](const test::StandInService::Call&) { return Answer{}; });
    ASSERT_TRUE(manager.Ready()) << manager.Error().toStdString();
    ForgetCalls();
    EXPECT_TRUE(ShowFileSelected(file));
    const auto calls = manager.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].interface, "org.freedesktop.FileManager1");
    EXPECT_EQ(calls[0].member, "ShowItems");
    ASSERT_EQ(calls[0].arguments.size(), 2);
    EXPECT_EQ(calls[0].arguments[0].toStringList(), QStringList{fileUrl});
    EXPECT_TRUE(OpenerCalls(300).empty()) << "the folder was opened as well";
  }
  struct Case {
    const char* name;
    bool fileManager;
    Answer answer;
    QString shown;
    size_t asked;  // calls the file manager got
  } cases[] = {
      {"a file manager that refuses", true, {"org.freedesktop.DBus.Error.Failed", "cannot show"}, file, 1},
      {"no file manager", false, {}, file, 0},
      {"a file that is gone", true, {}, folder + "/gone.mp4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<test::StandInService> manager;
    if (c.fileManager) {
      manager = std::make_unique<test::StandInService>(sessionBus->Address(), "org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       [&](const test::StandInService::Call&) { return c.answer; });
      ASSERT_TRUE(manager->Ready()) << manager->Error().toStdString();
    }
    ForgetCalls();
    EXPECT_TRUE(ShowFileSelected(c.shown));
    const auto calls = OpenerCalls(5000);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(manager ? manager->Calls().size() : 0u, c.asked);
  }
  EXPECT_FALSE(QFile::exists(folder + "/pwned"));
}

}  // namespace
}  // namespace tess::platform

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir scratch;
  if (!scratch.isValid()) return 2;
  tess::platform::scratch = &scratch;
  // The stand-in opener: each start leaves its arguments, NUL-separated, in
  // a file of its own, written whole before it appears.
  const QString bin = scratch.filePath("bin");
  QDir().mkpath(bin);
  QDir().mkpath(scratch.filePath("calls"));
  QFile opener(bin + "/xdg-open");
  if (!opener.open(QIODevice::WriteOnly)) return 2;
  opener.write(QStringLiteral("#!/bin/sh\n"
                              "tmp='%1/.call-'$$\n"
                              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$tmp\"\n"
                              "mv \"$tmp\" '%1/call-'$$\n")
                   .arg(scratch.filePath("calls"))
                   .toUtf8());
  opener.close();
  opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
  qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
  for (const char* v : {"DEFAULT_BROWSER", "BROWSER"}) qunsetenv(v);
  const QString runtime = scratch.filePath("runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());

  tess::test::PrivateBus bus;
  if (bus.Address().isEmpty()) {
    fprintf(stderr, "no private bus: %s\n", qPrintable(bus.Error()));
    return 2;
  }
  tess::platform::sessionBus = &bus;
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());

  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
