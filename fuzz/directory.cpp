// ReadPictureDirectory against a camera whose every answer comes from the
// input: the status, the opening of the directory file, the blocks of the
// directory (a seven-byte block header and the data; reply bytes 6 to 9 zero
// mark the last block) and the closing. Input: the steps of a scripted camera
// (scripted_camera.h).

#include "camera/directory.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/picture_table.h"
#include "fuzz_check.h"
#include "scripted_camera.h"

namespace {

constexpr int kUntouched = 777;
constexpr std::chrono::seconds kDataTimeout{15};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovrex::fuzzing::ScriptedCamera camera(std::span<const std::uint8_t>(data, size));
  std::vector<int> numbers{kUntouched};

  const tovrex::ResultCode result =
      tovrex::ReadPictureDirectory(camera.link, kDataTimeout, numbers);

  if (result != tovrex::ResultOk) {
    FUZZ_CHECK(result == tovrex::ResultTimeout || result == tovrex::ResultChecksum ||
                   result == tovrex::ResultPortError || result == tovrex::ResultLength,
               "a failed read gives the failing exchange's result, or 5 for a reply or a "
               "directory too long");
    FUZZ_CHECK(numbers == std::vector<int>{kUntouched}, "a failed read changes no entry");
    return 0;
  }
  FUZZ_CHECK(numbers.size() < static_cast<std::size_t>(tovrex::kCellCount),
             "the last cell never holds a picture");
  for (const int number : numbers) {
    FUZZ_CHECK(number >= 0 && number <= 255, "a picture number is one byte");
  }
  return 0;
}
