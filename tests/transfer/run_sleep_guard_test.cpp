// A copy run holds a sleep block exactly while it runs: from its start (a
// full copy from its listing) to its end, whether it completes, fails or is
// cancelled, and it is let go before anyone else hears that the run ended.
#include "transfer/run_sleep_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "support/errors.h"
#include "support/counting_event_pump.h"
#include "support/fake_camera.h"
#include "support/fake_desktop.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "transfer/copy_session.h"
#include "transfer/observer_fanout.h"

namespace tovrex {
namespace {

using testing::MakeCameraFile;

// PrintTo uses each value as an index into its table of names, so a new ending needs its name at
// the same position there.
enum class RunEnd { Completes, CameraFails, Cancelled };

struct GuardCase {
  CopyMode mode;
  RunEnd end;
};

// GoogleTest finds this through the argument's type and prints a failing case with it. The suite's
// test names come from it too, so it must write only what a test name may hold: {Full,
// CameraFails} gives "FullCameraFails".
void PrintTo(const GuardCase& c, std::ostream* out) {
  static const char* const kEnds[] = {"Completes", "CameraFails", "Cancelled"};
  *out << (c.mode == CopyMode::Full ? "Full" : "Selective") << kEnds[static_cast<int>(c.end)];
}

// What the guard held at each event, as a later observer sees it.
class HeldLog final : public SessionObserver {
 public:
  explicit HeldLog(const RunSleepGuard& guard) : guard_(guard) {}
  void ListingStarted() override { atListing = guard_.Held(); }
  void BytesDone(CellNumber, std::int64_t, std::int32_t) override {
    // Counted before onBytes runs, so a callback that tests for blocks == 2 acts within the second
    // block, once its held state is noted.
    ++blocks;
    if (!guard_.Held()) ++blocksUnheld;
    if (onBytes) onBytes();
  }
  void RunEnded(const RunSummary& summary) override {
    ++ends;
    heldAtEnd = guard_.Held();
    result = summary.result;
  }
  void SessionClosed() override { closedHeld = guard_.Held(); }

  bool atListing = false;
  int blocks = 0;
  int blocksUnheld = 0;
  int ends = 0;
  // Starts true so that the test's check for false also fails when no RunEnded arrives.
  bool heldAtEnd = true;
  bool closedHeld = true;
  Error result;
  std::function<void()> onBytes;

 private:
  const RunSleepGuard& guard_;
};

class RunSleepGuardTest : public ::testing::TestWithParam<GuardCase> {
 protected:
  void SetUp() override {
    settings.OutputFolder = temp.Path().string();
    port.Open();
    for (int n = 1; n <= 3; ++n) camera.AddPicture(n, MakeCameraFile(3000));
  }
  void TearDown() override { session.reset(); }

  // The parameter hides the fixture's own inhibitor. Run reads the fixture's, so a caller has to
  // pass that one.
  CopySession& Make(CopyMode mode, SleepInhibitor& inhibitor) {
    guard = std::make_unique<RunSleepGuard>(inhibitor, mode, "copying");
    held = std::make_unique<HeldLog>(*guard);
    // The guard is added before the log, so that at each event the log reads Held() after the
    // guard has acted. The other way round, heldAtEnd would show the state before the release.
    fanout.Add(guard.get());
    fanout.Add(held.get());
    SessionSetup setup;
    setup.mode = mode;
    setup.programFolder = temp.Path().string();
    setup.freeSpace = [](const std::string&) {
      return std::optional<FreeSpace>(FreeSpace{10'000'000, 1});
    };
    session =
        std::make_unique<CopySession>(link, table, settings, setup, fanout, messages, clock, pump);
    return *session;
  }

  // Opens the session and runs one copy of the three pictures.
  void Run(CopySession& s, CopyMode mode) {
    // Open leaves a selective session listed and waiting for a choice, while a full copy does its
    // listing within RunFullCopy. So nothing may be held yet in either mode.
    s.Open();
    if (mode == CopyMode::Full) {
      EXPECT_EQ(inhibitor.held, 0) << "before the run";
      s.RunFullCopy();
      return;
    }
    ASSERT_EQ(s.State(), SessionState::Choosing);
    EXPECT_EQ(inhibitor.held, 0) << "a listing alone is no run";
    for (int k = 1; k <= 3; ++k) s.Choose(CellNumber(k));
    s.StartRun();
  }

