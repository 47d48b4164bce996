/*
 * Joins folders and names with "/"; an empty folder gives "./", so the path stays relative, not
 * rooted.
 */
#include "common/paths.h"

namespace tovrex {

std::string WithSeparator(const std::string& folder) {
  if (folder.empty()) return "./";
  const char last = folder.back();
  if (last == '/') return folder;
  return folder + "/";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return WithSeparator(folder) + name;
}

}  // namespace tovrex
