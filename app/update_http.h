// The update's HTTP over Qt Network. Every request is a GET with the
// program's file name as user agent, "Accept-Encoding: identity" (so that
// Content-Length is the file's length), the system's proxy settings and a
// time-out: a server that sends nothing for that long ends the request.
// Each call waits in an event loop of its own, so the windows keep
// painting and taking clicks while it waits; between blocks of a body the
// caller's block handler runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tess {

class UpdateHttp {
 public:
  struct Config {
    QString UserAgent;
    int TimeoutMs = 30000;
    bool SystemProxy = true;  // tests against 127.0.0.1 use none
  };
  explicit UpdateHttp(Config config);
  ~UpdateHttp();

  // How the last request ended when it did not succeed.
  enum class Failure { None, Network, TimedOut, Status, Stopped };
  Failure LastFailure() const { return failure_; }

  // The Content-Length of a GET for url, without reading its body; -1 when
  // the request fails, the answer is no success or has no length.
  int64_t GetRemoteFileSize(const QUrl& url);

  // The whole text at url: its length first, then a second GET read in
  // blocks, never keeping more than that length. Empty when the length is
  // -1 or 0 or the second request fails.
  std::optional<QByteArray> DownloadToMemory(const QUrl& url);

  // A GET for url whose body goes to block in pieces of at most 1024
  // bytes; block returns false to stop. True when the body arrived whole.
  bool Stream(const QUrl& url, const std::function<bool(const QByteArray& block)>& block);

  // Ends the request that is waiting now (the user cancelled).
  void Abort();

 private:
  QNetworkReply* Get(const QUrl& url);
  // Waits until reply has data, has ended, or the time-out passes.
  void Wait(QNetworkReply* reply);
  bool Succeeded(QNetworkReply* reply);

  Config config_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  QNetworkReply* current_ = nullptr;
  bool timedOut_ = false;
  bool aborted_ = false;
  Failure failure_ = Failure::None;
};

}  // namespace tess
