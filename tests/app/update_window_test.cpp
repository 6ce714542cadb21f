// The update check and download against a real HTTP server on 127.0.0.1
// that the test runs, with a key pair made for the run: what the check
// tells and when, the link, the download run with its counter and
// verification, "Update.dat", the settings, the updater's start, the
// failures that hand nothing to the updater, and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "app/option_window.h"
#include "app/update_check.h"
#include "app/update_window.h"
#include "core/update_signature.h"
#include "tests/app/qt_app.h"
#include "tests/app/update_test_server.h"
#include "tests/core/update_signing_key.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using testing::HttpAnswer;

const QString kText = QStringLiteral("/update/tessaline/up.txt");
const QString kSignature = kText + ".sig";

// The key pair is made at first use and shared by the whole run: MakeChecker hands its public half
// to the checker and Serve signs with it.
const testing::UpdateSigningKey& Key() {
  static const testing::UpdateSigningKey key;
  return key;
}

// The length is passed along because file contents here can hold zero bytes, which would end a
// plain C string early.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// A file that does not exist reads as an empty string, so a comparison fails instead of throwing.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below the program folder, as relative paths.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  const std::string base = dir.string();
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string().substr(base.size()));
  // Directory iteration has no fixed order; sorting lets the result be compared with a written
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Drives a check from the options window through the update window with recording services in
// place of message boxes, the browser and the program's end. The server, the settings and the
// program folder are fresh for each test. Tests prepare the server with Serve and File, call
// RunCheck, then compare what was recorded and what lies in the folder.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tess-update-prog-XXXXXX";
    // The trailing slash matters: Tree cuts exactly this prefix to get relative names, and
    // parent_path() of it is the same folder without the slash.
    program = std::string(::mkdtemp(pattern)) + "/";
    fs::create_directory(program / "Data");
    settings.values["Setup/UpdateServer"] = server.Base().toStdString();
    services.ShowTips = [this](const QString& t) {
      // Once set, this stays set, so one look at the end of a test covers every box shown through
      // these two services.
      busyAtBox = busyAtBox || QApplication::overrideCursor() || !options->Button_now->isEnabled();
      tips.push_back(t);
      labelsAtTips.push_back(window.Label1->text() + " " + window.Label3->text());
    };
    services.AskTips = [this](const QString& t) {
      busyAtBox = busyAtBox || QApplication::overrideCursor() || !options->Button_now->isEnabled();
      asked.push_back(t);
      // Answers are used up from the front. With {true, false} the first question gets OK, the
      // second Cancel and a third OK again.
      const bool answer = answers.empty() || answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    };
    services.OpenUrl = [this](const QString& u) {
      opened.push_back(u);
      return true;
    };
    services.StartProgram = [this](const QString& p, const QString& folder) {
      started.push_back(p + " in " + folder);
      // The start is recorded first and then really carried out, so a test can check both the
      // request and the folder the updater ran in.
      return DefaultUpdateServices().StartProgram(p, folder);
    };
    services.Today = [] { return std::string("2026-12-21"); };
    // The end of the program is counted and not carried out, since it would take the test process
    // with it.
    services.EndProgram = [this] { ++ended; };
    services.Settings = settings.Access();
    services.ProgramFolder = QString::fromStdString(program.string());
    services.ProgramFileName = QStringLiteral("Tessaline");
    options = std::make_unique<TForm_option>(settings.Access(), services.ProgramFolder);
    // Forgets whatever was written while the options window was built, so that writes holds just
    // what a check causes.
    settings.writes.clear();
    MakeChecker(3000);
  }
  void TearDown() override {
    options.reset();
    // One test switches to a German locale. Both settings are process-wide and would leak into
    // later tests if they were not put back, even after a failed assertion.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    fs::remove_all(program);
  }

  // Puts a new checker into the options window in place of the current one. Tests with a silent
  // server call it again with a shorter time-out to keep their waits short.
  void MakeChecker(int timeoutMs) {
    UpdateChecker::Config config;
    config.Key = Key().Public;
    // The version offered is compared with this one: 2.1 is newer, while 2.0 and 1.9 are not.
    config.OwnVersion = QStringLiteral("2.0");
    config.TimeoutMs = timeoutMs;
    config.SystemProxy = false;
    options->UpdateCheck = std::make_shared<UpdateChecker>(&window, services, config);
  }

  // The update text, signed as the maker signs it.
  void Serve(const std::string& text) {
    server.Set(kText, {{200, Bytes(text)}});
    server.Set(kSignature, {{200, Bytes(Key().Sign(text))}});
  }
  // A file on the server and its digest line.
  std::string File(const QString& path, const std::string& content, std::vector<HttpAnswer> answers = {}) {
    // With no answers given, one good answer is set; as the last answer repeats, it serves both
    // the length request and the download.
    if (answers.empty()) answers = {{200, Bytes(content)}};
    server.Set(path, answers);
    // The digest and the size describe content even when the answers send something else. Failure
    // cases use this to make the listed file and the served file differ.
    return "sha256 " + Sha256Hex(content) + " " + std::to_string(content.size()) + " " +
           server.Base().toStdString() + path.toStdString() + "\n";
  }
  std::string Address(const QString& path) const { return (server.Base() + path).toStdString(); }

  // A fake updater that records the folder it was started in.
  void InstallFakeUpdater() {
    const fs::path updater = program / "Upgrade";
    // The script writes to a relative path, so the record itself lands in the folder it was
    // started in.
    std::ofstream(updater) << "#!/bin/sh\npwd > started.txt\n";
    fs::permissions(updater, fs::perms::owner_all);
  }
  std::string WaitForUpdaterRecord() {
    // Waits at most 10 seconds. If the updater did not run, the result is an empty string and the
    // caller's comparison fails.
    QElapsedTimer t;
    t.start();
    while (!fs::exists(program / "started.txt") && t.elapsed() < 10000) QTest::qWait(20);
    // The shell creates the file before pwd writes into it, so its existence alone does not mean
    // the text is there yet.
    QTest::qWait(50);
    return ReadAll(program / "started.txt");
  }

  // The check as the options window's button starts it.
  void RunCheck(bool optionsShowing, int tag) {
    if (optionsShowing) options->show();
    // Callers look at the results right after this returns, so they rely on the handler coming
    // back only when the check and its download are over. The handler runs its own event loops, in
    // which the server answers.
    options->Button_nowClick(tag);
    options->hide();
  }

  // The three traces of a handover: the list for the updater, its start and the end of the
  // program.
  void ExpectNothingHandedOver() {
    EXPECT_FALSE(fs::exists(program / "Update.dat"));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(ended, 0);
  }

  fs::path program;
  testing::TestHttpServer server;
  testing::MemorySettings settings;
  TUpdateServices services;
  // Declared before options, whose checker keeps a pointer to it: members are destroyed in reverse
  // order, so the window outlives the checker.
  Tform_updata window;
  std::unique_ptr<TForm_option> options;
  std::vector<QString> tips, labelsAtTips, asked, opened, started;
  std::vector<bool> answers;  // AskTips answers in turn; OK once they run out
  int ended = 0;
  bool busyAtBox = false;  // a box showed with the hourglass or "Check Now" disabled
};

