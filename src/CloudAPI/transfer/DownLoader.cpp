#include "CloudAPI/transfer/DownLoader.h"

#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/RetryPolicy.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/ResumeRecord.h"
#include "CloudAPI/transfer/TransferText.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

const QString DownLoader::POSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");
const QString DownLoader::HTTPStatusErrorDomain = QStringLiteral("com.nubelink.download.status");
const QString DownLoader::TargetPathErrorDomain = QStringLiteral("com.nubelink.download.target");
const QString DownLoader::NotDownloadableErrorDomain = QStringLiteral("com.nubelink.download.export");

namespace {

using namespace std::chrono_literals;

// A user request starts this long after it was registered.
constexpr auto kUserStartDelay = 1000ms;
constexpr int kMaxRedirects = 10;
constexpr qint64 kReadBufferSize = 4 * 1024 * 1024;
constexpr size_t kPieceSize = 1024 * 1024;
constexpr int kTransferTimeoutMs = 60 * 1000;
// A 202 is never a file either: the service is still preparing it. The same address is
// asked again this often at most, after the pause the reply names (one second when it
// names none, never longer than the cap); then the item fails with status 202.
constexpr int kMaxNotReadyWaits = 3;
// The most of a refusal's body kept to read why the token was refused.
constexpr qsizetype kRefusalBodyLimit = 16 * 1024;
constexpr auto kNotReadyPause = 1000ms;
constexpr auto kNotReadyPauseCap = 30000ms;

// Reads a "not ready yet" reply's "Retry-After" as every provider's retry policy does.
class NotReadyReply : public ProviderRetryPolicy {
public:
    bool isTransient(const HTTPURLResponse& response, const QByteArray&) const override
    {
        return response.statusCode == 202;
    }

    static std::chrono::milliseconds pauseOf(QNetworkReply* reply)
    {
        HTTPURLResponse response;
        response.statusCode = 202;
        for (const auto& header : reply->rawHeaderPairs())
            response.allHeaderFields.append({header.first, header.second});
        const auto asked = NotReadyReply().requestedDelay(response, QByteArray()).value_or(kNotReadyPause);
        return std::clamp<std::chrono::milliseconds>(asked, 0ms, kNotReadyPauseCap);
    }
};

std::mutex g_faultLock;
DownLoader::WriteFault g_writeFault;

DownLoader::WriteFault currentWriteFault()
{
    std::lock_guard guard(g_faultLock);
    return g_writeFault;
}

TransportError posixError(int code, const QString& what)
{
    return TransportError(DownLoader::POSIXErrorDomain, code,
                          QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code))));
}

TransportError statusError(int status)
{
    return TransportError(DownLoader::HTTPStatusErrorDomain, status,
                          QStringLiteral("The server answered with status %1.").arg(status));
}

bool tokenAllowedFor(const QUrl& url)
{
    return TransferPaths::bearerTokenAllowedFor(url);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QStringLiteral("https") ? 443 : 80) ==
               b.port(b.scheme() == QStringLiteral("https") ? 443 : 80);
}

bool onMainThread()
{
    return Dispatch::isMainThread();
}

void applyOnMain(const std::function<void()>& block)
{
    if (onMainThread())
        block();
    else
        Dispatch::dispatchMainSync(block);
}

// ---- Item changes (main thread)

void applyCurrentSize(DownloadAndUploadDelegate& item, qint64 value)
{
    const qint64 total = item.fileSize();
    const int oldPercent = TransferText::wholePercent(item.currentSize(), total);
    item.setCurrentSize(value);
    item.setCurrentSizeStr(TransferText::sizePairText(value, total));
    const int newPercent = TransferText::wholePercent(value, total);
    if (newPercent > oldPercent)
        item.setCurrentProgressStr(TransferText::progressTip(newPercent));
}

void applySpeed(DownloadAndUploadDelegate& item, quint64 value)
{
    item.setSpeed(value);
    item.setSpeedStr(TransferText::speedText(value));
}

// The downloader's own thread: every session lives here and every partial file is
// written here, in the order the pieces arrive.
class DownloadThread {
public:
    static DownloadThread& instance()
    {
        static DownloadThread* thread = [] {
            auto* created = new DownloadThread;
            qAddPostRoutine([] { DownloadThread::instance().shutdown(); });
            return created;
        }();
        return *thread;
    }

    // Runs the block on the downloader thread, later.
    void post(std::function<void()> block)
    {
        std::lock_guard guard(m_lock);
        if (m_stopped)
            return;
        QMetaObject::invokeMethod(m_root, std::move(block), Qt::QueuedConnection);
    }

