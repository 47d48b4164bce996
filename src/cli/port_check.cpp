/*
 * Runs the adapter check, prints its text in the chosen language and turns a clean report into
 * exit status 0, any other into 1.
 */
#include "cli/port_check.h"

#include <cstdio>

#include "link/adapter_advice.h"
#include "platform/adapter_check.h"

namespace tovrex::cli {

int PrintPortCheck(const std::vector<std::string>& devices, bool alsoUsbTtys, Language language) {
  const AdapterCheckReport report = CheckAdapters(devices, ThisProcessCheckSetup(), alsoUsbTtys);
  std::fputs(AdapterCheckText(report, language).c_str(), stdout);
  std::fflush(stdout);
  return report.Clean() ? 0 : kExitPortProblem;
}

}  // namespace tovrex::cli
