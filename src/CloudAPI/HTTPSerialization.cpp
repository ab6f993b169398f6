/*
 * Builds outgoing requests and reads replies for the HTTP layer. RequestBuilder keeps its own
 * header list, applies it over default Accept-Language and User-Agent values, and places
 * parameters in a query string, a form body, a JSON body or multipart parts depending on the
 * method and serializer type. collectPairs flattens parameter maps into field/value pairs in
 * sorted key order, and both the query and multipart paths reuse them. readResponse checks the
 * MIME type before parsing a reply as JSON, and decodeResponseString picks a text decoder from the
 * reply's declared encoding.
 */
#include "CloudAPI/HTTPSerialization.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QSysInfo>

#include "platform/Base64.h"
#include "core/VariantShape.h"

#ifndef NUBELINK_VERSION
#define NUBELINK_VERSION "1.0.0"
#endif

namespace HTTPSerialization {

namespace {

using VariantShape::isList;
using VariantShape::isMap;
using VariantShape::isNull;

// Bytes kept literal in query text: the unreserved set plus '/' and '?'; every other byte,
// including '[', ']', '&' and '=', is escaped.
bool isUnescaped(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '?';
}

QVariantMap asMap(const QVariant& value)
{
    // A hash has no key order, so it is copied into a QMap to give sorted, repeatable parameter
    // order.
    if (value.metaType().id() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

struct Pair {
    QString field;
    QVariant value;
};

// Flattens nested parameters: {"a":{"b":1,"c":[2,3]}} gives a[b]=1, a[c][]=2, a[c][]=3. An empty
// map or list adds no pair at all.
void collectPairs(const QString& key, const QVariant& value, std::vector<Pair>& out)
{
    if (isMap(value)) {
        const QVariantMap map = asMap(value);  // QMap: keys already in ascending order
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QString field = key.isEmpty() ? it.key() : QStringLiteral("%1[%2]").arg(key, it.key());
            collectPairs(field, it.value(), out);
        }
    } else if (isList(value)) {
        const QVariantList list = value.toList();
        for (const QVariant& element : list)
            collectPairs(key + QStringLiteral("[]"), element, out);
    } else {
        out.push_back({key, value});
    }
}

// Parameters that are not a map yield no pairs.
std::vector<Pair> queryPairs(const QVariant& parameters)
{
    std::vector<Pair> pairs;
    if (isMap(parameters))
        collectPairs(QString(), parameters, pairs);
    return pairs;
}

// Quotes cannot end a header parameter early and line breaks cannot start a new header.
QString headerParameterText(const QString& text)
{
    // A double quote becomes %22 and CR or LF are dropped; all other characters pass unchanged.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'"')
            out += QStringLiteral("%22");
        else if (c == u'\r' || c == u'\n')
            continue;
        else
            out += c;
    }
    return out;
}

QString toAscii(const QString& text)
{
    // NFKD splits an accented letter into its base and a combining mark, and the loop keeps only
    // printable ASCII, so "é" becomes "e" and characters with no ASCII base vanish.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    for (const QChar c : decomposed) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
    }
    return out;
}

} // namespace

QString percentEscapedQueryString(const QString& text)
{
    // Works on UTF-8 bytes, so "é" becomes %C3%A9 and a space %20.
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto c = uchar(ch);
        if (isUnescaped(c)) {
            out += QChar(c);
        } else {
            out += u'%';
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        }
    }
    return out;
}

