#include "photoindex/index_search.h"

#include <memory>

#include "common/paths.h"
#include "photoindex/index_lines.h"

namespace tovrex {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

FileResult IndexListsLine(const std::string& outputFolder, const std::string& line, bool& listed) {
  listed = false;
  FileReader page;
  FileResult r = page.OpenWithin(JoinPath(outputFolder, kIndexPageName), outputFolder);
  if (IsMissingFile(r)) return {};
  if (!r || line.empty()) return r;

  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadSize);
  // The bytes not yet ruled out: the last read, and before it as much of the
  // one before as a match that began there could need.
  std::string window;
  bool atStart = true;  // window[0] is the page's first byte
  for (bool end = false; !end;) {
    std::size_t got = 0;
    r = page.Read(buffer.get(), kReadSize, got);
    if (!r) return r;
    end = got == 0;
    window.append(buffer.get(), got);
    for (std::size_t at = window.find(line); at != std::string::npos;
         at = window.find(line, at + 1)) {
      const std::size_t after = at + line.size();
      if (after == window.size() && !end) break;  // the next read tells
      const bool begins = at == 0 ? atStart : IsBreak(window[at - 1]);
      const bool ends = after == window.size() || IsBreak(window[after]);
      if (begins && ends) {
        listed = true;
        return {};
      }
    }
    const std::size_t keep = line.size() + 1;
    if (window.size() > keep) {
      window.erase(0, window.size() - keep);
      atStart = false;
    }
  }
  return {};
}

}  // namespace tovrex
