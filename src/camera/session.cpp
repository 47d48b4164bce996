/*
 * Starts and ends the camera session over the link, and builds the two time-out errors that carry
 * more than their result code. The start depends on each exchange succeeding, while the ending
 * functions drop the result.
 */
#include "camera/session.h"

#include "camera/commands.h"
#include "link/port_open.h"

namespace tovrex {

ResultCode StartCameraSession(CameraLink& link) {
  link.SendResetFrame();
  // The commands run in list order, so a camera that doesn't answer CloseFile costs one time-out,
  // not four.
  for (const Bytes& command : {cmdCloseFile(), cmdIdentify(), cmdSelectPath(), cmdGetStatus()}) {
    const ResultCode result = Exchange(link, command, kSessionTimeout);
    if (result != ResultOk) return result;
  }
  return ResultOk;
}

void EndSessionCloseAndDisconnect(CameraLink& link) {
  EndSessionCloseFile(link);
  EndSessionDisconnect(link);
}

void EndSessionDisconnect(CameraLink& link) { Exchange(link, cmdDisconnect(), kSessionTimeout); }

void EndSessionCloseFile(CameraLink& link) { Exchange(link, cmdCloseFile(), kSessionTimeout); }

Error SessionStartTimeout(const std::string& device, const std::vector<int>& triedSpeeds) {
  Error error = LinkError(ResultTimeout);
  error.sessionStart = true;
  error.path = device;
  // Indices {2, 1} are stored as the rates 38400 and 19200.
  for (const int index : triedSpeeds) error.triedRates.push_back(BitsPerSecondOf(index));
  return error;
}

Error EmptyRepliesTimeout(int limit) {
  Error error = LinkError(ResultTimeout);
  error.emptyReplies = limit;
  return error;
}

}  // namespace tovrex
