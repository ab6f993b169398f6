/*
 * Sends HTTP requests with libcurl on one background thread that owns a multi handle. send() opens
 * any body files on the caller's thread, builds a Transfer and queues it under the lock; cancel()
 * queues an id, and both wake the thread. Each loop of run() takes the queues, starts transfers
 * whose delay has passed, drives libcurl, turns finished handles into Results, follows same-origin
 * redirects on a fresh handle and ends transfers idle past their time-out. Every ended transfer is
 * destroyed and then reported once through the completion callback on the sender's thread; the
 * destructor stops and joins that thread.
 */
#include "CloudAPI/BodySender.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Larger writes than curl's 64 KiB default: fewer reads and system calls a chunk.
constexpr long kUploadBuffer = 512 * 1024;
// Minimum gap between two upload progress reports of one transfer; the report at the body's end
// does not wait for it.
constexpr auto kProgressInterval = std::chrono::milliseconds(20);
// As many as QNetworkAccessManager follows.
constexpr int kMaxRedirects = 50;

// curl_global_init must not run on two threads at once, so every sender's constructor goes through
// one call_once.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// connectCode is the status of the proxy's answer to CONNECT: on a transport failure 407 gives
// UserAuthenticationRequired, any other status from 300 upward CannotConnectToHost, and 0 or a 2xx
// NetworkConnectionLost. Codes not listed give BadServerResponse.
std::optional<TransportError> errorForCode(CURLcode code, long connectCode)
{
    switch (code) {
    case CURLE_OK:
        return std::nullopt;
    case CURLE_COULDNT_RESOLVE_HOST:
        return TransportError::urlError(TransportError::CannotFindHost);
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return TransportError::urlError(TransportError::CannotConnectToHost);
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError::urlError(TransportError::TimedOut);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return TransportError::urlError(TransportError::SecureConnectionFailed);
    case CURLE_TOO_MANY_REDIRECTS:
        return TransportError::urlError(TransportError::HTTPTooManyRedirects);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return TransportError::urlError(TransportError::UnsupportedURL);
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:  // only the body's reader stops a transfer
        return TransportError(TransportError::RequestSerializationErrorDomain, TransportError::UnreadableBodyFile,
                              QStringLiteral("The file to upload cannot be read."));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_PROXY:
        if (connectCode == 407)
            return TransportError::urlError(TransportError::UserAuthenticationRequired);
        if (connectCode >= 300)
            return TransportError::urlError(TransportError::CannotConnectToHost);
        return TransportError::urlError(TransportError::NetworkConnectionLost);
    default:
        return TransportError::urlError(TransportError::BadServerResponse);
    }
}

// QUrl::port() is -1 when no port is written, so a URL without a port and the same URL with port
// 443 do not match.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // Explicit and implied ports differ, as for QNetworkAccessManager.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

// Only these statuses are followed; 300, 304 and any other status come back as the final response.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// ---------------------------------------------------------------------------

struct BodySender::Impl {
    // A form's file part, read as libcurl asks for it.
    struct PartFile {
        // Opened read-only and unbuffered in send(), where size is also taken once, so a file that
        // later shrinks makes onPartRead abort.
        std::unique_ptr<QFile> file;
        qint64 size = 0;
        // Position of the next read, reset to 0 by configure and moved by onPartSeek.
        qint64 offset = 0;
    };

    // Everything one exchange needs across its sends: the same Transfer is reconfigured for each
    // redirect, and its address is the data of every libcurl callback, so it stays at one place in
    // memory inside its unique_ptr.
    struct Transfer {
        Exchange exchange;
        std::unique_ptr<QFile> file;
        // One per form part, null for a part of bytes; empty when the body is no form.
        std::vector<std::unique_ptr<PartFile>> partFiles;
        bool isForm = false;
        // Length of a file or byte body; stays 0 for a form, whose size onProgress takes from
        // libcurl.
        qint64 bodySize = 0;
        qint64 readOffset = 0;
        QByteArray method;
        QUrl url;
        // Cleared when a redirect turns the request into a GET; a cleared flag also stops progress
        // reports.
        bool withBody = true;
        // Redirects followed so far, checked against kMaxRedirects.
        int redirects = 0;

