// A D-Bus daemon of the test's own and stand-in services on it, so that
// code which talks to the system's services (the login manager, the file
// manager) is tried against real bus traffic without reaching the machine's
// buses. The daemon reads a configuration of ours with no service folders:
// a call to a name nobody owns fails at once instead of starting a program.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

class QThread;

// What a bus call carried, readable in a failure.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << (l.isEmpty() ? std::string("{}") : "{\"" + l.join("\", \"").toStdString() + "\"}");
}
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.typeName() << ' ' << v.toString().toStdString(); }

namespace tess::test {

class PrivateBus {
 public:
  // Starts the daemon; Address() stays empty and Error() says why when it
  // could not. The daemon ends with this object, and with the test program
  // however that ends (it is bound to the program's life by the kernel).
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const QString& Address() const { return address_; }
  const QString& Error() const { return error_; }
  // Ends the daemon now, as a crashed or stopped bus would.
  void Kill();

 private:
  QString folder_;
  QString address_;
  QString error_;
  int pid_ = -1;
};

// One object of a stand-in service: every method call on it is recorded and
// answered from a thread of its own, so that a caller may block on it.
class StandInService {
 public:
  struct Call {
    QString path, interface, member;
    QVariantList arguments;
  };
  struct Answer {
    QString errorName;  // empty: an empty successful reply
    QString errorText;
    int delayMs = 0;
  };
  StandInService(const QString& busAddress, const QString& serviceName, const QString& objectPath,
                 std::function<Answer(const Call&)> answer);
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  // False when the name or the object could not be taken; Error() says why.
  bool Ready() const { return ready_; }
  QString Error() const;
  std::vector<Call> Calls() const;
  QDBusConnection& Connection() { return connection_; }

  struct Shared {
    std::function<Answer(const Call&)> answer;
    mutable std::mutex lock;
    std::vector<Call> calls;
  };

 private:
  QString connectionName_;
  QDBusConnection connection_;
  QString serviceName_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QThread> thread_;
  QObject* object_ = nullptr;
  bool ready_ = false;
};

}  // namespace tess::test
