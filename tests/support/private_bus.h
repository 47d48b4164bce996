#pragma once
// A D-Bus bus of the test's own (dbus-daemon), standing in for both the
// system and the session bus of the test and of the programs it starts, with
// mock services of python3-dbusmock on it: logind, a notification service,
// the desktop portal. Nothing of the machine's own buses is touched.

#include <QDBusConnection>
#include <QProcess>
#include <memory>
#include <string>
#include <vector>

namespace tovrex::testing {

// An inhibitor as logind lists it.
struct Inhibitor {
  std::string what, who, why, mode;
};

class PrivateBus {
 public:
  // Starts the bus; Ready() says whether it runs, Reason() why not.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Address() const { return address_; }

  // Names this bus as the system and the session bus in the environment of
  // the test (and of what it starts) until the bus goes.
  void UseAsBuses();

  // Starts a python3-dbusmock template (a template's name or a file of
  // tests/support) and waits until `service` is on the bus; false (and
  // Reason()) when it does not come.
  bool StartMock(const std::string& templ, const std::string& service);
  // The mock's log of method calls so far ("Notify "TOVREX" 0 ..."), one
  // line a call, of the mock started `index`-th.
  std::vector<std::string> MockCalls(std::size_t index = 0) const;
  // Lines of MockCalls that begin with `method`.
  std::vector<std::string> CallsOf(const std::string& method, std::size_t index = 0) const;

  // The logind mock's inhibitors now.
  std::vector<Inhibitor> Inhibitors();
  // Waits (running events) until logind lists `count` inhibitors; true when
  // it does within `ms`.
  bool WaitForInhibitors(std::size_t count, int ms = 10000);

  QDBusConnection& Connection() { return *connection_; }

 private:
  struct Mock {
    std::unique_ptr<QProcess> process;
    std::string log;
  };

  bool ready_ = false;
  std::string reason_;
  std::string address_;
  std::string folder_;
  std::unique_ptr<QProcess> daemon_;
  std::vector<Mock> mocks_;
  std::unique_ptr<QDBusConnection> connection_;
  QString connectionName_;
  bool usedAsBuses_ = false;
  QByteArray savedSystem_, savedSession_;
  bool hadSystem_ = false, hadSession_ = false;
};

// The python interpreter that has dbusmock, or empty.
std::string DbusMockPython();

}  // namespace tovrex::testing
