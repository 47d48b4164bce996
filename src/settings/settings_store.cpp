#include "settings/settings_store.h"

#include <optional>

#include "common/debug_output.h"
#include "settings/settings_file.h"

namespace tovrex {
namespace {

// A settings file is a few hundred bytes; more than this is not one.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// The file is read through a link, but only a regular file: a FIFO or a
// device there is unreadable, never waited for.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string text;
  const FileResult r = ReadFileUpTo(path, kMaxSettingsBytes, text);
  if (!r) {
    if (!IsMissingFile(r)) DebugLine("settings: " + r.detail);
    return std::nullopt;
  }
  return text;
}

// What a write stopped by a kill left beside the file: its temporary files,
// and TOVREX.INI.new of earlier versions.
void RemoveLeftovers(const std::string& path) {
  const std::string name = NameOf(path);
  const int removed = RemoveTemporariesOf(FolderOf(path), name, {name + ".new"});
  if (removed > 0) DebugLine("settings: removed " + std::to_string(removed) + " leftover files");
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

SettingsReadOutcome ReadSettings(const std::string& path, const Settings& defaults) {
  SettingsReadOutcome outcome;
  RemoveLeftovers(path);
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
  RemoveLeftovers(path);
  return WriteFileReplacing(path, FormatSettingsFile(settings));
}

}  // namespace tovrex
