#pragma once
// The values every window of the program shares for the whole run: the
// settings, the program's folder, the layout unit, the copy mode, and the
// services the windows use (message boxes, the beep, free space, program end,
// the desktop's services).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/message_box.h"
#include "common/settings.h"
#include "platform/desktop_services.h"
#include "platform/free_space.h"
#include "settings/program_options.h"
#include "ui/common/beep.h"
#include "ui/common/layout_unit.h"

namespace tovrex {

struct ProgramContext {
  ProgramContext(MessageSink& messageSink, Beeper& systemBeeper)
      : messages(messageSink), beeper(systemBeeper) {}

  Settings settings;
  std::string programFolder;        // ends in "/"
  std::string settingsFile;         // TOVREX.INI
  ProgramOptions options;           // the choices kept beside it
  std::string optionsFile;          // where they are kept
  std::string defaultOutputFolder;  // OutputFolder until the user picks one
  LayoutUnit unit;                  // CharWidth, CharHeight

  MessageSink& messages;
  Beeper& beeper;
  // Sleep block, notifications and task bar during a copy: the null forms
  // unless the program connects them to the desktop.
  DesktopServices desktop;
  // Free space of the file system of a folder (nothing when it cannot be
  // learned); DriveFreeSpace (with programFolder as the fallback) when empty.
  std::function<std::optional<FreeSpace>(const std::string& folder)> freeSpace;
  // Ends the program with `exitCode` once control is back in the event loop;
  // the caller returns at once after calling it.
  std::function<void(int exitCode)> endProgram;
  // Whether an installed font draws the Japanese texts; JapaneseFontInstalled
  // when empty.
  std::function<bool()> japaneseFont;

  std::optional<FreeSpace> FreeSpaceOf(const std::string& folder) const;
  bool JapaneseFontAvailable() const;
  void EndProgram(int exitCode) const;
};

}  // namespace tovrex
