#pragma once
// The system's small files (under /sys, /proc and /run/udev), read the one
// way the program reads small files (file_safety.h: ReadFileUpTo): only a
// regular file, never waited for, and no more than a small file holds.

#include <optional>
#include <string>

namespace tovrex {

// The whole text of the file, at most 64 KiB; empty when it cannot be read.
std::string SystemFileText(const std::string& path);
// Its first line, without the line end and the blanks at its end.
std::string SystemFileLine(const std::string& path);
// The decimal number its first line holds (at most nine digits).
std::optional<int> SystemFileNumber(const std::string& path);

}  // namespace tovrex
