#pragma once
// What the adapter check found, in words: for every device a line that says
// what stands in its way and a line that fixes it, in either language. The
// fix lines are commands to type where a command fixes it.

#include <string>

#include "common/texts.h"
#include "platform/adapter_check.h"

namespace tovrex {

struct AdapterAdvice {
  std::string what;  // "in use by minicom (pid 321)"
  std::string fix;   // "close minicom, or end it: kill 321"
};

AdapterAdvice AdviceFor(const AdapterFinding& finding, Language language);

// The whole report, a line break after each line: "DEVICE: what" and
// "  fix: line" for each finding, "DEVICE: no problem found" or "DEVICE: does
// not exist" for a device without any; a device reached through a link is
// told as "LINK (DEVICE)". Adapters without a device follow as "USB adapter
// 1-2 (1a86:7523 USB Serial)".
std::string AdapterCheckText(const AdapterCheckReport& report, Language language);

}  // namespace tovrex