    QObject* root() const { return m_root; }

private:
    DownloadThread()
    {
        m_thread.setObjectName(QStringLiteral("downloaderQueue"));
        m_root = new QObject;
        m_root->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_root, &QObject::deleteLater);
        m_thread.start();
    }

    void shutdown()
    {
        {
            std::lock_guard guard(m_lock);
            if (m_stopped)
                return;
            m_stopped = true;
        }
        // Sessions still running are torn down with the thread; nothing reports.
        QObject* root = m_root;
        QMetaObject::invokeMethod(
            root,
            [root] {
                const QObjectList children = root->children();
                for (QObject* child : children)
                    delete child;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    std::mutex m_lock;
    bool m_stopped = false;
    QThread m_thread;
    QObject* m_root = nullptr;
};

} // namespace

// One running download, shared by the main thread (lists, counts, item) and the
// downloader thread (its session).
struct DownLoader::Task {
    ItemPtr item;
    bool isSync = false;
    QUrl url;
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString token;
    TransferPaths::Target target;
    QString partialPath;
    QString recordPath;     // what the partial file was cut from (validator, total size)
    qint64 offset = 0;
    qint64 knownSize = -1;  // the size the item came with (its listing); -1 when none
    QByteArray versionHeader;  // where a reply names the file's version (see the item)
    QString versionMember;
    QByteArray knownVersion;   // the version the item names itself, without such a header
    DownloadCompletionHandler completion;
    DownLoader::TokenRenewal renewal;  // main thread
    std::shared_ptr<const ProviderRetryPolicy> retryPolicy;
    bool tokenRenewed = false;         // downloader thread
    std::shared_ptr<DownloadAndUploadDelegate> parent;  // as it was at the start
    std::shared_ptr<DownLoader> owner;                  // kept alive until completion

    std::atomic<bool> cancelRequested{false};
    std::atomic<qint64> pendingBytes{0};
    std::atomic<bool> progressPosted{false};
    QPointer<QObject> session;  // downloader thread only

    bool resumeWhenDone = false;  // main thread
    // The completion of a start asked for while this request still ran (main thread).
    DownloadCompletionHandler nextCompletion;
};

namespace {

// Every running download of every downloader, by item (main thread): a downloader made
// after a token renewal never sends a second request that would write the same
// partial file.
QHash<const DownLoadAndUploadItem*, std::weak_ptr<DownLoader::Task>>& runningTasks()
{
    static QHash<const DownLoadAndUploadItem*, std::weak_ptr<DownLoader::Task>> tasks;
    return tasks;
}

} // namespace

// The HTTP session of one download, on the downloader thread.
class DownLoader::Session : public QObject {
public:
    Session(std::shared_ptr<Task> task, QObject* parent)
        : QObject(parent), m_task(std::move(task)), m_writeFault(currentWriteFault())
    {
        m_manager = new QNetworkAccessManager(this);
        m_buffer.resize(kPieceSize);
    }

    ~Session() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
        closeFile();
    }

    void start()
    {
        m_offset = m_task->offset;
        if (m_offset > 0)
            m_record = ResumeRecord::load(m_task->recordPath).value_or(ResumeRecord{});
        m_tokenAllowed = !m_task->token.isEmpty() && tokenAllowedFor(m_task->url);
        send(m_task->url, m_task->method);
    }

    void cancel()
    {
        if (m_reply) {
            m_reply->abort();  // finishes through onFinished
        } else if (m_retryTimer && m_retryTimer->isActive()) {
            m_retryTimer->stop();
            m_failure = TransportError::urlError(TransportError::Cancelled);
            report();
        } else if (m_notReadyTimer && m_notReadyTimer->isActive()) {
            m_notReadyTimer->stop();
            m_failure = TransportError::urlError(TransportError::Cancelled);
            report();
        }
    }

private:
    void send(const QUrl& url, const QByteArray& method)
    {
        m_currentUrl = url;
        m_method = method;
        m_headersHandled = false;
        m_accepted = false;
        m_written = 0;
        m_expected = -1;
        m_range.reset();

        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kTransferTimeoutMs);
        for (const auto& header : m_task->headers) {
            // Our own token, range and encoding win over the caller's.
            if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                header.first.compare("Range", Qt::CaseInsensitive) == 0 ||
                header.first.compare("If-Range", Qt::CaseInsensitive) == 0)
                continue;
            if (!m_sameOriginAsStart && header.first.compare("Cookie", Qt::CaseInsensitive) == 0)
                continue;
            request.setRawHeader(header.first, header.second);
        }
        // The body goes to disk byte for byte; no transparent decompression.
        if (!request.hasRawHeader("Accept-Encoding"))
            request.setRawHeader("Accept-Encoding", "identity");
        if (m_offset > 0) {
            request.setRawHeader("Range", QByteArray("bytes=") + QByteArray::number(m_offset) + '-');
            // Only the same file may continue the partial; a changed one comes back whole.
            const QByteArray validator = m_record.ifRangeValidator();
            if (!validator.isEmpty())
                request.setRawHeader("If-Range", validator);
        }
        if (m_tokenAllowed)
            request.setRawHeader("Authorization", ("Bearer " + m_task->token).toUtf8());

        QNetworkReply* reply = nullptr;
        if (method == "GET")
            reply = m_manager->get(request);
        else
            reply = m_manager->sendCustomRequest(request, method);
        reply->setReadBufferSize(kReadBufferSize);
        m_reply = reply;
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onHeaders(reply); });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onData(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    }

    // Drops the reply without reporting it (a redirect or a restart follows).
    void discard(QNetworkReply* reply)
    {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        if (m_reply == reply)
            m_reply = nullptr;
    }

    void fail(QNetworkReply* reply, const TransportError& error)
    {
        if (!m_failure)
            m_failure = error;
        closeFile();
        reply->abort();  // finishes through onFinished
    }

    // Starts over from the first byte, once.
    bool restartFromZero(QNetworkReply* reply)
    {
        if (m_restarted)
            return false;
        m_restarted = true;
        discard(reply);
        if (::truncate(QFile::encodeName(m_task->partialPath).constData(), 0) != 0 && errno != ENOENT) {
            m_failure = posixError(errno, QStringLiteral("The partial file cannot be emptied"));
            report();
            return true;
        }
        m_offset = 0;
        m_record = ResumeRecord{};
        ResumeRecord::remove(m_task->recordPath);
        send(m_currentUrl, m_method);
        return true;
    }

    // A 206 continues the partial file only when it is the rest of the same file: it
    // starts at the partial's size, carries exactly the range it names, and its total
    // size and validators are those the partial was cut from.
    bool continuesPartial(QNetworkReply* reply, const ContentRange& range) const
    {
        if (range.first != m_offset)
            return false;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != range.length())
            return false;
        if (m_offset == 0)
            return true;
        const qint64 expectedTotal = m_record.totalSize >= 0 ? m_record.totalSize : m_task->knownSize;
        if (expectedTotal >= 0 && range.complete != expectedTotal)
            return false;
        if (m_record.versionDiffers(replyVersion(reply)))
            return false;
        return !m_record.validatorsDiffer(reply->rawHeader("ETag"), reply->rawHeader("Last-Modified"));
    }

    // The file's version as the reply names it, where the item says it does; else as
    // the item knows it.
    QByteArray replyVersion(QNetworkReply* reply) const
    {
        if (m_task->versionHeader.isEmpty())
            return m_task->knownVersion;
        const QByteArray value = reply->rawHeader(m_task->versionHeader);
        if (m_task->versionMember.isEmpty())
            return value;
        const QJsonValue member = QJsonDocument::fromJson(value).object().value(m_task->versionMember);
        return member.isString() ? member.toString().toUtf8() : QByteArray();
    }

    // Keeps what identifies the file this reply's body belongs to, beside the partial.
    void recordReply(QNetworkReply* reply, qint64 totalSize)
    {
        ResumeRecord record;
        record.etag = reply->rawHeader("ETag");
        record.lastModified = reply->rawHeader("Last-Modified");
        record.totalSize = totalSize;
        record.version = replyVersion(reply);
        m_record = record;
        if (!record.save(m_task->recordPath))
            ResumeRecord::remove(m_task->recordPath);
    }

    void onHeaders(QNetworkReply* reply)
    {
        if (m_headersHandled || reply != m_reply)
            return;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid())
            return;  // not yet a reply
        m_headersHandled = true;
        const int status = statusValue.toInt();

        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            const QByteArray location = reply->rawHeader("Location");
            if (!location.isEmpty()) {
                followRedirect(reply, status, location);
                return;
            }
        }
        if (status == 416 && m_offset > 0) {
            // The partial file does not fit the remote file any more.
            if (restartFromZero(reply))
                return;
        }
        if (status == 202) {
            // Accepted, not ready: the body is no part of the file. Ask again after the
            // pause the reply names, a few times; then the download fails.
            if (m_notReadyWaits >= kMaxNotReadyWaits) {
                fail(reply, statusError(status));
                return;
            }
            ++m_notReadyWaits;
            const auto pause = NotReadyReply::pauseOf(reply);
            discard(reply);
            if (!m_notReadyTimer) {
                m_notReadyTimer = new QTimer(this);
                m_notReadyTimer->setSingleShot(true);
                connect(m_notReadyTimer, &QTimer::timeout, this, [this] { send(m_currentUrl, m_method); });
            }
            m_notReadyTimer->start(pause);
            return;
        }
        if (status == 206) {
            // Anything but the well-formed rest of the same file starts over from zero.
            const auto range = parseContentRange(reply->rawHeader("Content-Range"));
            if (!range || !continuesPartial(reply, *range)) {
                if (!restartFromZero(reply))
                    fail(reply, TransportError::urlError(TransportError::BadServerResponse));
                return;
            }
            m_range = range;
            if (m_offset == 0 || m_record.isEmpty())
                recordReply(reply, range->complete);
        } else if (status >= 200 && status <= 299) {
            if (m_offset > 0) {
                // The whole body came back (a changed file, or Range ignored): write it
                // from the first byte.
                if (::truncate(QFile::encodeName(m_task->partialPath).constData(), 0) != 0 && errno != ENOENT) {
                    fail(reply, posixError(errno, QStringLiteral("The partial file cannot be emptied")));
                    return;
                }
                m_offset = 0;
            }
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            recordReply(reply, length.isValid() ? length.toLongLong() : -1);
        } else if (status == 401 && m_tokenAllowed && m_task->renewal && !m_task->tokenRenewed) {
            // The token was refused: its body says why (an expired token is renewed, once,
            // and the same request goes again); read it to the end first.
            m_readingRefusal = true;
            m_refusal.clear();
            return;
        } else if (m_task->retryPolicy && m_retries < BaseDriveAPI::retryBackoff().maxRetries) {
            // Perhaps a busy service: its body says (read to the end first).
            m_readingBusy = true;
            m_refusal.clear();
            return;
        } else {
            // Never a file: the partial file stays as it was.
            fail(reply, statusError(status));
            return;
        }

        const QByteArray path = QFile::encodeName(m_task->partialPath);
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd < 0) {
            fail(reply, posixError(errno, QStringLiteral("The partial file cannot be opened")));
            return;
        }
        m_accepted = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        m_expected = m_range ? m_range->length() : length.isValid() ? length.toLongLong() : -1;

        const auto task = m_task;
        const qint64 expected = m_expected;
        const qint64 offset = m_offset;
        Dispatch::dispatchMain([task, expected, offset] {
            if (task->owner)
                task->owner->replyStep(task, expected, offset);
        });
    }

    void followRedirect(QNetworkReply* reply, int status, const QByteArray& location)
    {
        const QUrl next = m_currentUrl.resolved(QUrl::fromEncoded(location));
        discard(reply);
        if (++m_redirects > kMaxRedirects) {
            m_failure = TransportError::urlError(TransportError::HTTPTooManyRedirects);
            report();
            return;
        }
        const QString scheme = next.scheme().toLower();
        const bool downgrade = m_currentUrl.scheme().toLower() == QStringLiteral("https") && scheme == QStringLiteral("http");
        if (!next.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) || downgrade) {
            m_failure = TransportError::urlError(TransportError::UnsupportedURL);
            report();
            return;
        }
        // The token never follows the request to another origin.
        const bool same = sameOrigin(m_currentUrl, next);
        m_sameOriginAsStart = m_sameOriginAsStart && same;
        m_tokenAllowed = m_tokenAllowed && same && tokenAllowedFor(next);
        send(next, status == 303 ? QByteArray("GET") : m_method);
    }

    void renewToken(const QByteArray& refusal)
    {
        const auto task = m_task;
        const QPointer<Session> self(this);
        const QString refused = m_task->token;
        Dispatch::dispatchMain([task, self, refused, refusal] {
            task->renewal(refused, refusal, [self](const QString& token) {
                DownloadThread::instance().post([self, token] {
                    if (self)
                        self->sendWithToken(token);
                });
            });
        });
    }

    void sendWithToken(const QString& token)
    {
        if (m_task->cancelRequested) {
            m_failure = TransportError::urlError(TransportError::Cancelled);
            report();
            return;
        }
        if (token.isEmpty()) {
            m_failure = statusError(401);
            report();
            return;
        }
        m_task->token = token;
        send(m_currentUrl, m_method);
    }

    void onData(QNetworkReply* reply)
    {
        if (reply != m_reply)
            return;
        if (!m_headersHandled)
            onHeaders(reply);
        // An aborted reply (paused, cancelled, timed out) is closed: nothing is left to read.
        if (!reply->isOpen())
            return;
        if (reply == m_reply && (m_readingRefusal || m_readingBusy)) {
            const QByteArray piece = reply->readAll();
            m_refusal.append(piece.left(std::max<qsizetype>(0, kRefusalBodyLimit - m_refusal.size())));
            return;
        }
        if (reply != m_reply || !m_accepted || m_fd < 0)
            return;
        qint64 total = 0;
        for (;;) {
            qint64 n = reply->read(m_buffer.data(), qint64(m_buffer.size()));
            if (n <= 0)
                break;
            // Never more than the reply said it carries: the partial file stays a true prefix.
            const bool overflow = m_expected >= 0 && m_written + total + n > m_expected;
            if (overflow)
                n = m_expected - m_written - total;
            if (n > 0 && !writeAll(m_buffer.data(), size_t(n))) {
                const int code = errno;
                fail(reply, posixError(code, QStringLiteral("The partial file cannot be written")));
                break;
            }
            total += n;
            if (overflow) {
                fail(reply, TransportError::urlError(TransportError::BadServerResponse));
                break;
            }
        }
        if (total > 0) {
            m_written += total;
            postProgress(total);
        }
    }

    bool writeAll(const char* data, size_t length)
    {
        if (m_writeFault) {
            const int injected = m_writeFault(m_task->partialPath);
            if (injected != 0) {
                errno = injected;
                return false;
            }
        }
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, length);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0) {
                errno = ENOSPC;
                return false;
            }
            data += n;
            length -= size_t(n);
        }
        return true;
    }

    void postProgress(qint64 bytes)
    {
        m_task->pendingBytes.fetch_add(bytes);
        if (m_task->progressPosted.exchange(true))
            return;  // a step is already on its way and will take these bytes too
        const auto task = m_task;
        Dispatch::dispatchMain([task] {
            task->progressPosted = false;
            const qint64 bytes = task->pendingBytes.exchange(0);
            if (bytes > 0 && task->owner)
                task->owner->progressStep(task, bytes);
        });
    }

    void onFinished(QNetworkReply* reply)
    {
        if (reply != m_reply)
            return;
        if (!m_headersHandled)
            onHeaders(reply);
        if (reply != m_reply)
            return;  // a redirect or a restart took over
        if (m_readingRefusal && !m_task->cancelRequested) {
            onData(reply);
            m_readingRefusal = false;
            m_task->tokenRenewed = true;
            discard(reply);
            renewToken(std::exchange(m_refusal, {}));
            return;
        }
        if (m_readingBusy && !m_task->cancelRequested) {
            onData(reply);
            m_readingBusy = false;
            retryOrFail(reply);
            return;
        }
        if (m_accepted && !m_failure)
            onData(reply);

        if (!m_failure) {
            const QNetworkReply::NetworkError code = reply->error();
            if (m_task->cancelRequested) {
                m_failure = TransportError::urlError(TransportError::Cancelled);
            } else if (code == QNetworkReply::OperationCanceledError) {
                // Nobody cancelled: the transfer went quiet for too long.
                m_failure = TransportError::urlError(TransportError::TimedOut);
            } else if (code != QNetworkReply::NoError) {
                const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
                m_failure = TransportError::fromNetworkError(code, hasStatus);
                if (!m_failure && !m_accepted)
                    m_failure = TransportError::urlError(TransportError::BadServerResponse);
            } else if (!m_accepted) {
                m_failure = TransportError::urlError(TransportError::BadServerResponse);
            } else if ((m_expected >= 0 && m_written != m_expected) ||
                       (m_range && m_range->complete >= 0 && m_range->last + 1 != m_range->complete)) {
                // A body cut short (or a range that stops before the end of the file) is a
                // lost connection; the partial file resumes it.
                m_failure = TransportError::urlError(TransportError::NetworkConnectionLost);
            }
        }
        reply->disconnect(this);
        reply->deleteLater();
        m_reply = nullptr;
        report();
    }

    // A refused reply the provider calls transient goes again from the start address after
    // the shared back-off (or the pause it named), continuing the partial file; any
    // other ends the download with its status.
    void retryOrFail(QNetworkReply* reply)
    {
        HTTPURLResponse response;
        response.URL = reply->url();
        response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& header : reply->rawHeaderPairs())
            response.allHeaderFields.append({header.first, header.second});
        const QByteArray body = std::exchange(m_refusal, {});
        const auto backoff = BaseDriveAPI::retryBackoff();
        if (!m_task->retryPolicy->isTransient(response, body)) {
            m_failure = statusError(response.statusCode);
            reply->disconnect(this);
            reply->deleteLater();
            m_reply = nullptr;
            report();
            return;
        }
        const auto pause = std::clamp(
            m_task->retryPolicy->requestedDelay(response, body)
                .value_or(std::chrono::milliseconds(backoff.firstDelay.count() << std::min(m_retries, 20))),
            std::chrono::milliseconds(0), std::max(backoff.maxDelay, std::chrono::milliseconds(0)));
        ++m_retries;
        // Finished already: let go of it without aborting it.
        reply->disconnect(this);
        reply->deleteLater();
        m_reply = nullptr;
        spdlog::info("download: the service is busy (status {}); asking again in {} ms", response.statusCode,
                     pause.count());
        if (!m_retryTimer) {
            m_retryTimer = new QTimer(this);
            m_retryTimer->setSingleShot(true);
            connect(m_retryTimer, &QTimer::timeout, this, [this] {
                if (m_task->cancelRequested) {
                    m_failure = TransportError::urlError(TransportError::Cancelled);
                    report();
                    return;
                }
                // From the start address again (a redirect's link may not last), and from
                // whatever the partial file holds now.
                m_offset = TransferPaths::fileSizeForPath(m_task->partialPath);
                if (m_offset > 0 && m_record.isEmpty())
                    m_record = ResumeRecord::load(m_task->recordPath).value_or(ResumeRecord{});
                m_redirects = 0;
                m_sameOriginAsStart = true;
                m_tokenAllowed = !m_task->token.isEmpty() && tokenAllowedFor(m_task->url);
                send(m_task->url, m_task->method);
            });
        }
        m_retryTimer->start(pause);
    }

    void closeFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // Hands the end of the download to the main thread, after every piece written.
    void report()
    {
        closeFile();
        const auto task = m_task;
        const auto error = m_failure;
        Dispatch::dispatchMain([task, error] {
            if (task->owner)
                task->owner->completeTask(task, error);
        });
        m_task->session = nullptr;
        deleteLater();
    }

    std::shared_ptr<Task> m_task;
    DownLoader::WriteFault m_writeFault;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::vector<char> m_buffer;
    QUrl m_currentUrl;
    QByteArray m_method;
    int m_fd = -1;
    qint64 m_offset = 0;
    qint64 m_expected = -1;
    qint64 m_written = 0;
    ResumeRecord m_record;
    std::optional<ContentRange> m_range;  // of an accepted 206
    int m_redirects = 0;
    int m_notReadyWaits = 0;
    QTimer* m_notReadyTimer = nullptr;
    bool m_tokenAllowed = false;
    bool m_sameOriginAsStart = true;
    bool m_headersHandled = false;
    bool m_accepted = false;
    bool m_restarted = false;
    bool m_readingRefusal = false;  // a 401's body is being read (m_refusal)
    bool m_readingBusy = false;     // a refusal that may be transient is being read (m_refusal)
    int m_retries = 0;
    QTimer* m_retryTimer = nullptr;
    QByteArray m_refusal;
    std::optional<TransportError> m_failure;
};

