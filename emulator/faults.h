#pragma once
// The faults the emulator can inject, chosen on the command line.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace tovrex::emulator {

enum class Command {
  kReset,
  kIdentify,
  kDisconnect,
  kSelectPath,
  kOpen,
  kClose,
  kRead,
  kQuery,
  kStatus,
  kUnknown,
};

// "reset", "identify", ... as the options name them.
std::optional<Command> CommandNamed(std::string_view name);
const char* NameOf(Command command);

// One command (or every command) and which of its frames, counted from 1
// (0: every frame).
struct FrameRule {
  std::optional<Command> command;
  int nth = 0;
};

// "CMD" or "CMD@N"; an empty text means every command when `allow_all`.
std::optional<FrameRule> ParseFrameRule(std::string_view text, bool allow_all);

struct Faults {
  std::vector<FrameRule> no_answer;
  std::vector<FrameRule> bad_checksum;
  std::vector<FrameRule> echo;
  std::vector<FrameRule> noise_after_end;
  int short_queries = 0;
  std::set<int> missing;
  std::map<int, int> wrong_length;  // picture number -> short transfers (0: every one)
  bool empty_first_block = false;
  // Reads never reach the end of a file: past it every block is filled with
  // 0xEE and none carries the last-block mark (a garbled mark).
  bool endless_files = false;
  std::size_t max_block = 0;  // bytes of data a read reply carries at most (0: as asked)
  // From the read of this number on (counted over the session, from 1; 0:
  // never), every read reply carries no data and says more follows: the
  // seven-byte header (empty_blocks_from), or only the three bytes 02 0C 00
  // (stub_blocks_from).
  int empty_blocks_from = 0;
  int stub_blocks_from = 0;
  std::optional<std::uint64_t> drop_after;

  // Whether a rule of `rules` hits frame `count` (from 1) of `command`.
  static bool Hits(const std::vector<FrameRule>& rules, Command command, int count);
};

}  // namespace tovrex::emulator
