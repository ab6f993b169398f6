#pragma once
// Base64 with the standard (RFC 4648 section 4) and web-safe (section 5) alphabets.

#include <QByteArray>

#include <optional>

namespace Base64 {

QByteArray encode(const QByteArray& data);                       // standard, padded, no line breaks
QByteArray encodeWebSafe(const QByteArray& data, bool padded = false);
// Strict: nothing for text that is not valid Base64 of that alphabet.
std::optional<QByteArray> decode(const QByteArray& text);
std::optional<QByteArray> decodeWebSafe(const QByteArray& text);

} // namespace Base64
