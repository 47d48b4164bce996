#pragma once
// What is decided before a copy talks to the camera, the same for the window
// and for tovrex-cli: the HTML rule, the output folder, when the settings are
// written, and the opening of the port with its messages.

#include <functional>
#include <optional>
#include <string>

#include "common/error.h"
#include "common/message_box.h"
#include "common/settings.h"
#include "common/texts.h"
#include "link/camera_link.h"
#include "link/port_open.h"
#include "platform/file_safety.h"
#include "transfer/session_events.h"

namespace tovrex {

struct CopyRequest {
  CopyMode mode = CopyMode::Full;
  std::string device;  // a device named by the user; empty: the device of portNumber
  int portNumber = 1;  // "COM 1" to "COM 5"
  int speedIndex = 2;  // 0 = 9600, 1 = 19200, 2 = 38400 bit/s
  PictureFormat format = PictureFormat::Jpeg;
  bool htmlWanted = false;  // the HTML option is ticked
  std::string outputFolder;
  int uiLanguage = 1;
};

// The request of the main window, from the settings it keeps in step with
// its controls.
CopyRequest RequestOfSettings(const Settings& settings, CopyMode mode);

// HTML output: pages and the index are written for JPEG pictures only, so
// the option counts only with JPEG output (the window greys it out then).
bool HtmlOutputOf(PictureFormat format, bool htmlWanted);

// What a request asks that no copy can do (a usage failure whose text is in
// the user's language); none when the request is sound. Camera files with
// pages is refused.
Error RequestProblem(const CopyRequest& request);

enum class FolderCheck {
  Usable,
  Created,      // it did not exist and has been made, with its parents
  NotAFolder,   // something else is there
  NotWritable,  // new files cannot be made in it
  CannotCreate,
};

// Whether the output folder can take the pictures; with `create`, a missing
// folder is made (with its parents). `why`, when given, receives for a
// folder that cannot be used the reason in `language` (what is there
// instead, or the system's reason), for the message after the folder.
FolderCheck CheckOutputFolder(const std::string& folder, bool create, std::string* why = nullptr,
                              Language language = Language::English);

enum class SettingsSaving {
  Saved,
  Skipped,    // the write failed and the copy goes on (selective copy)
  CopyError,  // the write failed: E03 has been shown and the program must end
};

// The settings are written before the port is opened. A full copy stops at a
// failure with "**E03** ... COPY ERROR (n)"; a selective copy goes on.
SettingsSaving SaveSettingsBeforeCopy(CopyMode mode, const std::function<FileResult()>& write,
                                      MessageSink& messages);

enum class PortOpening {
  Open,     // open, with the sequence rewound
  NotOpen,  // the port reported the open as failed: E01 has been shown
  Ending,   // the port refused: its message has been shown and the program ends
};

// Opens the device of the request at its speed. A failure the port reports
// as a status shows E01 in the request's language, with the device and the
// system's reason; one the port raises shows
// "PORT Open Error (n)" and ends the program through `terminate`.
PortOpening OpenPortForCopy(const CopyRequest& request, SerialPort& port, CameraLink& link,
                            MessageSink& messages, const PortFailureTerminator& terminate);

}  // namespace tovrex
