/*
 * Wraps a drive reply, keeping its raw data, response code and HTTP status. The content is derived
 * from the data: JSON objects or arrays become variants, other bytes become UTF-8 text, and
 * non-byte values are kept as they are.
 */
#include "CloudAPI/DriveAPIResponse.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QVariantMap>

DriveAPIResponse::DriveAPIResponse(const QVariant& responseData, DriveResponseCode status, qint64 responseCodeStatus)
    : m_responseCode(status), m_responseData(responseData), m_statusCode(responseCodeStatus)
{
    // Invalid or null data leaves the content as an invalid variant.
    if (!responseData.isValid() || responseData.metaType().id() == QMetaType::Nullptr)
        return;
    // Data that is already something other than bytes, such as a map, is used directly.
    if (responseData.metaType().id() != QMetaType::QByteArray) {
        m_content = responseData;
        return;
    }
    const QByteArray bytes = responseData.toByteArray();
    if (bytes.isNull())
        return;  // no data at all
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Only a parse without error whose document is an object or array is taken as JSON. Anything
    // else falls through to text decoding.
    if (error.error == QJsonParseError::NoError && (document.isObject() || document.isArray())) {
        m_content = document.toVariant();
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Bytes that are not valid UTF-8 leave the content unset.
    if (decoder.hasError())
        return;
    // Bytes that are present but empty become an empty map rather than an empty string.
    if (text.isEmpty())
        m_content = QVariantMap();
    else
        m_content = text;
}

std::shared_ptr<DriveAPIResponse> DriveAPIResponse::initWithResponseData(const QVariant& responseData,
                                                                         DriveResponseCode status,
                                                                         qint64 responseCodeStatus)
{
    return std::make_shared<DriveAPIResponse>(responseData, status, responseCodeStatus);
}
