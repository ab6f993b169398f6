#include "CloudAPI/RequestAgent.h"

#include "CloudAPI/BodySender.h"
#include "CloudAPI/HTTPSerialization.h"
#include "CloudAPI/NetworkConfig.h"
#include "CloudAPI/SocketTuning.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <mutex>
#include <unordered_map>

namespace {

class NoCookieJar : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

namespace {

// Everything the network thread needs to send one request, made on the starting thread.
struct PreparedTask {
    quint64 id = 0;
    std::shared_ptr<RequestTask> task;
    std::shared_ptr<RequestRunState> run;
    URLRequest request;
    enum class Body { None, Bytes, File, Multipart } body = Body::None;
    QByteArray bytes;
    QString filePath;
    // An upload's body (a file, a chunk's bytes, a multipart form): sent by the body sender.
    bool upload = false;
    std::vector<MultipartFormData::Part> parts;
    ResponseSerializerType responseType = ResponseSerializerType::JSON;
    RequestProgressBlock uploadProgress;
    RequestProgressBlock downloadProgress;
};

// What came back, read on the network thread.
struct ReplyOutcome {
    std::optional<HTTPURLResponse> response;
    QUrl finalUrl;
    QByteArray data;
    QString string;
    std::optional<TransportError> transportError;
    HTTPSerialization::ReaderResult reader;
};

using ResultHandler = std::function<std::optional<std::chrono::milliseconds>(
    const std::shared_ptr<PreparedTask>& task, ReplyOutcome& outcome, int retryCount)>;

// Names of arguments that carry a secret of the user's.
bool isCredentialName(const QString& name)
{
    static const QStringList names = {QStringLiteral("access_token"), QStringLiteral("refresh_token"),
                                      QStringLiteral("token"),        QStringLiteral("auth"),
                                      QStringLiteral("password"),     QStringLiteral("client_secret")};
    return names.contains(name, Qt::CaseInsensitive);
}

// A token, a cookie or a password never crosses the network in the clear: a request
// that carries one to a plain http address (loopback aside) is refused before it goes.
bool credentialsTravelSafely(const BaseRequest& request, const PreparedTask& prepared,
                             std::optional<TransportError>& error)
{
    const QUrl& url = prepared.request.URL;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        TransferPaths::bearerTokenAllowedFor(url))
        return true;
    // "Bearer " with no token after it carries nothing.
    const QList<QByteArray> words =
        prepared.request.valueForHTTPHeaderField("Authorization").simplified().split(' ');
    const QByteArray scheme = words.value(0).toLower();
    bool carries = words.size() > 1 || (!scheme.isEmpty() && scheme != "bearer" && scheme != "basic") ||
                   !prepared.request.valueForHTTPHeaderField("Cookie").isEmpty();
    const QList<QPair<QString, QString>> query = QUrlQuery(url).queryItems();
    for (const auto& item : query)
        carries = carries || isCredentialName(item.first);
    const QVariant argument = request.requestArgument();
    if (argument.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = argument.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            carries = carries || isCredentialName(it.key());
    }
    if (!carries)
        return true;
    error = TransportError(TransportError::RequestSerializationErrorDomain, RequestAgent::kInsecureCredentials,
                           QStringLiteral("Credentials are never sent to a plain http address."));
    return false;
}

void parseContentType(const QByteArray& header, HTTPURLResponse& response)
{
    const QList<QByteArray> fields = header.split(';');
    if (fields.isEmpty())
        return;
    response.MIMEType = QString::fromLatin1(fields.first().trimmed()).toLower();
    for (int i = 1; i < fields.size(); ++i) {
        const QByteArray field = fields.at(i).trimmed();
        const int eq = field.indexOf('=');
        if (eq <= 0 || field.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = field.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        response.textEncodingName = QString::fromLatin1(value);
    }
}

// A body shorter than its Content-Length: the connection closed mid-body. The
// network layer reports that for some replies as a plain HTTP error status, so the
// length is checked here (not for encoded bodies, whose length is of the encoding,
// nor for replies that carry no body whatever their Content-Length says).
bool bodyCutShort(const QNetworkReply& reply, const QByteArray& body)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.operation() == QNetworkAccessManager::HeadOperation || reply.hasRawHeader("Content-Encoding") ||
        status == 204 || status == 304)
        return false;
    bool ok = false;
    const qint64 expected = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && body.size() < expected;
}

// Qt writes a request's header together with the first 16 KiB of its body.
constexpr qint64 kSingleWriteBody = 16 * 1024;

// Lives on the network thread and owns the one QNetworkAccessManager.
class NetworkWorker : public QObject {
public:
    explicit NetworkWorker(ResultHandler handler) : m_handler(std::move(handler)) {}

