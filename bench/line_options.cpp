/*
 * Turns command-line words into benchmark settings, and names of line kinds into the emulator
 * options that select them. Both the parser and the full list go through LineKindOf, so a name
 * means the same in either. Parsing starts from the caller's defaults, lets a later option
 * override an earlier one, and ends with at least one kind in the list, which LineOptions::Kind()
 * relies on.
 */
#include "line_options.h"

#include <cstdlib>
#include <sstream>

namespace tovrex::bench {
namespace {

std::vector<std::string> ItemsOf(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

}  // namespace

// The text after the prefix goes to the emulator unchanged: "usb4" becomes --adapter-latency 4. On
// false, kind already carries the unknown name but keeps its old args.
bool LineKindOf(const std::string& name, LineKind& kind) {
  kind.name = name;
  if (name == "uart") {
    kind.args = {"--uart"};
  } else if (name == "burst") {
    kind.args = {};
  } else if (name == "fifo1" || name == "fifo4" || name == "fifo8" || name == "fifo14") {
    kind.args = {"--fifo", name.substr(4)};
  } else if (name.rfind("burst", 0) == 0 && name.size() > 5) {
    kind.args = {"--burst-bytes", name.substr(5)};
  } else if (name.rfind("usb", 0) == 0 && name.size() > 3) {
    kind.args = {"--adapter-latency", name.substr(3)};
  } else if (name == "adapter") {
    kind.name = "usb16";
    kind.args = {"--adapter-latency", "16"};
  } else {
    return false;
  }
  return true;
}

std::vector<LineKind> EveryLineKind() {
  std::vector<LineKind> kinds;
  for (const char* name : {"uart", "fifo4", "fifo8", "fifo14", "burst32", "usb1", "usb16"}) {
    LineKind k;
    LineKindOf(name, k);
    kinds.push_back(k);
  }
  return kinds;
}

LineOptions ParseLineOptions(int argc, char** argv, LineOptions o) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--html") {
      o.html = true;
      continue;
    }
    // The options below take a value, so a last word without one ends the parsing.
    if (i + 1 >= argc) break;
    const std::string value = argv[i + 1];
    if (option == "--rates") {
      o.rates.clear();
      for (const std::string& r : ItemsOf(value)) o.rates.push_back(std::atoi(r.c_str()));
    } else if (option == "--size") {
      o.size = std::atol(value.c_str());
    } else if (option == "--pictures") {
      o.pictures = std::atoi(value.c_str());
    } else if (option == "--runs") {
      o.runs = std::atoi(value.c_str());
    } else if (option == "--line") {
      // The names given replace the default kinds instead of adding to them; unknown names are
      // left out.
      o.kinds = value == "all" ? EveryLineKind() : std::vector<LineKind>{};
      if (value != "all") {
        for (const std::string& name : ItemsOf(value)) {
          LineKind k;
          if (LineKindOf(name, k)) o.kinds.push_back(k);
        }
      }
    } else if (option == "--adapter-latency") {
      LineKind k;
      LineKindOf("usb" + value, k);
      o.kinds = {k};
    } else {
      // Skips this word alone, so the word after an unknown option is itself looked at as an
      // option.
      continue;
    }
    ++i;
  }
  if (o.kinds.empty()) {
    LineKind k;
    LineKindOf("uart", k);
    o.kinds = {k};
  }
  return o;
}

}  // namespace tovrex::bench
