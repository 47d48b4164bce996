#pragma once
// Reading and writing TOVREX.INI.

#include <string>

#include "common/settings.h"
#include "platform/file_safety.h"

namespace tovrex {

struct SettingsReadOutcome {
  Settings settings;
  bool defaultsUsed = false;  // the file was missing or unreadable
  FileResult written;         // the rewrite with the defaults, when there was one
};

// Fills the settings from the file at `path`. When the file cannot be opened
// or an item cannot be read, every setting takes its value from `defaults`
// (those already read included) and the file is written with them. A link
// there is read as the file it leads to; a FIFO, a device or a folder is a
// file that cannot be opened. What an interrupted write left beside the
// file is removed first.
SettingsReadOutcome ReadSettings(const std::string& path, const Settings& defaults);

// Replaces the file at `path` with the seven lines of `settings`; a crash
// leaves the old or the new file whole, never an empty one. A link there is
// replaced by the file, never written through.
FileResult WriteSettings(const std::string& path, const Settings& settings);

}  // namespace tovrex
