/*
 * Fetches files over HTTP while the calling code waits in a local event loop. Get starts a request
 * and clears the flags of the one before; Wait then returns on data, headers, the end or a
 * time-out, and the callers loop around it. GetRemoteFileSize stops at the headers, Stream passes
 * the body on in blocks, and DownloadToMemory uses both in turn. One request runs at a time,
 * reachable through current_ so that Abort can end it from a handler that runs during the wait.
 */
#include "app/update_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tess {

namespace {

constexpr qint64 kBlockSize = 1024;

class SystemProxyFactory : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

bool IsHttp(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace

UpdateHttp::UpdateHttp(Config config)
    : config_(std::move(config)), manager_(std::make_unique<QNetworkAccessManager>()) {
  // The manager takes ownership of the factory, so nothing here deletes it.
  if (config_.SystemProxy) manager_->setProxyFactory(new SystemProxyFactory);
  else manager_->setProxy(QNetworkProxy::NoProxy);
}

UpdateHttp::~UpdateHttp() = default;

// Clearing aborted_ here means that an Abort made between two requests does not stop the next one.
// A caller with several requests needs a flag of its own, as the update window has in
// UpdateCancelled.
QNetworkReply* UpdateHttp::Get(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, config_.UserAgent);
  request.setRawHeader("Accept-Encoding", "identity");
  timedOut_ = false;
  aborted_ = false;
  failure_ = Failure::None;
  current_ = manager_->get(request);
  return current_;
}

// Each wait gets a new timer, so TimeoutMs limits the silence between two signs of life and not
// the whole transfer: with 30000, a slow body may take minutes as long as something arrives every
// 30 seconds.
void UpdateHttp::Wait(QNetworkReply* reply) {
  if (reply->isFinished() || reply->bytesAvailable() > 0) return;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timer, &QTimer::timeout, &loop, [this, &loop] {
    timedOut_ = true;
    loop.quit();
  });
  timer.start(config_.TimeoutMs);
  loop.exec();
  if (timedOut_) reply->abort();
}

// Callers first make sure that a status exists, so Failure::Status means the server did answer,
// for example with 404.
bool UpdateHttp::Succeeded(QNetworkReply* reply) {
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 200 && status < 300) return true;
  failure_ = Failure::Status;
  return false;
}

void UpdateHttp::Abort() {
  aborted_ = true;
  if (current_) current_->abort();
}

namespace {
// The reply ends with its scope: unfinished, it is aborted, which closes
// its connection without reading the rest of the body.
struct ReplyScope {
  QNetworkReply* reply;
  QNetworkReply*& current;
  ~ReplyScope() {
    // Cleared first, so that Abort cannot reach a reply that is about to be deleted.
    current = nullptr;
    // Without its connections, the finished signal that abort() raises reaches no receiver.
    reply->disconnect();
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
};
}  // namespace

int64_t UpdateHttp::GetRemoteFileSize(const QUrl& url) {
  if (!IsHttp(url)) {
    failure_ = Failure::Network;
    return -1;
  }
  QNetworkReply* reply = Get(url);
  ReplyScope scope{reply, current_};
  while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    Wait(reply);
    if (timedOut_ || aborted_) {
      failure_ = timedOut_ ? Failure::TimedOut : Failure::Stopped;
      return -1;
    }
  }
  // The reply ended without any status, as when the host is not found or refuses the connection.
  if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    failure_ = Failure::Network;
    return -1;
  }
  if (!Succeeded(reply)) return -1;
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  // An answer sent in chunks carries no Content-Length and counts as a failure here.
  if (!length.isValid()) {
    failure_ = Failure::Network;
    return -1;
  }
  bool ok = false;
  const qint64 n = length.toLongLong(&ok);
  if (!ok || n < 0) {
    failure_ = Failure::Network;
    return -1;
  }
  return n;
}

bool UpdateHttp::Stream(const QUrl& url, const std::function<bool(const QByteArray& block)>& block) {
  if (!IsHttp(url)) {
    failure_ = Failure::Network;
    return false;
  }
  QNetworkReply* reply = Get(url);
  ReplyScope scope{reply, current_};
  bool statusSeen = false;
  for (;;) {
    if (!statusSeen && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      // An error page is never taken for the file.
      if (!Succeeded(reply)) return false;
      statusSeen = true;
    }
    // A finished reply can still hold unread data, so the buffer is emptied before the end is
    // tested below. A body of 2500 bytes that is already there goes out as 1024, 1024 and 452.
    while (statusSeen && reply->bytesAvailable() > 0) {
      // The handler may process events and so let Abort run, which is why aborted_ is read after
      // it.
      if (!block(reply->read(kBlockSize)) || aborted_) {
        failure_ = Failure::Stopped;
        return false;
      }
    }
    if (reply->isFinished() && (!statusSeen || reply->bytesAvailable() == 0)) break;
    Wait(reply);
    if (timedOut_ || aborted_) {
      failure_ = timedOut_ ? Failure::TimedOut : Failure::Stopped;
      return false;
    }
  }
  // A connection lost in the middle of the body ends here, after block has already received the
  // first part.
  if (!statusSeen || reply->error() != QNetworkReply::NoError) {
    failure_ = Failure::Network;
    return false;
  }
  return true;
}

std::optional<QByteArray> UpdateHttp::DownloadToMemory(const QUrl& url) {
  const int64_t length = GetRemoteFileSize(url);
  if (length <= 0) return std::nullopt;
  QByteArray text;
  bool full = false;
  // With a length of 3000, the third block is cut from 1024 to 952 bytes and full stops the
  // stream. Stream then returns false although the text is complete, so the test below asks for
  // both.
  const bool whole = Stream(url, [&](const QByteArray& b) {
    text.append(b.left(static_cast<qsizetype>(length - text.size())));
    full = text.size() >= length;
    return !full;
  });
  if (!whole && !full) return std::nullopt;
  return text;
}

}  // namespace tess
