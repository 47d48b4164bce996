#pragma once
// Where the program lives, where its settings file lies and which folder
// receives the pictures until the user picks one.

#include <string>

namespace tovrex {

inline constexpr const char* kSettingsFileName = "TOVREX.INI";

// The folder of the running program file, ending in "/" (the root folder
// already does, and nothing is added).
std::string ProgramFolder();

// Whether a file can be created in `folder` (tried, not guessed from its mode:
// a read-only mount refuses even the superuser).
bool FolderIsWritable(const std::string& folder);

struct SettingsLocation {
  std::string programFolder;        // ends in "/"
  std::string settingsFile;         // full path of TOVREX.INI
  std::string defaultOutputFolder;  // ends in "/"
};

// TOVREX.INI and the default output folder are in `programFolder` when it is
// writable; otherwise the settings go to the user's configuration folder and
// the pictures to the user's pictures folder.
SettingsLocation LocateSettings(const std::string& programFolder);

}  // namespace tovrex
