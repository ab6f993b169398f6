/*
 * Builds upload requests of three kinds through the factories: a whole file, one byte range of a
 * file, or a form POST. The method is stored in upper case and mapped onto RequestMethod. The
 * Authorization header is rebuilt on every call from the token, and only for addresses that
 * TransferPaths::bearerTokenAllowedFor accepts. Only the range kind builds its own URLRequest: it
 * carries its chunk bytes and a Content-Range header, while the other kinds return no custom
 * request.
 */
#include "CloudAPI/transfer/FileUploadRequest.h"

#include "CloudAPI/transfer/TransferPaths.h"

#include <QFile>

std::shared_ptr<FileUploadRequest> FileUploadRequest::wholeFile(const QUrl& url, const QString& method,
                                                                const QString& filePath, const QString& accessToken)
{
    std::shared_ptr<FileUploadRequest> request(new FileUploadRequest);
    request->m_url = url;
    // Upper case lets requestMethod match a method given as "post" or "patch".
    request->m_method = method.toUpper();
    request->m_filePath = filePath;
    request->m_token = accessToken;
    request->m_body = Body::WholeFile;
    request->setResumableUploadPath(filePath);
    return request;
}

std::shared_ptr<FileUploadRequest> FileUploadRequest::range(const QUrl& url, const QString& method,
                                                            const QString& filePath, qint64 offset, qint64 length,
                                                            qint64 total, const QString& accessToken)
{
    std::shared_ptr<FileUploadRequest> request(new FileUploadRequest);
    request->m_url = url;
    request->m_method = method.toUpper();
    request->m_filePath = filePath;
    request->m_token = accessToken;
    request->m_body = Body::Range;
    request->m_offset = offset;
    request->m_length = length;
    request->m_total = total;
    if (length > 0) {
        // Read when the request is made, so that a caller may prepare the next chunk
        // while one is on the wire. A chunk that cannot be read whole stays empty.
        QFile file(filePath);
        if (file.open(QIODevice::ReadOnly) && file.seek(offset)) {
            // For example, offset 10 with length 5 reads bytes 10 to 14; a short read leaves the
            // body empty rather than partial.
            request->m_bytes = file.read(length);
            if (request->m_bytes.size() != length)
                request->m_bytes.clear();
        }
    }
    return request;
}

std::shared_ptr<FileUploadRequest> FileUploadRequest::form(const QUrl& url, const QString& accessToken)
{
    std::shared_ptr<FileUploadRequest> request(new FileUploadRequest);
    request->m_url = url;
    request->m_method = QStringLiteral("POST");
    request->m_token = accessToken;
    request->m_body = Body::Form;
    return request;
}

RequestMethod FileUploadRequest::requestMethod() const
{
    if (m_method == QStringLiteral("POST"))
        return RequestMethod::Post;
    if (m_method == QStringLiteral("PATCH"))
        return RequestMethod::Patch;
    // Any other method, GET included, is sent as Put.
    return RequestMethod::Put;
}

QMap<QString, QString> FileUploadRequest::requestHeaderFieldValueDictionary() const
{
    QMap<QString, QString> headers = m_headers;
    // An Authorization header the caller set is removed first, so no token reaches an address the
    // check refuses.
    headers.remove(QStringLiteral("Authorization"));
    if (TransferPaths::bearerTokenAllowedFor(m_url))
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_token);
    return headers;
}

std::optional<URLRequest> FileUploadRequest::buildCustomUrlRequest() const
{
    if (m_body != Body::Range)
        return std::nullopt;
    URLRequest request;
    request.HTTPMethod = m_method;
    request.URL = m_url;
    request.timeoutInterval = m_timeout;
    const QMap<QString, QString> headers = requestHeaderFieldValueDictionary();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setValueForHTTPHeaderField(it.value().toUtf8(), it.key().toUtf8());
    request.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
    const QByteArray range = m_length > 0 ? QByteArray("bytes ") + QByteArray::number(m_offset) + '-' +
                                                QByteArray::number(m_offset + m_length - 1) + '/' +
                                                QByteArray::number(m_total)
                                          : QByteArray("bytes */") + QByteArray::number(m_total);
    request.setValueForHTTPHeaderField(range, "Content-Range");
    // A chunk that could not be read goes without its body: the session refuses it
    // and the item fails.
    request.HTTPBody = m_bytes;
    return request;
}
