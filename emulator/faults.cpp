/*
 * Translates command names and fault rules from text, and decides whether a rule applies to a
 * given frame. Names are looked up in one table in both directions. A rule without a command
 * matches every command, and one without a number every frame.
 */
#include "faults.h"

#include <charconv>
#include <string>

namespace tovrex::emulator {

namespace {

struct Named {
  const char* name;
  Command command;
};

constexpr Named kNames[] = {
    {"reset", Command::kReset},
    {"identify", Command::kIdentify},
    {"disconnect", Command::kDisconnect},
    {"selectpath", Command::kSelectPath},
    {"open", Command::kOpen},
    {"close", Command::kClose},
    {"read", Command::kRead},
    {"query", Command::kQuery},
    {"status", Command::kStatus},
};

}  // namespace

std::optional<Command> CommandNamed(std::string_view name) {
  for (const auto& entry : kNames)
    if (name == entry.name) return entry.command;
  return std::nullopt;
}

const char* NameOf(Command command) {
  for (const auto& entry : kNames)
    if (entry.command == command) return entry.name;
  return "unknown";
}

std::optional<FrameRule> ParseFrameRule(std::string_view text, bool allow_all) {
  FrameRule rule;
  if (text.empty()) {
    if (!allow_all) return std::nullopt;
    return rule;
  }
  const auto at = text.find('@');
  // Without an '@' the whole text is the name; "@3" is refused, as no command has an empty name.
  rule.command = CommandNamed(text.substr(0, at));
  if (!rule.command) return std::nullopt;
  if (at != std::string_view::npos) {
    const std::string_view count = text.substr(at + 1);
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), rule.nth);
    // The number must fill the rest: "open@2" is the second open, while "open@2x" and "open@0" are
    // refused.
    if (error != std::errc() || end != count.data() + count.size() || rule.nth < 1)
      return std::nullopt;
  }
  return rule;
}

bool Faults::Hits(const std::vector<FrameRule>& rules, Command command, int count) {
  for (const auto& rule : rules) {
    if (rule.command && *rule.command != command) continue;
    if (rule.nth == 0 || rule.nth == count) return true;
  }
  return false;
}

}  // namespace tovrex::emulator