// ---------------------------------------------------------------------------

DownLoader::DownLoader(const QString& accessToken) : m_accessToken(accessToken) {}

DownLoader::~DownLoader() = default;

QString DownLoader::accessToken() const
{
    std::lock_guard guard(m_tokenMutex);
    return m_accessToken;
}

void DownLoader::setAccessToken(const QString& token)
{
    std::lock_guard guard(m_tokenMutex);
    m_accessToken = token;
}

void DownLoader::setWriteFaultForTesting(WriteFault fault)
{
    std::lock_guard guard(g_faultLock);
    g_writeFault = std::move(fault);
}

QString DownLoader::getFileSizeString(qint64 size, int reserved)
{
    return TransferText::getFileSizeString(size, reserved);
}

QString DownLoader::Rounding(double value, int reserved, const QString& capacityUnit)
{
    return TransferText::Rounding(value, reserved, capacityUnit);
}

// ---- Notifications

void DownLoader::notifyDownloadItemWithDownloadState(const ItemPtr& item, quint64 downloadState)
{
    if (item)
        applyOnMain([&] { item->setState(TransferState(downloadState)); });
}

void DownLoader::notifyDownloadItemWithDownloadProgress(const ItemPtr& item, double downloadProgress)
{
    if (item)
        applyOnMain([&] { item->setProgress(downloadProgress); });
}

