#pragma once
// Operations on byte buffers: AES-256 under a key text, base-32, COBS, SHA-1,
// hexadecimal, a big-endian integer and a zero-byte search.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace DataExtension {

// A byte range; `location == notFound` marks "no range".
struct ByteRange {
    static constexpr qsizetype notFound = -1;
    qsizetype location = notFound;
    qsizetype length = 0;
    bool found() const { return location != notFound; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// AES-256-CBC, zero vector, PKCS#7. The key is the key text's UTF-8 bytes, zero
// padded to 32; a longer text uses its first 32 bytes.
std::optional<QByteArray> AES256EncryptWithKey(const QByteArray& data, const QString& key);
std::optional<QByteArray> AES256DecryptWithKey(const QByteArray& data, const QString& key);

// RFC 4648 base-32 without "=" padding; decoding accepts either case and refuses
// a bad length, a foreign character or non-zero spare bits.
QString base32String(const QByteArray& data);
std::optional<QByteArray> dataWithBase32String(const QString& text);

// Consistent Overhead Byte Stuffing; the encoding ends with a zero delimiter.
QByteArray encodeCOBS(const QByteArray& data);
QByteArray decodeCOBS(const QByteArray& data);

// Absent buffers are modelled by std::nullopt.
bool bytesEqual(const std::optional<QByteArray>& data, const std::optional<QByteArray>& other);
QString dataToHex(const QByteArray& data);                  // upper case
std::optional<QByteArray> sha1(const std::optional<QByteArray>& data);  // 20 raw bytes
QByteArray intToBytes(int64_t value);                       // low 32 bits, big-endian
ByteRange rangeOfNullTerminatedBytesFrom(const QByteArray& data, int32_t start);

} // namespace DataExtension
