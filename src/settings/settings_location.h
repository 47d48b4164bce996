#pragma once
// Where the settings file TOVREX.INI lies and which folder receives the
// pictures until the user picks one.
//
// A program started from the folder it is installed into keeps its settings
// in the user's configuration folder and copies into the user's pictures
// folder, below DSC-F1, whatever the rights of its folder (also for the
// superuser). A program started from any other folder (a build, an unpacked
// copy) keeps them in its own folder when it can write there, and otherwise
// in the user's folders (the pictures folder itself).

#include <string>

#include "platform/user_folders.h"

namespace tovrex {

inline constexpr const char* kSettingsFileName = "TOVREX.INI";
// The folder below the user's pictures folder that an installed program copies into.
inline constexpr const char* kInstalledPicturesFolder = "DSC-F1";
// The folder below the user's configuration folder that holds TOVREX.INI.
inline constexpr const char* kConfigFolderName = "tovrex";

struct SettingsLocation {
  std::string programFolder;        // ends in "/"
  std::string settingsFile;         // full path of TOVREX.INI
  std::string defaultOutputFolder;  // ends in "/"
  bool installed = false;           // the program runs from its install folder
};

// `programFolder` is the folder of the running program; `installFolder` the
// folder the build installs programs into (empty: none). The user's folders
// that the result names are created.
SettingsLocation LocateSettings(UserFolders& folders, const std::string& programFolder,
                                const std::string& installFolder);

// The same for a program that is never installed, with the system's folders.
SettingsLocation LocateSettings(const std::string& programFolder);

}  // namespace tovrex