QString parameterValueString(const QVariant& value)
{
    switch (value.metaType().id()) {
    // Booleans become "1" or "0" rather than "true" or "false"; byte arrays are read as UTF-8.
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString queryStringFromParameters(const QVariant& parameters)
{
    QStringList parts;
    for (const Pair& pair : queryPairs(parameters)) {
        // Example: {"a b":true} gives "a%20b=1" and {"x":{"y":2}} gives "x%5By%5D=2"; a value
        // VariantShape::isNull accepts writes the escaped field with no '='.
        if (isNull(pair.value))
            parts << percentEscapedQueryString(pair.field);
        else
            parts << percentEscapedQueryString(pair.field) + u'=' +
                         percentEscapedQueryString(parameterValueString(pair.value));
    }
    return parts.join(u'&');
}

QString defaultAcceptLanguage()
{
    QStringList languages;
    for (const QString& language : QLocale::system().uiLanguages()) {
        // C and POSIX are skipped, as are repeats, so the first occurrence of each language keeps
        // its place.
        if (language == QLatin1String("C") || language == QLatin1String("POSIX") || languages.contains(language))
            continue;
        languages << language;
    }
    if (languages.isEmpty())
        languages << QStringLiteral("en");
    QStringList entries;
    // At most six entries, weighted 1, 0.9, 0.8 and so on; %0.1g keeps one significant digit, so
    // the list reads e.g. "de-DE;q=1, en;q=0.9".
    for (int i = 0; i < languages.size() && i < 6; ++i) {
        const double q = 1.0 - 0.1 * i;
        entries << QString::asprintf("%s;q=%0.1g", qPrintable(languages.at(i)), q);
    }
    return entries.join(QStringLiteral(", "));
}

QString defaultUserAgent()
{
    // Falls back to the application name when the executable path gives no file name; toAscii then
    // drops anything outside printable ASCII.
    QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (executable.isEmpty())
        executable = QCoreApplication::applicationName();
    const QString text = QStringLiteral("%1/%2 (Mac OS X %3)")
                             .arg(executable, QStringLiteral(NUBELINK_VERSION), QSysInfo::productVersion());
    return toAscii(text);
}

QByteArray sanitizedHeaderValue(const QString& value)
{
    // C0 controls, DEL and the C1 range: none belongs in a header line.
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        // Control characters are removed, not escaped, so "a\r\nb" becomes "ab".
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    return clean.toUtf8();
}

void RequestBuilder::setAuthorizationHeaderFieldWithUsername(const QString& user, const QString& password)
{
    // Credentials are UTF-8 encoded before Base64, and the header goes through
    // setValueForHTTPHeaderField, so any earlier Authorization entry is replaced.
    const QByteArray credentials = (user + u':' + password).toUtf8();
    setValueForHTTPHeaderField(QStringLiteral("Basic ") + QString::fromLatin1(Base64::encode(credentials)),
                               QStringLiteral("Authorization"));
}

void RequestBuilder::setValueForHTTPHeaderField(const QString& value, const QString& field)
{
    const QByteArray name = field.toUtf8();
    // Every entry whose name matches case-insensitively is removed first, so "content-type"
    // replaces "Content-Type"; the new pair then goes to the end of the list.
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            it = m_headers.erase(it);
        else
            ++it;
    }
    m_headers.append({name, sanitizedHeaderValue(value)});
}

std::optional<URLRequest> RequestBuilder::baseRequest(const QString& method, const QString& urlString,
                                                      std::optional<TransportError>& error) const
{
    const QUrl url(urlString);
    // A relative or host-less string such as "files/list" is refused with UnsupportedURL before
    // any request is built.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        error = TransportError::urlError(TransportError::UnsupportedURL);
        return std::nullopt;
    }
    URLRequest request;
    request.HTTPMethod = method;
    request.URL = url;
    request.timeoutInterval = m_timeoutInterval;
    request.allowsCellularAccess = m_allowsCellularAccess;
    // Defaults first; the request's own fields replace them.
    static const QByteArray acceptLanguage = defaultAcceptLanguage().toLatin1();
    static const QByteArray userAgent = defaultUserAgent().toLatin1();
    request.allHTTPHeaderFields.append({QByteArrayLiteral("Accept-Language"), acceptLanguage});
    request.allHTTPHeaderFields.append({QByteArrayLiteral("User-Agent"), userAgent});
    for (const auto& header : m_headers)
        request.setValueForHTTPHeaderField(header.second, header.first);
    return request;
}

std::optional<URLRequest> RequestBuilder::requestWithMethod(const QString& method, const QString& urlString,
                                                            const QVariant& parameters,
                                                            std::optional<TransportError>& error) const
{
    auto request = baseRequest(method, urlString, error);
    if (!request)
        return std::nullopt;
    // Null parameters leave the request without query or body.
    if (isNull(parameters))
        return request;

    // The comparison is case-sensitive: only upper-case GET, HEAD and DELETE put parameters in the
    // URL.
    const bool inQuery = method == QLatin1String("GET") || method == QLatin1String("HEAD") ||
                         method == QLatin1String("DELETE");
    if (inQuery || m_type == RequestSerializerType::HTTP) {
        // Both the query and the form body need named fields, so lists and scalars are refused
        // here.
        if (!isMap(parameters)) {
            error = TransportError(TransportError::RequestSerializationErrorDomain, TransportError::InvalidArgument,
                                   QStringLiteral("The argument is not a dictionary and cannot be form-encoded."));
            return std::nullopt;
        }
        const QString query = queryStringFromParameters(parameters);
        if (inQuery) {
            if (!query.isEmpty()) {
                // Appends to the encoded URL text so an existing query is kept and joined with
                // '&'; an empty query leaves the URL as it was.
                QString text = request->URL.toString(QUrl::FullyEncoded);
                text += (request->URL.hasQuery() ? u'&' : u'?') + query;
                request->URL = QUrl(text);
            }
        } else {
            // A Content-Type already set through the builder's headers is kept.
            if (request->valueForHTTPHeaderField("Content-Type").isNull())
                request->setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
            request->HTTPBody = query.toUtf8();
        }
        return request;
    }

    if (!isMap(parameters) && !isList(parameters)) {
        error = TransportError(TransportError::RequestSerializationErrorDomain, TransportError::InvalidArgument,
                               QStringLiteral("The argument cannot be written as JSON."));
        return std::nullopt;
    }
    if (request->valueForHTTPHeaderField("Content-Type").isNull())
        request->setValueForHTTPHeaderField("application/json", "Content-Type");
    // Map parameters go through asMap so hash keys come out sorted; lists are written as JSON
    // arrays.
    request->HTTPBody = QJsonDocument::fromVariant(isMap(parameters) ? QVariant(asMap(parameters)) : parameters)
                            .toJson(QJsonDocument::Compact);
    return request;
}

