// FetchPictureList against a camera whose every answer comes from the input:
// the session start (reset, close, identification, path, status), the
// directory, and for every picture the file query, status, opening, the
// 160-byte read of its picture record and the closing. Input: the steps of a
// scripted camera (scripted_camera.h).

#include "camera/listing.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "camera/picture_record.h"
#include "camera/picture_table.h"
#include "common/message_box.h"
#include "fuzz_check.h"
#include "scripted_camera.h"

namespace {

// Answers Ok at once and only counts, so the count can be held against the result once the listing
// has returned.
class CountingMessages final : public tovrex::MessageSink {
 public:
  tovrex::MessageAnswer Show(const tovrex::MessageRequest&) override {
    ++shown;
    return tovrex::MessageAnswer::Ok;
  }
  int shown = 0;
};

// Keeps the cells in the order they are reported, repeats included, so that gaps and wrong order
// still show after the listing has ended.
class RecordingView final : public tovrex::ListingObserver {
 public:
  void ListingStarted() override { ++begun; }
  void PictureFound(tovrex::CellNumber cell, int) override { cells.push_back(cell.Number()); }
  int begun = 0;
  std::vector<int> cells;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovrex::fuzzing::ScriptedCamera camera(std::span<const std::uint8_t>(data, size));
  tovrex::PictureTable pictures;
  CountingMessages messages;
  RecordingView view;
  tovrex::ListingContext context{camera.link, pictures, std::chrono::seconds(15),
                                 1,           messages, view};

  const tovrex::Error failed = tovrex::FetchPictureList(context);
  FUZZ_CHECK(!failed || failed.Is(tovrex::LinkCategory()),
             "a listing fails with a failure of the camera link");

  // Belonging to the link category is not enough: a number without a case here ends in the default
  // and aborts.
  switch (failed.Number()) {
    case tovrex::ResultOk:
      FUZZ_CHECK(messages.shown == 0, "a listing that ends normally shows nothing");
      break;
    case tovrex::ResultTimeout:
    case tovrex::ResultChecksum:
    case tovrex::ResultPortError:
    case tovrex::ResultHeader:
    case tovrex::ResultTooManyShortReplies:
      // Exactly one: a silent failure breaks the rule just as a repeated message does.
      FUZZ_CHECK(messages.shown == 1, "a failed listing shows its one message");
      break;
    default:
      FUZZ_CHECK(false, "a listing gives the result of a camera failure");
  }
  FUZZ_CHECK(view.begun <= 1, "the listing begins once");
  // Starting from 0 makes 1 the only valid first cell. Cells 1, 2, 3 pass; 1, 3 aborts at 3, where
  // 2 is due, and so does a repeated cell. After the loop this is the last listed cell, or 0 if
  // there was none.
  int previous = 0;
  for (const int cell : view.cells) {
    FUZZ_CHECK(cell == previous + 1, "cells turn visible in order, without a gap");
    FUZZ_CHECK(cell < tovrex::kCellCount, "the last cell never holds a picture");
    FUZZ_CHECK(pictures[tovrex::CellNumber(cell)].number != tovrex::kNoPicture,
               "a listed cell has a picture");
    previous = cell;
  }
  for (const tovrex::CellNumber cell : tovrex::AllCells()) {
    const tovrex::Picture& picture = pictures[cell];
    // A listed cell may be without a record; the reverse is checked below.
    if (!picture.record) continue;
    FUZZ_CHECK(picture.Text().size() == tovrex::kPictureInfoLength,
               "a decoded record gives a whole information text");
    FUZZ_CHECK(tovrex::ParseInfoText(picture.Text()).has_value(),
               "the information text reads back");
    // Listed cells run from 1 to previous without a gap, so this comparison is enough to tell that
    // the cell was listed. With previous at 0, any record aborts.
    FUZZ_CHECK(cell.Number() <= previous, "only a listed cell is decoded");
  }
  return 0;
}
