#pragma once
// Opening and ending a camera session, and the camera-link failure message.

#include <string>
#include <vector>

#include "common/message_box.h"
#include "common/result_codes.h"
#include "link/camera_link.h"

namespace tovrex {

// Reset frame, CloseFile, Identify, SelectPath, GetStatus, one second each;
// the first non-zero result is returned and the rest skipped. Shows nothing.
ResultCode StartCameraSession(CameraLink& link);

// The ends of a camera session; each command goes out with one second and its
// result is ignored. Neither closes the port.
void EndSessionCloseAndDisconnect(CameraLink& link);  // CloseFile, Disconnect
void EndSessionDisconnect(CameraLink& link);          // Disconnect
void EndSessionCloseFile(CameraLink& link);           // CloseFile; session goes on

// "**E20**" CR LF and the text of the code in the language of `uiLanguage`,
// stop icon, OK, title "TOVREX"; returns when the user closed the box.
void ShowLinkError(ResultCode code, int uiLanguage, MessageSink& messages);
// The time-out message of a read that `limit` replies in a row without data
// ended (EmptyReplyBound, camera/directory.h), with a line that says so.
void ShowEmptyRepliesError(int limit, int uiLanguage, MessageSink& messages);

// The message of a session start that timed out: the camera-link message of
// result 1 as it stands ("**E20**" CR LF "Time out."), then a line naming the
// device, then a line that suggests the speeds not yet tried. `triedSpeeds`
// are the speed indices tried (0 9600, 1 19200, 2 38400 bit/s); when all
// three were tried, the line says that no speed answered.
std::string SessionTimeoutMessage(int uiLanguage, const std::string& device,
                                  const std::vector<int>& triedSpeeds);

}  // namespace tovrex
