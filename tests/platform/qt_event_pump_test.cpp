// The window's pump runs Qt's events at most once every kEventInterval: the
// first pass runs them, the passes right after it do not, and the first pass
// once the interval is over runs them again.
#include "platform/qt_event_pump.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <chrono>

#include "support/manual_clock.h"

namespace tovrex {
namespace {

TEST(QtEventPump, RunsEventsAtMostOnceAnInterval) {
  EnsureCoreApplication();
  testing::ManualClock clock;
  QtEventPump pump(&clock);
  int runs = 0;
  const auto post = [&runs] { QTimer::singleShot(0, [&runs] { ++runs; }); };

  post();
  pump.ProcessEvents();
  EXPECT_EQ(runs, 1);

  // Within the interval the posted event waits for a later pass.
  post();
  clock.Advance(QtEventPump::kEventInterval - std::chrono::milliseconds(1));
  pump.ProcessEvents();
  EXPECT_EQ(runs, 1);

  clock.Advance(std::chrono::milliseconds(1));
  pump.ProcessEvents();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace tovrex
