/*
 * Implements the request plumbing behind the header: case-insensitive header lookup and
 * replacement, collecting multipart parts, accessors for the task, delegate and callbacks, and
 * starting and stopping a request. Every callback, the task and the run state are read and written
 * under `m_mutex`, so the agent's thread and the caller's thread see whole values. `start` tells
 * the accessories first and then hands the shared owner to `RequestAgent`. The agent, as a friend,
 * calls `beginRun` to install a task and a fresh run state. Reply values such as status and
 * headers are always read back through that task, so they stay empty until a reply arrives.
 */
#include "CloudAPI/BaseRequest.h"

#include "CloudAPI/RequestAgent.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeDatabase>

#include <cxxabi.h>

// A value outside the six enumerators, such as one cast from the int 9, skips the switch and falls
// through to the final "GET".
QString requestMethodName(RequestMethod method)
{
    switch (method) {
    case RequestMethod::Get: return QStringLiteral("GET");
    case RequestMethod::Post: return QStringLiteral("POST");
    case RequestMethod::Head: return QStringLiteral("HEAD");
    case RequestMethod::Put: return QStringLiteral("PUT");
    case RequestMethod::Delete: return QStringLiteral("DELETE");
    case RequestMethod::Patch: return QStringLiteral("PATCH");
    }
    return QStringLiteral("GET");
}

namespace {

// Returns the first match, ignoring case. A header that is present but has a null value gives a
// non-null empty array, so callers can tell it apart from an absent header, which gives null.
// Example: with ("Content-Type","a") in the list, asking for "content-type" gives "a" and asking
// for "X" gives null.
QByteArray headerValue(const HTTPHeaderList& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second.isNull() ? QByteArray("") : header.second;
    }
    return QByteArray();
}

} // namespace

// ---------------------------------------------------------------------------
// URLRequest, HTTPURLResponse

QByteArray URLRequest::valueForHTTPHeaderField(const QByteArray& name) const
{
    return headerValue(allHTTPHeaderFields, name);
}

// Erases every entry of that name in any case, not only the first, so duplicates collapse into
// one. The new pair is then appended at the end, so the field's position in the list can change.
void URLRequest::setValueForHTTPHeaderField(const QByteArray& value, const QByteArray& name)
{
    for (auto it = allHTTPHeaderFields.begin(); it != allHTTPHeaderFields.end();) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            it = allHTTPHeaderFields.erase(it);
        else
            ++it;
    }
    // An empty value only deletes. For example, setting "" for "Accept" leaves the request with no
    // Accept field at all.
    if (!value.isEmpty())
        allHTTPHeaderFields.append({name, value});
}

QByteArray HTTPURLResponse::valueForHTTPHeaderField(const QByteArray& name) const
{
    return headerValue(allHeaderFields, name);
}

// ---------------------------------------------------------------------------
// MultipartFormData

bool MultipartFormData::appendPartWithFileURL(const QString& filePath, const QString& name)
{
    const QFileInfo info(filePath);
    // MatchExtension picks the type from the file name alone and never reads the file's content;
    // the empty check below still guarantees that some type is sent.
    const QString mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
    return appendPartWithFileURL(filePath, name, info.fileName(),
                                 mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime);
}

bool MultipartFormData::appendPartWithFileURL(const QString& filePath, const QString& name, const QString& fileName,
                                              const QString& mimeType)
{
    const QFileInfo info(filePath);
    // Only the first failure is stored, so a later unreadable part cannot overwrite the cause. The
    // failed part is not appended, which means `parts()` lacks it while `error()` reports it.
    if (!info.isFile() || !info.isReadable()) {
        // A form that silently lacks its file would upload something else than asked.
        if (!m_error)
            m_error = TransportError(TransportError::RequestSerializationErrorDomain,
                                     TransportError::UnreadableBodyFile,
                                     QStringLiteral("The file \"%1\" cannot be read.").arg(info.fileName()));
        return false;
    }
    Part part;
    part.name = name;
    part.fileName = fileName;
    part.mimeType = mimeType;
    // Stores the absolute path, so a later change of working directory does not change which file
    // is streamed.
    part.filePath = info.absoluteFilePath();
    m_parts.push_back(std::move(part));
    return true;
}