        CURL* easy = nullptr;
        curl_mime* mime = nullptr;
        curl_slist* headerList = nullptr;
        HTTPHeaderList headers;
        QByteArray body;
        // Last byte counts seen by onProgress; a change in either marks activity.
        qint64 lastSent = 0;
        qint64 lastReceived = 0;
        // Start of the idle period for the time-out, reset by configure and by any progress.
        Clock::time_point lastActivity;
        // Earliest time the transfer may begin, from the exchange's delay.
        Clock::time_point notBefore;
        // The default epoch makes the first progress of each send due at once.
        Clock::time_point lastReport;

        ~Transfer() { release(); }
        // Also called at the start of configure, so each send starts with no handle, form or
        // header list.
        void release()
        {
            if (easy)
                curl_easy_cleanup(easy);
            easy = nullptr;
            curl_mime_free(mime);  // after the handle that used it
            mime = nullptr;
            curl_slist_free_all(headerList);
            headerList = nullptr;
        }
    };

    // Called on the sender's thread, once for each transfer that ends or is cancelled while
    // waiting.
    Completion completion;
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex lock;  // guards the three fields below
    // Filled by send() and drained by run(); libcurl sees a queued transfer only after run() takes
    // it.
    std::vector<std::unique_ptr<Transfer>> incoming;
    // Ids from cancel(), handled after the new transfers of the same loop.
    std::vector<quint64> cancels;
    bool stopping = false;

    // The sender's thread only.
    std::unordered_map<quint64, std::unique_ptr<Transfer>> running;
    // Transfers whose notBefore lies ahead; they have no handle yet and start in the loop that
    // finds them due.
    std::vector<std::unique_ptr<Transfer>> waiting;  // until their delay has passed

    void run();
    void begin(std::unique_ptr<Transfer> transfer);
    bool configure(Transfer& t);
    void finish(quint64 id, CURLcode code);
    void end(quint64 id, Result result);
    // curl_multi_wakeup makes a blocked curl_multi_poll return, so the loop sees new work at once.
    void wake() { curl_multi_wakeup(multi); }

    static size_t onRead(char* buffer, size_t size, size_t count, void* data);
    static int onSeek(void* data, curl_off_t offset, int origin);
    static size_t onPartRead(char* buffer, size_t size, size_t count, void* data);
    static int onPartSeek(void* data, curl_off_t offset, int origin);
    static size_t onHeader(char* buffer, size_t size, size_t count, void* data);
    static size_t onBody(char* buffer, size_t size, size_t count, void* data);
    static int onProgress(void* data, curl_off_t, curl_off_t received, curl_off_t toSend, curl_off_t sent);
};

// Copies no more than libcurl asks for and what is left: with bodySize 1000, readOffset 800 and a
// 512-byte buffer, 200 bytes are given, and the next call returns 0, which ends the body. A file
// is read from its current position, which onSeek and configure keep equal to readOffset.
size_t BodySender::Impl::onRead(char* buffer, size_t size, size_t count, void* data)
{
    auto* t = static_cast<Transfer*>(data);
    const qint64 wanted = std::min<qint64>(qint64(size * count), t->bodySize - t->readOffset);
    if (wanted <= 0)
        return 0;
    qint64 got = 0;
    if (t->file) {
        got = t->file->read(buffer, wanted);
        if (got <= 0)
            return CURL_READFUNC_ABORT;  // the file shrank or went away
    } else {
        got = wanted;
        std::memcpy(buffer, t->exchange.bytes.constData() + t->readOffset, size_t(got));
    }
    t->readOffset += got;
    return size_t(got);
}

// Lets libcurl rewind the body when it must send it again; only absolute positions inside the body
// are accepted.
int BodySender::Impl::onSeek(void* data, curl_off_t offset, int origin)
{
    auto* t = static_cast<Transfer*>(data);
    if (origin != SEEK_SET || offset < 0 || offset > t->bodySize)
        return CURL_SEEKFUNC_CANTSEEK;
    if (t->file && !t->file->seek(offset))
        return CURL_SEEKFUNC_FAIL;
    t->readOffset = offset;
    return CURL_SEEKFUNC_OK;
}

