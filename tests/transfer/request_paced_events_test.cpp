#include "transfer/request_paced_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/counting_event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"

namespace tovrex {
namespace {

const Bytes kGetStatus{0x03, 0x02};

// Notes each event with the number of requests written when it came.
class WriteStampedEvents final : public SessionObserver {
 public:
  explicit WriteStampedEvents(testing::FakeSerialPort& port) : port_(port) {}
  void CellChanged(CellNumber cell, const Cell&) override { Note("cell " + Of(cell)); }
  void TotalChanged(std::int64_t total) override { Note("total " + std::to_string(total)); }
  void OutputNamed(CellNumber, const std::string& file) override { Note("named " + file); }
  void PictureStarted(CellNumber cell) override { Note("start " + Of(cell)); }
  void RunEnded(const RunSummary&) override { Note("ended"); }

  std::vector<std::string> log;

 private:
  static std::string Of(CellNumber cell) { return std::to_string(cell.Number()); }
  void Note(const std::string& event) {
    log.push_back(event + " @" + std::to_string(port_.Writes().size()));
  }
  testing::FakeSerialPort& port_;
};

class RequestPacedEventsTest : public ::testing::Test {
 protected:
  // One exchange answered: the camera waits for the next request.
  void Answered() {
    port.QueueReply(testing::CameraReplyFrame({0x01}));
    ASSERT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  }
  void NextRequest() {
    port.QueueReply(testing::CameraReplyFrame({0x02}));
    ASSERT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
  testing::ScriptedMessages boxes;
  WriteStampedEvents seen{port};
  bool running = true;
  std::unique_ptr<RequestPacedEvents> events =
      std::make_unique<RequestPacedEvents>(link, seen, boxes, [this] { return running; });
};

TEST_F(RequestPacedEventsTest, WhatTheWindowShowsWaitsForTheNextRequestInItsOrder) {
  Answered();
  EXPECT_TRUE(link.RequestDue());
  events->CellChanged(CellNumber(2), Cell{});
  events->TotalChanged(3000);
  events->OutputNamed(CellNumber(3), "a.jpg");
  EXPECT_TRUE(seen.log.empty());
  NextRequest();
  EXPECT_EQ(seen.log, (std::vector<std::string>{"cell 2 @2", "total 3000 @2", "named a.jpg @2"}));
}

TEST_F(RequestPacedEventsTest, EventsThatMayShowABoxOrEndTheRunComeAfterWhatWaits) {
  Answered();
  events->CellChanged(CellNumber(1), Cell{});
  events->RunEnded(RunSummary{});
  EXPECT_EQ(seen.log, (std::vector<std::string>{"cell 1 @1", "ended @1"}));
  events->TotalChanged(10);
  EXPECT_EQ(seen.log.size(), 2u);
  events->Messages().Show(BoxOf("Finished!", MessageIcon::Information));
  EXPECT_EQ(seen.log.back(), "total 10 @1");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Finished!"});
}

// Outside a run, before any reply and once the camera has waited an event
// slice, events are handed on at once.
TEST_F(RequestPacedEventsTest, HandedOnAtOnceWhenNothingIsAboutToBeWritten) {
  events->TotalChanged(1);
  Answered();
  running = false;
  events->TotalChanged(2);
  running = true;
  clock.Advance(kEventSlice);
  EXPECT_FALSE(link.RequestDue());
  events->TotalChanged(3);
  EXPECT_EQ(seen.log, (std::vector<std::string>{"total 1 @0", "total 2 @1", "total 3 @1"}));
}

// A camera that answers before the link looks never lets the reply wait run
// events: they are held back until they last ran an event slice ago, then
// handed on at once, and held back again once they have run.
TEST_F(RequestPacedEventsTest, ACameraThatAnswersAtOnceHoldsThemBackAtMostAnEventSlice) {
  for (int k = 0; k < 3; ++k) {
    Answered();
    EXPECT_TRUE(link.RequestDue()) << k;
    clock.Advance(kEventSlice / 4);
  }
  Answered();
  clock.Advance(kEventSlice / 4);
  EXPECT_FALSE(link.RequestDue()) << "answered a quarter slice ago, events a whole slice";
  events->TotalChanged(7);
  EXPECT_EQ(seen.log, std::vector<std::string>{"total 7 @4"});
  link.NoteEventsRan();
  Answered();
  EXPECT_TRUE(link.RequestDue());
}

TEST_F(RequestPacedEventsTest, WhatStillWaitsWhenTheWindowGoesIsDropped) {
  Answered();
  events->TotalChanged(5);
  events.reset();
  NextRequest();
  EXPECT_TRUE(seen.log.empty());
}

}  // namespace
}  // namespace tovrex
