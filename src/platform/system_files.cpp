/*
 * Each function builds on the one before: whole text, first line, number. A failed read leaves
 * empty text, which becomes nullopt as a number.
 */
#include "platform/system_files.h"

#include <algorithm>

#include "platform/file_safety.h"

namespace tovrex {
namespace {

// Anything longer is not what it should be and is read no further.
constexpr std::size_t kMostBytesRead = 1 << 16;

}  // namespace

std::string SystemFileText(const std::string& path) {
  std::string text;
  if (!ReadFileUpTo(path, kMostBytesRead, text)) text.clear();
  return text;
}

std::string SystemFileLine(const std::string& path) {
  std::string text = SystemFileText(path);
  // Without a line feed, find gives npos, the largest size, so min keeps the whole text.
  text.resize(std::min(text.size(), text.find('\n')));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::optional<int> SystemFileNumber(const std::string& path) {
  const std::string text = SystemFileLine(path);
  // Nine digits reach 999999999, which stoi can hold; "-5" is refused for its sign.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(text);
}

}  // namespace tovrex
