// tovrex-cli probe: opens the port, opens a camera session, ends it with
// Disconnect and closes the port. Prints "camera ready" on success, otherwise
// the E20 message, and exits with the result code.
#include <cstdio>

#include "camera/session.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "common/texts.h"

namespace tovrex::cli {

int RunProbe(const Options& options) {
  ConsoleMessages messages;
  int exitStatus = 0;
  std::unique_ptr<CameraConnection> camera = ConnectCamera(options, messages, &exitStatus);
  if (!camera) return exitStatus;

  const ResultCode result = StartCameraSession(camera->Link());
  if (result != ResultOk) ShowLinkError(result, options.uiLanguage, messages);
  EndSessionDisconnect(camera->Link());
  camera->Port().Close();

  if (result == ResultOk) {
    std::printf("%s\n", Text(TextId::CliCameraReady, LanguageOf(options.uiLanguage)).c_str());
  }
  return result;
}

}  // namespace tovrex::cli
