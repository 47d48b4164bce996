// DownloadPicture against a camera whose every answer comes from the input:
// the file query (a reply shorter than 10 bytes is "no such file" or a failed
// query), the status, the opening, the blocks of the picture (a seven-byte
// block header and the data; reply bytes 6 to 9 zero mark the last block), the
// closing, and the same again for each of up to three attempts.
//
// Input:
//   byte 0     bit 0: JPEG output (else camera files); bit 1: picture page and
//              index entry; bit 2: Japanese texts; bits 3-5: something planted
//              in the folder (scratch_folder.h HazardOf), bits 6-7 under which
//              name: the picture's first name, its page's, DSCINDEX.htm or the
//              journal DSCINDEX.jnl
//   bytes 1-3  the expected size of the camera file, most significant first
//   byte 4     the camera's picture number
//   byte 5     bit 0: with JPEG output, the camera file too (both formats);
//              bit 1: the checksum list SHA256SUMS
//   rest       the steps of a scripted camera (scripted_camera.h)
//
// Whatever the camera does, the folder ends with either the whole picture
// (exactly the expected size, and the bytes the camera sent; in both formats
// both files, of one stem) or no picture file at all; nothing planted is
// written through or waited for, and no journal or temporary file is left.
// With the checksum list, it lists every picture file saved, by its bytes.

#include "pictures/download.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camera/picture_table.h"
#include "common/message_box.h"
#include "fuzz_check.h"
#include "photoindex/picture_page.h"
#include "pictures/jpeg_header.h"
#include "pictures/picture_journal.h"
#include "platform/file_safety.h"
#include "platform/sha256.h"
#include "scratch_folder.h"
#include "scripted_camera.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderLength = 6;
constexpr int kCell = 7;
constexpr std::size_t kBlockHeaderLength = 7;
// A decoded information text of 94 characters.
constexpr const char* kInfoText =
    "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
    "Flash-OFF 007";

class CountingMessages final : public tovrex::MessageSink {
 public:
  tovrex::MessageAnswer Show(const tovrex::MessageRequest&) override {
    ++shown;
    return tovrex::MessageAnswer::Ok;
  }
  int shown = 0;
};

class RecordingView final : public tovrex::DownloadObserver {
 public:
  void PictureSaved(const tovrex::SavedPicture& saved) override {
    copied.push_back(saved.cell ? saved.cell->Number() : 0);
    this->saved.push_back(saved);
  }
  std::vector<int> copied;
  std::vector<tovrex::SavedPicture> saved;
};

// The picture files the download wrote: regular files, not what was planted.
std::vector<fs::path> PictureFilesIn(const std::string& folder, const std::string& planted) {
  std::vector<fs::path> pictures;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if ((extension == ".jpg" || extension == ".pmp") && entry.path().filename() != planted) {
      pictures.push_back(entry.path());
    }
  }
  return pictures;
}

bool TemporaryFilesIn(const std::string& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (tovrex::FinalNameOfTemporary(entry.path().filename().string())) return true;
  }
  return false;
}

bool IsCommand(const tovrex::Bytes& frame, std::uint8_t first, std::uint8_t second) {
  return frame.size() > 3 && frame[2] == first && frame[3] == second;
}

