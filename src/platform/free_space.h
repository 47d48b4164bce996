#pragma once
// Free bytes of the volume that holds a folder.

#include <cstdint>
#include <string>

namespace tovrex {

// Free bytes of the volume of `folder` (a folder path or a volume's root),
// clamped to the largest signed 32-bit value. When `folder` does not exist,
// the nearest existing folder above it counts; when nothing of it exists, the
// volume of `fallbackFolder` counts. A volume that cannot be read gives 0.
std::int32_t DriveFreeSpace(const std::string& folder, const std::string& fallbackFolder);

}  // namespace tovrex