void DownLoader::notifyDownloadItemWithDownloadCurrentSize(const ItemPtr& item, qint64 downloadCurrentSize)
{
    if (item)
        applyOnMain([&] { applyCurrentSize(*item, downloadCurrentSize); });
}

void DownLoader::notifyDownloadItemWithDownloadSpeed(const ItemPtr& item, quint64 downloadSpeed)
{
    if (!item)
        return;
    if (onMainThread())
        applySpeed(*item, downloadSpeed);
    else
        Dispatch::dispatchAfter(800ms, [item, downloadSpeed] { applySpeed(*item, downloadSpeed); });
}

void DownLoader::notifyDownloadItemWithDownloadRemainingTime(const ItemPtr& item, quint64 downloadRemainingTime)
{
    if (item)
        applyOnMain([&] { item->setRemainingTime(downloadRemainingTime); });
}

void DownLoader::notifyDownloadItemWithDownloadError(const ItemPtr& item,
                                                     const std::optional<TransportError>& downloadError)
{
    if (item)
        applyOnMain([&] { item->setError(downloadError); });
}

// ---- Handing over

void DownLoader::downloadItem(const ItemPtr& item, DownloadCompletionHandler completionHandler)
{
    if (!item)
        return;
    auto self = weak_from_this().lock();
    if (!self) {
        qWarning("DownLoader must be owned by std::shared_ptr");
        return;
    }
    Dispatch::dispatchMain([self, item, completionHandler = std::move(completionHandler)]() mutable {
        self->handOver(item, std::move(completionHandler));
    });
}