// In-memory bytes are never checked and never fail, unlike the file-based overloads.
void MultipartFormData::appendPartWithFileData(const QByteArray& data, const QString& name, const QString& fileName,
                                               const QString& mimeType)
{
    Part part;
    part.name = name;
    part.fileName = fileName;
    part.mimeType = mimeType;
    part.data = data;
    m_parts.push_back(std::move(part));
}

// Leaves `fileName` and `mimeType` empty, which is what marks this as a plain form field rather
// than a file part.
void MultipartFormData::appendPartWithFormData(const QByteArray& data, const QString& name)
{
    Part part;
    part.name = name;
    part.data = data;
    m_parts.push_back(std::move(part));
}

// ---------------------------------------------------------------------------
// BaseRequest

BaseRequest::BaseRequest() = default;
BaseRequest::~BaseRequest() = default;

std::shared_ptr<RequestTask> BaseRequest::requestTask() const
{
    // Returns a copy of the pointer taken under the lock, so the caller keeps a valid task even if
    // `beginRun` replaces it meanwhile.
    std::lock_guard lock(m_mutex);
    return m_task;
}

std::shared_ptr<RequestDelegate> BaseRequest::delegate() const
{
    std::lock_guard lock(m_mutex);
    // The delegate is held weakly; this returns null once its owner has released it, or after
    // `stop` has cleared it.
    return m_delegate.lock();
}

void BaseRequest::setDelegate(const std::weak_ptr<RequestDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

RequestCompletionBlock BaseRequest::successCompletionBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_success;
}

void BaseRequest::setSuccessCompletionBlock(RequestCompletionBlock block)
{
    std::lock_guard lock(m_mutex);
    m_success = std::move(block);
}

RequestCompletionBlock BaseRequest::failureCompletionBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void BaseRequest::setFailureCompletionBlock(RequestCompletionBlock block)
{
    std::lock_guard lock(m_mutex);
    m_failure = std::move(block);
}

void BaseRequest::addAccessory(const std::shared_ptr<RequestAccessory>& accessory)
{
    // A null accessory is ignored. Adding the same accessory twice means it is notified twice.
    if (accessory)
        m_accessories.push_back(accessory);
}

ConstructingBodyBlock BaseRequest::constructingBodyBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_constructingBody;
}

void BaseRequest::setConstructingBodyBlock(ConstructingBodyBlock block)
{
    std::lock_guard lock(m_mutex);
    m_constructingBody = std::move(block);
}

RequestProgressBlock BaseRequest::resumableDownloadProgressBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_downloadProgress;
}

void BaseRequest::setResumableDownloadProgressBlock(RequestProgressBlock block)
{
    std::lock_guard lock(m_mutex);
    m_downloadProgress = std::move(block);
}

RequestProgressBlock BaseRequest::resumableUploadProgressBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_uploadProgress;
}

void BaseRequest::setResumableUploadProgressBlock(RequestProgressBlock block)
{
    std::lock_guard lock(m_mutex);
    m_uploadProgress = std::move(block);
}

std::optional<HTTPURLResponse> BaseRequest::response() const
{
    // Takes one snapshot of the task, so the check and the read see the same task.
    const auto task = requestTask();
    if (!task)
        return std::nullopt;
    return task->response();
}

int BaseRequest::responseStatusCode() const
{
    const auto reply = response();
    // Gives 0 both when there is no task and when no reply has arrived yet.
    return reply ? reply->statusCode : 0;
}

HTTPHeaderList BaseRequest::responseHeaders() const
{
    const auto reply = response();
    return reply ? reply->allHeaderFields : HTTPHeaderList();
}

std::optional<URLRequest> BaseRequest::currentRequest() const
{
    const auto task = requestTask();
    if (!task)
        return std::nullopt;
    return task->currentRequest();
}

std::optional<URLRequest> BaseRequest::originalRequest() const
{
    const auto task = requestTask();
    if (!task)
        return std::nullopt;
    return task->originalRequest();
}