// Same rule as onRead for one form part: part->size bounds the read, and a failed or empty file
// read aborts the transfer, which errorForCode reports as an unreadable body file.
size_t BodySender::Impl::onPartRead(char* buffer, size_t size, size_t count, void* data)
{
    auto* part = static_cast<PartFile*>(data);
    const qint64 wanted = std::min<qint64>(qint64(size * count), part->size - part->offset);
    if (wanted <= 0)
        return 0;
    const qint64 got = part->file->read(buffer, wanted);
    if (got <= 0)
        return CURL_READFUNC_ABORT;  // the file shrank or went away
    part->offset += got;
    return size_t(got);
}

int BodySender::Impl::onPartSeek(void* data, curl_off_t offset, int origin)
{
    auto* part = static_cast<PartFile*>(data);
    if (origin != SEEK_SET || offset < 0 || offset > part->size)
        return CURL_SEEKFUNC_CANTSEEK;
    if (!part->file->seek(offset))
        return CURL_SEEKFUNC_FAIL;
    part->offset = offset;
    return CURL_SEEKFUNC_OK;
}

// Any return other than length makes libcurl abort, so every line, kept or not, returns it. Lines
// with no name before a colon, such as the blank line that ends the block, are skipped. Two Vary
// lines with values a and b give one field "a, b"; Set-Cookie values are joined with a newline
// instead, since a cookie can itself hold a comma.
size_t BodySender::Impl::onHeader(char* buffer, size_t size, size_t count, void* data)
{
    auto* t = static_cast<Transfer*>(data);
    const size_t length = size * count;
    const QByteArray line = QByteArray(buffer, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after an interim one, or a proxy's): only the last counts.
        t->headers.clear();
        return length;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Repeated fields are joined into one, as QNetworkReply gives them.
    for (auto& header : t->headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second += name.compare("set-cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ";
            header.second += value;
            return length;
        }
    }
    t->headers.append({name, value});
    return length;
}

// The whole response body is kept in memory until finish() moves it into the Result; configure
// drops a redirect's body.
size_t BodySender::Impl::onBody(char* buffer, size_t size, size_t count, void* data)
{
    auto* t = static_cast<Transfer*>(data);
    t->body.append(buffer, qsizetype(size * count));
    return size * count;
}

// Always returns 0, so progress never stops a transfer. Only a rise in bytes sent can report:
// received bytes mark activity but report nothing. With a 1000-byte body, sent reaching 1000 is
// due at once whatever the interval; sent is capped at total, and nothing is reported while total
// is 0.
int BodySender::Impl::onProgress(void* data, curl_off_t, curl_off_t received, curl_off_t toSend, curl_off_t sent)
{
    auto* t = static_cast<Transfer*>(data);
    // A form's size is known once libcurl has framed it.
    const qint64 total = t->isForm ? qint64(toSend) : t->bodySize;
    const auto now = Clock::now();
    if (sent != t->lastSent || received != t->lastReceived)
        t->lastActivity = now;
    const bool moreSent = sent > t->lastSent;
    t->lastSent = sent;
    t->lastReceived = received;
    // Every few hundredths of a second and at the body's end: each report wakes the
    // main thread, which would otherwise run for every write.
    const bool due = now - t->lastReport >= kProgressInterval || sent >= total;
    if (moreSent && due && total > 0 && t->withBody && t->exchange.progress) {
        t->lastReport = now;
        t->exchange.progress(std::min<qint64>(sent, total), total);
    }
    return 0;
}

// Prepares one send on a fresh easy handle: clears per-send state, rewinds every file so a
// redirect resends the whole body, sets the options and callbacks, and adds the handle to the
// multi. Any failure returns false, which begin() and finish() report as BadServerResponse.
bool BodySender::Impl::configure(Transfer& t)
{
    t.release();
    t.easy = curl_easy_init();
    if (!t.easy)
        return false;
    t.headers.clear();
    t.body.clear();
    t.readOffset = 0;
    t.lastSent = 0;
    t.lastReceived = 0;
    t.lastActivity = Clock::now();
    t.lastReport = Clock::time_point();
    if (t.file && !t.file->seek(0))
        return false;
    for (const auto& part : t.partFiles) {
        if (part && !part->file->seek(0))
            return false;
        if (part)
            part->offset = 0;
    }

    CURL* e = t.easy;
    const QByteArray url = t.url.toEncoded();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Lets run() map a finished handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // libcurl raises no signals here, as it runs on the sender's own thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.exchange.caCertificates.isEmpty()) {
        // Exactly these authorities: the blob replaces the bundle file, and no folder is added.
        curl_blob authorities{const_cast<char*>(t.exchange.caCertificates.constData()),
                              size_t(t.exchange.caCertificates.size()), CURL_BLOB_NOCOPY};
        // With NOCOPY libcurl reads the bytes in place; they stay in t.exchange, which outlives
        // the handle.
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &authorities);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, on the same origin only
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_PROXY, t.exchange.proxy.constData());
    if (!t.exchange.proxyUser.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, t.exchange.proxyUser.constData());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, t.exchange.proxyPassword.constData());
    }

    if (t.withBody && t.isForm) {
        // Built again for every send: a redirect's resend starts from a fresh handle.
        t.mime = curl_mime_init(e);
        if (!t.mime)
            return false;
        // partFiles has one entry per form part, so index i matches; a non-null entry streams that
        // file through onPartRead, otherwise the part's bytes are handed to libcurl.
        for (size_t i = 0; i < t.exchange.form.size(); ++i) {
            const Exchange::FormPart& source = t.exchange.form[i];
            curl_mimepart* part = curl_mime_addpart(t.mime);
            if (!part)
                return false;
            curl_mime_name(part, source.name.constData());
            if (source.fileName)
                curl_mime_filename(part, source.fileName->constData());
            if (!source.mimeType.isEmpty())
                curl_mime_type(part, source.mimeType.constData());
            if (PartFile* file = t.partFiles[i].get())
                curl_mime_data_cb(part, curl_off_t(file->size), &Impl::onPartRead, &Impl::onPartSeek, nullptr, file);
            else
                curl_mime_data(part, source.bytes.constData(), size_t(source.bytes.size()));
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
        curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
        // MIMEPOST sends a POST, so any other method is named explicitly.
        if (t.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.constData());
    } else if (t.withBody) {
        // UPLOAD sends a PUT; the declared size gives libcurl the body's length.
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.bodySize));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &Impl::onRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &t);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Impl::onSeek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
        curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
        if (t.method != "PUT")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.constData());
    } else {
        // Resets the handle to a GET with no body, as after a 303.
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    bool hasAccept = false;
    // libcurl sets Content-Length itself, and a carriage return or line feed in a name or value
    // would start lines of its own, so such fields are dropped, as is a name containing a colon.
    for (const auto& [name, value] : t.exchange.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 || name.contains('\r') ||
            name.contains('\n') || value.contains('\r') || value.contains('\n') || name.contains(':'))
            continue;
        // A form's type carries libcurl's boundary, which libcurl writes itself.
        if ((!t.withBody || t.isForm) && name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        hasAccept = hasAccept || name.compare("Accept", Qt::CaseInsensitive) == 0;
        // "Name;" is how curl sends a field with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.constData());
    }
    // No "Expect: 100-continue" round trip, and no field QtNetwork would not send.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    // An empty Accept: removes the Accept field libcurl would otherwise add.
    if (!hasAccept)
        t.headerList = curl_slist_append(t.headerList, "Accept:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // The transfer starts moving on the next curl_multi_perform.
    return curl_multi_add_handle(multi, e) == CURLM_OK;
}

// Placed in running before configure, so end() finds it and reports a failure under the same id.
void BodySender::Impl::begin(std::unique_ptr<Transfer> transfer)
{
    const quint64 id = transfer->exchange.id;
    Transfer& t = *transfer;
    running[id] = std::move(transfer);
    if (!configure(t)) {
        Result result;
        result.url = t.url;
        result.error = TransportError::urlError(TransportError::BadServerResponse);
        end(id, std::move(result));
    }
}

// Turns a done handle into a Result, or into a new send when the response is a same-origin
// redirect with a Location. The status and CONNECT code are read before the handle leaves the
// multi.
void BodySender::Impl::finish(quint64 id, CURLcode code)
{
    auto it = running.find(id);
    if (it == running.end())
        return;
    Transfer& t = *it->second;
    long status = 0;
    long connectCode = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(t.easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    curl_multi_remove_handle(multi, t.easy);

    Result result;
    result.url = t.url;
    if (code == CURLE_OK && isRedirect(int(status))) {
        QByteArray location;
        for (const auto& header : std::as_const(t.headers)) {
            if (header.first.compare("Location", Qt::CaseInsensitive) == 0)
                location = header.second;
        }
        if (!location.isEmpty()) {
            // A relative location resolves against the current URL.
            const QUrl target = t.url.resolved(QUrl::fromEncoded(location));
            if (!sameOrigin(t.url, target) || t.redirects >= kMaxRedirects) {
                // Never to another origin: a bearer token would go with it.
                result.error = TransportError::urlError(TransportError::HTTPTooManyRedirects);
                end(id, std::move(result));
                return;
            }
            t.redirects += 1;
            t.url = target;
            // A 303 always, and a 301 or 302 after a POST, become a GET with no body; 307, 308,
            // and 301 or 302 after other methods resend the same method and body, which configure
            // rewinds.
            if (status == 303 || ((status == 301 || status == 302) && t.method == "POST")) {
                t.method = "GET";
                t.withBody = false;
            }
            if (!configure(t)) {
                result.error = TransportError::urlError(TransportError::BadServerResponse);
                end(id, std::move(result));
            }
            // The Transfer stays in running under its id, so the next finish() or end() still
            // finds it.
            return;
        }
    }
    // A status of 0 means no response was read, and the headers are then left out.
    if (status > 0) {
        result.statusCode = int(status);
        result.headers = std::move(t.headers);
    }
    result.body = std::move(t.body);
    result.error = errorForCode(code, connectCode);
    // A transfer that ended without a libcurl error but with no status is still reported as
    // failed.
    if (!result.error && result.statusCode == 0)
        result.error = TransportError::urlError(TransportError::BadServerResponse);
    end(id, std::move(result));
}

// An id not in running is ignored, so a cancel or time-out after the end reports nothing more. The
// handle leaves the multi before the Transfer is destroyed, which frees it and closes its files.
void BodySender::Impl::end(quint64 id, Result result)
{
    auto it = running.find(id);
    if (it == running.end())
        return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    running.erase(it);
    if (transfer->easy)
        curl_multi_remove_handle(multi, transfer->easy);
    transfer.reset();  // the file closes before the report
    completion(id, std::move(result));
}

// The lock is held only to swap the queues, so send() and cancel() never wait on libcurl.
void BodySender::Impl::run()
{
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> added;
        std::vector<quint64> cancelled;
        {
            std::lock_guard guard(lock);
            if (stopping)
                break;
            added.swap(incoming);
            cancelled.swap(cancels);
        }
        auto now = Clock::now();
        // New transfers start before cancellations are handled, so a transfer sent and cancelled
        // within one loop is started and then ended as Cancelled.
        for (auto& transfer : added) {
            if (transfer->notBefore > now)
                waiting.push_back(std::move(transfer));
            else
                begin(std::move(transfer));
        }
        for (auto it = waiting.begin(); it != waiting.end();) {
            if ((*it)->notBefore <= now) {
                auto transfer = std::move(*it);
                it = waiting.erase(it);
                begin(std::move(transfer));
            } else {
                ++it;
            }
        }
        // A cancelled transfer still waiting is reported without ever getting a handle; otherwise
        // end() reports it, or ignores an id no longer running. The Cancelled result carries no
        // url.
        for (const quint64 id : cancelled) {
            Result result;
            result.error = TransportError::urlError(TransportError::Cancelled);
            const auto held = std::find_if(waiting.begin(), waiting.end(),
                                           [id](const auto& t) { return t->exchange.id == id; });
            if (held != waiting.end()) {
                waiting.erase(held);
                completion(id, std::move(result));
            } else {
                end(id, std::move(result));
            }
        }

        int active = 0;
        // Does whatever work is ready without blocking; finished handles are then read from
        // libcurl's message queue.
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            if (t)
                finish(t->exchange.id, message->data.result);
        }

        // The time-out counts from the last byte that moved either way.
        now = Clock::now();
        // The poll waits at most a second, less when a delay or deadline comes sooner, and ceil
        // rounds up so the loop does not wake just before one is due: a 30-second time-out with
        // 29.5 seconds idle gives 500 ms.
        auto wait = std::chrono::milliseconds(1000);
        for (const auto& t : waiting) {
            const auto left = std::max(t->notBefore - now, Clock::duration::zero());
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(left));
        }
        std::vector<quint64> expired;
        for (const auto& [id, t] : running) {
            // A time-out of 0 or less means none.
            if (t->exchange.timeoutSeconds <= 0)
                continue;
            const auto deadline =
                t->lastActivity + std::chrono::microseconds(qint64(t->exchange.timeoutSeconds * 1e6));
            if (deadline <= now)
                expired.push_back(id);
            else
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        }
        for (const quint64 id : expired) {
            Result result;
            result.url = running[id]->url;
            result.error = TransportError::urlError(TransportError::TimedOut);
            end(id, std::move(result));
        }
        // After a time-out the loop goes round at once without polling.
        if (!expired.empty())
            continue;
        curl_multi_poll(multi, nullptr, 0, int(wait.count()), nullptr);
    }
    // On shutdown every handle leaves the multi, and all transfers, running or waiting, are
    // destroyed with no report.
    for (auto& [id, t] : running) {
        if (t->easy)
            curl_multi_remove_handle(multi, t->easy);
    }
    running.clear();
    waiting.clear();
}

