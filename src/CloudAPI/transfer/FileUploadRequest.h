#pragma once
// A request that sends a local file: the whole file streamed from disk, one byte
// range of it (a chunk of a resumable session, read when the request is made), or
// a multipart form whose parts the uploader adds. The bearer token goes only to
// https addresses (or plain http on loopback). Replies are kept as raw bytes.

#include "CloudAPI/BaseRequest.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>

class FileUploadRequest : public BaseRequest {
public:
    enum class Body { WholeFile, Range, Form };

    // The whole file as the body.
    static std::shared_ptr<FileUploadRequest> wholeFile(const QUrl& url, const QString& method, const QString& filePath,
                                                        const QString& accessToken);
    // Bytes [offset, offset + length) of the file, read now, with "Content-Range:
    // bytes a-b/total" ("bytes */total" for an empty chunk).
    static std::shared_ptr<FileUploadRequest> range(const QUrl& url, const QString& method, const QString& filePath,
                                                    qint64 offset, qint64 length, qint64 total,
                                                    const QString& accessToken);
    // A multipart form (POST); its parts come from the uploader's body block.
    static std::shared_ptr<FileUploadRequest> form(const QUrl& url, const QString& accessToken);

    // Extra header fields.
    void setHeader(const QString& name, const QString& value) { m_headers.insert(name, value); }
    void setTimeout(double seconds) { m_timeout = seconds; }

    Body body() const { return m_body; }
    qint64 offset() const { return m_offset; }
    qint64 length() const { return m_length; }

    QString requestUrl() const override { return m_url.toString(QUrl::FullyEncoded); }
    RequestMethod requestMethod() const override;
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    double requestTimeoutInterval() const override { return m_timeout; }
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    std::optional<URLRequest> buildCustomUrlRequest() const override;
    QString className() const override { return QStringLiteral("FileUploadRequest"); }

private:
    FileUploadRequest() = default;

    QUrl m_url;
    QString m_method = QStringLiteral("PUT");
    QString m_filePath;
    QString m_token;
    Body m_body = Body::WholeFile;
    qint64 m_offset = 0;
    qint64 m_length = 0;
    qint64 m_total = 0;
    double m_timeout = 60;
    QMap<QString, QString> m_headers;
    QByteArray m_bytes;  // the chunk of a Range body
};
