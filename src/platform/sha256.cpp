/*
 * Feeds bytes to Qt's hash in parts and gives the digest as hexadecimal text; the Qt type stays
 * inside State, out of the header.
 */
#include "platform/sha256.h"

#include <QByteArrayView>
#include <QCryptographicHash>

namespace tovrex {

struct Sha256::State {
  QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
// Defaulted here, where State is complete, because unique_ptr cannot delete an incomplete type.
Sha256::~Sha256() = default;

void Sha256::Add(std::span<const std::uint8_t> bytes) {
  state_->hash.addData(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size())));
}

void Sha256::Add(std::string_view bytes) {
  state_->hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string Sha256::Hex() { return state_->hash.result().toHex().toStdString(); }

std::string Sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.Add(bytes);
  return digest.Hex();
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != kSha256HexLength) return false;
  // The length is already known to be 64, so an empty text cannot pass by skipping the loop.
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

}  // namespace tovrex
