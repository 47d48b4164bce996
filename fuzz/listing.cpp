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
#include "common/message_box.h"
#include "common/picture_table.h"
#include "fuzz_check.h"
#include "scripted_camera.h"

namespace {

class CountingMessages final : public tovrex::MessageSink {
 public:
  tovrex::MessageAnswer Show(const tovrex::MessageRequest&) override {
    ++shown;
    return tovrex::MessageAnswer::Ok;
  }
  int shown = 0;
};

class RecordingView final : public tovrex::ListingObserver {
 public:
  void ListingStarted() override { ++begun; }
  void PictureFound(int cell, int) override { cells.push_back(cell); }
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

  const tovrex::ResultCode result = tovrex::FetchPictureList(context);

  switch (result) {
    case tovrex::ResultOk:
      FUZZ_CHECK(messages.shown == 0, "a listing that ends normally shows nothing");
      break;
    case tovrex::ResultTimeout:
    case tovrex::ResultChecksum:
    case tovrex::ResultPortError:
    case tovrex::ResultHeader:
    case tovrex::ResultTooManyShortReplies:
      FUZZ_CHECK(messages.shown == 1, "a failed listing shows its one message");
      break;
    default:
      FUZZ_CHECK(false, "a listing gives the result of a camera failure");
  }
  FUZZ_CHECK(view.begun <= 1, "the listing begins once");
  int previous = 0;
  for (const int cell : view.cells) {
    FUZZ_CHECK(cell == previous + 1, "cells turn visible in order, without a gap");
    FUZZ_CHECK(cell < tovrex::kCellCount, "the last cell never holds a picture");
    FUZZ_CHECK(pictures.PictureNumber[cell] != tovrex::kNoPicture, "a listed cell has a picture");
    previous = cell;
  }
  for (int cell = 1; cell <= tovrex::kCellCount; ++cell) {
    const std::size_t length = pictures.PictureInfoText[cell].size();
    FUZZ_CHECK(length == 0 || length == tovrex::kPictureInfoLength,
               "a cell's text is empty or a whole decoded text");
    if (length != 0) FUZZ_CHECK(cell <= previous, "only a listed cell is decoded");
  }
  return 0;
}