TEST_F(UpdateCheckTest, NoTextIsToldOnlyWhenTheOptionsShowOrTheTagIs99) {
  struct Case {
    const char* name;
    std::vector<HttpAnswer> text;  // empty: nothing listens at the address
  } cases[] = {
      {"not found", {{404, "gone"}}},
      {"no length", {{200, "2.1\nNew\n<download>\n<end>\n", false}}},
      {"a length of 0", {{200, ""}}},
      {"a server that never answers", {{200, "", true, HttpAnswer::kSilent}}},
      {"nothing listening", {}},
  };
  // The silent server is asked in three runs, and each has to sit out the full time-out.
  MakeChecker(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text.empty()) {
      QTcpServer closed;
      // Listening on port 0 gets a free port from the system. Closing it again leaves an address
      // where a connection is refused.
      closed.listen(QHostAddress::LocalHost, 0);
      settings.values["Setup/UpdateServer"] = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()).toStdString();
      closed.close();
    } else {
      settings.values["Setup/UpdateServer"] = server.Base().toStdString();
      // No signature is set for these texts. The expected message is the one for a text that could
      // not be fetched, not the one for a bad signature.
      server.Set(kText, c.text);
    }
    // Silence is expected just for a hidden options window with tag 0; a showing window or tag 99
    // is enough by itself to have the failure told.
    for (auto [showing, tag, told] : {std::tuple{false, 0, false}, {false, 99, true}, {true, 0, true}}) {
      tips.clear();
      RunCheck(showing, tag);
      EXPECT_EQ(tips, told ? std::vector<QString>{kUpdateNoNetwork} : std::vector<QString>{})
          << "showing " << showing << " tag " << tag;
      EXPECT_TRUE(options->Button_now->isEnabled());
      EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(busyAtBox);
}