// The picture as the camera sent it in the last attempt: the data of every
// ReadBlock reply after the last file query, with the JPEG header in place of
// its first 126 bytes, over however many blocks they came in. Nothing when
// one of those replies was not a well-formed frame of the script.
std::optional<std::string> SentPicture(const tovrex::fuzzing::ScriptedCamera& camera, bool jpeg,
                                       const std::string& infoText) {
  const std::vector<tovrex::Bytes>& writes = camera.port.Writes();
  std::size_t from = 0;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (IsCommand(writes[i], 0x02, 0x0F)) from = i + 1;
  }
  tovrex::Bytes picture;
  for (std::size_t i = from; i < writes.size(); ++i) {
    if (!IsCommand(writes[i], 0x02, 0x0C)) continue;
    if (i >= camera.steps.size() || camera.steps[i].kind != 0) return std::nullopt;
    const tovrex::Bytes& payload = camera.steps[i].bytes;
    if (payload.size() <= kBlockHeaderLength) continue;
    picture.insert(picture.end(), payload.begin() + kBlockHeaderLength, payload.end());
  }
  if (jpeg) tovrex::InsertJpegHeader(picture, infoText);
  return std::string(picture.begin(), picture.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderLength) return 0;
  const bool jpegOutput = (data[0] & 1) != 0;
  const tovrex::PictureFormat format =
      jpegOutput ? tovrex::PictureFormat::Jpeg : tovrex::PictureFormat::Camera;
  const bool htmlOutput = (data[0] & 2) != 0;
  const int uiLanguage = (data[0] & 4) != 0 ? 0 : 1;
  const std::int32_t expected = data[1] << 16 | data[2] << 8 | data[3];
  const bool both = jpegOutput && (data[5] & 1) != 0;
  const bool manifest = (data[5] & 2) != 0;

  tovrex::fuzzing::ClearScratchFolder();
  const std::string folder = tovrex::fuzzing::ScratchFolder();
  const tovrex::fuzzing::Hazard hazard = tovrex::fuzzing::HazardOf(data[0] >> 3);
  const std::string names[] = {jpegOutput ? "75NE07K.jpg" : "75NE07K.pmp", "75NE07K.htm",
                               "DSCINDEX.htm", tovrex::kJournalName};
  const std::string planted = hazard == tovrex::fuzzing::Hazard::None ? "" : names[data[0] >> 6];
  if (!planted.empty()) tovrex::fuzzing::PlantHazard(planted, hazard);

  tovrex::fuzzing::ScriptedCamera camera(
      std::span<const std::uint8_t>(data + kHeaderLength, size - kHeaderLength));
  camera.clock.SetDateTime({1997, 5, 23, 14, 7, 41});
  tovrex::PictureTable pictures;
  tovrex::Picture& picture = pictures[tovrex::CellNumber(kCell)];
  picture.number = data[4];
  picture.record = tovrex::ParseInfoText(kInfoText);
  picture.record->fileSize = expected;
  std::chrono::seconds dataTimeout{15};
  std::string outputFileName;
  CountingMessages messages;
  RecordingView view;
  tovrex::DownloadContext context{camera.link,  pictures,   folder,      format,
                                  htmlOutput,   uiLanguage, dataTimeout, outputFileName,
                                  camera.clock, messages,   view};
  context.cameraFileToo = both;
  context.manifest = manifest;

  const tovrex::Error failed = tovrex::DownloadPicture(context, tovrex::CellNumber(kCell));

  FUZZ_CHECK(dataTimeout == tovrex::kDownloadTimeout, "a download sets the data time-out to 5");
  FUZZ_CHECK(tovrex::fuzzing::VictimsUntouched(), "nothing is written through a link");
  FUZZ_CHECK(!TemporaryFilesIn(folder), "no temporary file is left");
  if (planted != tovrex::kJournalName) {
    FUZZ_CHECK(!fs::exists(fs::symlink_status(folder + "/" + tovrex::kJournalName)),
               "no journal is left");
  }
  const std::vector<fs::path> saved = PictureFilesIn(folder, planted);
  if (failed) {
    FUZZ_CHECK(saved.empty(), "a failed download leaves no picture file");
    FUZZ_CHECK(view.copied.empty(), "a failed download marks nothing copied");
    FUZZ_CHECK(messages.shown >= 1, "a failed download shows its message");
    return 0;
  }
  if (saved.empty()) {
    // The camera has no such file.
    FUZZ_CHECK(view.copied.empty(), "a missing picture is not marked copied");
    FUZZ_CHECK(messages.shown == 0, "a missing picture shows no message");
    return 0;
  }
  FUZZ_CHECK(saved.size() == (both ? 2u : 1u), "one download saves one picture");
  const tovrex::SavedPicture& unit = view.saved.front();
  FUZZ_CHECK(unit.file == outputFileName, "the name written is the one kept");
  const std::string written = folder + "/" + outputFileName;
  FUZZ_CHECK(fs::file_size(written) == static_cast<std::uintmax_t>(expected),
             "a saved picture has exactly the expected size");
  FUZZ_CHECK(view.copied == std::vector<int>{kCell}, "a saved picture is marked copied");
  const std::optional<std::string> sent = SentPicture(camera, jpegOutput, kInfoText);
  if (sent) {
    FUZZ_CHECK(tovrex::fuzzing::ReadWholeFile(written) == *sent,
               "the file holds what the camera sent");
  }
  if (both) {
    FUZZ_CHECK(unit.cameraFile == outputFileName.substr(0, outputFileName.size() - 3) + "pmp",
               "the pair has one stem");
    const std::optional<std::string> raw = SentPicture(camera, false, kInfoText);
    if (raw) {
      FUZZ_CHECK(tovrex::fuzzing::ReadWholeFile(folder + "/" + unit.cameraFile) == *raw,
                 "the camera file holds the camera's bytes");
    }
  }
  if (manifest) {
    const std::string list = tovrex::fuzzing::ReadWholeFile(folder + "/SHA256SUMS");
    for (const std::string& file : {unit.file, unit.cameraFile}) {
      if (file.empty()) continue;
      const std::string line =
          tovrex::Sha256Hex(tovrex::fuzzing::ReadWholeFile(folder + "/" + file)) + "  " + file +
          "\n";
      FUZZ_CHECK(list.find(line) != std::string::npos, "every picture file is listed");
    }
  }
  if (!htmlOutput) {
    FUZZ_CHECK(!unit.entry && unit.page.empty(), "without HTML there is no page and no entry");
    return 0;
  }
  FUZZ_CHECK(unit.page == tovrex::PageNameOf(outputFileName), "the page follows the picture");
  if (unit.pageResult.ok) {
    FUZZ_CHECK(tovrex::fuzzing::ReadWholeFile(folder + "/" + unit.page) ==
                   tovrex::PicturePageText(outputFileName, tovrex::ParseInfoText(kInfoText)),
               "the page is the picture's");
  }
  if (unit.entry == tovrex::IndexOutcome::Added) {
    const std::string index = tovrex::fuzzing::ReadWholeFile(folder + "/DSCINDEX.htm");
    FUZZ_CHECK(index.find(outputFileName) != std::string::npos, "the index lists the picture");
  }
  // Only something planted under the index page's name keeps a unit from
  // being whole: the picture's own names are never shared.
  if (planted != "DSCINDEX.htm") FUZZ_CHECK(unit.Complete(), "the picture has its page and entry");
  return 0;
}
