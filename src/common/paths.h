#pragma once
// Folder paths. The program writes "/" as separator on every system; a folder
// gets one appended before a file name unless it already ends with one
// ("\" is accepted as well where the system uses it).

#include <string>

namespace tovrex {

// folder with a final separator.
std::string WithSeparator(const std::string& folder);

// folder + name, with exactly one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace tovrex
