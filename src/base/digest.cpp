/*
 * Digests byte strings: both SHA forms share one Qt-backed helper that returns hex text, while
 * FNV-1a is computed here as a plain integer.
 */
#include "base/digest.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace quillrake::base {

namespace {
std::string hex_digest(std::string_view bytes, QCryptographicHash::Algorithm algorithm) {
  // Wraps the caller's bytes without copying; they need to live only until hash returns.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QCryptographicHash::hash(data, algorithm).toHex().toStdString();
}
}  // namespace

std::string sha1_hex(std::string_view bytes) { return hex_digest(bytes, QCryptographicHash::Sha1); }

std::string sha256_hex(std::string_view bytes) {
  return hex_digest(bytes, QCryptographicHash::Sha256);
}

unsigned long long fnv1a_64(std::string_view bytes) {
  unsigned long long h = 14695981039346656037ULL;
  // Unsigned, so bytes from 0x80 up do not sign-extend into h.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace quillrake::base