bool BaseRequest::isCancelled() const
{
    const auto task = requestTask();
    // Only the Canceling state counts as cancelled; a task that is Completed or Suspended does
    // not.
    return task && task->state() == RequestTask::State::Canceling;
}

bool BaseRequest::isExecuting() const
{
    const auto task = requestTask();
    return task && task->state() == RequestTask::State::Running;
}

bool BaseRequest::statusCodeValidator() const
{
    const int status = responseStatusCode();
    // Accepts 200 to 299 inclusive. For example, 204 passes, 304 fails, and 0 (no reply yet)
    // fails.
    return status >= 200 && status <= 299;
}

// Each of these setters replaces only the callbacks it names. For example, this two-argument form
// leaves the body-building and progress callbacks exactly as they were.
void BaseRequest::setCompletionBlockWithSuccess(RequestCompletionBlock success, RequestCompletionBlock failure)
{
    std::lock_guard lock(m_mutex);
    m_success = std::move(success);
    m_failure = std::move(failure);
}

void BaseRequest::setCompletionBlockWithSuccess(RequestCompletionBlock success, ConstructingBodyBlock constructingData,
                                                RequestProgressBlock upload, RequestCompletionBlock failure)
{
    std::lock_guard lock(m_mutex);
    m_success = std::move(success);
    m_constructingBody = std::move(constructingData);
    m_uploadProgress = std::move(upload);
    m_failure = std::move(failure);
}

void BaseRequest::setCompletionBlockWithSuccessUploadFailure(RequestCompletionBlock success,
                                                             RequestProgressBlock upload,
                                                             RequestCompletionBlock failure)
{
    std::lock_guard lock(m_mutex);
    m_success = std::move(success);
    m_uploadProgress = std::move(upload);
    m_failure = std::move(failure);
}

void BaseRequest::setCompletionBlockWithSuccessDownloadFailure(RequestCompletionBlock success,
                                                               RequestProgressBlock download,
                                                               RequestCompletionBlock failure)
{
    std::lock_guard lock(m_mutex);
    m_success = std::move(success);
    m_downloadProgress = std::move(download);
    m_failure = std::move(failure);
}

// The callbacks are installed before the agent sees the request, so even a report that comes at
// once finds them in place.
void BaseRequest::startWithCompletionBlockWithSuccess(RequestCompletionBlock success, RequestCompletionBlock failure)
{
    setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    start();
}

void BaseRequest::startWithCompletionBlockWithSuccess(RequestCompletionBlock success,
                                                      ConstructingBodyBlock constructingData,
                                                      RequestProgressBlock uploadProgress,
                                                      RequestCompletionBlock failure)
{
    setCompletionBlockWithSuccess(std::move(success), std::move(constructingData), std::move(uploadProgress),
                                  std::move(failure));
    start();
}

void BaseRequest::startWithCompletionBlockWithSuccessUploadProgressFailure(RequestCompletionBlock success,
                                                                           RequestProgressBlock uploadProgress,
                                                                           RequestCompletionBlock failure)
{
    setCompletionBlockWithSuccessUploadFailure(std::move(success), std::move(uploadProgress), std::move(failure));
    start();
}

void BaseRequest::startWithCompletionBlockWithSuccessDownloadProgressFailure(RequestCompletionBlock success,
                                                                             RequestProgressBlock downloadProgress,
                                                                             RequestCompletionBlock failure)
{
    setCompletionBlockWithSuccessDownloadFailure(std::move(success), std::move(downloadProgress), std::move(failure));
    start();
}

void BaseRequest::start()
{
    // Locking fails when the object has no shared owner, for example one made on the stack. It
    // then warns and returns without telling the accessories or the agent anything.
    auto self = weak_from_this().lock();
    if (!self) {
        qWarning("BaseRequest::start: a request must be owned by a std::shared_ptr");
        return;
    }
    // Accessories hear about the start before the agent receives the request.
    for (const auto& accessory : m_accessories)
        accessory->requestWillStart(*this);
    RequestAgent::sharedAgent().addRequest(self);
}

