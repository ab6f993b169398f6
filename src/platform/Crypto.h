#pragma once
// Digests, HMAC and AES over OpenSSL.

#include <QByteArray>

#include <optional>

namespace Crypto {

QByteArray sha1(const QByteArray& data);       // 20 raw bytes
QByteArray sha256(const QByteArray& data);     // 32 raw bytes
QByteArray md5(const QByteArray& data);        // 16 raw bytes
QByteArray hmacSha1(const QByteArray& key, const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
QByteArray randomBytes(int count);

// AES in CBC mode with PKCS#7 padding. The key must be 16, 24 or 32 bytes and the
// vector 16 bytes (empty means all zero). Nothing on any failure, including a bad
// padding or a ciphertext whose length is not a multiple of the block.
std::optional<QByteArray> aesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain);
std::optional<QByteArray> aesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& cipher);

} // namespace Crypto
