#pragma once
// Small helpers of the photo index tests: whole-file reads and writes, a
// clock at a given moment and information texts.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/cells.h"
#include "support/manual_clock.h"

namespace tovrex::test {

inline bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The lines of a page, each without its CR LF; a last line without CR LF is
// returned as well.
inline std::vector<std::string> CrLfLines(const std::string& page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < page.size()) {
    const std::size_t end = page.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(page.substr(start));
      break;
    }
    lines.push_back(page.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string page;
  for (const std::string& line : lines) page += line + "\r\n";
  return page;
}

// A clock that shows `moment` as the local date and time.
inline testing::ManualClock ClockAt(const LocalDateTime& moment) {
  testing::ManualClock clock;
  clock.SetDateTime(moment);
  return clock;
}

// An information text of the decoded-record layout: shot stamp, quality,
// 19 record characters, edit stamp, rotation, shutter speed, flash and cell.
// The record of a picture whose information text has these fields.
inline PictureRecord PictureInfo(const std::string& shot = "97/05/23(14:07:41)",
                                 const std::string& quality = "STD",
                                 const std::string& speed = "1/60  ",
                                 const std::string& flash = "Flash-OFF", int cell = 7) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", cell);
  return testing::RecordOf(shot + " " + quality + " " + "ABCDEFGHIJKLMNOPQRS" +
                           "EDIT:" + "97/05/24(09:00:00)" + "NORMAL  " + " " + speed + " " + flash +
                           " " + number);
}

}  // namespace tovrex::test
