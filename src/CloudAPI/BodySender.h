#pragma once
// Sends the requests that upload a body (a file, a chunk's bytes, or a multipart form)
// through libcurl,
// on a thread of its own. QtNetwork hands an asynchronous request's body from the
// manager's thread to its HTTP thread 16 KiB per round trip, a size fixed inside Qt,
// which holds an upload to a fraction of what the link carries; libcurl reads the
// body straight into its socket writes. Every other request stays on the engine's
// QNetworkAccessManager, and the agent reads both kinds of reply the same way.
//
// Certificates are always verified. Redirects are followed on the same origin only
// (the engine's rule), with the body sent again. A file body, and a form's file part,
// is read as it goes, never held whole.

#include "CloudAPI/BaseRequest.h"
#include "CloudAPI/TransportError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BodySender {
public:
    struct Exchange {
        quint64 id = 0;
        QByteArray method;
        QUrl url;
        HTTPHeaderList headers;  // Content-Length is the body's own
        // The body: the file's bytes as long as the file is when sent, or `bytes`.
        QString filePath;
        QByteArray bytes;
        // A multipart form instead, when it has parts: in this order, each from a file
        // (as long as it is when sent) or bytes. libcurl writes the boundary and the
        // form's Content-Type; a Content-Type in `headers` is not sent.
        struct FormPart {
            QByteArray name;
            std::optional<QByteArray> fileName;  // none: no filename parameter
            QByteArray mimeType;                 // empty: no Content-Type of its own
            QByteArray bytes;
            QString filePath;  // set for a part read from a file
        };
        std::vector<FormPart> form;
        // Longest time without a byte moving either way; 0 or less for none.
        double timeoutSeconds = 60;
        // Empty for a direct connection, else "http://host:port" or "socks5h://host:port".
        QByteArray proxy;
        QByteArray proxyUser;  // none when empty
        QByteArray proxyPassword;
        // PEM of the certificate authorities to trust instead of the system's; empty
        // for the system's.
        QByteArray caCertificates;
        // Sent once this long has passed (a retry's pause); 0 for at once.
        std::chrono::milliseconds delay{0};
        // Bytes of the body sent so far and its size (a form's whole encoded size), at most every 20 ms and at the
        // body's end; on the sender's thread.
        std::function<void(qint64 sent, qint64 total)> progress;
    };

    struct Result {
        int statusCode = 0;  // 0 when no reply came
        QUrl url;            // the address that answered, after redirects
        HTTPHeaderList headers;
        QByteArray body;
        std::optional<TransportError> error;
    };

    // Called on the sender's thread once for every exchange sent (a cancelled one too);
    // it may send the next exchange from there.
    using Completion = std::function<void(quint64 id, Result result)>;

    explicit BodySender(Completion completion);
    ~BodySender();  // ends the exchanges still running without reporting them

    // Starts the exchange; false (and nothing is reported) when a file of its body cannot
    // be read.
    bool send(Exchange exchange);
    // Ends the exchange; its completion reports it cancelled. Any thread.
    void cancel(quint64 id);

    BodySender(const BodySender&) = delete;
    BodySender& operator=(const BodySender&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
