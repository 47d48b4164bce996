#include "settings/settings_store.h"

#include <fstream>
#include <optional>

#include "common/debug_output.h"
#include "settings/settings_file.h"

namespace tovrex {
namespace {

// A settings file is a few hundred bytes; more than this is not one.
constexpr std::streamsize kMaxSettingsBytes = 64 * 1024;

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxSettingsBytes, '\0');
  in.read(text.data(), kMaxSettingsBytes);
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

SettingsReadOutcome ReadSettings(const std::string& path, const Settings& defaults) {
  SettingsReadOutcome outcome;
  const std::optional<std::string> text = ReadWholeFile(path);
  DebugLine("------------TOVREX.INI-------------");
  std::optional<Settings> read;
  if (text) read = ParseSettingsFile(*text);
  if (read) {
    outcome.settings = *read;
    DebugLine("PortNO =" + FormatSettingsNumber(read->PortNumber));
    DebugLine("フレーム(x,y)= " + Trimmed(FormatSettingsNumber(read->WindowLeft)) + "," +
              Trimmed(FormatSettingsNumber(read->WindowTop)));
    DebugLine("------------TOVREX.INI-------------");
    return outcome;
  }
  outcome.settings = defaults;
  outcome.defaultsUsed = true;
  outcome.written = WriteSettings(path, defaults);
  return outcome;
}

FileResult WriteSettings(const std::string& path, const Settings& settings) {
  return WriteFileReplacing(path, FormatSettingsFile(settings));
}

}  // namespace tovrex