// ---------------------------------------------------------------------------

BodySender::BodySender(Completion completion) : d(std::make_unique<Impl>())
{
    initialiseCurlOnce();
    d->completion = std::move(completion);
    d->multi = curl_multi_init();
    // The thread holds a raw pointer to Impl; the destructor joins it before d is freed.
    d->thread = std::thread([impl = d.get()] { impl->run(); });
}

// stopping is set under the lock, then the poll is woken so the loop sees it; transfers still
// queued are dropped without a report.
BodySender::~BodySender()
{
    {
        std::lock_guard guard(d->lock);
        d->stopping = true;
    }
    d->wake();
    d->thread.join();
    d->incoming.clear();
    curl_multi_cleanup(d->multi);
}

// Opens body files on the caller's thread; a file that cannot be opened makes send() return false,
// and no report follows. A form's parts take precedence over filePath and bytes.
bool BodySender::send(Exchange exchange)
{
    auto transfer = std::make_unique<Impl::Transfer>();
    if (!exchange.form.empty()) {
        transfer->isForm = true;
        for (const auto& part : exchange.form) {
            if (part.filePath.isEmpty()) {
                transfer->partFiles.push_back(nullptr);
                continue;
            }
            auto source = std::make_unique<Impl::PartFile>();
            source->file = std::make_unique<QFile>(part.filePath);
            if (!source->file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                return false;
            source->size = source->file->size();
            transfer->partFiles.push_back(std::move(source));
        }
    } else if (!exchange.filePath.isEmpty()) {
        transfer->file = std::make_unique<QFile>(exchange.filePath);
        if (!transfer->file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        transfer->bodySize = transfer->file->size();
    } else {
        transfer->bodySize = exchange.bytes.size();
    }
    // The delay counts from this call.
    transfer->notBefore = Clock::now() + exchange.delay;
    // Upper-cased so the comparisons with POST and PUT match any spelling.
    transfer->method = exchange.method.toUpper();
    transfer->url = exchange.url;
    transfer->exchange = std::move(exchange);
    {
        std::lock_guard guard(d->lock);
        if (d->stopping)
            return true;
        d->incoming.push_back(std::move(transfer));
    }
    d->wake();
    return true;
}

// Takes effect on the sender's next loop; a transfer that has already ended is not reported again.
void BodySender::cancel(quint64 id)
{
    {
        std::lock_guard guard(d->lock);
        d->cancels.push_back(id);
    }
    d->wake();
}
