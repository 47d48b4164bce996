/*
 * Keeps a secret key for the user in a file and computes keyed checks. UserJournalKey returns the
 * key already stored, or writes a new one and returns what the file holds after that. KeyedCheck
 * works on the key it is given and touches no file.
 */
#include "platform/journal_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/file_safety.h"
#include "platform/user_folders.h"

namespace tovrex {
namespace {

constexpr std::size_t kKeyBytes = 32;

// Lower-case digits are refused; NewKeyText writes upper case only.
bool IsKeyText(const std::string& text) {
  if (text.size() != kKeyBytes * 2) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string NewKeyText() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::random_device source;
  std::string text;
  while (text.size() < kKeyBytes * 2) {
    const std::uint32_t bits = source();
    // Each 32-bit draw gives eight digits, lowest four bits first: 0x1F becomes "F1000000". Eight
    // draws fill the 64 characters.
    for (int i = 0; i < 8; ++i) text.push_back(kDigits[(bits >> (4 * i)) & 15]);
  }
  text.resize(kKeyBytes * 2);
  return text;
}

}  // namespace

std::optional<std::string> UserJournalKey() {
  SystemUserFolders folders;
  const std::string config = folders.ConfigFolder();
  if (config.empty()) return std::nullopt;
  const std::filesystem::path folderPath = std::filesystem::path(config) / "tovrex";
  const std::string folder = folderPath.string();
  const std::string path = (folderPath / kJournalKeyName).string();
  std::string text;
  // The limit is one byte more than a key, so that the start of a longer file is not taken for
  // one.
  FileResult r = ReadOwnFileUpTo(path, kKeyBytes * 2 + 1, text);
  if (r && IsKeyText(text)) return text;
  // A file that is there but not a key of this user's own is left alone.
  if (!r && !IsMissingFile(r)) return std::nullopt;
  // mkdir makes a single level, so the configuration folder comes before the one inside it. One
  // already there is fine.
  if (::mkdir(config.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  text = NewKeyText();
  if (!WriteFileReplacing(path, text, OwnerOnly())) return std::nullopt;
  // Read back: two copies making it at once take the same one.
  std::string written;
  if (!ReadOwnFileUpTo(path, kKeyBytes * 2 + 1, written) || !IsKeyText(written)) {
    return std::nullopt;
  }
  return written;
}

std::string KeyedCheck(std::string_view key, std::string_view text) {
  // Qt takes the message first and the key second. The key's characters are used as they are, not
  // decoded from hexadecimal.
  const QByteArray mac = QMessageAuthenticationCode::hash(
      QByteArray(text.data(), static_cast<qsizetype>(text.size())),
      QByteArray(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha256);
  return mac.toHex().toUpper().toStdString();
}

}  // namespace tovrex
