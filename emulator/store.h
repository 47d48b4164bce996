#pragma once
// The camera's files: generated pictures or the camera files of a folder, and
// the directory file that lists them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

namespace tovrex::emulator {

inline constexpr char kDirectoryPath[] = "/PIC_CAM/PIC00000/PIC_INF.PMF";
inline constexpr std::size_t kDirectoryHeader = 1056;

class PictureStore {
 public:
  virtual ~PictureStore() = default;
  // Picture numbers in directory order.
  virtual std::vector<int> Numbers() const = 0;
  // The whole camera file, or nothing when the store has no such picture.
  virtual std::optional<Bytes> Load(int number) const = 0;
  // A directory file of the store's own, when it has one.
  virtual std::optional<Bytes> Directory() const { return std::nullopt; }
};

// Pictures made on demand, each `file_size` bytes long.
std::unique_ptr<PictureStore> MakeGeneratedStore(std::vector<int> numbers, std::size_t file_size);

// The files PSN00nnn.PMP of `folder` (and its PIC_INF.PMF when present).
std::unique_ptr<PictureStore> MakeFolderStore(const std::string& folder, std::string& error);

// 1056-byte header, then one 16-byte record a picture with the number in its
// fourth byte.
Bytes BuildDirectoryFile(const std::vector<int>& numbers);

// "/PIC_CAM/PIC00000/PSN00nnn.PMP" -> nnn; nothing for any other path.
std::optional<int> PictureNumberOfPath(const std::string& path);

std::string CameraFileName(int number);  // PSN00nnn.PMP

}  // namespace tovrex::emulator
