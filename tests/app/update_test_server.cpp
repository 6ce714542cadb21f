/*
 * Serves prepared HTTP answers on a free port of the local host. Incoming bytes are gathered per
 * socket until the blank line that ends a request head; the head is then parsed, recorded and
 * answered in one go. The answer is chosen by path and by how many requests that path has had, a
 * count that setting new answers puts back to zero. It all hangs on Qt socket signals, so the
 * thread's event loop must run.
 */
#include "tests/app/update_test_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tess::testing {

TestHttpServer::TestHttpServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      pending_[socket];
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto it = pending_.find(socket);
        if (it == pending_.end()) return;
        it->second += socket->readAll();
        const qsizetype end = it->second.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = it->second.left(end);
        // Erased before serving, so later bytes on this socket find no entry and are ignored: one
        // request per connection.
        pending_.erase(it);
        Serve(socket, head);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

TestHttpServer::~TestHttpServer() {
  pending_.clear();
  // Accepted sockets are children of the server; this also drops those a stalled answer left open.
  for (QTcpSocket* s : server_.findChildren<QTcpSocket*>()) s->abort();
}

QString TestHttpServer::Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void TestHttpServer::Set(const QString& path, std::vector<HttpAnswer> answers) {
  answers_[path] = std::move(answers);
  counts_[path] = 0;
}

int TestHttpServer::RequestsFor(const QString& path) const {
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

void TestHttpServer::Serve(QTcpSocket* socket, const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  Request request;
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.Path = QString::fromLatin1(first.value(1));
  for (const QByteArray& line : lines.mid(1)) {
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "user-agent") request.UserAgent = value;
    if (name == "accept-encoding") request.AcceptEncoding = value;
  }
  request.Index = counts_[request.Path]++;
  Requests.push_back(request);
  if (OnRequest) OnRequest(request);

  HttpAnswer answer;
  auto it = answers_.find(request.Path);
  if (it == answers_.end() || it->second.empty()) {
    answer.Status = 404;
    answer.Body = "not found";
  } else {
    // With two answers, requests 0, 1 and 2 get answers 0, 1 and 1.
    answer = it->second[std::min<size_t>(static_cast<size_t>(request.Index), it->second.size() - 1)];
  }
  if (answer.StallAfter == HttpAnswer::kSilent) {
    if (OnStall) OnStall(request);
    return;
  }
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.Status) + (answer.Status == 200 ? " OK" : " Error") + "\r\n";
  // The full size is announced even when the body is cut by a stall.
  if (answer.SendLength) out += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  const bool stalls = answer.StallAfter >= 0;
  out += stalls ? answer.Body.left(answer.StallAfter) : answer.Body;
  socket->write(out);
  if (stalls) {
    socket->flush();
    if (OnStall) OnStall(request);
    return;
  }
  socket->disconnectFromHost();
}

}  // namespace tess::testing
