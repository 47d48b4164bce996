#include "common/paths.h"

namespace tovrex {

std::string WithSeparator(const std::string& folder) {
  if (folder.empty()) return "./";
  const char last = folder.back();
#ifdef _WIN32
  if (last == '/' || last == '\\') return folder;
#else
  if (last == '/') return folder;
#endif
  return folder + "/";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return WithSeparator(folder) + name;
}

}  // namespace tovrex
