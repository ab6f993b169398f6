#pragma once
// The one error type of the request engine: a domain, a numeric code and a
// human-readable description. Transport failures keep the URL-loading codes the
// rest of the program tests for (-1009 offline, -1001 timed out, -1005 connection
// lost, -999 cancelled); validation, reader and builder failures use their own domains.

#include <QNetworkReply>
#include <QString>

#include <optional>

class TransportError {
public:
    // URL-loading codes.
    enum Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        BadServerResponse = -1011,
        UserAuthenticationRequired = -1013,
        NotConnectedToInternet = -1009,
        SecureConnectionFailed = -1200,
    };

    // Validation of a finished reply.
    static constexpr int InvalidStatusCode = -8;
    static constexpr int InvalidJSONFormat = -9;
    // Reply readers.
    static constexpr int UnacceptableContentType = -1016;
    static constexpr int JSONReadingError = 3840;
    // The request builder.
    static constexpr int InvalidArgument = -1;
    static constexpr int UnreadableBodyFile = -2;
    static constexpr int UnsupportedTask = -3;

    static const QString URLErrorDomain;
    static const QString RequestValidationErrorDomain;
    static const QString RequestCacheErrorDomain;
    static const QString ResponseSerializationErrorDomain;
    static const QString RequestSerializationErrorDomain;

    TransportError() = default;
    TransportError(QString domain, int code, QString description)
        : m_domain(std::move(domain)), m_code(code), m_description(std::move(description))
    {
    }

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    // The localised description; may be empty.
    const QString& localizedDescription() const { return m_description; }

    bool isURLError(int code) const { return m_domain == URLErrorDomain && m_code == code; }

    // The URL-loading error for a Qt transport result, or nothing when the reply
    // reached the HTTP layer: a reply with a status code is judged by its status,
    // so Qt's HTTP-level codes (201-499) are ignored when hasHttpStatus is set.
    static std::optional<TransportError> fromNetworkError(QNetworkReply::NetworkError error, bool hasHttpStatus);
    // The URL-loading code a Qt transport error maps to (0 for NoError).
    static int urlErrorCode(QNetworkReply::NetworkError error);
    static TransportError urlError(int code);

    friend bool operator==(const TransportError& a, const TransportError& b)
    {
        return a.m_domain == b.m_domain && a.m_code == b.m_code && a.m_description == b.m_description;
    }

private:
    QString m_domain;
    int m_code = 0;
    QString m_description;
};
