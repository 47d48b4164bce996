#pragma once
// A connection of the program's own to the system or the session bus, made
// when it is first needed and closed with the object. Its own, not Qt's
// shared one, so that it follows the bus the environment names when it is
// made.

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace tovrex {

enum class BusKind { System, Session };

class BusConnection {
 public:
  explicit BusConnection(BusKind kind);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  // The connection; nothing when there is no bus. The first call connects.
  std::optional<QDBusConnection> Get();
  // `service` has an owner on the bus, or the bus can start it.
  bool CanReach(const QString& service);

 private:
  BusKind kind_;
  QString name_;
  bool tried_ = false;
  std::optional<QDBusConnection> connection_;
};

// Replies to calls that would hold up the window come within this time or
// are given up.
inline constexpr int kBusCallTimeoutMs = 3000;

}  // namespace tovrex
