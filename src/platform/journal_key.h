#pragma once
// The secret key with which this user's copies mark the journals they write
// (pictures/picture_journal.h), so that a journal planted in a shared folder
// by someone else is never taken for one of ours.
//
// The key is 32 random bytes, kept as hexadecimal text in the file
// tovrex/journal.key of the user's configuration folder, readable and
// writable by the user alone; it is made on first use. There is no key built
// into the program.

#include <optional>
#include <string>
#include <string_view>

namespace tovrex {

inline constexpr const char* kJournalKeyName = "journal.key";

// The user's key, made when there is none; nothing when it cannot be read or
// made (the configuration folder cannot be written, or the file is not the
// user's own, or others may read or write it).
std::optional<std::string> UserJournalKey();

// The keyed check (HMAC-SHA256) of `text` under `key`, in upper-case
// hexadecimal.
std::string KeyedCheck(std::string_view key, std::string_view text);

}  // namespace tovrex
