#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace tovrex::cli {
namespace {

bool ParseInt(const std::string& text, int* value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && ptr == last && !text.empty();
}

}  // namespace

std::string UsageText() {
  return "usage: tovrex-cli probe|list|copy [--device PATH | --port N] [--speed 9600|19200|38400]\n"
         "                  [--lang en|ja]\n"
         "       tovrex-cli copy ... --out DIR [--format jpeg|camera] (--all | --select LIST) "
         "[--html]\n"
         "       tovrex-cli probe ... [--speed auto] [--verbose]\n"
         "       tovrex-cli ports [--lang en|ja]\n"
         "  LIST: cell numbers and ranges, for example 1,3-5\n";
}

std::optional<std::vector<int>> ParseCellList(const std::string& list) {
  std::set<int> cells;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(start, comma - start);
    const std::size_t dash = item.find('-');
    int from = 0;
    int to = 0;
    if (dash == std::string::npos) {
      if (!ParseInt(item, &from)) return std::nullopt;
      to = from;
    } else if (!ParseInt(item.substr(0, dash), &from) || !ParseInt(item.substr(dash + 1), &to)) {
      return std::nullopt;
    }
    if (from < 1 || to > 110 || from > to) return std::nullopt;
    for (int c = from; c <= to; ++c) cells.insert(c);
    start = comma + 1;
  }
  if (cells.empty()) return std::nullopt;
  return std::vector<int>(cells.begin(), cells.end());
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  if (args.empty()) {
    *error = "no command given";
    return std::nullopt;
  }
  o.command = args[0];
  if (o.command != "probe" && o.command != "list" && o.command != "copy" && o.command != "ports") {
    *error = "unknown command: " + o.command;
    return std::nullopt;
  }
  bool havePort = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--device") {
      if (!value(&v)) return std::nullopt;
      o.device = v;
    } else if (a == "--port") {
      if (!value(&v)) return std::nullopt;
      if (!ParseInt(v, &o.portNumber) || o.portNumber < 1 || o.portNumber > 5) {
        *error = "--port takes 1 to 5";
        return std::nullopt;
      }
      havePort = true;
    } else if (a == "--speed") {
      if (!value(&v)) return std::nullopt;
      if (v == "9600") o.speedIndex = 0;
      else if (v == "19200") o.speedIndex = 1;
      else if (v == "38400") o.speedIndex = 2;
      else if (v == "auto") o.speedAuto = true;  // 38400 is tried first
      else {
        *error = "--speed takes 9600, 19200, 38400 or auto";
        return std::nullopt;
      }
    } else if (a == "--lang") {
      if (!value(&v)) return std::nullopt;
      if (v == "en") o.uiLanguage = 1;
      else if (v == "ja") o.uiLanguage = 0;
      else {
        *error = "--lang takes en or ja";
        return std::nullopt;
      }
    } else if (a == "--out") {
      if (!value(&v)) return std::nullopt;
      o.outputFolder = v;
    } else if (a == "--format") {
      if (!value(&v)) return std::nullopt;
      if (v == "jpeg") o.jpegOutput = true;
      else if (v == "camera") o.jpegOutput = false;
      else {
        *error = "--format takes jpeg or camera";
        return std::nullopt;
      }
    } else if (a == "--all") {
      o.all = true;
    } else if (a == "--select") {
      if (!value(&v)) return std::nullopt;
      if (!ParseCellList(v)) {
        *error = "--select takes cell numbers 1 to 110 and ranges, for example 1,3-5";
        return std::nullopt;
      }
      o.select = v;
    } else if (a == "--html") {
      o.html = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else {
      *error = "unknown option: " + a;
      return std::nullopt;
    }
  }
  if (o.device && havePort) {
    *error = "give either --device or --port, not both";
    return std::nullopt;
  }
  if (o.command == "copy" && o.all == o.select.has_value()) {
    *error = "copy needs either --all or --select LIST";
    return std::nullopt;
  }
  if (o.command != "copy" && (o.all || o.select || o.html)) {
    *error = "--all, --select and --html belong to copy";
    return std::nullopt;
  }
  if (o.command != "probe" && (o.speedAuto || o.verbose)) {
    *error = "--speed auto and --verbose belong to probe";
    return std::nullopt;
  }
  if (o.command == "ports" && (o.device || havePort)) {
    *error = "ports takes no device";
    return std::nullopt;
  }
  return o;
}

}  // namespace tovrex::cli