void DownLoader::downloadItem(const ItemPtr& item)
{
    downloadItem(item, nullptr);
}

void DownLoader::downloadItems(const QList<ItemPtr>& items)
{
    for (const auto& item : items)
        downloadItem(item);
}

void DownLoader::handOver(const ItemPtr& item, DownloadCompletionHandler completionHandler)
{
    const TransferState state = item->state();
    if (state == TransferState::DownloadPaused || state == TransferState::DownloadCancelled) {
        // Paused or cancelled on its way here: no request; its drive frees the slot and
        // queues it anew on a resume.
        if (completionHandler)
            completionHandler(QVariant(), TransportError::urlError(TransportError::Cancelled));
        return;
    }
    (item->isSync() ? m_syncDownloadArray : m_downloadArray).append(item);
    notifyDownloadItemWithDownloadState(item, quint64(TransferState::DownloadWaiting));
    startDownload(item, std::move(completionHandler));
}

std::shared_ptr<DownLoader::Task> DownLoader::taskForItem(const ItemPtr& item) const
{
    const auto& table = item->isSync() ? m_syncDownloadtask : m_downloadtask;
    return table.value(item.get());
}

bool DownLoader::hasRunningRequestForItem(const ItemPtr& item) const
{
    return item && taskForItem(item) != nullptr;
}

