#include "platform/desktop/bus_connection.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <cstdlib>

#include "platform/qt_event_pump.h"

namespace tovrex {
namespace {

std::atomic<int> connectionCount{0};

// Without an address the bus library may start a bus of its own for the
// display; a program that only wants to tell a running desktop something
// must not. The session bus is asked for only where one is named or runs.
bool SessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0' &&
         QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

}  // namespace

BusConnection::BusConnection(BusKind kind)
    : kind_(kind),
      name_(QStringLiteral("tovrex-%1-%2")
                .arg(kind == BusKind::System ? QStringLiteral("system") : QStringLiteral("session"))
                .arg(++connectionCount)) {}

BusConnection::~BusConnection() {
  if (connection_) QDBusConnection::disconnectFromBus(name_);
}

std::optional<QDBusConnection> BusConnection::Get() {
  if (!tried_) {
    tried_ = true;
    if (kind_ == BusKind::Session && !SessionBusNamed()) return std::nullopt;
    EnsureCoreApplication();
    QDBusConnection bus = QDBusConnection::connectToBus(
        kind_ == BusKind::System ? QDBusConnection::SystemBus : QDBusConnection::SessionBus, name_);
    if (bus.isConnected()) {
      connection_ = bus;
    } else {
      QDBusConnection::disconnectFromBus(name_);
    }
  }
  return connection_;
}

bool BusConnection::CanReach(const QString& service) {
  const std::optional<QDBusConnection> bus = Get();
  if (!bus) return false;
  QDBusConnectionInterface* names = bus->interface();
  if (names == nullptr) return false;
  const QDBusReply<bool> owned = names->isServiceRegistered(service);
  if (owned.isValid() && owned.value()) return true;
  const QDBusReply<QStringList> startable = names->activatableServiceNames();
  return startable.isValid() && startable.value().contains(service);
}

}  // namespace tovrex
