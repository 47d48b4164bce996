#include "line_options.h"

#include <cstdlib>
#include <sstream>

namespace tovrex::bench {
namespace {

std::vector<int> RatesOf(const std::string& list) {
  std::vector<int> rates;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) rates.push_back(std::atoi(item.c_str()));
  return rates;
}

}  // namespace

std::vector<std::string> LineOptions::EmulatorLine() const {
  if (mode == "uart") return {"--uart"};
  if (mode == "adapter") return {"--adapter-latency", latency};
  return {};
}

std::string LineOptions::ModeText() const {
  return mode == "adapter" ? mode + " " + latency + " ms" : mode;
}

LineOptions ParseLineOptions(int argc, char** argv, LineOptions o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--rates") o.rates = RatesOf(argv[i + 1]);
    if (option == "--size") o.size = std::atol(argv[i + 1]);
    if (option == "--pictures") o.pictures = std::atoi(argv[i + 1]);
    if (option == "--runs") o.runs = std::atoi(argv[i + 1]);
    if (option == "--line") o.mode = argv[i + 1];
    if (option == "--adapter-latency") {
      o.mode = "adapter";
      o.latency = argv[i + 1];
    }
  }
  return o;
}

}  // namespace tovrex::bench