    void send(const std::shared_ptr<PreparedTask>& task)
    {
        Flight flight;
        flight.task = task;
        m_flights[task->id] = std::move(flight);
        startFlight(task->id);
    }

    void abort(quint64 id)
    {
        auto it = m_flights.find(id);
        if (it == m_flights.end())
            return;
        it->second.cancelled = true;
        if (it->second.retryTimer)
            delete it->second.retryTimer.data();
        if (QPointer<QNetworkReply> reply = it->second.reply) {
            reply->abort();  // finishes the flight through finished()
            return;
        }
        m_flights.erase(it);
    }

    void shutdown()
    {
        for (auto& [id, flight] : m_flights) {
            if (flight.reply) {
                flight.reply->disconnect(this);
                flight.reply->abort();
                delete flight.reply.data();
            }
            if (flight.retryTimer)
                delete flight.retryTimer.data();
        }
        m_flights.clear();
        delete m_manager;
        m_manager = nullptr;
    }

private:
    struct Flight {
        std::shared_ptr<PreparedTask> task;
        QPointer<QNetworkReply> reply;
        QPointer<QTimer> retryTimer;
        bool timedOut = false;
        bool cancelled = false;
        bool sendDelayOff = false;
        int retryCount = 0;
        RequestProgress upload;
        RequestProgress download;
    };

    QNetworkAccessManager* manager()
    {
        if (!m_manager) {
            m_manager = new QNetworkAccessManager;
            // Certificates are always verified: nothing here ever ignores SSL errors.
            // Redirects stay on the same origin so a bearer token never reaches another host.
            m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
            // The engine keeps no cookies: a drive that signs in with them carries its own,
            // so one account's session never reaches another's requests.
            m_manager->setCookieJar(new NoCookieJar);
        }
        return m_manager;
    }

    void startFlight(quint64 id)
    {
        auto it = m_flights.find(id);
        if (it == m_flights.end())
            return;
        const std::shared_ptr<PreparedTask> task = it->second.task;
        const PreparedTask& t = *task;
        it->second.sendDelayOff = false;  // a retry may open another connection

        QNetworkRequest request(t.request.URL);
        for (const auto& header : t.request.allHTTPHeaderFields) {
            // The body's real length is always the one sent.
            if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                continue;
            request.setRawHeader(header.first, header.second);
        }
        const double priority = t.task->priority();
        request.setPriority(priority < 0.5   ? QNetworkRequest::LowPriority
                            : priority > 0.5 ? QNetworkRequest::HighPriority
                                             : QNetworkRequest::NormalPriority);

        const QByteArray verb = t.request.HTTPMethod.toLatin1();
        QNetworkAccessManager* nam = manager();
        QNetworkReply* reply = nullptr;
        switch (t.body) {
        case PreparedTask::Body::None:
            if (verb == "GET")
                reply = nam->get(request);
            else if (verb == "HEAD")
                reply = nam->head(request);
            else if (verb == "DELETE")
                reply = nam->deleteResource(request);
            else {
                // Servers want a length on POST, PUT and PATCH even when nothing follows.
                request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
                reply = nam->sendCustomRequest(request, verb, QByteArray());
            }
            break;
        case PreparedTask::Body::Bytes:
            reply = nam->sendCustomRequest(request, verb, t.bytes);
            break;
        case PreparedTask::Body::File: {
            auto* file = new QFile(t.filePath);
            if (!file->open(QIODevice::ReadOnly)) {
                delete file;
                failWithoutReply(id, TransportError(TransportError::RequestSerializationErrorDomain,
                                                    TransportError::UnreadableBodyFile,
                                                    QStringLiteral("The file to upload cannot be read.")));
                return;
            }
            reply = nam->sendCustomRequest(request, verb, file);
            file->setParent(reply);
            break;
        }
        case PreparedTask::Body::Multipart:
            // Forms are uploads: the body sender has them, never this manager.
            failWithoutReply(id, TransportError(TransportError::RequestSerializationErrorDomain,
                                                TransportError::UnsupportedTask,
                                                QStringLiteral("A form is sent by the upload sender.")));
            return;
        }

        it->second.reply = reply;
        auto* idle = new QTimer(reply);
        idle->setSingleShot(true);
        const double seconds = t.request.timeoutInterval;
        if (seconds > 0) {
            idle->setInterval(std::chrono::milliseconds(qint64(seconds * 1000.0)));
            connect(idle, &QTimer::timeout, this, [this, id] {
                auto found = m_flights.find(id);
                if (found == m_flights.end() || !found->second.reply)
                    return;
                found->second.timedOut = true;
                found->second.reply->abort();
            });
            idle->start();
        }
        connect(reply, &QNetworkReply::finished, this, [this, id] { finished(id); });
        const bool hasBody = t.body != PreparedTask::Body::None;
        const int port = t.request.URL.port(t.request.URL.scheme() == QStringLiteral("https") ? 443 : 80);
        connect(reply, &QNetworkReply::uploadProgress, this, [this, id, idle, hasBody, port](qint64 sent, qint64 total) {
            if (idle->isActive())
                idle->start();
            auto found = m_flights.find(id);
            if (found != m_flights.end() && hasBody && !found->second.sendDelayOff) {
                // The connection is open once the body starts: its tail must not
                // wait for the server's delayed acknowledgement. A body that goes
                // out with the header in one write has no such tail.
                found->second.sendDelayOff = true;
                if (total < 0 || total > kSingleWriteBody)
                    SocketTuning::disableSendDelayToPort(quint16(port));
            }
            if (found == m_flights.end() || (sent == 0 && total <= 0) || !found->second.task->uploadProgress)
                return;
            RequestProgress& progress = found->second.upload;
            progress.completedUnitCount = sent;
            progress.totalUnitCount = total;
            found->second.task->uploadProgress(progress);
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this, id, idle](qint64 received, qint64 total) {
            if (idle->isActive())
                idle->start();
            auto found = m_flights.find(id);
            if (found == m_flights.end() || !found->second.task->downloadProgress)
                return;
            RequestProgress& progress = found->second.download;
            progress.completedUnitCount = received;
            progress.totalUnitCount = total;
            found->second.task->downloadProgress(progress);
        });
    }

