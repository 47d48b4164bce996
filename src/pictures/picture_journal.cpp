/*
 * Keeps the journal of an output folder: a text file with one record for each picture unit, closed
 * by a check line computed with the user's key. FormatJournal and ParseJournal are counterparts
 * and have to change together, down to the order of the lines and fields. Changes go through the
 * whole list: the file is read, the records of one picture path are removed or replaced, and
 * everything is written again. An empty list is stored as no file at all. ReadJournal gives no
 * records for a journal whose check fails, so its callers see only records that passed.
 */
#include "pictures/picture_journal.h"

#include <cerrno>
#include <charconv>
#include <vector>

#include "common/file_errors.h"
#include "common/paths.h"
#include "platform/journal_key.h"
#include "platform/sha256.h"

namespace tovrex {
namespace {

constexpr std::string_view kFirstLine = "TOVREX picture journal 3";
// The form of the program's earlier versions: a picture, its page and entry.
constexpr std::string_view kEarlierFirstLine = "TOVREX picture journal 2";
// A record is a few hundred bytes, and a run copies at most 109 pictures;
// units a folder keeps refusing (a checksum list that cannot be written)
// stay open from run to run. Anything much longer is no journal.
constexpr std::size_t kLongestJournal = 1 << 20;
// Leaves room for the longest path the two limits below allow: four parts of 255 bytes and three
// slashes make 1023.
constexpr std::size_t kLongestPath = 1024;
constexpr std::size_t kLongestPart = 255;
// Goes with kMostPatternFolders in name_pattern.h. FormatJournal does not test the depth, and one
// refused record makes ParseJournal refuse the whole journal, so deeper folders need both limits
// raised.
constexpr int kMostParts = 4;  // three folders and the name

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
    // Both characters have to be used up: "4G" converts to 4 but stops before the G, and is
    // refused.
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<char>(value));
  }
  // Upper-case digits only, as written.
  if (Hex(bytes) != text) return std::nullopt;
  return bytes;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > kLongestPart || name[0] == '.') return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// Each part between slashes has to be a plain name. This also refuses "/a", whose first part is
