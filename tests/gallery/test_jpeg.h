#pragma once
// JPEG pictures for the gallery's tests, made and read back with the same
// library the gallery uses.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace tovrex::testing {

struct Rgb {
  std::uint8_t r, g, b;
};

// A baseline JPEG of `width` x `height`: a gradient, with the top-left
// quarter `corner` so that a turn can be told.
Bytes MakeJpeg(int width, int height, Rgb corner = {255, 0, 0});

struct DecodedJpeg {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const;
};

DecodedJpeg DecodeJpeg(const std::string& bytes);
DecodedJpeg DecodeJpeg(const Bytes& bytes);

// The file's bytes ("" when it cannot be read).
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteBytes(const std::string& path, const std::string& bytes);

// Every regular file below `folder` by its path below it, with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

}  // namespace tovrex::testing