bool DownLoader::holdsItem(const ItemPtr& item) const
{
    return item && (item->isSync() ? m_syncDownloadArray : m_downloadArray).contains(item);
}

void DownLoader::startDownload(const ItemPtr& item, DownloadCompletionHandler completionHandler)
{
    const bool isSync = item->isSync();
    const std::shared_ptr<DownloadAndUploadDelegate> parent = item->parent();
    if (parent)
        parent->setState(TransferState::Downloading);
    notifyDownloadItemWithDownloadState(item, quint64(TransferState::Downloading));

    // One request per item: an item handed over again while its request runs is served
    // by it. Another item of the same file (two sync tasks over one source) gets its own.
    auto& table = isSync ? m_syncDownloadtask : m_downloadtask;
    if (table.contains(item.get()))
        return;
    if (const auto running = runningTasks().value(item.get()).lock(); running && running->owner) {
        // Another downloader's request for it still winds down: it starts again from the
        // partial file once that has ended, never beside it.
        running->resumeWhenDone = true;
        if (completionHandler) {
            auto earlier = std::move(running->nextCompletion);
            running->nextCompletion = [earlier, completionHandler](const QVariant& response,
                                                                  const std::optional<TransportError>& error) {
                if (earlier)
                    earlier(response, error);
                completionHandler(response, error);
            };
        }
        return;
    }

    auto task = std::make_shared<Task>();
    task->item = item;
    task->isSync = isSync;
    task->completion = std::move(completionHandler);
    task->parent = isSync ? nullptr : parent;
    task->token = item->isPreSignedAddress() ? QString() : accessToken();
    task->renewal = m_tokenRenewal;
    task->retryPolicy = m_retryPolicy;

    // Ends the item at once, without a request.
    auto failAtOnce = [&](const TransportError& error) {
        notifyDownloadItemWithDownloadError(item, error);
        notifyDownloadItemWithDownloadState(item, quint64(TransferState::DownloadFailed));
        if (!isSync)
            checkParent(task);
        if (task->completion)
            task->completion(QVariant(), error);
        TransferHistoryWriter::recordFinished(item);
    };
    if (!item->isDownloadable()) {
        failAtOnce(TransportError(NotDownloadableErrorDomain, 1,
                                  QStringLiteral("The cloud offers this file only as an export; it cannot be "
                                                 "downloaded as it is.")));
        return;
    }

    // Where the file may go: a name from the cloud never leaves the chosen folder.
    task->target = TransferPaths::downloadTarget(*item);
    if (task->target.ok()) {
        // Its partial file is this item's alone: a name another download holds is
        // numbered on (an item queued without its drive's numbering gets it here).
        const QString held = TransferPaths::holdDownloadTarget(task->target.path, item.get());
        if (held != task->target.path) {
            task->target.path = held;
            item->setLocalPath(held);
        }
    }
    QString refusal;
    if (!TransferPaths::prepareTargetFolder(task->target, refusal)) {
        failAtOnce(TransportError(TargetPathErrorDomain, 1, refusal));
        return;
    }
    task->partialPath = task->target.path + TransferPaths::partialSuffix;
    task->recordPath = task->target.path + ResumeRecordFiles::suffix;
    task->offset = fileSizeForPath(task->partialPath);
    task->knownSize = item->fileSize() > 0 ? item->fileSize() : -1;
    task->versionHeader = item->versionHeader().toLatin1();
    task->versionMember = item->versionMember();
    task->knownVersion = item->knownVersion().toUtf8();
    notifyDownloadItemWithDownloadCurrentSize(item, task->offset);

    task->url = QUrl(item->urlString());
    task->method = item->httpMethod().isEmpty() ? QByteArray("GET") : item->httpMethod().toUpper().toLatin1();
    const QVariantMap headerParam = item->headerParam();
    for (auto it = headerParam.begin(); it != headerParam.end(); ++it)
        task->headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    item->setStartTime(Clock::now());

    task->owner = shared_from_this();
    table.insert(item.get(), task);
    runningTasks().insert(item.get(), task);
    (isSync ? m_syncActivedownloadCount : m_activedownloadCount) += 1;

    auto launch = [task] {
        DownloadThread::instance().post([task] {
            const QString scheme = task->url.scheme().toLower();
            if (task->cancelRequested || !task->url.isValid() ||
                (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
                const TransportError error = TransportError::urlError(
                    task->cancelRequested ? TransportError::Cancelled : TransportError::UnsupportedURL);
                Dispatch::dispatchMain([task, error] {
                    if (task->owner)
                        task->owner->completeTask(task, error);
                });
                return;
            }
            auto* session = new Session(task, DownloadThread::instance().root());
            task->session = session;
            session->start();
        });
    };
    if (isSync)
        launch();
    else
        Dispatch::dispatchAfter(kUserStartDelay, launch);
}

// ---- Session steps (main thread)

void DownLoader::replyStep(const std::shared_ptr<Task>& task, qint64 expectedLength, qint64 offset)
{
    const ItemPtr& item = task->item;
    task->offset = offset;
    if (item->currentSize() != offset)
        notifyDownloadItemWithDownloadCurrentSize(item, offset);  // started again from zero
    if (expectedLength < 0) {
        if (!task->isSync && item->fileSize() == 0)
            item->setFileSize(-1);
    } else {
        item->setFileSize(expectedLength + offset);
    }
}

void DownLoader::progressStep(const std::shared_ptr<Task>& task, qint64 bytes)
{
    const ItemPtr& item = task->item;
    const qint64 size = item->currentSize() + bytes;
    const qint64 total = item->fileSize();
    const double progress = total > 0 ? double(size) / double(total) * 100.0 : 0.0;
    if (task->isSync) {
        notifyDownloadItemWithDownloadProgress(item, progress);
        notifyDownloadItemWithDownloadCurrentSize(item, size);
    } else {
        notifyDownloadItemWithDownloadCurrentSize(item, size);
        notifyDownloadItemWithDownloadProgress(item, progress);
    }

    const QDateTime now = Clock::now();
    const qint64 elapsedMs = item->startTime().isValid() ? item->startTime().msecsTo(now) : 0;
    if (elapsedMs > 0) {
        const auto sample = quint64(double(bytes) / (double(elapsedMs) / 1000.0));
        if (!task->isSync && item->speed() < sample)
            item->setCurrentMaxSpeed(qint64(sample));
        notifyDownloadItemWithDownloadSpeed(item, sample);
    }
    item->setStartTime(now);
    if (item->speed() != 0) {
        const qint64 left = item->fileSize() - item->currentSize();
        notifyDownloadItemWithDownloadRemainingTime(item, left > 0 ? quint64(left) / item->speed() : 0);
    }

    const auto& parent = task->parent;
    if (task->isSync || !parent)
        return;
    TransferText::applyFolderProgress(*parent, true);
}

void DownLoader::completeTask(const std::shared_ptr<Task>& task, std::optional<TransportError> error)
{
    const ItemPtr item = task->item;
    // Bytes written before the end are applied first.
    const qint64 pending = task->pendingBytes.exchange(0);
    if (pending > 0)
        progressStep(task, pending);

    auto& table = task->isSync ? m_syncDownloadtask : m_downloadtask;
    if (table.value(item.get()) == task)
        removeDownloadTaskForItem(item);
    startNextTaskIfAllow(task->isSync);

    if (error)
        handleErrorForItem(error, item);
    else
        moveIntoPlace(task);
    if (!task->isSync)
        checkParent(task);
    if (task->completion)
        task->completion(QVariant(), error);
    TransferHistoryWriter::recordFinished(item);

    // A cancel (not a pause) leaves nothing to resume from.
    if (error && error->isURLError(TransportError::Cancelled) && item->state() == TransferState::DownloadCancelled)
        discardPartial(task->partialPath, task->recordPath);
    const bool restart = error && error->isURLError(TransportError::Cancelled) && task->resumeWhenDone &&
                         item->state() == TransferState::Downloading;
    if (auto& tasks = runningTasks(); tasks.value(item.get()).lock() == task)
        tasks.remove(item.get());
    auto keepAlive = std::move(task->owner);
    task->completion = nullptr;
    auto next = std::move(task->nextCompletion);
    if (restart)
        startDownload(item, std::move(next));
    else if (next)
        next(QVariant(), error);
}

void DownLoader::handleErrorForItem(const std::optional<TransportError>& error, const ItemPtr& item)
{
    if (!error || error->isURLError(TransportError::Cancelled))
        return;  // a pause or a cancel has set the state already
    if (error->domain() == POSIXErrorDomain && error->code() == ENOSPC && !item->isSync())
        pauseAllDownloadItems();  // runs after this step: the failing item itself ends failed
    notifyDownloadItemWithDownloadError(item, error);
    notifyDownloadItemWithDownloadState(item, quint64(TransferState::DownloadFailed));
}

namespace {

// Moves without replacing: a file that appeared meanwhile is never overwritten.
int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return 0;
    }
    return errno;
}

} // namespace

