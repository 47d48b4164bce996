#pragma once
// An output folder checked against its checksum list SHA256SUMS
// (tovrex-cli verify): every file the list names is read whole and its
// SHA-256 compared, and every picture file of the folder (".jpg", ".pmp",
// as the inventory looks for them: subfolders down to three levels, no
// links, no hidden names) must be on the list. Nothing is written.

#include <functional>
#include <string>
#include <vector>

#include "platform/file_safety.h"

namespace tovrex {

struct ManifestCheck {
  // ok, or why the list or the folder could not be read (FailFileNotFound:
  // the folder has no list).
  FileResult read;
  int malformed = 0;                  // lines of the list that are no sha256sum lines
  std::vector<std::string> same;      // listed, and their bytes are as listed
  std::vector<std::string> changed;   // listed, but their bytes are not
  std::vector<std::string> missing;   // listed, but not in the folder (or not a plain file)
  std::vector<std::string> unlisted;  // picture files the list does not name
  bool Differs() const { return !changed.empty() || !missing.empty() || !unlisted.empty(); }
};

// `leaveOut`, when given, names subfolders (by their path below the folder)
// whose files are no pictures of the folder's (a gallery's thumbnails).
ManifestCheck CheckManifest(const std::string& folder,
                            const std::function<bool(const std::string&)>& leaveOut = {});

}  // namespace tovrex
