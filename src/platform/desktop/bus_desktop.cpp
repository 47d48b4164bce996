// Notifications and the task bar's progress on the session bus.
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

#include "platform/background_sleep_inhibitor.h"
#include "platform/desktop/bus_connection.h"
#include "platform/desktop/desktop_bus.h"

namespace tovrex {
namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// Opens a session bus connection of its own at the first message. If that fails, Get keeps giving
// nothing and later messages are dropped without another try.
class BusNotifier final : public DesktopNotifier {
 public:
  BusNotifier(const std::string& appName, const std::string& desktopId)
      : appName_(QString::fromStdString(appName)), desktopId_(QString::fromStdString(desktopId)) {}

  void Notify(const std::string& summary, const std::string& body) override {
    try {
      const std::optional<QDBusConnection> bus = session_.Get();
      // CanReach also accepts a service that is not running but that the bus can start, so the
      // first message may be what starts it.
      if (!bus || !session_.CanReach(kNotifications)) return;
      QDBusMessage call = QDBusMessage::createMethodCall(
          kNotifications, QStringLiteral("/org/freedesktop/Notifications"), kNotifications,
          QStringLiteral("Notify"));
      QVariantMap hints;
      hints.insert(QStringLiteral("desktop-entry"), desktopId_);
      // The service checks the argument types, hence the explicit quint32 and qint32. The 0 asks
      // for a new notification instead of replacing one, the desktop id doubles as the icon name,
      // and -1 leaves the display time to the service.
      call << appName_ << quint32(0) << desktopId_ << QString::fromStdString(summary)
           << QString::fromStdString(body) << QStringList() << hints << qint32(-1);
      // The reply (the notification's number) is of no use here.
      bus->asyncCall(call, kBusCallTimeoutMs);
    } catch (...) {
    }
  }

 private:
  QString appName_;
  QString desktopId_;
  BusConnection session_{BusKind::Session};
};

class LauncherProgress final : public TaskBarProgress {
 public:
  explicit LauncherProgress(const std::string& desktopId)
      : uri_(QStringLiteral("application://%1.desktop").arg(QString::fromStdString(desktopId))) {}

  void Show(double fraction) override {
    QVariantMap properties;
    // A fraction outside the range is cut to it: 1.2 is sent as 1.0.
    properties.insert(QStringLiteral("progress"), std::clamp(fraction, 0.0, 1.0));
    properties.insert(QStringLiteral("progress-visible"), true);
    Send(properties);
  }
  void Hide() override {
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), false);
    Send(properties);
  }

 private:
  // A signal goes to whoever listens, so no service is looked up first and no reply is waited for.
  // Exceptions end here, and a lost update only leaves the bar as it was.
  void Send(const QVariantMap& properties) {
    try {
      const std::optional<QDBusConnection> bus = session_.Get();
      if (!bus) return;
      QDBusMessage update = QDBusMessage::createSignal(
          QStringLiteral("/org/tovrex/Tovrex/LauncherEntry"),
          QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
      update << uri_ << properties;
      bus->send(update);
    } catch (...) {
    }
  }

  QString uri_;
  BusConnection session_{BusKind::Session};
};

}  // namespace

std::unique_ptr<DesktopNotifier> BusDesktopNotifier(const std::string& appName,
                                                    const std::string& desktopId) {
  return std::make_unique<BusNotifier>(appName, desktopId);
}

std::unique_ptr<TaskBarProgress> BusTaskBarProgress(const std::string& desktopId) {
  return std::make_unique<LauncherProgress>(desktopId);
}

DesktopServices ConnectDesktopBus(const std::string& appName, const std::string& desktopId) {
  // Starts with the null forms; the three assignments below replace each of them.
  DesktopServices services;
  // Asked at a run's start, between two exchanges with the camera: the
  // system's answer is not waited for there.
  services.sleep = InBackground(BusSleepInhibitor(appName));
  services.notifier = BusDesktopNotifier(appName, desktopId);
  services.taskBar = BusTaskBarProgress(desktopId);
  return services;
}

}  // namespace tovrex
