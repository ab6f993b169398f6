#include "platform/Base64.h"

namespace Base64 {

QByteArray encode(const QByteArray& data)
{
    return data.toBase64();
}

QByteArray encodeWebSafe(const QByteArray& data, bool padded)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | (padded ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals));
}

static std::optional<QByteArray> decodeWith(const QByteArray& text, QByteArray::Base64Options options)
{
    auto result = QByteArray::fromBase64Encoding(text, options | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QByteArray> decode(const QByteArray& text)
{
    return decodeWith(text, QByteArray::Base64Encoding);
}

std::optional<QByteArray> decodeWebSafe(const QByteArray& text)
{
    return decodeWith(text, QByteArray::Base64UrlEncoding);
}

} // namespace Base64
