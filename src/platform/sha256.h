#pragma once
// SHA-256 digests, as sha256sum(1) prints them: 64 lower-case hexadecimal
// digits. The hashing is Qt's (QCryptographicHash), never a hand-made one.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tovrex {

inline constexpr std::size_t kSha256HexLength = 64;

// A digest built from bytes given in parts.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(std::span<const std::uint8_t> bytes);
  void Add(std::string_view bytes);
  // The digest of everything added; Add may not be called afterwards.
  std::string Hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of `bytes` at once.
std::string Sha256Hex(std::string_view bytes);

// Whether `text` is a digest as Hex gives it (any letter case).
bool IsSha256Hex(std::string_view text);

}  // namespace tovrex
