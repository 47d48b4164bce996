#include "pictures/picture_journal.h"

#include <cerrno>
#include <charconv>
#include <vector>

#include "common/file_errors.h"
#include "common/paths.h"
#include "platform/journal_key.h"

namespace tovrex {
namespace {

constexpr std::string_view kFirstLine = "TOVREX picture journal 2";
// A record is a few hundred bytes, and a run copies at most 109 pictures;
// anything much longer is no journal.
constexpr std::size_t kLongestJournal = 1 << 16;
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

std::string FormatJournal(const std::vector<JournalRecord>& records, std::string_view key) {
  const std::string crlf = "\r\n";
  std::string text = std::string(kFirstLine) + crlf;
  for (const JournalRecord& r : records) {
    text += "picture " + r.picture + crlf + "file " + std::to_string(r.identity.device) + " " +
            std::to_string(r.identity.inode) + " " + std::to_string(r.identity.size) + " " +
            std::to_string(r.identity.modified) + crlf + "info " +
            Hex(r.record ? InfoText(*r.record) : std::string()) + crlf;
  }
  return text + "check " + KeyedCheck(key, text) + crlf;
}

namespace {

std::optional<JournalRecord> ParseRecord(std::string_view picture, std::string_view file,
                                         std::string_view info) {
  if (!picture.starts_with("picture ") || !file.starts_with("file ") ||
      !info.starts_with("info ")) {
    return std::nullopt;
  }
  JournalRecord record;
  record.picture = std::string(picture.substr(8));
  if (!IsPlainName(record.picture)) return std::nullopt;
  file.remove_prefix(5);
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
  const std::optional<std::string> text = FromHex(info.substr(5));
  if (!text) return std::nullopt;
  if (text->empty()) return record;
  record.record = ParseInfoText(*text);
  if (!record.record) return std::nullopt;
  return record;
}

}  // namespace

std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view text,
                                                       std::string_view key) {
  const std::string_view whole = text;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (lines.size() < 2 || (lines.size() - 2) % 3 != 0 || lines[0] != kFirstLine ||
      !lines.back().starts_with("check ")) {
    return std::nullopt;
  }
  const std::size_t checked = whole.size() - lines.back().size() - 2;
  if (key.empty() || lines.back().substr(6) != KeyedCheck(key, whole.substr(0, checked))) {
    return std::nullopt;
  }
  std::vector<JournalRecord> records;
  for (std::size_t i = 1; i + 1 < lines.size(); i += 3) {
    const auto record = ParseRecord(lines[i], lines[i + 1], lines[i + 2]);
    if (!record) return std::nullopt;
    records.push_back(*record);
  }
  return records;
}

FileResult WriteJournal(const std::string& outputFolder,
                        const std::vector<JournalRecord>& records) {
  if (records.empty()) return ClearJournal(outputFolder);
  const std::optional<std::string> key = UserJournalKey();
  const std::string path = JoinPath(outputFolder, kJournalName);
  if (!key) {
    FileResult r = FailureFromErrno(EACCES, "journal", path);
    r.reason = "no key of this user to check it with";
    return r;
  }
  return WriteFileReplacing(path, FormatJournal(records, *key), OwnerOnly());
}

FileResult WriteJournal(const std::string& outputFolder, const JournalRecord& record) {
  std::vector<JournalRecord> records;
  (void)ReadJournal(outputFolder, records);
  std::erase_if(records, [&](const JournalRecord& r) { return r.picture == record.picture; });
  records.push_back(record);
  return WriteJournal(outputFolder, records);
}

FileResult DropFromJournal(const std::string& outputFolder, const std::string& picture) {
  std::vector<JournalRecord> records;
  const FileResult read = ReadJournal(outputFolder, records);
  if (!read) return read;
  const std::size_t before = records.size();
  std::erase_if(records, [&](const JournalRecord& r) { return r.picture == picture; });
  if (records.size() == before && !records.empty()) return {};
  return WriteJournal(outputFolder, records);
}

FileResult ClearJournal(const std::string& outputFolder) {
  const FileResult r = RemoveFile(JoinPath(outputFolder, kJournalName));
  return IsMissingFile(r) ? FileResult{} : r;
}

FileResult ReadJournal(const std::string& outputFolder, std::vector<JournalRecord>& records) {
  records.clear();
  std::string text;
  const FileResult r = ReadOwnFileUpTo(JoinPath(outputFolder, kJournalName), kLongestJournal, text);
  if (IsMissingFile(r)) return {};
  // Not this user's own file: no journal of ours.
  if (!r && r.failureNumber == FailBadFileMode) return {};
  if (!r) return r;
  const std::optional<std::string> key = UserJournalKey();
  const auto parsed = key ? ParseJournal(text, *key) : std::nullopt;
  if (parsed) records = *parsed;
  return r;
}

}  // namespace tovrex