bool DownLoader::moveIntoPlace(const std::shared_ptr<Task>& task)
{
    const ItemPtr& item = task->item;
    QString target = task->target.path;
    int failure = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Not onto a name another download holds for its own file.
        target = TransferPaths::finalPathAlias(target, item.get());
        failure = renameNoReplace(task->partialPath, target);
        if (failure != EEXIST)
            break;
    }
    if (failure != 0 || !TransferPaths::isUnder(target, task->target.folder)) {
        // Never shown as done: the partial file stays for a later attempt.
        notifyDownloadItemWithDownloadError(
            item, posixError(failure ? failure : EACCES, QStringLiteral("The finished file cannot be moved into place")));
        notifyDownloadItemWithDownloadState(item, quint64(TransferState::DownloadFailed));
        return false;
    }
    ResumeRecord::remove(task->recordPath);
    item->setFileName(QFileInfo(target).fileName());
    item->setLocalPath(target);
    if (item->progress() < 100.0)
        notifyDownloadItemWithDownloadProgress(item, 100.0);
    notifyDownloadItemWithDownloadState(item, quint64(TransferState::Downloaded));
    removeFromList(item);
    return true;
}

void DownLoader::checkParent(const std::shared_ptr<Task>& task)
{
    const auto& parent = task->parent;
    if (!parent)
        return;
    const auto children = parent->childArray();
    if (children.isEmpty())
        return;
    qsizetype ended = 0;
    qint64 sizeSum = 0;
    for (const auto& child : children) {
        if (child->state() == TransferState::Downloaded || child->state() == TransferState::DownloadFailed)
            ++ended;
        sizeSum += child->fileSize();
    }
    if (ended != children.size())
        return;
    if (parent->fileSize() == 0)
        parent->setFileSize(sizeSum);
    if (TransferText::endFolderWhenSettled(*parent, true))
        TransferHistoryWriter::recordFinished(parent);
}