    void failWithoutReply(quint64 id, const TransportError& error)
    {
        auto it = m_flights.find(id);
        if (it == m_flights.end())
            return;
        auto task = it->second.task;
        const int retries = it->second.retryCount;
        m_flights.erase(it);
        ReplyOutcome outcome;
        outcome.transportError = error;
        m_handler(task, outcome, retries);
    }

    void finished(quint64 id)
    {
        auto it = m_flights.find(id);
        if (it == m_flights.end())
            return;
        Flight& flight = it->second;
        QNetworkReply* reply = flight.reply;
        if (!reply)
            return;

        ReplyOutcome outcome;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            HTTPURLResponse response;
            response.URL = reply->url();
            response.statusCode = status.toInt();
            response.allHeaderFields = reply->rawHeaderPairs();
            parseContentType(reply->rawHeader("Content-Type"), response);
            outcome.response = std::move(response);
        }
        outcome.finalUrl = reply->url();
        if (reply->isOpen())
            outcome.data = reply->readAll();
        if (outcome.data.isNull())
            outcome.data = QByteArray("", 0);
        if (flight.cancelled)
            outcome.transportError = TransportError::urlError(TransportError::Cancelled);
        else if (flight.timedOut)
            outcome.transportError = TransportError::urlError(TransportError::TimedOut);
        else
            outcome.transportError = TransportError::fromNetworkError(reply->error(), status.isValid());
        if (!outcome.transportError && !outcome.response)
            outcome.transportError = TransportError::urlError(TransportError::BadServerResponse);
        if (!outcome.transportError && bodyCutShort(*reply, outcome.data))
            outcome.transportError = TransportError::urlError(TransportError::NetworkConnectionLost);

        reply->disconnect(this);
        reply->deleteLater();
        flight.reply = nullptr;
        conclude(id, outcome);
    }

    // Hands a finished exchange to the agent, and sends it again when the agent asks.
    void conclude(quint64 id, ReplyOutcome& outcome)
    {
        auto it = m_flights.find(id);
        if (it == m_flights.end())
            return;
        const bool cancelled = it->second.cancelled;
        const auto task = it->second.task;
        const int retries = it->second.retryCount;

        const auto delay = cancelled ? std::nullopt : m_handler(task, outcome, retries);
        it = m_flights.find(id);
        if (it == m_flights.end())
            return;
        if (!delay || it->second.cancelled) {
            m_flights.erase(it);
            return;
        }
        // Send the same request again after the delay.
        it->second.retryCount += 1;
        it->second.timedOut = false;
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        it->second.retryTimer = timer;
        connect(timer, &QTimer::timeout, this, [this, id, timer] {
            timer->deleteLater();
            startFlight(id);
        });
        timer->start(*delay);
    }

    std::unordered_map<quint64, Flight> m_flights;
    QNetworkAccessManager* m_manager = nullptr;
    ResultHandler m_handler;
};

// The requests that upload a body, from any thread straight to the body sender and
// back: a finished exchange is read and reported from the sender's thread, and a
// retry goes back to the sender with its pause, so that nothing waits for the
// network thread between one chunk's reply and the next chunk's start.
class UploadLane {
public:
    explicit UploadLane(ResultHandler handler) : m_handler(std::move(handler)) {}

