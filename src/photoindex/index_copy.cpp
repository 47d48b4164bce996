/*
 * Writes each piece out before reading the next, and cuts only the piece in which the finder
 * places the insertion. An empty read ends the loop, and only then is a body line on the last line
 * settled. The first failed read or write ends the copy.
 */
#include "photoindex/index_copy.h"

#include <memory>

#include "photoindex/body_line_finder.h"

namespace tovrex {

IndexCopyResult CopyPageInserting(FileReader& from, FileWriter& to, std::string_view inserted,
                                  std::size_t bufferSize) {
  // An empty read means the end of the page, so a buffer of no size could not make progress.
  if (bufferSize == 0) bufferSize = 1;
  const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
  BodyLineFinder finder;
  IndexCopyResult result;
  for (;;) {
    std::size_t got = 0;
    result.file = from.Read(buffer.get(), bufferSize, got);
    if (!result.file) return result;
    if (got == 0) break;
    const std::string_view piece(buffer.get(), got);
    const std::size_t at = result.inserted ? BodyLineFinder::kNotHere : finder.Feed(piece);
    if (at == BodyLineFinder::kNotHere) {
      result.file = to.Write(piece);
    } else {
      result.inserted = true;
      result.file = to.Write(piece.substr(0, at));
      if (result.file) result.file = to.Write(inserted);
      // The rest is empty when the body line's break ends the piece.
      if (result.file) result.file = to.Write(piece.substr(at));
    }
    if (!result.file) return result;
  }
  if (!result.inserted) {
    switch (finder.Finish()) {
      case BodyLineFinder::AtEnd::NotFound:
        break;
      case BodyLineFinder::AtEnd::AfterLineBreak:
        result.file = to.Write("\r\n");
        [[fallthrough]];
      case BodyLineFinder::AtEnd::Here:
        if (result.file) result.file = to.Write(inserted);
        // Set even if a write just failed, so `file` has to be checked before this flag.
        result.inserted = true;
        break;
    }
  }
  return result;
}

}  // namespace tovrex
