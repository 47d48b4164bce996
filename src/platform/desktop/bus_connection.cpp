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

// The bus's address as the environment names it, or where the bus listens
// by default. The bus library reads the environment once in a process; the
// address is read here at every connection. Without an address the bus
// library might start a session bus of its own for the display; a program
// that only wants to tell a running desktop something must not, so the
// session bus is one that is named or runs.
QString BusAddress(BusKind kind) {
  const char* named =
      std::getenv(kind == BusKind::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS");
  if (named != nullptr && *named != '\0') return QString::fromLocal8Bit(named);
  if (kind == BusKind::System) return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const QString socket = QString::fromLocal8Bit(runtime) + QStringLiteral("/bus");
  return QFileInfo::exists(socket) ? QStringLiteral("unix:path=") + socket : QString();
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
    const QString address = BusAddress(kind_);
    if (address.isEmpty()) return std::nullopt;
    EnsureCoreApplication();
    QDBusConnection bus = QDBusConnection::connectToBus(address, name_);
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
