#pragma once
// The pictures of the camera read again and compared with their files in an
// output folder (tovrex-cli verify --device): a camera file byte for byte,
// a JPEG file by the camera's stream after its header (and Exif segment).
// The files of a picture are found as the inventory finds them
// (folder_inventory.h), by their first bytes; the comparison of every byte
// decides. Nothing is written.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "camera/picture_table.h"
#include "common/error.h"
#include "common/message_box.h"
#include "link/camera_link.h"
#include "platform/file_safety.h"

namespace tovrex {

enum class PictureMatch {
  Same,         // a file holds the picture, and none of its files differs
  Differs,      // a file seemed to hold it, but its bytes are not the camera's
  NotInFolder,  // no file of the folder holds it (it is not read)
  NotOnCamera,  // listed, but the camera no longer has its file
};

struct ComparedFile {
  std::string path;  // below the folder
  bool same = false;
};

struct PictureComparison {
  CellNumber cell = CellNumber::First();
  PictureMatch match = PictureMatch::NotInFolder;
  std::vector<ComparedFile> files;  // the files that seemed to hold it
};

struct CameraComparison {
  FileResult folder;  // ok, or why the folder could not be looked at
  // None, or the camera-link failure that stopped the comparison (its
  // message shown); the pictures before it are compared.
  Error failure;
  std::vector<PictureComparison> pictures;  // in cell order
  // Picture files of the folder that hold none of the camera's pictures.
  std::vector<std::string> onlyInFolder;
};

class ComparisonObserver {
 public:
  virtual ~ComparisonObserver() = default;
  // The cells whose pictures will be read, in order, before the first read.
  virtual void ReadsPlanned(const std::vector<CellNumber>& /*cells*/) {}
  // The picture of `cell` is read from the camera now.
  virtual void PictureRead(CellNumber /*cell*/) {}
  virtual void BytesDone(CellNumber /*cell*/, std::int64_t /*received*/,
                         std::int32_t /*expected*/) {}
};

struct ComparisonContext {
  CameraLink& link;
  const PictureTable& pictures;  // the listed pictures
  std::string folder;
  int uiLanguage;
  MessageSink& messages;  // camera-link failures
  ComparisonObserver& observer;
  std::chrono::seconds dataTimeout{5};
  int emptyReplyLimit = 0;
};

// Reads every listed picture that has a file in the folder once, in cell
// order, and compares it with each of them.
CameraComparison CompareWithCamera(ComparisonContext& context);

}  // namespace tovrex
