/*
 * Reads the checksum list of an output folder into memory, takes its lines apart and, when entries
 * are added, writes the whole list anew. AddToManifest and ReadManifest both get the text from
 * ReadList, cut it with LinesOf and parse it with ParseLine, whose counterpart for writing is
 * ManifestLine. The cut lines are views into the text, so that string has to stay alive and
 * unchanged while they are used. AddToManifest takes a missing list as an empty one, ReadManifest
 * reports it as a failure.
 */
#include "pictures/manifest.h"

#include <cerrno>
#include <memory>
#include <optional>

#include "common/file_errors.h"
#include "common/paths.h"
#include "platform/sha256.h"

namespace tovrex {
namespace {

// A line is about a hundred bytes: this is a list of more than half a
// million files, no list of a camera's pictures.
constexpr std::size_t kLongestManifest = std::size_t{64} << 20;

bool NeedsEscape(const std::string& path) {
  return path.find_first_of("\\\n") != std::string::npos;
}

// The path of a line as sha256sum writes it, or nothing for a line of
// another form.
std::optional<ManifestEntry> ParseLine(std::string_view line) {
  bool escaped = false;
  if (!line.empty() && line.front() == '\\') {
    escaped = true;
    line.remove_prefix(1);
  }
  // The 3 stands for the two separator characters and at least one character of path, so a line
  // without a path is refused and the two index reads behind the digest stay in range. A '*' in
  // the second place is sha256sum's mark for binary mode.
  if (line.size() < kSha256HexLength + 3 || !IsSha256Hex(line.substr(0, kSha256HexLength)) ||
      line[kSha256HexLength] != ' ' ||
      (line[kSha256HexLength + 1] != ' ' && line[kSha256HexLength + 1] != '*')) {
    return std::nullopt;
  }
  ManifestEntry entry;
  entry.digest = std::string(line.substr(0, kSha256HexLength));
  const std::string_view name = line.substr(kSha256HexLength + 2);
  if (!escaped) {
    entry.path = std::string(name);
    return entry;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      entry.path.push_back(name[i]);
      continue;
    }
    // Steps onto the escaped character, so that two backslashes and an n give a backslash and an
    // n, not a line break. A backslash at the very end escapes nothing and refuses the line.
    if (++i == name.size()) return std::nullopt;
    if (name[i] == '\\') {
      entry.path.push_back('\\');
    } else if (name[i] == 'n') {
      entry.path.push_back('\n');
    } else {
      return std::nullopt;
    }
  }
  return entry;
}

FileResult ReadList(const std::string& folder, std::string& text) {
  text.clear();
  const std::string path = JoinPath(folder, kManifestName);
  FileReader list;
  FileResult r = list.OpenWithin(path, folder);
  if (!r) return r;
  const auto buffer = std::make_unique_for_overwrite<char[]>(1 << 16);
  for (;;) {
    std::size_t got = 0;
    r = list.Read(buffer.get(), 1 << 16, got);
    if (!r || got == 0) return r;
    text.append(buffer.get(), got);
    // Checked after each block, so the text passes the limit by one block at the most before
    // reading stops.
    if (text.size() > kLongestManifest) {
      r = FailureFromErrno(EFBIG, "read", path);
      r.reason = "longer than a checksum list of pictures can be";
      return r;
    }
  }
}

// The lines of `text`, without their LF (a last line without one too).
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string ManifestLine(const ManifestEntry& entry) {
  if (!NeedsEscape(entry.path)) return entry.digest + "  " + entry.path + "\n";
  std::string path;
  for (const char c : entry.path) {
    if (c == '\\') {
      path += "\\\\";
    } else if (c == '\n') {
      path += "\\n";
    } else {
      path.push_back(c);
    }
  }
  return "\\" + entry.digest + "  " + path + "\n";
}

FileResult AddToManifest(const std::string& folder, const std::vector<ManifestEntry>& entries) {
  if (entries.empty()) return {};
  std::string text;
  FileResult r = ReadList(folder, text);
  // A list that exists but cannot be read ends the call here; going on would replace it by one
  // with the new entries alone.
  if (!r && !IsMissingFile(r)) return r;

  std::string kept;
  bool changed = false;
  std::vector<bool> there(entries.size(), false);
  for (const std::string_view line : LinesOf(text)) {
    const std::optional<ManifestEntry> listed = ParseLine(line);
    bool drop = false;
    if (listed) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (listed->path != entries[i].path) continue;
        // The first line with the right digest stays and marks its entry as present; a second one
        // finds the mark set and is dropped. Digests are compared as text, so one that differs
        // only in upper and lower case is replaced too.
        if (listed->digest == entries[i].digest && !there[i]) {
          there[i] = true;
        } else {
          // An earlier file of that name, or the line twice.
          drop = true;
        }
      }
    }
    if (drop) {
      changed = true;
      continue;
    }
    kept.append(line);
    kept.push_back('\n');
  }
  // A last line without its LF gets one.
  if (!text.empty() && text.back() != '\n') changed = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (there[i]) continue;
    kept += ManifestLine(entries[i]);
    changed = true;
  }
  if (!changed) return {};
  return WriteFileReplacing(JoinPath(folder, kManifestName), kept);
}

FileResult ReadManifest(const std::string& folder, std::vector<ManifestEntry>& entries,
                        int* malformed) {
  // Reset before the file is read, so a failure leaves no entries or count from an earlier call.
  entries.clear();
  if (malformed != nullptr) *malformed = 0;
  std::string text;
  const FileResult r = ReadList(folder, text);
  if (!r) return r;
  for (const std::string_view line : LinesOf(text)) {
    if (line.empty()) continue;
    if (const std::optional<ManifestEntry> entry = ParseLine(line)) {
      entries.push_back(*entry);
    } else if (malformed != nullptr) {
      ++*malformed;
    }
  }
  return r;
}

}  // namespace tovrex
