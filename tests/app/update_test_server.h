// A small HTTP/1.1 server on 127.0.0.1 for the update tests, in the test's
// own thread: it answers while the program under test waits in its event
// loops. Each path has a list of answers, one per request (the last one
// repeats); an answer can leave out its length, go quiet part-way, or not
// come at all. Unknown paths get 404.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <map>
#include <vector>

class QTcpSocket;

namespace tess::testing {

struct HttpAnswer {
  int Status = 200;
  QByteArray Body;
  bool SendLength = true;
  // Body bytes sent before the server goes quiet for good; -1 sends the
  // whole body and closes, kSilent sends not even the status line.
  qint64 StallAfter = -1;
  static constexpr qint64 kSilent = -2;
};

class TestHttpServer : public QObject {
 public:
  TestHttpServer();
  ~TestHttpServer() override;

  QString Base() const;  // "http://127.0.0.1:<port>"
  void Set(const QString& path, std::vector<HttpAnswer> answers);

  struct Request {
    QString Path;
    int Index = 0;  // how many requests for this path came before
    QByteArray UserAgent;
    QByteArray AcceptEncoding;
  };
  std::vector<Request> Requests;
  int RequestsFor(const QString& path) const;
  // Runs when a request has arrived, before it is answered.
  std::function<void(const Request&)> OnRequest;
  // Runs once an answer has gone quiet.
  std::function<void(const Request&)> OnStall;

 private:
  void Serve(QTcpSocket* socket, const QByteArray& head);

  QTcpServer server_;
  std::map<QString, std::vector<HttpAnswer>> answers_;
  std::map<QString, int> counts_;
  std::map<QTcpSocket*, QByteArray> pending_;
};

}  // namespace tess::testing