    // False once stopped; nothing is sent then.
    bool send(const std::shared_ptr<PreparedTask>& task)
    {
        {
            std::lock_guard guard(m_lock);
            if (m_stopped)
                return false;
            Flight& flight = m_flights[task->id];
            flight.task = task;
            flight.sent = std::make_shared<RequestProgress>();
        }
        start(task->id, std::chrono::milliseconds(0));
        return true;
    }

    // True when the exchange is this lane's; its end is then reported by nobody.
    bool abort(quint64 id)
    {
        std::lock_guard guard(m_lock);
        auto it = m_flights.find(id);
        if (it == m_flights.end())
            return false;
        it->second.cancelled = true;
        if (m_sender)
            m_sender->cancel(id);  // the flight ends in finished()
        return true;
    }

    void shutdown()
    {
        std::unique_ptr<BodySender> sender;
        {
            std::lock_guard guard(m_lock);
            m_stopped = true;
            sender = std::move(m_sender);
        }
        sender.reset();  // joins the sender's thread, which reports nothing more
        std::lock_guard guard(m_lock);
        m_flights.clear();
    }

private:
    struct Flight {
        std::shared_ptr<PreparedTask> task;
        bool cancelled = false;
        int retryCount = 0;
        // One progress record for the whole flight, retries too: its userInfo is the caller's.
        std::shared_ptr<RequestProgress> sent;
    };

    BodySender* sender()
    {
        // Under m_lock.
        if (!m_sender && !m_stopped) {
            m_sender = std::make_unique<BodySender>(
                [this](quint64 id, BodySender::Result result) { finished(id, std::move(result)); });
        }
        return m_sender.get();
    }

    // The authorities QtNetwork trusts: the default configuration's when it names
    // any (then exactly those), else the system's, which libcurl uses by itself.
    QByteArray trustedAuthorities()
    {
        const QList<QSslCertificate> authorities = QSslConfiguration::defaultConfiguration().caCertificates();
        std::lock_guard guard(m_pemLock);
        if (authorities != m_pemSource) {
            m_pem.clear();
            for (const auto& certificate : authorities)
                m_pem += certificate.toPem();
            m_pemSource = authorities;
        }
        return m_pem;
    }

    void start(quint64 id, std::chrono::milliseconds delay)
    {
        std::shared_ptr<PreparedTask> task;
        std::shared_ptr<RequestProgress> sent;
        {
            std::lock_guard guard(m_lock);
            auto it = m_flights.find(id);
            if (it == m_flights.end())
                return;
            if (it->second.cancelled) {
                m_flights.erase(it);  // stopped before it was sent
                return;
            }
            task = it->second.task;
            sent = it->second.sent;
        }
        const PreparedTask& t = *task;
        BodySender::Exchange exchange;
        exchange.id = id;
        exchange.delay = delay;
        exchange.method = t.request.HTTPMethod.toLatin1();
        exchange.url = t.request.URL;
        exchange.headers = t.request.allHTTPHeaderFields;
        if (t.body == PreparedTask::Body::File) {
            exchange.filePath = t.filePath;
        } else if (t.body == PreparedTask::Body::Multipart) {
            // The parts as QHttpMultiPart framed them: a file part names its file even
            // when the name is empty, a part has a type only when given one.
            for (const auto& source : t.parts) {
                BodySender::Exchange::FormPart part;
                part.name = source.name.toUtf8();
                if (!source.fileName.isEmpty() || !source.filePath.isEmpty())
                    part.fileName = source.fileName.toUtf8();
                part.mimeType = source.mimeType.toUtf8();
                part.bytes = source.data;
                part.filePath = source.filePath;
                exchange.form.push_back(std::move(part));
            }
        } else {
            exchange.bytes = t.bytes;
        }
        exchange.timeoutSeconds = t.request.timeoutInterval;
        if (t.request.URL.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0)
            exchange.caCertificates = trustedAuthorities();
        // The proxy QNetworkAccessManager would take for the address.
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(t.request.URL));
        if (!proxies.isEmpty()) {
            const QNetworkProxy& proxy = proxies.first();
            const QByteArray hostPort = proxy.hostName().toUtf8() + ':' + QByteArray::number(proxy.port());
            if (proxy.type() == QNetworkProxy::HttpProxy)
                exchange.proxy = "http://" + hostPort;
            else if (proxy.type() == QNetworkProxy::Socks5Proxy)
                exchange.proxy = "socks5h://" + hostPort;
            if (!exchange.proxy.isEmpty() && !proxy.user().isEmpty()) {
                exchange.proxyUser = proxy.user().toUtf8();
                exchange.proxyPassword = proxy.password().toUtf8();
            }
        }
        exchange.progress = [task, sent](qint64 done, qint64 total) {
            if (!task->uploadProgress)
                return;
            sent->completedUnitCount = done;
            sent->totalUnitCount = total;
            task->uploadProgress(*sent);
        };

