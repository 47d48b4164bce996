#pragma once
// The options that the line benchmarks share: the rates, the pictures, the
// runs and how the emulator hands the line's bytes over.
//
//   [--rates 9600,19200,38400] [--size BYTES] [--pictures N] [--runs N]
//   [--line burst|uart|adapter] [--adapter-latency MS]

#include <string>
#include <vector>

namespace tovrex::bench {

struct LineOptions {
  std::vector<int> rates;
  long size = 51200;
  int pictures = 1;
  int runs = 1;
  std::string mode;            // burst, uart or adapter
  std::string latency = "16";  // of the adapter, in ms

  // The emulator's options for the mode.
  std::vector<std::string> EmulatorLine() const;
  // "uart", "adapter 16 ms", ...
  std::string ModeText() const;
};

// `defaults` gives the rates and the mode; the arguments may change them.
LineOptions ParseLineOptions(int argc, char** argv, LineOptions defaults);

}  // namespace tovrex::bench
