#pragma once
// Free space of the file system that holds a folder, read from the folder
// itself: no mount table is needed, so it works in a chroot, a container or
// a sandbox where the table does not cover the folder.

#include <cstdint>
#include <optional>
#include <string>

namespace tovrex {

struct FreeSpace {
  std::int64_t freeBytes = 0;  // bytes an ordinary user may still write
  std::int64_t blockSize = 1;  // the file system's allocation unit, at least 1
};

// The folder itself, or the closest folder above it that exists; empty when
// nothing of the path exists.
std::string NearestExistingFolder(const std::string& path);

// Free space of the file system of `folder` (a folder path or a volume's
// root). When `folder` does not exist, the nearest existing folder above it
// counts; when nothing of it exists, the file system of `fallbackFolder`.
// Nothing when the free space cannot be learned at all: unknown, not 0.
std::optional<FreeSpace> DriveFreeSpace(const std::string& folder,
                                        const std::string& fallbackFolder);

// Bytes `size` takes on a file system of `blockSize`: whole blocks.
std::int64_t InWholeBlocks(std::int64_t size, std::int64_t blockSize);

}  // namespace tovrex