        bool readable = false;
        {
            std::lock_guard guard(m_lock);
            auto it = m_flights.find(id);
            if (it == m_flights.end())
                return;
            if (it->second.cancelled) {
                m_flights.erase(it);
                return;
            }
            BodySender* s = sender();
            if (!s)
                return;
            readable = s->send(std::move(exchange));
        }
        if (!readable) {
            int retries = 0;
            {
                std::lock_guard guard(m_lock);
                auto it = m_flights.find(id);
                if (it == m_flights.end())
                    return;
                retries = it->second.retryCount;
                m_flights.erase(it);
            }
            ReplyOutcome outcome;
            outcome.transportError = TransportError(TransportError::RequestSerializationErrorDomain,
                                                    TransportError::UnreadableBodyFile,
                                                    QStringLiteral("The file to upload cannot be read."));
            m_handler(task, outcome, retries);
        }
    }

    // On the sender's thread.
    void finished(quint64 id, BodySender::Result result)
    {
        std::shared_ptr<PreparedTask> task;
        int retries = 0;
        {
            std::lock_guard guard(m_lock);
            auto it = m_flights.find(id);
            if (it == m_flights.end())
                return;
            if (it->second.cancelled) {
                // Its caller has been told already.
                m_flights.erase(it);
                return;
            }
            task = it->second.task;
            retries = it->second.retryCount;
        }
        ReplyOutcome outcome;
        if (result.statusCode > 0) {
            HTTPURLResponse response;
            response.URL = result.url;
            response.statusCode = result.statusCode;
            response.allHeaderFields = std::move(result.headers);
            parseContentType(response.valueForHTTPHeaderField("Content-Type"), response);
            outcome.response = std::move(response);
        }
        outcome.finalUrl = result.url;
        outcome.data = result.body.isNull() ? QByteArray("", 0) : std::move(result.body);
        outcome.transportError = std::move(result.error);

        const auto delay = m_handler(task, outcome, retries);
        {
            std::lock_guard guard(m_lock);
            auto it = m_flights.find(id);
            if (it == m_flights.end())
                return;
            if (!delay || it->second.cancelled) {
                m_flights.erase(it);
                return;
            }
            it->second.retryCount += 1;
        }
        // The same request again after the pause.
        start(id, *delay);
    }

    ResultHandler m_handler;
    std::mutex m_lock;  // guards the three fields below
    std::unordered_map<quint64, Flight> m_flights;
    std::unique_ptr<BodySender> m_sender;
    bool m_stopped = false;

    std::mutex m_pemLock;
    QList<QSslCertificate> m_pemSource;
    QByteArray m_pem;
};

const TransportError& invalidStatusCodeError()
{
    static const TransportError error(TransportError::RequestValidationErrorDomain, TransportError::InvalidStatusCode,
                                      QStringLiteral("Invalid status code"));
    return error;
}

const TransportError& invalidJSONFormatError()
{
    static const TransportError error(TransportError::RequestValidationErrorDomain, TransportError::InvalidJSONFormat,
                                      QStringLiteral("Invalid JSON format"));
    return error;
}

} // namespace

struct RequestAgent::Impl {
    RequestAgent* agent = nullptr;
    mutable std::mutex lock;  // guards requestsRecord only
    QHash<quint64, std::shared_ptr<BaseRequest>> requestsRecord;
    std::atomic<quint64> nextIdentifier{1};

    std::mutex postLock;  // guards stopped and the worker pointer's use
    bool stopped = false;
    QThread thread;
    NetworkWorker* worker = nullptr;
    std::unique_ptr<UploadLane> uploads;

    void post(std::function<void()> block)
    {
        std::lock_guard guard(postLock);
        if (stopped || !worker)
            return;
        QMetaObject::invokeMethod(worker, std::move(block), Qt::QueuedConnection);
    }

