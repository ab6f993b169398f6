#pragma once
// The record every drive operation's callbacks receive: an outcome code, the data
// the caller passed (reply bytes, the bytes of an error text, or a parsed object),
// the HTTP status, and the parsed form of the data.

#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

enum class DriveResponseCode : int32_t {
    Success = 0,
    BadRequest = 2,            // HTTP 400 (some provider classifiers)
    TimedOut = 3,              // time-out or lost connection
    NotConnected = 4,          // offline
    TokenInvalid = 5,          // provider access token or account sign-in token refused
    StorageQuotaExceeded = 6,
    ProviderResult2004 = 7,    // provider-specific (pCloud)
    ProviderResult1004 = 8,    // provider-specific (pCloud)
    FieldErrors = 10,          // the server's "errors" object
    MisdirectedRequest = 13,   // HTTP 421
    TwoStepCodeRequired = 15,  // HTTP 402 with field errors
    Failed = 16,               // any other failure
    ServerError = 17,          // HTTP 500, 502, 504
};

class DriveAPIResponse {
public:
    // `responseData`: bytes are parsed as JSON (mutable containers), else read as UTF-8
    // text; an empty text becomes an empty map. Any other value is the content as is.
    DriveAPIResponse(const QVariant& responseData, DriveResponseCode status, qint64 responseCodeStatus);
    static std::shared_ptr<DriveAPIResponse> initWithResponseData(const QVariant& responseData,
                                                                  DriveResponseCode status,
                                                                  qint64 responseCodeStatus);

    DriveResponseCode responseCode() const { return m_responseCode; }
    void setResponseCode(DriveResponseCode code) { m_responseCode = code; }
    const QVariant& responseData() const { return m_responseData; }
    qint64 statusCode() const { return m_statusCode; }
    void setStatusCode(qint64 status) { m_statusCode = status; }
    const QVariant& content() const { return m_content; }
    void setContent(const QVariant& content) { m_content = content; }

private:
    DriveResponseCode m_responseCode;
    QVariant m_responseData;
    qint64 m_statusCode;
    QVariant m_content;
};

using DriveAPICallback = std::function<void(const std::shared_ptr<DriveAPIResponse>& response)>;
