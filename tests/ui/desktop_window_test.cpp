// The transfer window and the desktop, against mock services on a bus of
// the test's own: a copy holds logind's sleep block exactly while it runs,
// and a run that ends while the window is not in front sends one
// notification saying how many pictures were copied and where; none while
// it is in front.
#include <QTest>

#include "platform/desktop/desktop_bus.h"
#include "support/private_bus.h"
#include "transfer_test_fixture.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

class DesktopWindow : public TransferWindowTest {
 protected:
  void SetUp() override {
    if (!bus.Ready()) GTEST_SKIP() << bus.Reason();
    bus.UseAsBuses();
    if (!bus.StartMock("logind", "org.freedesktop.login1") ||
        !bus.StartMock("notification_daemon", "org.freedesktop.Notifications")) {
      GTEST_SKIP() << bus.Reason();
    }
    context.desktop = ConnectDesktopBus("TOVREX", "org.tovrex.tovrex");
  }
  std::vector<std::string> Notifications() const { return bus.CallsOf("Notify", 1); }
  // Inhibitors while the picture of lblStatus is on its way.
  void WatchTheRun(const std::function<void()>& atFirstBlocks = {}) {
    EveryFewMilliseconds([this, atFirstBlocks]() {
      if (sampled_ || Window() == nullptr) return;
      QLabel* status = Window()->findChild<QLabel*>("lblStatus");
      if (status == nullptr || status->isHidden() || status->text().remove('%').toInt() < 5) return;
      sampled_ = true;
      whileCopying = bus.Inhibitors();
      if (atFirstBlocks) atFirstBlocks();
    });
  }

  PrivateBus bus;
  std::vector<Inhibitor> whileCopying;

 private:
  bool sampled_ = false;
};

TEST_F(DesktopWindow, FullCopyInTheBackgroundHoldsTheBlockAndTellsTheEnd) {
  StartCamera({"--pictures", "2", "--picture-size", "6000", "--speed", "38400"});
  QWidget elsewhere;
  elsewhere.setObjectName(QStringLiteral("elsewhere"));
  elsewhere.resize(200, 100);
  ClickMain("cmdReadDSC");
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(bus.Inhibitors().empty()) << "the copy starts with the timer's tick";
  // The user turns to another window while the pictures come.
  WatchTheRun([&]() { ShowAndActivate(elsewhere); });
  ASSERT_TRUE(WaitUntilClosed());
  EveryFewMilliseconds(nullptr);

  ASSERT_EQ(whileCopying.size(), 1u);
  EXPECT_EQ(whileCopying[0].what, "sleep");
  EXPECT_EQ(whileCopying[0].who, "TOVREX");
  EXPECT_EQ(whileCopying[0].why, "TOVREX is copying pictures from the camera");
  EXPECT_EQ(whileCopying[0].mode, "block");
  EXPECT_TRUE(bus.WaitForInhibitors(0)) << "let go at the end of the run";
  EXPECT_EQ(OutputFiles().size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([this]() { return !Notifications().empty(); }, 10000));
  QTest::qWait(200);
  const std::vector<std::string> sent = Notifications();
  ASSERT_EQ(sent.size(), 1u) << "one notification a run";
  EXPECT_NE(sent[0].find("TOVREX: copy finished"), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("2 pictures copied to " + context.settings.OutputFolder),
            std::string::npos)
      << sent[0];
}

TEST_F(DesktopWindow, SelectiveRunInFrontHoldsTheBlockOnlyWhileItRunsAndSendsNothing) {
  StartCamera({"--pictures", "3", "--picture-size", "6000", "--speed", "38400"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ClickCell(1);
  ClickCell(3);
  EXPECT_TRUE(bus.Inhibitors().empty()) << "listing and choosing are no run";
  WatchTheRun();
  Click("cmdStartCopy");
  EveryFewMilliseconds(nullptr);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  EXPECT_EQ(whileCopying.size(), 1u);
  EXPECT_TRUE(bus.WaitForInhibitors(0));
  EXPECT_EQ(bus.CallsOf("Inhibit").size(), 1u);
  QTest::qWait(300);
  EXPECT_TRUE(Notifications().empty()) << "the window was in front";
  Click("cmdCancel");
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_TRUE(bus.Inhibitors().empty());
}

}  // namespace
}  // namespace tovrex::testing
