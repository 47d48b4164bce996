/*
 * Decides from the folder the program runs in where TOVREX.INI is kept and where pictures go by
 * default. A writable folder that is not the install folder settles both paths at once, and no
 * user folder is made. Otherwise the user folders are made as needed, and HomeOr puts the home
 * folder in place of one that could not be had. File names are appended by plain concatenation, so
 * the folders pass through WithSeparator first.
 */
#include "settings/settings_location.h"

#include "common/paths.h"

namespace tovrex {
namespace {

// `folder` below `base`, created; empty when it cannot be had.
std::string MadeFolder(UserFolders& folders, const std::string& base, const std::string& below) {
  if (base.empty()) return {};
  const std::string folder = below.empty() ? base : JoinPath(base, below);
  return folders.MakeFolder(folder) ? WithSeparator(folder) : std::string();
}

std::string HomeOr(UserFolders& folders, const std::string& folder) {
  return folder.empty() ? WithSeparator(folders.HomeFolder()) : folder;
}

}  // namespace

SettingsLocation LocateSettings(UserFolders& folders, const std::string& programFolder,
                                const std::string& installFolder) {
  SettingsLocation location;
  location.programFolder = WithSeparator(programFolder);
  location.installed = folders.SameFolder(programFolder, installFolder);
  if (!location.installed && folders.IsWritable(location.programFolder)) {
    location.settingsFile = location.programFolder + kSettingsFileName;
    location.defaultOutputFolder = location.programFolder;
    return location;
  }
  const std::string config = MadeFolder(folders, folders.ConfigFolder(), kConfigFolderName);
  location.settingsFile = HomeOr(folders, config) + kSettingsFileName;
  const std::string pictures = folders.PicturesFolder();
  std::string output;
  if (location.installed) output = MadeFolder(folders, pictures, kInstalledPicturesFolder);
  // An installed program that cannot have its DSC-F1 folder tries the pictures folder itself, and
  // after that the home folder.
  if (output.empty()) output = MadeFolder(folders, pictures, {});
  location.defaultOutputFolder = HomeOr(folders, output);
  return location;
}

SettingsLocation LocateSettings(const std::string& programFolder) {
  SystemUserFolders folders;
  return LocateSettings(folders, programFolder, {});
}

}  // namespace tovrex
