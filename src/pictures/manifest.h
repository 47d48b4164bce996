#pragma once
// The checksum list SHA256SUMS of an output folder, as sha256sum(1) writes
// and checks it: one line a picture file, its SHA-256 in lower-case
// hexadecimal, two blanks and its path below the folder, ending in LF. A
// copy run with the list on adds the lines of every picture file it writes,
// as part of the picture's unit (picture_journal.h), so that
// "sha256sum -c SHA256SUMS" in the folder passes after any run.
//
// The list is replaced as a whole (written under a temporary name and renamed
// into place), never written through a link; a list that is a link out of
// the folder or to another user's file is not read (FailNotOwnFile). Lines
// of the user's own are kept as they are.

#include <string>
#include <vector>

#include "platform/file_safety.h"

namespace tovrex {

inline constexpr const char* kManifestName = "SHA256SUMS";

struct ManifestEntry {
  std::string digest;  // 64 hexadecimal digits
  std::string path;    // below the output folder, parts joined by "/"
};

// The line of an entry, LF included. A path with a backslash or a line
// break is written as sha256sum writes it (a "\" in front, escaped).
std::string ManifestLine(const ManifestEntry& entry);

// Adds `entries` to the list of `folder`, made when there is none. A line of
// the same path goes: the file of that name is the one just written. Lines
// the list has already are not added again, so a list that has them all is
// left as it is.
FileResult AddToManifest(const std::string& folder, const std::vector<ManifestEntry>& entries);

// The entries of the list of `folder`, in their order; `malformed` (when
// given) counts the lines that are no sha256sum lines. A folder without a
// list is a failure FailFileNotFound.
FileResult ReadManifest(const std::string& folder, std::vector<ManifestEntry>& entries,
                        int* malformed = nullptr);

}  // namespace tovrex
