#include "pictures/picture_journal.h"

#include <charconv>
#include <vector>

#include "common/paths.h"

namespace tovrex {
namespace {

constexpr std::string_view kFirstLine = "TOVREX picture journal 1";
// A journal is a few hundred bytes; anything much longer is not one.
constexpr std::size_t kLongestJournal = 4096;
constexpr std::size_t kLongestName = 255;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

std::optional<std::string> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<char>(value));
  }
  // Upper-case digits only, as written.
  if (Hex(bytes) != text) return std::nullopt;
  return bytes;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > kLongestName || name[0] == '.') return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatJournal(const JournalRecord& r) {
  const std::string crlf = "\r\n";
  return std::string(kFirstLine) + crlf + "picture " + r.picture + crlf + "file " +
         std::to_string(r.identity.device) + " " + std::to_string(r.identity.inode) + " " +
         std::to_string(r.identity.size) + " " + std::to_string(r.identity.modified) + crlf +
         "info " + Hex(r.infoText) + crlf;
}

std::optional<JournalRecord> ParseJournal(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (lines.size() != 4 || lines[0] != kFirstLine || !lines[1].starts_with("picture ") ||
      !lines[2].starts_with("file ") || !lines[3].starts_with("info ")) {
    return std::nullopt;
  }
  JournalRecord record;
  record.picture = std::string(lines[1].substr(8));
  if (!IsPlainName(record.picture)) return std::nullopt;
  const std::string_view file = lines[2].substr(5);
  const std::size_t first = file.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : file.find(' ', first + 1);
  const std::size_t third = second == std::string_view::npos ? second : file.find(' ', second + 1);
  if (third == std::string_view::npos ||
      !ReadNumber(file.substr(0, first), record.identity.device) ||
      !ReadNumber(file.substr(first + 1, second - first - 1), record.identity.inode) ||
      !ReadNumber(file.substr(second + 1, third - second - 1), record.identity.size) ||
      !ReadNumber(file.substr(third + 1), record.identity.modified) || record.identity.size < 0) {
    return std::nullopt;
  }
  record.identity.regular = true;
  const std::optional<std::string> info = FromHex(lines[3].substr(5));
  if (!info) return std::nullopt;
  record.infoText = *info;
  return record;
}

FileResult WriteJournal(const std::string& outputFolder, const JournalRecord& record) {
  return WriteFileReplacing(JoinPath(outputFolder, kJournalName), FormatJournal(record));
}

FileResult ClearJournal(const std::string& outputFolder) {
  const FileResult r = RemoveFile(JoinPath(outputFolder, kJournalName));
  return IsMissingFile(r) ? FileResult{} : r;
}

FileResult ReadJournal(const std::string& outputFolder, std::optional<JournalRecord>& record) {
  record.reset();
  std::string text;
  const FileResult r = ReadFileUpTo(JoinPath(outputFolder, kJournalName), kLongestJournal, text);
  if (IsMissingFile(r)) return {};
  if (!r) return r;
  record = ParseJournal(text);
  return r;
}

}  // namespace tovrex