// Order: accessories are told the request will stop, the delegate is cleared, the agent cancels,
// then accessories are told it stopped. Without a shared owner the agent call is skipped, but both
// accessory notifications still happen.
void BaseRequest::stop()
{
    auto self = weak_from_this().lock();
    for (const auto& accessory : m_accessories)
        accessory->requestWillStop(*this);
    // Cleared before cancelling, so the delegate is not told about this stop.
    setDelegate({});
    if (self)
        RequestAgent::sharedAgent().cancelRequest(self);
    for (const auto& accessory : m_accessories)
        accessory->requestDidStop(*this);
}

// Drops only the five callbacks; the delegate, the resumable paths and the body bytes stay.
void BaseRequest::clearCompletionBlock()
{
    std::lock_guard lock(m_mutex);
    m_success = nullptr;
    m_constructingBody = nullptr;
    m_uploadProgress = nullptr;
    m_downloadProgress = nullptr;
    m_failure = nullptr;
}

// The flag is set under the mutex before notifying, so a waiter that checks it cannot miss the
// report.
void RequestRunState::markReported()
{
    std::lock_guard lock(mutex);
    reported = true;
    done.notify_all();
}

// The predicate form returns at once if the report came before the wait began, and it also rides
// out spurious wakeups.
void RequestRunState::waitReported()
{
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return reported; });
}

std::shared_ptr<RequestRunState> BaseRequest::currentRun() const
{
    std::lock_guard lock(m_mutex);
    return m_run;
}

// Each run gets a fresh state, so a claim left over from an earlier run cannot block this run's
// report. The task and the run are swapped together under one lock.
std::shared_ptr<RequestRunState> BaseRequest::beginRun(const std::shared_ptr<RequestTask>& task)
{
    std::lock_guard lock(m_mutex);
    m_task = task;
    m_run = std::make_shared<RequestRunState>();
    return m_run;
}

// Uses the Itanium ABI demangler on the dynamic type, so a subclass reports its own name rather
// than "BaseRequest".
QString BaseRequest::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Status 0 means demangling succeeded; any other status keeps the mangled name. Freeing a null
    // pointer does nothing.
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(mangled);
    std::free(demangled);
    return name;
}

// Matches substrings of the lower-cased name. For example, "accessToken" becomes "accesstoken",
// which contains "token", so it returns true. The match is broad: "barcode" contains "code" and is
// also masked.
bool BaseRequest::isSecretFieldName(const QString& name)
{
    static const char* const markers[] = {"password", "passwd", "token", "secret", "authorization",
                                          "cookie",   "code",   "session", "credential"};
    const QString lower = name.toLower();
    for (const char* marker : markers) {
        if (lower.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// Walks maps, hashes and lists. A hash comes back as a QVariantMap, and other types come back
// unchanged. A secret key loses its whole value, even when that value is nested. Example:
// {"auth":{"token":"x"}} keeps "auth", since "auth" matches no marker, and gives
// {"auth":{"token":"<redacted>"}}.
QVariant BaseRequest::redactedArgument(const QVariant& argument)
{
    const int id = argument.metaType().id();
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) {
        QVariantMap out;
        const QVariantMap map = argument.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), isSecretFieldName(it.key()) ? QVariant(QStringLiteral("<redacted>"))
                                                              : redactedArgument(it.value()));
        return out;
    }
    if (id == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& element : argument.toList())
            out << redactedArgument(element);
        return out;
    }
    return argument;
}

QString BaseRequest::description() const
{
    const auto current = currentRequest();
    // Strips the user info and the query, so credentials carried in the URL do not reach the
    // description.
    const QString url = current ? current->URL.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) : QString();
    const QString method = current ? current->HTTPMethod : QString();
    const QVariant argument = redactedArgument(requestArgument());
    // The text is "(null)" when the request has no argument.
    QString arguments = QStringLiteral("(null)");
    if (argument.isValid()) {
        const QJsonDocument document = QJsonDocument::fromVariant(argument);
        // The document is null when the argument cannot become JSON, for example a plain string.
        // The argument's string form is used instead.
        arguments = document.isNull() ? argument.toString() : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    return QStringLiteral("<%1: %2>{ URL: %3 } { method: %4 } { arguments: %5 }")
        .arg(className(), QString::asprintf("%p", static_cast<const void*>(this)), url, method, arguments);
}