    void shutdown()
    {
        {
            std::lock_guard guard(postLock);
            if (stopped)
                return;
            stopped = true;
        }
        uploads->shutdown();
        NetworkWorker* w = worker;
        if (thread.isRunning()) {
            QMetaObject::invokeMethod(w, [w] { w->shutdown(); }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
    }

    std::shared_ptr<BaseRequest> lookup(quint64 id) const
    {
        std::lock_guard guard(lock);
        return requestsRecord.value(id);
    }

    void remove(quint64 id, const std::shared_ptr<BaseRequest>& request)
    {
        std::lock_guard guard(lock);
        auto it = requestsRecord.find(id);
        if (it != requestsRecord.end() && it.value() == request)
            requestsRecord.erase(it);
    }

    bool prepare(BaseRequest& request, PreparedTask& prepared, std::optional<TransportError>& error) const;

    std::optional<std::chrono::milliseconds> handleResult(const std::shared_ptr<PreparedTask>& task,
                                                          ReplyOutcome& outcome, int retryCount);

    static void report(const std::shared_ptr<BaseRequest>& request, const std::shared_ptr<RequestRunState>& run,
                       const std::shared_ptr<RequestTask>& task, const ReplyOutcome* outcome,
                       const std::optional<TransportError>& buildError, ResponseSerializerType responseType);
};

bool RequestAgent::Impl::prepare(BaseRequest& request, PreparedTask& prepared,
                                 std::optional<TransportError>& error) const
{
    prepared.responseType = request.responseSerializerType();
    prepared.uploadProgress = request.resumableUploadProgressBlock();
    prepared.downloadProgress = request.resumableDownloadProgressBlock();

    if (auto custom = request.buildCustomUrlRequest()) {
        if (!custom->URL.isValid() || custom->URL.scheme().isEmpty() || custom->URL.host().isEmpty()) {
            error = TransportError::urlError(TransportError::UnsupportedURL);
            return false;
        }
        prepared.request = *custom;
        if (!custom->HTTPBody.isEmpty()) {
            // A whole request made by its class carries a chunk of an upload.
            prepared.body = PreparedTask::Body::Bytes;
            prepared.bytes = custom->HTTPBody;
            prepared.upload = true;
        }
        return true;
    }

    const RequestMethod method = request.requestMethod();
    const QString methodName = requestMethodName(method);
    const QString url = agent->buildRequestUrl(request);

    HTTPSerialization::RequestBuilder builder(request.requestSerializerType());
    builder.setTimeoutInterval(request.requestTimeoutInterval());
    builder.setAllowsCellularAccess(request.allowsCellularAccess());
    const QStringList authorization = request.requestAuthorizationHeaderFieldArray();
    if (!authorization.isEmpty())
        builder.setAuthorizationHeaderFieldWithUsername(authorization.first(), authorization.last());
    const QMap<QString, QString> headers = request.requestHeaderFieldValueDictionary();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        builder.setValueForHTTPHeaderField(it.value(), it.key());
    const QVariant argument = request.requestArgument();

    auto withRawBody = [&](PreparedTask::Body kind) {
        auto built = builder.requestWithMethod(methodName, url, argument, error);
        if (!built)
            return false;
        prepared.request = *built;
        prepared.request.HTTPBody.clear();
        if (prepared.request.valueForHTTPHeaderField("Content-Type").isNull())
            prepared.request.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
        prepared.body = kind;
        return true;
    };

    const bool streamingMethod = method == RequestMethod::Get || method == RequestMethod::Post ||
                                 method == RequestMethod::Put || method == RequestMethod::Patch;
    if (streamingMethod) {
        if (!request.resumableDownloadPath().isEmpty()) {
            error = TransportError(TransportError::RequestSerializationErrorDomain, TransportError::UnsupportedTask,
                                   QStringLiteral("Downloading to a file is done by the downloader."));
            return false;
        }
        if (!request.resumableUploadPath().isEmpty()) {
            const QFileInfo info(request.resumableUploadPath());
            if (!info.isFile() || !info.isReadable()) {
                error = TransportError(TransportError::RequestSerializationErrorDomain,
                                       TransportError::UnreadableBodyFile,
                                       QStringLiteral("The file \"%1\" cannot be read.").arg(info.fileName()));
                return false;
            }
            prepared.filePath = info.absoluteFilePath();
            prepared.upload = true;
            return withRawBody(PreparedTask::Body::File);
        }
        if (method != RequestMethod::Patch && !request.resumableUploadBodyData().isNull()) {
            prepared.bytes = request.resumableUploadBodyData();
            prepared.upload = true;
            return withRawBody(PreparedTask::Body::Bytes);
        }
        if (auto block = request.constructingBodyBlock()) {
            QByteArray boundary;  // libcurl frames the form with a boundary of its own
            auto built = builder.multipartFormRequestWithMethod(methodName, url, argument, block, prepared.parts,
                                                                boundary, error);
            if (!built)
                return false;
            prepared.request = *built;
            prepared.body = PreparedTask::Body::Multipart;
            prepared.upload = true;
            return true;
        }
    }

    auto built = builder.requestWithMethod(methodName, url, argument, error);
    if (!built)
        return false;
    prepared.request = *built;
    if (!prepared.request.HTTPBody.isEmpty()) {
        prepared.body = PreparedTask::Body::Bytes;
        prepared.bytes = prepared.request.HTTPBody;
    }
    return true;
}

std::optional<std::chrono::milliseconds> RequestAgent::Impl::handleResult(const std::shared_ptr<PreparedTask>& task,
                                                                           ReplyOutcome& outcome, int retryCount)
{
    const std::shared_ptr<BaseRequest> request = lookup(task->id);
    if (!request) {
        // Stopped: its report has already been made by `stop`.
        task->task->m_state = RequestTask::State::Completed;
        return std::nullopt;
    }
    if (!outcome.transportError && outcome.response) {
        if (auto delay = request->retryDelayForReply(*outcome.response, outcome.data, retryCount))
            return delay;
        request->settleReply(*outcome.response, outcome.data);
        outcome.reader = HTTPSerialization::readResponse(task->responseType, *outcome.response, outcome.data);
        outcome.string = HTTPSerialization::decodeResponseString(*outcome.response, outcome.data);
    }
    task->task->m_state = RequestTask::State::Completed;

    auto shared = std::make_shared<ReplyOutcome>(std::move(outcome));
    // One turn of the main queue: a caller told of the end never finds its request still
    // counted as running.
    Dispatch::dispatchMain([this, request, task, shared] {
        remove(task->id, request);
        report(request, task->run, task->task, shared.get(), std::nullopt, task->responseType);
        // A request started again from its own callback keeps its new callbacks.
        if (request->currentRun() == task->run)
            request->clearCompletionBlock();
    });
    return std::nullopt;
}

void RequestAgent::Impl::report(const std::shared_ptr<BaseRequest>& request,
                                const std::shared_ptr<RequestRunState>& run, const std::shared_ptr<RequestTask>& task,
                                const ReplyOutcome* outcome, const std::optional<TransportError>& buildError,
                                ResponseSerializerType responseType)
{
    if (!run->claim())
        return;  // `stop` reported first
    struct Done {
        RequestRunState& run;
        ~Done() { run.markReported(); }
    } done{*run};

    std::optional<TransportError> failure;
    if (buildError) {
        request->setResponseData(QByteArray());
        request->setResponseString(QString());
        request->setResponseObject(QVariant());
        request->setResponseJSONObject(QVariant());
        failure = buildError;
    } else {
        if (task) {
            task->m_response = outcome->response;
            if (outcome->finalUrl.isValid())
                task->m_currentRequest.URL = outcome->finalUrl;
        }
        if (outcome->transportError) {
            request->setResponseObject(QVariant());
            failure = outcome->transportError;
        } else {
            request->setResponseData(outcome->data);
            request->setResponseString(outcome->string);
            if (outcome->reader.error) {
                request->setResponseObject(QVariant());
                request->setResponseJSONObject(QVariant());
                failure = outcome->reader.error;
            } else {
                request->setResponseObject(outcome->reader.object);
                request->setResponseJSONObject(responseType == ResponseSerializerType::JSON ? outcome->reader.object
                                                                                            : QVariant());
                if (!request->statusCodeValidator()) {
                    failure = invalidStatusCodeError();
                } else {
                    const QVariant validator = request->jsonValidator();
                    const QVariant json = request->responseJSONObject();
                    if (validator.isValid() && json.isValid() && !NetworkUtils::validateJSON(json, validator))
                        failure = invalidJSONFormatError();
                }
            }
        }
    }

    if (!failure) {
        request->setError(std::nullopt);
        request->requestCompletePreprocessor();
        for (const auto& accessory : request->requestAccessories())
            accessory->requestWillStop(*request);
        request->requestCompleteFilter();
        if (auto delegate = request->delegate())
            delegate->requestFinished(request);
        if (auto success = request->successCompletionBlock())
            success(request);
    } else {
        request->setError(failure);
        request->requestFailedPreprocessor();
        for (const auto& accessory : request->requestAccessories())
            accessory->requestWillStop(*request);
        request->requestFailedFilter();
        if (auto delegate = request->delegate())
            delegate->requestFailed(request);
        if (auto fail = request->failureCompletionBlock())
            fail(request);
    }
    for (const auto& accessory : request->requestAccessories())
        accessory->requestDidStop(*request);
}

// ---------------------------------------------------------------------------

RequestAgent& RequestAgent::sharedAgent()
{
    // Lives for the whole run; its network thread is stopped when the application object goes.
    static RequestAgent* agent = [] {
        auto* created = new RequestAgent;
        qAddPostRoutine([] { RequestAgent::sharedAgent().d->shutdown(); });
        return created;
    }();
    return *agent;
}

RequestAgent::RequestAgent() : d(std::make_unique<Impl>())
{
    d->agent = this;
    Impl* impl = d.get();
    auto handler = [impl](const std::shared_ptr<PreparedTask>& task, ReplyOutcome& outcome, int retryCount) {
        return impl->handleResult(task, outcome, retryCount);
    };
    d->worker = new NetworkWorker(handler);
    d->uploads = std::make_unique<UploadLane>(handler);
    d->thread.setObjectName(QStringLiteral("com.nubelink.network"));
    d->worker->moveToThread(&d->thread);
    QObject::connect(&d->thread, &QThread::finished, d->worker, &QObject::deleteLater);
    d->thread.start();
}

RequestAgent::~RequestAgent()
{
    d->shutdown();
}

void RequestAgent::addRequest(const std::shared_ptr<BaseRequest>& request)
{
    if (!request || request->isExecuting())
        return;

    auto prepared = std::make_shared<PreparedTask>();
    std::optional<TransportError> error;
    if (!d->prepare(*request, *prepared, error) || !credentialsTravelSafely(*request, *prepared, error)) {
        // Nothing was sent: the failure is reported without entering the table.
        auto run = request->beginRun(nullptr);
        const auto type = prepared->responseType;
        Dispatch::dispatchMain([request, run, error, type] {
            Impl::report(request, run, nullptr, nullptr, error, type);
            // Callbacks often hold their request: dropping them breaks that cycle.
            if (request->currentRun() == run)
                request->clearCompletionBlock();
        });
        return;
    }

    auto task = std::make_shared<RequestTask>();
    task->m_identifier = d->nextIdentifier.fetch_add(1);
    switch (request->requestPriority()) {
    case RequestPriority::Low: task->m_priority = 0.25; break;
    case RequestPriority::High: task->m_priority = 0.75; break;
    default: task->m_priority = 0.5; break;
    }
    task->m_originalRequest = prepared->request;
    task->m_currentRequest = prepared->request;
    prepared->id = task->m_identifier;
    prepared->task = task;
    prepared->run = request->beginRun(task);
    {
        std::lock_guard guard(d->lock);
        d->requestsRecord.insert(task->m_identifier, request);
    }
    if (prepared->upload) {
        d->uploads->send(prepared);
        return;
    }
    NetworkWorker* worker = d->worker;
    d->post([worker, prepared] { worker->send(prepared); });
}

void RequestAgent::cancelRequest(const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    const auto task = request->requestTask();
    const auto run = request->currentRun();
    if (task && task->state() == RequestTask::State::Running) {
        task->m_state = RequestTask::State::Canceling;
        NetworkWorker* worker = d->worker;
        const quint64 id = task->taskIdentifier();
        if (!d->uploads->abort(id))
            d->post([worker, id] { worker->abort(id); });
    }
    if (task)
        d->remove(task->taskIdentifier(), request);

    if (!run || run->claim()) {
        if (auto failure = request->failureCompletionBlock())
            failure(request);
        if (run)
            run->markReported();
    } else if (!Dispatch::isMainThread()) {
        // A report already running on the main queue ends before stop returns.
        run->waitReported();
    }
    if (request->currentRun() == run)
        request->clearCompletionBlock();
}

void RequestAgent::cancelAllRequests()
{
    QList<quint64> keys;
    {
        std::lock_guard guard(d->lock);
        keys = d->requestsRecord.keys();
    }
    for (const quint64 key : keys) {
        if (auto request = d->lookup(key))
            request->stop();
    }
}

QString RequestAgent::buildRequestUrl(const BaseRequest& request) const
{
    QString detailUrl = request.requestUrl();
    QUrl temp(detailUrl, QUrl::StrictMode);
    if (!temp.isValid()) {
        detailUrl = QString::fromLatin1(QUrl::toPercentEncoding(detailUrl, "!$&'()*+,;=:@/"));
        temp = QUrl(detailUrl, QUrl::StrictMode);
    }
    if (temp.isValid() && !temp.host().isEmpty() && !temp.scheme().isEmpty())
        return detailUrl;

    NetworkConfig& config = NetworkConfig::sharedConfig();
    for (const auto& filter : config.urlFilters())
        detailUrl = filter->filterUrl(detailUrl, request);

    QString base = request.useCDN() ? request.cdnUrl() : request.baseUrl();
    if (base.isEmpty())
        base = request.useCDN() ? config.cdnUrl() : config.baseUrl();
    QUrl baseURL(base);
    if (!base.isEmpty() && !baseURL.path().endsWith(u'/'))
        baseURL.setPath(baseURL.path() + u'/');
    return baseURL.resolved(QUrl(detailUrl)).toString(QUrl::FullyEncoded);
}

int RequestAgent::runningRequestCount() const
{
    std::lock_guard guard(d->lock);
    return int(d->requestsRecord.size());
}
