// The sleep block: logind first, then the desktop portal.
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include "platform/desktop/bus_connection.h"
#include "platform/desktop/desktop_bus.h"
#include "platform/qt_event_pump.h"

namespace tovrex {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
// The portal's flag for suspending.
constexpr quint32 kPortalSuspend = 4;

// logind keeps the block while the descriptor it gave is open anywhere.
class DescriptorBlock final : public SleepBlock {
 public:
  explicit DescriptorBlock(QDBusUnixFileDescriptor descriptor)
      : descriptor_(std::move(descriptor)) {}

 private:
  QDBusUnixFileDescriptor descriptor_;  // closes it when destroyed
};

// The portal keeps the block until its request is closed (or the program
// leaves the bus).
class RequestBlock final : public SleepBlock {
 public:
  // The request is closed over the connection it was made on, so the block keeps its own handle to
  // that connection beside the request's path.
  RequestBlock(QDBusConnection bus, QString handle)
      : bus_(std::move(bus)), handle_(std::move(handle)) {}
  // Waits for the portal's answer, up to kBusCallTimeoutMs (3 seconds), and ignores what it says.
  ~RequestBlock() override {
    QDBusMessage close = QDBusMessage::createMethodCall(
        kPortal, handle_, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    bus_.call(close, QDBus::Block, kBusCallTimeoutMs);
  }

 private:
  QDBusConnection bus_;
  QString handle_;
};

// Has no lock, though the first Get on each connection changes its state. Calls to Block must
// therefore come one at a time, as the mutex in InBackground makes them.
class BusInhibitor final : public SleepInhibitor {
 public:
  explicit BusInhibitor(std::string who) : who_(QString::fromStdString(who)) {}

  std::unique_ptr<SleepBlock> Block(const std::string& why) override {
    const QString reason = QString::fromStdString(why);
    try {
      // Any null from logind, be it no bus, a refusal or a timeout, leads on to the portal. An
      // exception skips the portal as well and means no block.
      if (auto block = LogindBlock(reason)) return block;
      return PortalBlock(reason);
    } catch (...) {
      return nullptr;
    }
  }

 private:
  std::unique_ptr<SleepBlock> LogindBlock(const QString& why) {
    const std::optional<QDBusConnection> bus = system_.Get();
    // The block is a file descriptor, so a connection that cannot carry one is of no use here.
    if (!bus || !(bus->connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing) ||
        !system_.CanReach(kLogind)) {
      return nullptr;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogind, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who_ << why << QStringLiteral("block");
    const QDBusMessage reply = bus->call(call, QDBus::Block, kBusCallTimeoutMs);
    // An error reply and a timeout both arrive as a message of another type than ReplyMessage.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
      return nullptr;
    }
    // Copies of this object share one descriptor. Once the reply is gone at the return, the block
    // holds the last copy, and its end closes the descriptor.
    QDBusUnixFileDescriptor descriptor =
        qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().front());
    if (!descriptor.isValid()) return nullptr;
    return std::make_unique<DescriptorBlock>(std::move(descriptor));
  }

  std::unique_ptr<SleepBlock> PortalBlock(const QString& why) {
    const std::optional<QDBusConnection> bus = session_.Get();
    if (!bus || !session_.CanReach(kPortal)) return nullptr;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    QVariantMap options;
    options.insert(QStringLiteral("reason"), why);
    // The empty first argument means that no parent window is named.
    call << QString() << kPortalSuspend << options;
    const QDBusMessage reply = bus->call(call, QDBus::Block, kBusCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
      return nullptr;
    }
    // The reply brings the object path of the request, which RequestBlock needs to close it.
    const QString handle = qdbus_cast<QDBusObjectPath>(reply.arguments().front()).path();
    if (handle.isEmpty()) return nullptr;
    return std::make_unique<RequestBlock>(*bus, handle);
  }

  QString who_;
  BusConnection system_{BusKind::System};
  // Stays unconnected as long as logind gives the blocks.
  BusConnection session_{BusKind::Session};
};

}  // namespace

std::unique_ptr<SleepInhibitor> BusSleepInhibitor(const std::string& who) {
  EnsureCoreApplication();
  return std::make_unique<BusInhibitor>(who);
}

}  // namespace tovrex