void DownLoader::removeFromList(const ItemPtr& item)
{
    (item->isSync() ? m_syncDownloadArray : m_downloadArray).removeAll(item);
}

void DownLoader::removeDownloadTaskForItem(const ItemPtr& item)
{
    if (!item)
        return;
    const bool isSync = item->isSync();
    auto& table = isSync ? m_syncDownloadtask : m_downloadtask;
    if (table.remove(item.get()) > 0)
        (isSync ? m_syncActivedownloadCount : m_activedownloadCount) -= 1;
}

void DownLoader::startNextTaskIfAllow(bool isSync)
{
    const QList<ItemPtr> list = isSync ? m_syncDownloadArray : m_downloadArray;
    for (const auto& item : list) {
        if (item->state() == TransferState::DownloadWaiting)
            startDownload(item, nullptr);
    }
}

// ---- Pause, resume, cancel

void DownLoader::pauseDownloadItem(const ItemPtr& item)
{
    auto self = weak_from_this().lock();
    if (!item || !self)
        return;
    // At once on the main thread: a pause made while the application quits must not
    // wait for an event loop that no longer runs.
    if (Dispatch::isMainThread())
        pauseOnMain(item);
    else
        Dispatch::dispatchMain([self, item] { self->pauseOnMain(item); });
}

void DownLoader::resumeDownloadItem(const ItemPtr& item)
{
    auto self = weak_from_this().lock();
    if (item && self)
        Dispatch::dispatchMain([self, item] { self->resumeOnMain(item); });
}

void DownLoader::cancelDownloadItem(const ItemPtr& item)
{
    auto self = weak_from_this().lock();
    if (item && self)
        Dispatch::dispatchMain([self, item] { self->cancelOnMain(item); });
}

void DownLoader::cancelRequest(const std::shared_ptr<Task>& task)
{
    // A request not yet sent sees the flag when its start comes round.
    task->cancelRequested = true;
    DownloadThread::instance().post([task] {
        if (QObject* session = task->session.data())
            static_cast<Session*>(session)->cancel();
    });
}

void DownLoader::pauseOnMain(const ItemPtr& item)
{
    const TransferState state = item->state();
    if (state != TransferState::DownloadWaiting && state != TransferState::Downloading)
        return;
    if (auto task = taskForItem(item)) {
        task->resumeWhenDone = false;
        cancelRequest(task);
    }
    notifyDownloadItemWithDownloadSpeed(item, 0);
    notifyDownloadItemWithDownloadState(item, quint64(TransferState::DownloadPaused));
    if (auto parent = item->parent())
        parent->setState(TransferState::DownloadPaused);
}

void DownLoader::resumeOnMain(const ItemPtr& item)
{
    const TransferState state = item->state();
    if (state != TransferState::DownloadPaused && state != TransferState::DownloadFailed)
        return;
    if (auto task = taskForItem(item)) {
        // The paused request is still winding down; start again once it has.
        task->resumeWhenDone = true;
        if (auto parent = item->parent())
            parent->setState(TransferState::Downloading);
        notifyDownloadItemWithDownloadState(item, quint64(TransferState::Downloading));
        return;
    }
    startDownload(item, nullptr);
}

void DownLoader::cancelOnMain(const ItemPtr& item)
{
    const TransferState state = item->state();
    if (auto task = taskForItem(item)) {
        task->resumeWhenDone = false;
        if (state == TransferState::DownloadWaiting || state == TransferState::Downloading) {
            cancelRequest(task);
        }
        // Its partial file goes when the request has stopped writing (completeTask).
    } else if (state == TransferState::DownloadPaused || state == TransferState::DownloadFailed) {
        // Nothing runs: what a pause or a failure kept for a resume goes now.
        const TransferPaths::Target target = TransferPaths::downloadTarget(*item);
        if (target.ok())
            discardPartial(target.path + TransferPaths::partialSuffix, target.path + ResumeRecordFiles::suffix);
    }
    notifyDownloadItemWithDownloadState(item, quint64(TransferState::DownloadCancelled));
    notifyDownloadItemWithDownloadProgress(item, 0);
    removeFromList(item);
}

void DownLoader::discardPartial(const QString& partialPath, const QString& recordPath)
{
    QFile::remove(partialPath);
    ResumeRecord::remove(recordPath);
}

void DownLoader::pauseAllDownloadItems()
{
    for (const auto& item : m_downloadArray)
        pauseDownloadItem(item);
}

void DownLoader::resumeAllDownloadItems()
{
    for (const auto& item : m_downloadArray)
        resumeDownloadItem(item);
}

void DownLoader::cancelAllDownloadItems()
{
    for (qsizetype i = m_downloadArray.size() - 1; i >= 0; --i)
        cancelDownloadItem(m_downloadArray.at(i));
}