TEST_F(UpdateCheckTest, VersionsAreReadWithAPointWhateverTheLocale) {
  struct Case {
    const char* name;
    std::string version;
    bool comma;
    bool offered;
  } cases[] = {
      {"equal", "2.0", false, false},
      {"lower", "1.9", false, false},
      {"a CR before the LF counts as 1.0", "2.1\r", false, false},
      {"greater", "2.1", false, true},
      {"greater in a locale with a decimal comma", "2.1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.comma) {
      // setlocale returns null when the system lacks this locale. The assertion stops the test
      // there, as it would otherwise pass without a decimal comma in force.
      ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
      // The C library and Qt keep separate locales, so both are switched. A reader that expected a
      // comma would stop at the point, take "2.1" as 2 and find nothing newer than 2.0.
      QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    Serve(c.version + "\nA new version.\n<download>\n<end>\n");
    answers = {false};  // Cancel to the message
    for (auto [showing, tag] : {std::pair{false, 0}, {true, 0}}) {
      tips.clear();
      asked.clear();
      RunCheck(showing, tag);
      if (c.offered) {
        EXPECT_EQ(asked, std::vector<QString>{"A new version.\n"});
        EXPECT_TRUE(tips.empty());
      } else {
        EXPECT_TRUE(asked.empty());
        // Having no newer version is worth a message only to a user who has the options open; a
        // check in the background stays quiet.
        EXPECT_EQ(tips, showing ? std::vector<QString>{kUpdateNone} : std::vector<QString>{});
      }
      // An offer uses up the Cancel answer. It is refilled for the next run, since an empty list
      // would mean OK and start the download.
      answers = {false};
    }
  }
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(busyAtBox);
  ExpectNothingHandedOver();
}

TEST_F(UpdateCheckTest, ATextWithoutItsSignatureIsNeverActedOn) {
  // The text carries a link as well as a newer version, so the empty asked and opened lists at the
  // end show that neither was used.
  const std::string text = "2.1\nA new version.\n<link>https://x.example/new\n<download>\n<end>\n";
  struct Case {
    const char* name;
    // Served as the signature of the same text: a real signature of different text, one by a
    // freshly made key, the first 63 bytes of the right one, or a 404.
    std::vector<HttpAnswer> signature;
  } cases[] = {
      {"another text's signature", {{200, Bytes(Key().Sign("2.1\nsomething else\n"))}}},
      {"signed by another key", {{200, Bytes(testing::UpdateSigningKey().Sign(text))}}},
      {"cut short", {{200, Bytes(Key().Sign(text)).left(63)}}},
      {"no signature on the server", {{404, "gone"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set(kText, {{200, Bytes(text)}});
    server.Set(kSignature, c.signature);
    tips.clear();
    RunCheck(false, 0);
    // Told even with the options hidden and tag 0, unlike a text that cannot be fetched.
    EXPECT_EQ(tips, std::vector<QString>{kUpdateServerUnavailable});
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheckTest, ALinkOpensItsPageAndDownloadsNothing) {
  const std::string file = File("/u/Tessaline_", "new program");
  struct Case {
    std::string link;
    bool opens;
  } cases[] = {{"https://www.tessaline.example.org/new.html", true}, {"file:///etc/passwd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    asked.clear();
    // The text has a link and also a complete, correctly signed download entry, so the zero
    // requests counted below show that the link replaces the download.
    Serve("2.1\nSee what is new.\n<link>" + c.link + "\n<download>\n" + Address("/u/Tessaline_") +
          "\nxxxxxxxx\n<end>\n" + file);
    RunCheck(true, 0);
    // The link line is taken out of the message but its line end stays, which gives the second
    // line feed.
    EXPECT_EQ(asked, std::vector<QString>{"See what is new.\n\n"});
    // A file address is not opened, and the check does not fall back to the download either.
    EXPECT_EQ(opened, c.opens ? std::vector<QString>{QString::fromStdString(c.link)} : std::vector<QString>{});
  }
  EXPECT_EQ(server.RequestsFor("/u/Tessaline_"), 0);
  EXPECT_FALSE(window.isVisible());
  ExpectNothingHandedOver();
}

TEST_F(UpdateCheckTest, AnEmptyListFinishesAtOnce) {
  InstallFakeUpdater();
  Serve("2.1\nA new version.\n<download>\n<end>\n");
  RunCheck(false, 0);
  EXPECT_EQ(tips, std::vector<QString>{kUpdateFinished});
  // The counter starts at 1 before any file is looked at, so a list of none shows 1 of 0.
  EXPECT_EQ(labelsAtTips, std::vector<QString>{"[1/0] 100 %"});
  // The list for the updater begins with the program's file name, and its lines end in CR LF. With
  // no files downloaded that line is all there is.
  EXPECT_EQ(ReadAll(program / "Update.dat"), "Tessaline\r\n");
  EXPECT_EQ(started, std::vector<QString>{QString::fromStdString((program / "Upgrade").string()) + " in " +
                                          QString::fromStdString(program.string())});
  EXPECT_EQ(ended, 1);
  // The folder ends in a slash, so parent_path() drops just the slash: "/tmp/x/" becomes "/tmp/x",
  // which is how pwd prints it.
  EXPECT_EQ(WaitForUpdaterRecord(), fs::path(program).parent_path().string() + "\n");
}

TEST_F(UpdateCheckTest, TwoFilesAreDownloadedVerifiedAndHandedToTheUpdater) {
  InstallFakeUpdater();
  std::string big(5000, '\0');
  // Multiplying by 7 runs through all 256 byte values before repeating, so zeros, CR and LF are
  // among them and a text conversion on the way would change the file.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const std::string digests = File("/u/Tessaline_", big) + File("/u/format.dat_", "<catalogue/>");
  // The second line of an entry names the target folder. The eight x alone stand for the program
  // folder, and "\Data" after them leads to its Data subfolder.
  Serve("2.1\nA new version.\n<download>\n" + Address("/u/Tessaline_") + "\nxxxxxxxx\n" +
        Address("/u/format.dat_") + "\nxxxxxxxx\\Data\n<end>\n" + digests);
  std::vector<QString> counters;
  bool busyWhileChecking = false;
  // The handler runs in the middle of the check, while the program waits for this answer, so it
  // sees the windows as a user would at that moment.
  server.OnRequest = [&](const testing::TestHttpServer::Request& r) {
    if (r.Path == kText)
      busyWhileChecking = !options->Button_now->isEnabled() && QApplication::overrideCursor() &&
                          QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // The second request of a file is its download.
    if (r.Path.startsWith("/u/") && r.Index == 1) counters.push_back(window.Label1->text());
    if (r.Path == "/u/format.dat_" && r.Index == 1) {
      // The second file's download has not been answered yet, so the label still shows the end of
      // the first file.
      EXPECT_EQ(window.Label3->text(), "100 %");
      EXPECT_TRUE(window.isVisible());
      EXPECT_TRUE(options->Button_now->isEnabled()) << "the check is no longer busy once the window shows";
    }
  };
  RunCheck(false, 0);

  EXPECT_TRUE(busyWhileChecking);
  EXPECT_EQ(counters, (std::vector<QString>{"[1/2]", "[2/2]"}));
  EXPECT_EQ(tips, std::vector<QString>{kUpdateFinished});
  EXPECT_EQ(ReadAll(program / "Tessaline_"), big);
  EXPECT_EQ(ReadAll(program / "Data/format.dat_"), "<catalogue/>");
  EXPECT_EQ(ReadAll(program / "Update.dat"), "Tessaline\r\n" + (program / "Tessaline_").string() + "\r\n" +
                                                 (program / "Data/format.dat_").string() + "\r\n");
  // A finished update resets the counter and stores today's date, in this order. The failing
  // downloads further down expect no writes.
  EXPECT_EQ(settings.writes, (std::vector<std::string>{"Setup/Date_count=0", "Setup/Date=2026-12-21"}));
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.Button_OK->isEnabled());
  // This wait has to come before the listing below, which expects started.txt to exist.
  EXPECT_EQ(WaitForUpdaterRecord(), fs::path(program).parent_path().string() + "\n");
  EXPECT_EQ(Tree(program), (std::vector<std::string>{"Data", "Data/format.dat_", "Tessaline_", "Update.dat",
                                                     "Upgrade", "started.txt"}));
  for (const auto& r : server.Requests) {
    EXPECT_EQ(r.UserAgent, "Tessaline") << r.Path.toStdString();
    // "identity" asks for the body without compression, so the announced length and the bytes
    // received can be compared with the signed size.
    EXPECT_EQ(r.AcceptEncoding, "identity") << r.Path.toStdString();
  }
}

TEST_F(UpdateCheckTest, AnEmptyFileShowsAHundredPercentAndIsVerified) {
  const std::string digests = File("/u/empty.dat_", "") + File("/u/b_", "0123456789");
  Serve("2.1\nNew\n<download>\n" + Address("/u/empty.dat_") + "\nxxxxxxxx\n" + Address("/u/b_") +
        "\nxxxxxxxx\n<end>\n" + digests);
  QString percentAfterEmpty;
  server.OnRequest = [&](const testing::TestHttpServer::Request& r) {
    // Index 0 is the length request for the second file. The label then still holds what the empty
    // file left there, a percentage that cannot come from dividing by its size of 0.
    if (r.Path == "/u/b_" && r.Index == 0) percentAfterEmpty = window.Label3->text();
  };
  RunCheck(false, 0);
  EXPECT_EQ(percentAfterEmpty, "100 %");
  // A file without any bytes is still created and listed, as the updater would otherwise be given
  // a path that does not exist.
  EXPECT_TRUE(fs::exists(program / "empty.dat_"));
  EXPECT_EQ(ReadAll(program / "Update.dat"),
            "Tessaline\r\n" + (program / "empty.dat_").string() + "\r\n" + (program / "b_").string() + "\r\n");
}

TEST_F(UpdateCheckTest, AFileThatFailsHandsNothingToTheUpdater) {
  // This is 15 bytes long. The wrong hash case therefore lists the right length, and the wrong
  // length case lists 14 with the right hash, so each fails for one reason.
  const std::string content = "the new program";
  const QString bad = QStringLiteral("/u/Tessaline_");
  struct Case {
    const char* name;
    // Left empty, File serves the right content for both requests, and the fault lies in the
    // digest or the folder line.
    std::vector<HttpAnswer> answers;  // length request, then the download
    std::string digest;               // "" : the right one; "-": none
    std::string folderLine;
    const char* message;
  } cases[] = {
      {"a wrong hash", {}, "sha256 " + Sha256Hex("other") + " 15 ", "xxxxxxxx", kUpdateDownloadError},
      {"a wrong listed length", {}, "sha256 " + Sha256Hex(content) + " 14 ", "xxxxxxxx", kUpdateDownloadError},
      {"no digest line", {}, "-", "xxxxxxxx", kUpdateDownloadError},
      {"more than announced", {{200, Bytes(content)}, {200, Bytes(content + "and more")}}, "", "xxxxxxxx",
       kUpdateDownloadError},
      {"more than announced, without a length",
       {{200, Bytes(content)}, {200, Bytes(content + "and more"), false}}, "", "xxxxxxxx", kUpdateDownloadError},
      {"less than announced", {{200, Bytes(content)}, {200, Bytes(content.substr(0, 5))}}, "", "xxxxxxxx",
       kUpdateDownloadError},
      {"an error page for the download", {{200, Bytes(content)}, {404, Bytes(content)}}, "", "xxxxxxxx",
       kUpdateDownloadError},
      {"a path leaving the folder", {}, "", "xxxxxxxx\\..\\", kUpdateDownloadError},
      {"a folder that does not exist", {}, "", "xxxxxxxx\\Missing", kUpdateDownloadError},
      {"a symlinked target folder", {}, "", "xxxxxxxx\\Linked", kUpdateDownloadError},
      {"no length for the file", {{200, Bytes(content), false}}, "", "xxxxxxxx", kUpdateNoNetwork},
      {"the file not found", {{404, "gone"}}, "", "xxxxxxxx", kUpdateNoNetwork},
      {"a server that goes quiet in the file", {{200, Bytes(content)}, {200, Bytes(content), true, 4}}, "",
       "xxxxxxxx", kUpdateNoNetwork},
      {"a server that never answers for the file", {{200, Bytes(content), true, HttpAnswer::kSilent}}, "",
       "xxxxxxxx", kUpdateNoNetwork},
  };
  char pattern[] = "/tmp/tess-update-elsewhere-XXXXXX";
  const fs::path elsewhere = ::mkdtemp(pattern);
  // The link sits inside the program folder but leads out of it. A file written through it would
  // turn up in the other folder, which is checked after each case.
  fs::create_directory_symlink(elsewhere, program / "Linked");
  MakeChecker(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tips.clear();
    // File sets the answers and returns the correct digest line. A case then drops that line for
    // "-", or puts its own prefix in front of the address.
    std::string digest = File(bad, content, c.answers);
    if (c.digest == "-") digest.clear();
    else if (!c.digest.empty()) digest = c.digest + Address(bad) + "\n";
    Serve("2.1\nNew\n<download>\n" + Address(bad) + "\n" + c.folderLine + "\n<end>\n" + digest);
    RunCheck(false, 0);
    // Content that arrives but does not fit, or a target folder that is not accepted, gives the
    // download error. A length that cannot be had, or a server gone quiet, gives the network
    // message.
    EXPECT_EQ(tips, std::vector<QString>{c.message});
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Button_OK->isEnabled());
    // No partial file and no Update.dat may remain. Linked is listed but not entered, because the
    // recursive iterator does not follow directory links by default.
    EXPECT_EQ(Tree(program), (std::vector<std::string>{"Data", "Linked"}));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    ExpectNothingHandedOver();
  }
  EXPECT_TRUE(settings.writes.empty());
  // Removing the program folder in TearDown deletes the link and not the folder it points to, so
  // that one is removed here.
  fs::remove_all(elsewhere);
}

TEST_F(UpdateCheckTest, CancelBeforeTheFirstByteAsksNothing) {
  // The length request is answered in full. The download gets its headers, which announce 7 bytes,
  // and then no body at all.
  Serve("2.1\nNew\n<download>\n" + Address("/u/a_") + "\nxxxxxxxx\n<end>\n" +
        File("/u/a_", "content", {{200, "content"}, {200, "content", true, 0}}));
  server.OnStall = [&](const testing::TestHttpServer::Request&) {
    // The click is delayed so that it comes from the program's waiting event loop and not from
    // inside the server's own handler.
    QTimer::singleShot(50, &window, [&] { window.CANCEL_BUTTON->click(); });
  };
  RunCheck(false, 0);
  // The answers list is empty, so the message was accepted by default; a question about cancelling
  // would show up here as a second entry.
  EXPECT_EQ(asked, std::vector<QString>{"New\n"}) << "only the message was asked";
  EXPECT_TRUE(window.UpdateCancelled);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(tips.empty());
  EXPECT_EQ(Tree(program), std::vector<std::string>{"Data"});
  ExpectNothingHandedOver();
}

TEST_F(UpdateCheckTest, CancelDuringAFileAsksAndLeavesNothingBehind) {
  const std::string content(10000, 'x');
  // The download stops after 3000 of 10000 bytes, which is where the 30 % on the label and the
  // gauge position of 3000 come from.
  Serve("2.1\nNew\n<download>\n" + Address("/u/a_") + "\nxxxxxxxx\\Data\n<end>\n" +
        File("/u/a_", content, {{200, Bytes(content)}, {200, Bytes(content), true, 3000}}));
  std::vector<std::string> partWhileAsked;
  bool visibleAfterNo = false;
  server.OnStall = [&](const testing::TestHttpServer::Request&) {
    // The delay gives the 3000 bytes time to reach the program and its partial file before the
    // folder is listed.
    QTimer::singleShot(100, &window, [&] {
      partWhileAsked = Tree(program);
      const QString shots = QStringLiteral(TESS_PROGRAM_DIR) + "/screenshots";
      QDir().mkpath(shots);
      EXPECT_EQ(window.Label3->text(), "30 %");
      EXPECT_TRUE(window.grab().save(shots + "/update_window.png"));
      // The click asks its question and gets the answer before it returns, so the window's state
      // can be read on the next line.
      window.CANCEL_BUTTON->click();  // answered Cancel: nothing changes
      visibleAfterNo = window.isVisible() && !window.UpdateCancelled;
      window.CANCEL_BUTTON->click();  // answered OK
    });
  };
  answers = {true, false, true};  // the message, then the two questions
  RunCheck(false, 0);
  EXPECT_EQ(asked, (std::vector<QString>{"New\n", kUpdateCancelQuestion, kUpdateCancelQuestion}));
  EXPECT_TRUE(visibleAfterNo);
  // The two entries are the Data folder and the unfinished file.
  ASSERT_EQ(partWhileAsked.size(), 2u) << "a partial file was being written";
  EXPECT_EQ(window.GaugePosition(), 3000);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(tips.empty());
  // Agreeing to cancel removes the partial file, so the folder is back to what SetUp made.
  EXPECT_EQ(Tree(program), std::vector<std::string>{"Data"});
  ExpectNothingHandedOver();
}

}  // namespace
}  // namespace tess
