#include "pictures/manifest_check.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "pictures/folder_inventory.h"
#include "pictures/manifest.h"
#include "platform/folder_scan.h"
#include "platform/folder_tree.h"
#include "platform/sha256.h"

namespace tovrex {
namespace {

constexpr std::string_view kPictureExtensions[] = {".jpg", ".pmp"};
// Listed files are looked for this deep at the most.
constexpr int kDeepestListed = 8;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string DigestOf(const TreeFile& file, bool& read) {
  Sha256 digest;
  Bytes block;
  read = true;
  for (std::int64_t at = 0;; at += static_cast<std::int64_t>(block.size())) {
    if (!file.Read(at, 1 << 16, block)) {
      read = false;
      break;
    }
    if (block.empty()) break;
    digest.Add(block);
  }
  return digest.Hex();
}

}  // namespace

ManifestCheck CheckManifest(const std::string& folder,
                            const std::function<bool(const std::string&)>& leaveOut) {
  ManifestCheck check;
  std::vector<ManifestEntry> entries;
  check.read = ReadManifest(folder, entries, &check.malformed);
  if (!check.read) return check;

  // Each listed path once, the last line of it counting (as a list that
  // was added to would be read by sha256sum, every line is checked: a path
  // listed twice with two digests is changed by one of them).
  std::map<std::string, std::vector<std::string>> listed;
  int depth = kInventoryDepth;
  for (const ManifestEntry& entry : entries) {
    std::string digest = entry.digest;
    for (char& c : digest) c = Lower(c);
    listed[entry.path].push_back(digest);
    depth =
        std::max(depth, static_cast<int>(std::count(entry.path.begin(), entry.path.end(), '/')));
  }
  std::map<std::string, bool> seen;  // listed path: its digests all agree
  TreeWalk walk;
  walk.depth = std::min(depth, kDeepestListed);
  walk.everyFile = true;
  walk.leaveOut = leaveOut;
  std::vector<std::string> unreadable;
  check.read = WalkFolderTree(
      folder, walk,
      [&](const TreeFile& file) {
        const auto found = listed.find(file.RelativePath());
        if (found == listed.end()) {
          const int levels = static_cast<int>(
              std::count(file.RelativePath().begin(), file.RelativePath().end(), '/'));
          if (levels <= kInventoryDepth &&
              NameEndsWithAny(file.RelativePath(), kPictureExtensions)) {
            check.unlisted.push_back(file.RelativePath());
          }
          return true;
        }
        bool read = false;
        const std::string digest = DigestOf(file, read);
        bool agrees = read;
        for (const std::string& d : found->second) agrees = agrees && d == digest;
        seen[found->first] = agrees;
        return true;
      },
      &unreadable);
  if (!check.read) return check;
  for (const auto& [path, digests] : listed) {
    const auto s = seen.find(path);
    if (s == seen.end()) {
      check.missing.push_back(path);
    } else if (s->second) {
      check.same.push_back(path);
    } else {
      check.changed.push_back(path);
    }
  }
  return check;
}

}  // namespace tovrex