// empty, "a/", whose last part is empty, and "a/../b", as a plain name does not begin with a dot.
bool IsPathInside(std::string_view path) {
  if (path.empty() || path.size() > kLongestPath) return false;
  int parts = 0;
  for (;;) {
    const std::size_t slash = path.find('/');
    if (++parts > kMostParts || !IsPlainName(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string IdentityText(const FileIdentity& id) {
  return std::to_string(id.device) + " " + std::to_string(id.inode) + " " +
         std::to_string(id.size) + " " + std::to_string(id.modified);
}

// "device inode size modified"; with `digest`, a fifth field: the digest or "-".
bool ParseIdentity(std::string_view text, FileIdentity& id, std::string* digest) {
  std::string_view field[5];
  const int wanted = digest != nullptr ? 5 : 4;
  for (int i = 0; i < wanted; ++i) {
    const std::size_t blank = text.find(' ');
    // A blank has to follow each field but the last, which must have none. With four fields
    // wanted, "1 2 3" fails at the third field for lack of a blank, and "1 2 3 4 5" at the fourth
    // for having one.
    if ((blank == std::string_view::npos) != (i == wanted - 1)) return false;
    field[i] = text.substr(0, blank);
    if (blank != std::string_view::npos) text.remove_prefix(blank + 1);
  }
  if (!ReadNumber(field[0], id.device) || !ReadNumber(field[1], id.inode) ||
      !ReadNumber(field[2], id.size) || !ReadNumber(field[3], id.modified) || id.size < 0) {
    return false;
  }
  // The journal text does not hold this flag, so it is set for each identity read back.
  id.regular = true;
  if (digest == nullptr) return true;
  if (field[4] == "-") {
    digest->clear();
    return true;
  }
  if (!IsSha256Hex(field[4])) return false;
  for (const char c : field[4]) {
    if (c >= 'A' && c <= 'F') return false;  // lower case, as written
  }
  *digest = std::string(field[4]);
  return true;
}

// The record an "info" line holds: none for an empty text, else the
// record the information text reads back into.
bool ReadRecord(const std::string& infoText, JournalRecord& record) {
  if (infoText.empty()) return true;
  record.record = ParseInfoText(infoText);
  return record.record.has_value();
}

// Clears ok on a mismatch and never sets it, so a caller can take several lines in a row and test
// ok once at the end.
std::string_view After(std::string_view line, std::string_view head, bool& ok) {
  if (!line.starts_with(head)) {
    ok = false;
    return {};
  }
  return line.substr(head.size());
}

}  // namespace

std::vector<std::pair<std::string, FileIdentity>> JournalRecord::Files() const {
  std::vector<std::pair<std::string, FileIdentity>> files{{picture, identity}};
  if (!sibling.empty()) files.emplace_back(sibling, siblingIdentity);
  return files;
}

std::string FormatJournal(const std::vector<JournalRecord>& records, std::string_view key) {
  const std::string crlf = "\r\n";
  const auto digestOf = [](const std::string& d) { return d.empty() ? std::string("-") : d; };
  std::string text = std::string(kFirstLine) + crlf;
  for (const JournalRecord& r : records) {
    text += "picture " + r.picture + crlf;
    text += "file " + IdentityText(r.identity) + " " + digestOf(r.digest) + crlf;
    if (r.sibling.empty()) {
      // A picture without a sibling still gets both lines, because ParseJournal finds the records
      // by a fixed count of six lines each.
      text += "sibling -" + crlf + "sfile -" + crlf;
    } else {
      text += "sibling " + r.sibling + crlf;
      text += "sfile " + IdentityText(r.siblingIdentity) + " " + digestOf(r.siblingDigest) + crlf;
    }
    text += "info " + Hex(r.record ? InfoText(*r.record) : std::string()) + crlf;
    text += std::string("then ") + (r.html ? "1" : "0") + " " + (r.manifest ? "1" : "0") + crlf;
  }
  // The check covers everything before its own line, the first line and the last CRLF included.
  // ParseJournal has to compute it over the same bytes.
  return text + "check " + KeyedCheck(key, text) + crlf;
}

namespace {

// Reads the six lines from lines[at] on without testing that they exist; the line count
// ParseJournal checks beforehand guarantees them.
std::optional<JournalRecord> ParseRecord(const std::vector<std::string_view>& lines,
                                         std::size_t at) {
  bool ok = true;
  JournalRecord record;
  record.picture = std::string(After(lines[at], "picture ", ok));
  const std::string_view file = After(lines[at + 1], "file ", ok);
  const std::string_view sibling = After(lines[at + 2], "sibling ", ok);
  const std::string_view sfile = After(lines[at + 3], "sfile ", ok);
  const std::string_view info = After(lines[at + 4], "info ", ok);
  const std::string_view then = After(lines[at + 5], "then ", ok);
  if (!ok || !IsPathInside(record.picture) ||
      !ParseIdentity(file, record.identity, &record.digest)) {
    return std::nullopt;
  }
  if (sibling != "-") {
    record.sibling = std::string(sibling);
    // A sibling of the same path as the picture is refused, or Files would list one file twice.
    if (!IsPathInside(record.sibling) || record.sibling == record.picture ||
        !ParseIdentity(sfile, record.siblingIdentity, &record.siblingDigest)) {
      return std::nullopt;
    }
  } else if (sfile != "-") {
    return std::nullopt;
  }
  if (then.size() != 3 || then[1] != ' ' || (then[0] != '0' && then[0] != '1') ||
      (then[2] != '0' && then[2] != '1')) {
    return std::nullopt;
  }
  record.html = then[0] == '1';
  record.manifest = then[2] == '1';
  const std::optional<std::string> text = FromHex(info);
  if (!text || !ReadRecord(*text, record)) return std::nullopt;
  return record;
}

// A record of the earlier form: a picture in the output folder itself, its
// page and its entry.
std::optional<JournalRecord> ParseEarlierRecord(const std::vector<std::string_view>& lines,
                                                std::size_t at) {
  bool ok = true;
  JournalRecord record;
  record.picture = std::string(After(lines[at], "picture ", ok));
  const std::string_view file = After(lines[at + 1], "file ", ok);
  const std::string_view info = After(lines[at + 2], "info ", ok);
  // The null digest asks for the four-field identity, so the digest stays empty. This form has no
  // "sibling" or "then" line either, so those members keep the values a new JournalRecord has.
  if (!ok || !IsPlainName(record.picture) || !ParseIdentity(file, record.identity, nullptr)) {
    return std::nullopt;
  }
  const std::optional<std::string> text = FromHex(info);
  if (!text || !ReadRecord(*text, record)) return std::nullopt;
  return record;
}

}  // namespace

std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view text,
                                                       std::string_view key) {
  const std::string_view whole = text;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    // Text that does not end in CRLF, such as a file cut short, is refused as a whole.
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (lines.size() < 2 || !lines.back().starts_with("check ")) return std::nullopt;
  const bool earlier = lines[0] == kEarlierFirstLine;
  const std::size_t perRecord = earlier ? 3 : 6;
  // Two lines are the first one and the check, the rest must be whole records: 14 lines make (14 -
  // 2) / 6 = 2 records of the current form.
  if ((lines[0] != kFirstLine && !earlier) || (lines.size() - 2) % perRecord != 0) {
    return std::nullopt;
  }
  // The length without the last line and its CRLF, which is the text FormatJournal computed the
  // check over.
  const std::size_t checked = whole.size() - lines.back().size() - 2;
  if (key.empty() || lines.back().substr(6) != KeyedCheck(key, whole.substr(0, checked))) {
    return std::nullopt;
  }
  std::vector<JournalRecord> records;
  for (std::size_t i = 1; i + 1 < lines.size(); i += perRecord) {
    const auto record = earlier ? ParseEarlierRecord(lines, i) : ParseRecord(lines, i);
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
  // Without the key no check line can be made, and ReadJournal would not accept the file, so
  // nothing is written.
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
  // A picture has one record at the most: the new one replaces any of the same path and goes to
  // the end.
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
  // The file stays untouched when no record matched and others remain. An empty list goes on to
  // WriteJournal, which removes the file, even if nothing matched; a journal that failed its check
  // ends this way too.
  if (records.size() == before && !records.empty()) return {};
  return WriteJournal(outputFolder, records);
}

// A journal that is already gone counts as success, so clearing twice does no harm.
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
  // With no key, or a text ParseJournal refuses, the call still succeeds and the list stays empty,
  // which a caller cannot tell from a folder without a journal.
  const auto parsed = key ? ParseJournal(text, *key) : std::nullopt;
  if (parsed) records = *parsed;
  return r;
}

}  // namespace tovrex