  // The order of declaration counts: port needs clock, camera needs port, link needs port, pump
  // and clock, and the session, declared last, is destroyed before them all.
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::FakeCamera camera{port};
  testing::CountingEventPump pump;
  testing::ScriptedMessages messages;
  CameraLink link{port, pump, clock};
  PictureTable table;
  Settings settings;
  testing::TempFolder temp;
  testing::CountingInhibitor inhibitor;
  std::unique_ptr<RunSleepGuard> guard;
  std::unique_ptr<HeldLog> held;
  ObserverFanout fanout;
  std::unique_ptr<CopySession> session;
};

TEST_P(RunSleepGuardTest, HeldExactlyWhileTheRunGoes) {
  const GuardCase c = GetParam();
  CopySession& s = Make(c.mode, inhibitor);
  if (c.end == RunEnd::CameraFails) camera.SetWrongLength(2, 3);
  if (c.end == RunEnd::Cancelled) {
    // Cancels from inside the second block's event, with the run still under way. It is set after
    // Make, which creates the log.
    held->onBytes = [this]() {
      if (held->blocks == 2) session->Cancel();
    };
  }
  Run(s, c.mode);

  EXPECT_EQ(held->atListing, c.mode == CopyMode::Full);
  // Without this, a run that brought no blocks would pass the next check with nothing tested.
  EXPECT_GT(held->blocks, 0);
  EXPECT_EQ(held->blocksUnheld, 0) << "every block of the pictures came under the block";
  EXPECT_EQ(held->ends, 1);
  EXPECT_EQ(held->result, c.end == RunEnd::Completes   ? ResultOk
                          : c.end == RunEnd::Cancelled ? ResultCancelled
                                                       : ResultLength);
  EXPECT_FALSE(held->heldAtEnd) << "let go before the end is told";
  EXPECT_EQ(inhibitor.held, 0);
  // Counts requests, not what is held now. The listing and the pictures of a full copy share one
  // block; a second request would add a second entry here.
  EXPECT_EQ(inhibitor.reasons, std::vector<std::string>{"copying"}) << "one block a run";
  EXPECT_FALSE(guard->Running());

  // A second run of a selective copy takes a block of its own.
  if (c.mode == CopyMode::Selective && !s.Closed() && c.end != RunEnd::Completes) {
    // Neither cause of the first ending, the cancelling callback or the wrong length, is left for
    // the second run.
    held->onBytes = nullptr;
    camera.SetWrongLength(2, 0);
    s.StartRun();
    EXPECT_EQ(inhibitor.reasons.size(), 2u);
    EXPECT_EQ(inhibitor.held, 0);
  }
  session.reset();
  EXPECT_EQ(inhibitor.held, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunSleepGuardTest,
                         ::testing::Values(GuardCase{CopyMode::Full, RunEnd::Completes},
                                           GuardCase{CopyMode::Full, RunEnd::CameraFails},
                                           GuardCase{CopyMode::Full, RunEnd::Cancelled},
                                           GuardCase{CopyMode::Selective, RunEnd::Completes},
                                           GuardCase{CopyMode::Selective, RunEnd::CameraFails},
                                           GuardCase{CopyMode::Selective, RunEnd::Cancelled}),
                         [](const ::testing::TestParamInfo<GuardCase>& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

// Running and Held are separate: a refused request leaves the guard running with nothing held. The
// single entry in reasons shows that it asked once and did not try again before the end.
TEST(RunSleepGuard, ARefusedBlockLeavesTheRunAsItIs) {
  testing::CountingInhibitor refusing;
  refusing.refuse = true;
  RunSleepGuard guard(refusing, CopyMode::Selective, "copying");
  guard.RunStarted(RunPlan{});
  EXPECT_TRUE(guard.Running());
  EXPECT_FALSE(guard.Held());
  guard.RunEnded(RunSummary{});
  EXPECT_FALSE(guard.Running());
  EXPECT_EQ(refusing.reasons.size(), 1u);
}

// No RunEnded comes here. SessionClosed has to release the block by itself, and a listing after it
// takes a new one, which the destructor then releases. The inner scope ends the guard before the
// inhibitor, so the count can still be read.
TEST(RunSleepGuard, TheEndOfTheSessionLetsGoOfARunCutShort) {
  testing::CountingInhibitor inhibitor;
  {
    RunSleepGuard guard(inhibitor, CopyMode::Full, "copying");
    guard.ListingStarted();
    guard.RunStarted(RunPlan{});
    EXPECT_EQ(inhibitor.held, 1) << "one block for the listing and the copy";
    guard.SessionClosed();
    EXPECT_EQ(inhibitor.held, 0);
    guard.ListingStarted();
    EXPECT_EQ(inhibitor.held, 1);
  }
  EXPECT_EQ(inhibitor.held, 0) << "the guard's end lets go too";
}

}  // namespace
}  // namespace tovrex
