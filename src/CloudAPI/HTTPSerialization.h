#pragma once
// The wire forms of the request builders and the reply readers of the engine.
// Query and form pairs: keys in ascending order, "key[sub]" for nested maps,
// "key[]" for lists, a null value as the bare key, and everything outside
// ALPHA / DIGIT / "-._~/?" percent-escaped (UTF-8).

#include "CloudAPI/BaseRequest.h"

#include <optional>
#include <vector>

namespace HTTPSerialization {

QString percentEscapedQueryString(const QString& text);
// "a=1&b%5Bc%5D=2&d%5B%5D=x&e" for {"a": 1, "b": {"c": 2}, "d": ["x"], "e": null}.
QString queryStringFromParameters(const QVariant& parameters);
// The text of one argument value: numbers in their shortest form, booleans as 1 or 0.
QString parameterValueString(const QVariant& value);

// "en-US;q=1, en;q=0.9" from the user's preferred languages (at most six).
QString defaultAcceptLanguage();
// "<executable>/<version> (Mac OS X <system version>)", ASCII only.
QString defaultUserAgent();

// A form or JSON request builder; one is made per request.
class RequestBuilder {
public:
    explicit RequestBuilder(RequestSerializerType type) : m_type(type) {}

    RequestSerializerType type() const { return m_type; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    void setAllowsCellularAccess(bool allows) { m_allowsCellularAccess = allows; }
    void setAuthorizationHeaderFieldWithUsername(const QString& user, const QString& password);
    void setValueForHTTPHeaderField(const QString& value, const QString& field);

    // A URL request from method, URL text and argument; nothing (and `error` set) when
    // the URL is unusable or the argument cannot be encoded.
    std::optional<URLRequest> requestWithMethod(const QString& method, const QString& urlString,
                                                const QVariant& parameters,
                                                std::optional<TransportError>& error) const;
    // A multipart form request: the argument's pairs become form-data parts, then the
    // callback adds its own. The boundary is "Boundary+%08X%08X".
    std::optional<URLRequest> multipartFormRequestWithMethod(const QString& method, const QString& urlString,
                                                             const QVariant& parameters,
                                                             const ConstructingBodyBlock& block,
                                                             std::vector<MultipartFormData::Part>& parts,
                                                             QByteArray& boundary,
                                                             std::optional<TransportError>& error) const;

private:
    std::optional<URLRequest> baseRequest(const QString& method, const QString& urlString,
                                          std::optional<TransportError>& error) const;

    RequestSerializerType m_type;
    double m_timeoutInterval = 60;
    bool m_allowsCellularAccess = true;
    HTTPHeaderList m_headers;
};

// What a reply reader made of a body.
struct ReaderResult {
    QVariant object;  // bytes (raw, XML) or the parsed JSON value; invalid when nothing
    std::optional<TransportError> error;
};
ReaderResult readResponse(ResponseSerializerType type, const HTTPURLResponse& response, const QByteArray& data);

// The body text decoded with the reply's charset (UTF-8 when it names none or an
// unknown one); a null string when the bytes do not decode.
QString decodeResponseString(const HTTPURLResponse& response, const QByteArray& data);

// The header value without any control character (no line breaks, tabs, NULs, DEL or C1).
QByteArray sanitizedHeaderValue(const QString& value);

} // namespace HTTPSerialization
