// The window's pump runs Qt's events at most once every kEventInterval: the
// first pass runs them, the passes right after it do not, and the first pass
// once the interval is over runs them again.
#include "platform/qt_event_pump.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <chrono>
#include <thread>

namespace tovrex {
namespace {

TEST(QtEventPump, RunsEventsAtMostOnceAnInterval) {
  EnsureCoreApplication();
  QtEventPump pump;
  int runs = 0;
  const auto post = [&runs] { QTimer::singleShot(0, [&runs] { ++runs; }); };

  post();
  const auto first = std::chrono::steady_clock::now();
  pump.ProcessEvents();
  EXPECT_EQ(runs, 1);

  post();
  pump.ProcessEvents();
  // Within the interval the posted event waits for a later pass.
  if (std::chrono::steady_clock::now() - first < QtEventPump::kEventInterval) EXPECT_EQ(runs, 1);

  std::this_thread::sleep_for(QtEventPump::kEventInterval + std::chrono::milliseconds(2));
  pump.ProcessEvents();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace tovrex
