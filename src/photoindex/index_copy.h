#pragma once
// The streaming copy of an index page: every byte of the old page passes
// through unchanged, in large reads and writes, and the new lines go in below
// the body tag (see body_line_finder.h).

#include <cstddef>
#include <string_view>

#include "platform/file_safety.h"

namespace tovrex {

inline constexpr std::size_t kIndexCopyBufferSize = std::size_t{1} << 20;

struct IndexCopyResult {
  FileResult file;        // the first failure of a read or a write
  bool inserted = false;  // false when no line begins with the body tag
};

// Copies `from` into `to`, with `inserted` (whole lines, CR LF each) right
// after the body line. A body line that is the page's last line and has no
// line break gets a CR LF before the new lines, so that they stay lines of
// their own; nothing else is added, and nothing is added without a body line.
IndexCopyResult CopyPageInserting(FileReader& from, FileWriter& to, std::string_view inserted,
                                  std::size_t bufferSize = kIndexCopyBufferSize);

}  // namespace tovrex
