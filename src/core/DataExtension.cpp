#include "core/DataExtension.h"

#include "platform/Crypto.h"

#include <algorithm>

namespace DataExtension {

namespace {

constexpr int kKeySize = 32;
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

QByteArray aesKey(const QString& key)
{
    QByteArray bytes = key.toUtf8().left(kKeySize);
    bytes.append(kKeySize - bytes.size(), '\0');
    return bytes;
}

int base32Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'2' && c <= u'7')
        return c - u'2' + 26;
    return -1;
}

} // namespace

std::optional<QByteArray> AES256EncryptWithKey(const QByteArray& data, const QString& key)
{
    return Crypto::aesCbcEncrypt(aesKey(key), QByteArray(), data);
}

std::optional<QByteArray> AES256DecryptWithKey(const QByteArray& data, const QString& key)
{
    return Crypto::aesCbcDecrypt(aesKey(key), QByteArray(), data);
}

QString base32String(const QByteArray& data)
{
    QString out;
    out.reserve((data.size() * 8 + 4) / 5);
    uint32_t buffer = 0;
    int bits = 0;
    for (char ch : data) {
        buffer = (buffer << 8) | static_cast<uint8_t>(ch);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QLatin1Char(kBase32Alphabet[(buffer >> bits) & 0x1F]));
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(kBase32Alphabet[(buffer << (5 - bits)) & 0x1F]));
    return out;
}

std::optional<QByteArray> dataWithBase32String(const QString& text)
{
    const qsizetype length = text.size();
    switch (length % 8) {
    case 0: case 2: case 4: case 5: case 7: break;
    default: return std::nullopt;
    }
    QByteArray out;
    out.reserve(length * 5 / 8);
    uint32_t buffer = 0;
    int bits = 0;
    for (QChar qc : text) {
        // Anything outside ASCII is also outside the alphabet.
        const int value = base32Value(qc.unicode());
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((buffer >> bits) & 0xFF));
        }
        buffer &= (1u << bits) - 1;
    }
    // Left-over bits of a short final group must be zero.
    if (bits > 0 && buffer != 0)
        return std::nullopt;
    return out;
}

QByteArray encodeCOBS(const QByteArray& data)
{
    if (data.isEmpty())
        return data;
    const qsizetype n = data.size();
    QByteArray out;
    out.reserve(n + n / 254 + 2);
    qsizetype codeIndex = 0;
    out.append('\0');   // placeholder for the first code byte
    uint8_t code = 1;
    for (char ch : data) {
        if (ch == '\0') {
            out[codeIndex] = static_cast<char>(code);
            codeIndex = out.size();
            out.append('\0');
            code = 1;
            continue;
        }
        out.append(ch);
        ++code;
        if (code == 0xFF) {
            out[codeIndex] = static_cast<char>(code);
            codeIndex = out.size();
            out.append('\0');
            code = 1;
        }
    }
    out[codeIndex] = static_cast<char>(code);
    out.append('\0');
    return out;
}

QByteArray decodeCOBS(const QByteArray& data)
{
    if (data.isEmpty())
        return data;
    const qsizetype n = data.size();
    QByteArray out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const uint8_t code = static_cast<uint8_t>(data[i]);
        if (code <= 1) {
            out.append('\0');
            ++i;
            continue;
        }
        ++i;
        const qsizetype count = std::min<qsizetype>(code - 1, n - i);
        out.append(data.constData() + i, count);
        i += count;
        if (code != 0xFF)
            out.append('\0');
    }
    return out;
}

bool bytesEqual(const std::optional<QByteArray>& data, const std::optional<QByteArray>& other)
{
    if (!data || !other)
        return !data && !other;
    return data->size() == other->size()
        && std::equal(data->cbegin(), data->cend(), other->cbegin());
}

QString dataToHex(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

std::optional<QByteArray> sha1(const std::optional<QByteArray>& data)
{
    if (!data)
        return std::nullopt;
    return Crypto::sha1(*data);
}

QByteArray intToBytes(int64_t value)
{
    const auto v = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    QByteArray out(4, '\0');
    out[0] = static_cast<char>((v >> 24) & 0xFF);
    out[1] = static_cast<char>((v >> 16) & 0xFF);
    out[2] = static_cast<char>((v >> 8) & 0xFF);
    out[3] = static_cast<char>(v & 0xFF);
    return out;
}

ByteRange rangeOfNullTerminatedBytesFrom(const QByteArray& data, int32_t start)
{
    if (start < 0 || start >= data.size())
        return {};
    const qsizetype zero = data.indexOf('\0', start);
    if (zero < 0)
        return {};
    return {start, zero - start};
}

} // namespace DataExtension
