// tovrex-cli probe: opens the port, opens a camera session, ends it with
// Disconnect and closes the port. Prints "camera ready" on success, otherwise
// the E20 message, and exits with the result code. With --speed auto the
// session start is tried at 38400, 19200 and 9600 bit/s and the speed that
// answers is named; with --verbose the adapter (driver, USB id, latency) and
// the time the session start took are shown as well.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/session.h"
#include "camera/speed_search.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "common/texts.h"
#include "link/port_open.h"
#include "platform/serial_adapter.h"

namespace tovrex::cli {
namespace {

// The reset frame and the four commands of the session start.
constexpr int kSessionStartExchanges = 5;

void PrintField(TextId label, const std::string& value, Language language) {
  std::printf("%s: %s\n", Text(label, language).c_str(), value.c_str());
}

// Without a default case, a compiler that warns about switches can point out an enumerator added
// later. NotSupported leaves the switch and shares the final return.
TextId LowLatencyText(LowLatency state) {
  switch (state) {
    case LowLatency::AlreadyOn:
      return TextId::CliLowLatencyAlreadyOn;
    case LowLatency::TurnedOn:
      return TextId::CliLowLatencyTurnedOn;
    case LowLatency::Refused:
      return TextId::CliLowLatencyRefused;
    case LowLatency::NotSupported:
      break;
  }
  return TextId::CliLowLatencyNotSupported;
}

// A missing driver or latency timer is shown as unknown, but a missing USB id drops its whole
// line, and the product name with it.
void PrintAdapter(SerialPort& port, Language language) {
  const std::string unknown = Text(TextId::CliVerboseUnknown, language);
  const SerialAdapter adapter = DescribeSerialAdapter(port.Device());
  PrintField(TextId::CliVerboseDevice, port.Device(), language);
  PrintField(TextId::CliVerboseDriver, adapter.driver.empty() ? unknown : adapter.driver, language);
  if (!adapter.usbId.empty()) {
    PrintField(TextId::CliVerboseUsbId,
               adapter.usbId + (adapter.product.empty() ? "" : " (" + adapter.product + ")"),
               language);
  }
  PrintField(TextId::CliVerboseLatencyTimer,
             adapter.latencyTimerMs ? FillText(Text(TextId::CliMilliseconds, language),
                                               {std::to_string(*adapter.latencyTimerMs)})
                                    : unknown,
             language);
  PrintField(TextId::CliVerboseLowLatency, Text(LowLatencyText(port.LowLatencyState()), language),
             language);
}

// Gives the bare number with one decimal and no unit: 0.1234 becomes "123.4".
std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds * 1000);
  return text;
}

}  // namespace

int RunProbe(const Options& options) {
  ConsoleMessages messages;
  int exitStatus = 0;
  std::unique_ptr<CameraConnection> camera = ConnectCamera(options, messages, &exitStatus);
  // Without a connection, ConnectCamera has left the status to exit with in exitStatus.
  if (!camera) return exitStatus;
  const Language language = LanguageOf(options.uiLanguage);
  // Printed before the session start, so the adapter is shown even when the camera does not
  // answer.
  if (options.verbose) PrintAdapter(camera->Port(), language);

  ResultCode result = ResultOk;
  // The speeds handed to the time-out error: the chosen one, or the search's own list with --speed
  // auto.
  std::vector<int> tried{options.speedIndex};
  int speedIndex = options.speedIndex;
  double started = 0;
  double took = 0;
  const auto now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  if (options.speedAuto) {
    const SpeedSearchResult search = FindCameraSpeed(camera->Link(), [&](int index) {
      std::fprintf(
          stderr, "%s\n",
          FillText(Text(TextId::CliSpeedTrying, language), {std::to_string(BitsPerSecondOf(index))})
              .c_str());
      std::fflush(stderr);
      // Each call restarts the clock, so `took` runs from the last speed announced and leaves out
      // the earlier tries. The notice goes to standard error, apart from the results on standard
      // output.
      started = now();
    });
    took = now() - started;
    result = search.result;
    tried = search.tried;
    if (result == ResultOk) speedIndex = search.speedIndex;
  } else {
    started = now();
    result = StartCameraSession(camera->Link());
    took = now() - started;
  }

  // Built for success as well: ShowError and ExitStatusOf below receive it whatever the result.
  // Only a time-out gets the error made from the device and the speeds tried.
  const Error failed = result == ResultTimeout ? SessionStartTimeout(camera->Port().Device(), tried)
                                               : LinkError(result);
  ShowError(failed, language, messages);
  // Done after a failed start too. Disconnect travels over the link, so it has to come before the
  // port is closed.
  EndSessionDisconnect(camera->Link());
  camera->Port().Close();

  if (result == ResultOk) {
    const std::string speed = std::to_string(BitsPerSecondOf(speedIndex));
    if (options.speedAuto) {
      std::printf("%s\n", FillText(Text(TextId::CliSpeedFound, language), {speed}).c_str());
    }
    if (options.verbose) {
      PrintField(TextId::CliVerboseSpeed, speed + " bit/s", language);
      // The text receives the number of exchanges, the whole time and the mean for one exchange:
      // 0.25 s gives 5, "250.0" and "50.0".
      PrintField(TextId::CliVerboseSessionStart,
                 FillText(Text(TextId::CliVerboseRoundTrip, language),
                          {std::to_string(kSessionStartExchanges), Milliseconds(took),
                           Milliseconds(took / kSessionStartExchanges)}),
                 language);
    }
    std::printf("%s\n", Text(TextId::CliCameraReady, language).c_str());
  }
  return ExitStatusOf(failed);
}

}  // namespace tovrex::cli
