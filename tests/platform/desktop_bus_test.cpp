// The desktop's services over D-Bus, against mock services on a bus of the
// test's own: logind's sleep block held by its descriptor, the portal's
// where logind is not there, the notification, the task bar's signal, and
// nothing at all (no error, no block) where there is no bus or no service.
#include "platform/desktop/desktop_bus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include "platform/qt_event_pump.h"
#include "support/private_bus.h"

namespace tovrex {
namespace {

using testing::Inhibitor;
using testing::PrivateBus;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test. The do/while makes it one statement that takes its semicolon.
#define SKIP_WITHOUT(bus)                               \
  do {                                                  \
    if (!(bus).Ready()) GTEST_SKIP() << (bus).Reason(); \
  } while (false)

// Runs the event loop by hand until done() holds or ms milliseconds are over, since no test here
// enters exec() and signals from the bus are delivered as events. The condition is looked at
// before the clock, so one that already holds gives true even with ms at 0.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QDeadlineTimer until(ms);
  while (!done()) {
    if (until.hasExpired()) return false;
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return true;
}

TEST(BusSleepInhibitor, LogindHoldsTheBlockUntilItIsLetGo) {
  PrivateBus bus;
  SKIP_WITHOUT(bus);
  bus.UseAsBuses();
  if (!bus.StartMock("logind", "org.freedesktop.login1")) GTEST_SKIP() << bus.Reason();
  const auto inhibitor = BusSleepInhibitor("TOVREX");
  auto block = inhibitor->Block("TOVREX is copying pictures from the camera");
  ASSERT_NE(block, nullptr);
  const std::vector<Inhibitor> held = bus.Inhibitors();
  // Asserted before held[0] is read, since indexing an empty vector is undefined. Below, who is
  // the name given to BusSleepInhibitor and why is the text given to Block.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].what, "sleep");
  EXPECT_EQ(held[0].who, "TOVREX");
  EXPECT_EQ(held[0].why, "TOVREX is copying pictures from the camera");
  EXPECT_EQ(held[0].mode, "block");
  // A second block while the first is held is one more.
  auto second = inhibitor->Block("again");
  EXPECT_TRUE(bus.WaitForInhibitors(2));
  block.reset();
  second.reset();
  // Nothing answers the closing of a descriptor, so the count is waited for and not read once. It
  // goes from 2 to 0, so each block has to let go of its own hold.
  EXPECT_TRUE(bus.WaitForInhibitors(0)) << "closing the descriptor lets the block go";
}

// The window's services ask in the background: the block comes back at once
// and logind holds it once asked, from the other thread, until it goes.
TEST(BusSleepInhibitor, TheDesktopServicesAskInTheBackground) {
  PrivateBus bus;
  SKIP_WITHOUT(bus);
  bus.UseAsBuses();
  if (!bus.StartMock("logind", "org.freedesktop.login1")) GTEST_SKIP() << bus.Reason();
  DesktopServices services = ConnectDesktopBus("TOVREX", "org.tovrex.tovrex");
  auto block = services.sleep->Block("copying");
  // Not null says nothing yet about logind here, unlike BusSleepInhibitor above, whose block is
  // already listed when Block returns. Hence the wait for the count that follows.
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(bus.WaitForInhibitors(1));
  block.reset();
  EXPECT_TRUE(bus.WaitForInhibitors(0)) << "let go with the block";
}

// Only the portal mock is started on this bus, so the block has to come by way of the portal's
// Inhibit call.
TEST(BusSleepInhibitor, ThePortalStandsInWhereLogindIsNotThere) {
  PrivateBus bus;
  SKIP_WITHOUT(bus);
  bus.UseAsBuses();
  if (!bus.StartMock("mock_portal", "org.freedesktop.portal.Desktop")) {
    GTEST_SKIP() << bus.Reason();
  }
  const auto inhibitor = BusSleepInhibitor("TOVREX");
  auto block = inhibitor->Block("copying");
  ASSERT_NE(block, nullptr);
  const std::vector<std::string> asked = bus.CallsOf("Inhibit");
  ASSERT_EQ(asked.size(), 1u);
  // No window to name, the flag for suspending (4), the reason.
  EXPECT_NE(asked[0].find("\"\" 4"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("copying"), std::string::npos) << asked[0];
  // Looked at before the reset, so that the one Close counted afterwards can only come from the
  // block going. That count is read without waiting: the call has to be recorded by the time
  // reset() returns.
  EXPECT_TRUE(bus.CallsOf("Close").empty());
  block.reset();
  EXPECT_EQ(bus.CallsOf("Close").size(), 1u) << "the request is closed when the block goes";
}

TEST(BusSleepInhibitor, NoServiceOrNoBusGivesNoBlockAndNoError) {
  {
    // The inner scope ends this bus before the addresses are read from the environment below.
    // Without a private bus the skip leaves the whole test, the half with no bus included.
    PrivateBus bus;
    SKIP_WITHOUT(bus);
    bus.UseAsBuses();
    EXPECT_EQ(BusSleepInhibitor("TOVREX")->Block("copying"), nullptr) << "a bus without logind";
    // No notification service: nothing is sent, and nothing is started.
    BusDesktopNotifier("TOVREX", "org.tovrex.tovrex")->Notify("summary", "body");
    const QDBusReply<QStringList> names = bus.Connection().interface()->registeredServiceNames();
    // A failed reply would hold an empty list, and the check for the absent name would then pass
    // for the wrong reason.
    ASSERT_TRUE(names.isValid());
    EXPECT_FALSE(names.value().contains(QStringLiteral("org.freedesktop.Notifications")));
  }
  const QByteArray system = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // Nothing can listen under a folder that does not exist, so connecting to either bus fails.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tovrex-no-bus");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tovrex-no-bus");
  // EXPECT and not ASSERT: an early return here would leave the dead addresses in the environment
  // for the tests that follow.
  EXPECT_EQ(BusSleepInhibitor("TOVREX")->Block("copying"), nullptr);
  DesktopServices services = ConnectDesktopBus("TOVREX", "org.tovrex.tovrex");
  // These calls give no result to compare; the test asks only that they return where there is no
  // bus.
  services.notifier->Notify("summary", "body");
  services.taskBar->Show(0.5);
  services.taskBar->Hide();
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", system);
  qputenv("DBUS_SESSION_BUS_ADDRESS", session);
  // qgetenv gives an empty array for an unset variable, and putting that back leaves the variable
  // set but empty. It is therefore taken out again, which also unsets one that was empty to begin
  // with.
  if (system.isEmpty()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (session.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(BusDesktopNotifier, SendsOneNotificationNamingTheProgram) {
  PrivateBus bus;
  SKIP_WITHOUT(bus);
  bus.UseAsBuses();
  if (!bus.StartMock("notification_daemon", "org.freedesktop.Notifications")) {
    GTEST_SKIP() << bus.Reason();
  }
  const auto notifier = BusDesktopNotifier("TOVREX", "org.tovrex.tovrex");
  notifier->Notify("TOVREX: copy finished", "3 pictures copied to /tmp/out/");
  // Notify hands back nothing to wait on, so the mock's record is polled until a call shows up,
  // and only then counted.
  ASSERT_TRUE(WaitFor([&]() { return !bus.CallsOf("Notify").empty(); }));
  const std::vector<std::string> sent = bus.CallsOf("Notify");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("\"TOVREX\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("TOVREX: copy finished"), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("3 pictures copied to /tmp/out/"), std::string::npos) << sent[0];
}

// Keeps the task bar's Update signals.
class LauncherListener : public QObject {
  Q_OBJECT
 public:
  // Both lists grow by one with each signal, so uris[i] and properties[i] belong together.
  QStringList uris;
  std::vector<QVariantMap> properties;
 public slots:
  // The parameter types stand for the D-Bus signature sa{sv}, and the SLOT() text below repeats
  // them. The two must change together, or the connection is refused.
  void Update(const QString& uri, const QVariantMap& values) {
    uris << uri;
    properties.push_back(values);
  }
};

TEST(BusTaskBarProgress, TellsTheDockTheShareDoneAndWhenItIsOver) {
  PrivateBus bus;
  SKIP_WITHOUT(bus);
  bus.UseAsBuses();
  LauncherListener listener;
  // The empty service and path match a signal from anyone on the bus. The connection is made
  // before Show, because a signal sent with nobody listening is lost.
  ASSERT_TRUE(bus.Connection().connect(
      QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
      QStringLiteral("Update"), &listener, SLOT(Update(QString, QVariantMap))));
  const auto taskBar = BusTaskBarProgress("org.tovrex.tovrex");
  taskBar->Show(0.25);
  taskBar->Hide();
  // The condition asks for exactly two signals, the first checked as Show's and the second as
  // Hide's. With a third already there the size would never be 2 again and the wait would run out.
  ASSERT_TRUE(WaitFor([&]() { return listener.properties.size() == 2; }));
  EXPECT_EQ(listener.uris.front().toStdString(), "application://org.tovrex.tovrex.desktop");
  EXPECT_DOUBLE_EQ(listener.properties[0].value(QStringLiteral("progress")).toDouble(), 0.25);
  EXPECT_TRUE(listener.properties[0].value(QStringLiteral("progress-visible")).toBool());
  EXPECT_FALSE(listener.properties[1].value(QStringLiteral("progress-visible")).toBool());
}

}  // namespace
}  // namespace tovrex

#include "desktop_bus_test.moc"
