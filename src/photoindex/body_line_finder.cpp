/*
 * Runs a small state machine over the page bytes. Its state lives in the members, so a tag, a line
 * or a CR LF pair may be split between two calls of Feed. Feed reports one offset at most; Finish
 * settles a body line whose break was still open when the input ended.
 */
#include "photoindex/body_line_finder.h"

#include <cstring>

namespace tovrex {
namespace {

constexpr char kTag[] = "<BODY";
constexpr int kTagLength = 5;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first CR or LF at or after `from`, or `size`.
std::size_t NextLineBreak(const char* p, std::size_t from, std::size_t size) {
  const void* lf = std::memchr(p + from, '\n', size - from);
  const std::size_t limit = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : size;
  const void* cr = std::memchr(p + from, '\r', limit - from);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : limit;
}

}  // namespace

std::size_t BodyLineFinder::Done(std::size_t offset) {
  found_ = true;
  return offset;
}

std::size_t BodyLineFinder::Feed(std::string_view piece) {
  if (found_) return kNotHere;
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = p[i];
    // A CR is settled only by the byte after it, because the offset must lie behind an LF that
    // belongs to it. With "<BODY>\r" in one piece and "\n" opening the next, the second call
    // returns 1.
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n') {
        ++i;
        if (bodyLine_) return Done(i);
        matched_ = 0;
        continue;
      }
      // The CR alone ended the line; c begins the next one.
      if (bodyLine_) return Done(i);
      matched_ = 0;
    }
    if (c == '\r') {
      afterCr_ = true;
      ++i;
      continue;
    }
    if (c == '\n') {
      ++i;
      if (bodyLine_) return Done(i);
      matched_ = 0;
      continue;
    }
    if (bodyLine_ || matched_ < 0) {
      // Stops on the break without consuming it, so the next round handles it above.
      i = NextLineBreak(p, i, n);
      continue;
    }
    // The index stays within 0 to 4: the fifth match sets bodyLine_, which skips this comparison
    // until the line ends.
    if (Upper(c) == kTag[matched_]) {
      if (++matched_ == kTagLength) bodyLine_ = true;
    } else {
      // Holds until the next line break, so a tag further along the line does not count.
      matched_ = -1;
    }
    ++i;
  }
  return kNotHere;
}

BodyLineFinder::AtEnd BodyLineFinder::Finish() const {
  if (found_ || !bodyLine_) return AtEnd::NotFound;
  return afterCr_ ? AtEnd::Here : AtEnd::AfterLineBreak;
}

}  // namespace tovrex