std::optional<URLRequest> RequestBuilder::multipartFormRequestWithMethod(
    const QString& method, const QString& urlString, const QVariant& parameters, const ConstructingBodyBlock& block,
    std::vector<MultipartFormData::Part>& parts, QByteArray& boundary, std::optional<TransportError>& error) const
{
    auto request = baseRequest(method, urlString, error);
    if (!request)
        return std::nullopt;

    MultipartFormData form;
    // Each flattened pair becomes a form part: byte arrays as they are, null values as empty data,
    // other values as their parameter text.
    for (const Pair& pair : queryPairs(parameters)) {
        QByteArray data;
        if (pair.value.metaType().id() == QMetaType::QByteArray)
            data = pair.value.toByteArray();
        else if (!isNull(pair.value))
            data = parameterValueString(pair.value).toUtf8();
        form.appendPartWithFormData(data, pair.field);
    }
    // The caller's block adds its parts after the parameter parts; an error recorded on the form
    // aborts the whole request.
    if (block)
        block(form);
    if (form.error()) {
        error = form.error();
        return std::nullopt;
    }
    parts = form.parts();
    // Names, file names and MIME types are cleaned after the block has run, so the parts it added
    // are cleaned too.
    for (auto& part : parts) {
        part.name = headerParameterText(part.name);
        part.fileName = headerParameterText(part.fileName);
        part.mimeType = headerParameterText(part.mimeType);
    }

    auto* random = QRandomGenerator::global();
    // Two 32-bit random numbers give "Boundary+" followed by 16 hex digits, returned to the caller
    // with the parts so the body can be written with the same boundary.
    boundary = QString::asprintf("Boundary+%08X%08X", random->generate(), random->generate()).toLatin1();
    // The form decides its own type and length, whatever the request's fields say.
    request->setValueForHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-Type");
    request->setValueForHTTPHeaderField(QByteArray(), "Content-Length");
    return request;
}

ReaderResult readResponse(ResponseSerializerType type, const HTTPURLResponse& response, const QByteArray& data)
{
    ReaderResult result;
    // The HTTP type hands back the raw bytes with no content-type check.
    if (type == ResponseSerializerType::HTTP) {
        result.object = data;
        return result;
    }

    static const QStringList jsonTypes = {QStringLiteral("application/json"), QStringLiteral("text/json"),
                                          QStringLiteral("text/javascript"), QStringLiteral("text/html"),
                                          QStringLiteral("text/plain")};
    static const QStringList xmlTypes = {QStringLiteral("application/xml"), QStringLiteral("text/xml")};
    const QStringList& accepted = type == ResponseSerializerType::JSON ? jsonTypes : xmlTypes;
    // The MIME check applies only to a non-empty body, and a missing MIME type is reported as
    // "(null)"; the JSON reader also accepts text/html and text/plain.
    if (!data.isEmpty() && (response.MIMEType.isEmpty() || !accepted.contains(response.MIMEType))) {
        const QString mime = response.MIMEType.isEmpty() ? QStringLiteral("(null)") : response.MIMEType;
        result.error = TransportError(TransportError::ResponseSerializationErrorDomain,
                                      TransportError::UnacceptableContentType,
                                      QStringLiteral("Request failed: unacceptable content-type: %1").arg(mime));
        return result;
    }

    if (type == ResponseSerializerType::XMLParser) {
        // The caller reads the bytes with its own XML reader.
        result.object = data;
        return result;
    }

    // An empty or single-space body is no error and leaves the object unset.
    if (data.isEmpty() || data == " ")
        return result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // A parse error and a document that is neither object nor array are both reported as
    // JSONReadingError, carrying the parser's text when there is one.
    if (parseError.error != QJsonParseError::NoError || (!document.isObject() && !document.isArray())) {
        const QString text = parseError.error != QJsonParseError::NoError
                                 ? parseError.errorString()
                                 : QStringLiteral("JSON text did not start with array or object");
        result.error = TransportError(TransportError::ResponseSerializationErrorDomain,
                                      TransportError::JSONReadingError,
                                      QStringLiteral("The data couldn't be read because it isn't in the correct "
                                                     "format. (%1)")
                                          .arg(text));
        return result;
    }
    result.object = document.toVariant();
    return result;
}

QString decodeResponseString(const HTTPURLResponse& response, const QByteArray& data)
{
    std::optional<QStringDecoder> decoder;
    // A declared encoding that QStringDecoder does not know is ignored in favour of UTF-8.
    if (!response.textEncodingName.isEmpty()) {
        QStringDecoder named(response.textEncodingName.toLatin1().constData());
        if (named.isValid())
            decoder.emplace(std::move(named));
    }
    if (!decoder)
        decoder.emplace(QStringDecoder::Utf8);
    QString text = decoder->decode(data);
    // A decoding error gives a null QString, while a clean decode of an empty body gives an empty,
    // non-null one, so callers can tell the two apart.
    if (decoder->hasError())
        return QString();
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

} // namespace HTTPSerialization
