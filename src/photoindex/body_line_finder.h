#pragma once
// Where the lines added to an index page go: right after the line break of
// the first line whose upper-case form begins with "<BODY" (the five
// characters at the very start of the line). The page is looked at piece by
// piece as it streams past, so a page of any size and a line of any length
// cost no more than one pass and no copy.
//
// A line ends with CR LF, with LF alone or with CR alone; the bytes of a line
// are never interpreted otherwise (any encoding, NUL bytes included).

#include <cstddef>
#include <string_view>

namespace tovrex {

class BodyLineFinder {
 public:
  static constexpr std::size_t kNotHere = static_cast<std::size_t>(-1);

  // Looks through the next piece of the page. Returns the offset within
  // `piece` at which the new lines go, or kNotHere. After a find the finder
  // is done and further pieces are not looked at.
  std::size_t Feed(std::string_view piece);

  enum class AtEnd {
    NotFound,        // no line begins with the body tag: nothing is added
    Here,            // the body line was the last line, with its line break
    AfterLineBreak,  // the body line was the last line, without a line break
  };
  // At the end of the page, when Feed never returned an offset.
  AtEnd Finish() const;

 private:
  std::size_t Done(std::size_t offset);

  int matched_ = 0;        // characters of "<BODY" matched; -1: this line does not match
  bool bodyLine_ = false;  // the current line is the body line
  bool afterCr_ = false;   // the last byte was a CR, so an LF now belongs to it
  bool found_ = false;
};

}  // namespace tovrex
