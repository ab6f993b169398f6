#pragma once
// One HTTP exchange: a request class answers where, how and what to send; once
// the exchange is over the object holds what came back. Requests are always owned
// by std::shared_ptr (make them with std::make_shared): the agent keeps a running
// request alive through its table.
//
// Reporting: every started request reports exactly once, on the main queue,
// through its delegate and then its success or failure callback; `stop` reports
// the failure at once on the calling thread instead and nothing follows.

#include "CloudAPI/TransportError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class BaseRequest;
class BatchRequest;
class ChainRequest;

// Enumerators are not upper case: system headers define DELETE as a macro.
enum class RequestMethod : int { Get = 0, Post = 1, Head = 2, Put = 3, Delete = 4, Patch = 5 };
enum class RequestSerializerType : int { HTTP = 0, JSON = 1 };
enum class ResponseSerializerType : int { HTTP = 0, JSON = 1, XMLParser = 2 };
enum class RequestPriority : int { Low = -4, Default = 0, High = 4 };

// "GET", "POST", "HEAD", "PUT", "DELETE", "PATCH".
QString requestMethodName(RequestMethod method);

using HTTPHeaderList = QList<QPair<QByteArray, QByteArray>>;

// A complete URL request as it goes on the wire.
struct URLRequest {
    QString HTTPMethod = QStringLiteral("GET");
    QUrl URL;
    HTTPHeaderList allHTTPHeaderFields;
    QByteArray HTTPBody;
    double timeoutInterval = 60;
    bool allowsCellularAccess = true;

    // Header names compare case-insensitively; null when absent.
    QByteArray valueForHTTPHeaderField(const QByteArray& name) const;
    // Replaces a field of the same name (any case); an empty value removes it.
    void setValueForHTTPHeaderField(const QByteArray& value, const QByteArray& name);
};

struct HTTPURLResponse {
    QUrl URL;
    int statusCode = 0;
    HTTPHeaderList allHeaderFields;
    QString MIMEType;          // "type/subtype" in lower case, without parameters
    QString textEncodingName;  // the charset parameter, when the reply names one

    QByteArray valueForHTTPHeaderField(const QByteArray& name) const;
};

// Progress of an upload or a download. `userInfo` is the caller's own: it is kept
// from one call to the next of the same transfer.
struct RequestProgress {
    qint64 completedUnitCount = 0;
    qint64 totalUnitCount = -1;  // -1 while unknown
    QVariantMap userInfo;

    double fractionCompleted() const
    {
        return totalUnitCount > 0 ? double(completedUnitCount) / double(totalUnitCount) : 0.0;
    }
};
using RequestProgressBlock = std::function<void(RequestProgress& progress)>;

// The multipart body builder handed to a request's body-building callback.
class MultipartFormData {
public:
    struct Part {
        QString name;
        QString fileName;  // empty for a plain form-data part
        QString mimeType;  // empty for a plain form-data part
        QByteArray data;
        QString filePath;  // set for a part streamed from a local file
    };

    // A part streamed from a local file; its file name is the file's own name and its
    // type follows the extension. False (and the request fails) when the file cannot be read.
    bool appendPartWithFileURL(const QString& filePath, const QString& name);
    bool appendPartWithFileURL(const QString& filePath, const QString& name, const QString& fileName,
                               const QString& mimeType);
    void appendPartWithFileData(const QByteArray& data, const QString& name, const QString& fileName,
                                const QString& mimeType);
    void appendPartWithFormData(const QByteArray& data, const QString& name);

    const std::vector<Part>& parts() const { return m_parts; }
    const std::optional<TransportError>& error() const { return m_error; }

private:
    std::vector<Part> m_parts;
    std::optional<TransportError> m_error;
};
using ConstructingBodyBlock = std::function<void(MultipartFormData& formData)>;

using RequestCompletionBlock = std::function<void(const std::shared_ptr<BaseRequest>& request)>;

// Told about each request that ends (implemented by batches and chains).
class RequestDelegate {
public:
    virtual ~RequestDelegate() = default;
    virtual void requestFinished(const std::shared_ptr<BaseRequest>& request) {}
    virtual void requestFailed(const std::shared_ptr<BaseRequest>& request) {}
};

// Observer of starts and stops of a request, batch or chain.
class RequestAccessory {
public:
    virtual ~RequestAccessory() = default;
    virtual void requestWillStart(BaseRequest& request) {}
    virtual void requestWillStop(BaseRequest& request) {}
    virtual void requestDidStop(BaseRequest& request) {}
    virtual void requestWillStart(BatchRequest& batch) {}
    virtual void requestWillStop(BatchRequest& batch) {}
    virtual void requestDidStop(BatchRequest& batch) {}
    virtual void requestWillStart(ChainRequest& chain) {}
    virtual void requestWillStop(ChainRequest& chain) {}
    virtual void requestDidStop(ChainRequest& chain) {}
};

// The HTTP client's task of one run of a request.
class RequestTask {
public:
    enum class State : int { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

    quint64 taskIdentifier() const { return m_identifier; }
    State state() const { return m_state.load(); }
    double priority() const { return m_priority; }
    const URLRequest& originalRequest() const { return m_originalRequest; }
    // The request as last sent (after redirects, once the reply is in).
    const URLRequest& currentRequest() const { return m_currentRequest; }
    // Present once a reply has been received.
    const std::optional<HTTPURLResponse>& response() const { return m_response; }

private:
    friend class RequestAgent;
    quint64 m_identifier = 0;
    std::atomic<State> m_state{State::Running};
    double m_priority = 0.5;
    URLRequest m_originalRequest;
    URLRequest m_currentRequest;
    std::optional<HTTPURLResponse> m_response;
};

// One run of a request (from start to its report): whichever of the report and
// `stop` claims it first reports; the other reports nothing.
struct RequestRunState {
    std::atomic<bool> claimed{false};
    std::mutex mutex;
    std::condition_variable done;
    bool reported = false;

    bool claim() { return !claimed.exchange(true); }
    void markReported();
    void waitReported();
};

class BaseRequest : public std::enable_shared_from_this<BaseRequest> {
public:
    BaseRequest();
    virtual ~BaseRequest();
    BaseRequest(const BaseRequest&) = delete;
    BaseRequest& operator=(const BaseRequest&) = delete;

    // ---- Reply fields (written on the main queue before the report, read after it)
    std::shared_ptr<RequestTask> requestTask() const;
    virtual QByteArray responseData() const { return m_responseData; }       // null when unset
    virtual QString responseString() const { return m_responseString; }      // null when unset
    virtual QVariant responseObject() const { return m_responseObject; }     // invalid when unset
    virtual QVariant responseJSONObject() const { return m_responseJSONObject; }
    const std::optional<TransportError>& error() const { return m_error; }
    void setError(std::optional<TransportError> error) { m_error = std::move(error); }

    // ---- Caller's fields
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    const QVariantMap& userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap& userInfo) { m_userInfo = userInfo; }

    std::shared_ptr<RequestDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<RequestDelegate>& delegate);

    RequestCompletionBlock successCompletionBlock() const;
    void setSuccessCompletionBlock(RequestCompletionBlock block);
    RequestCompletionBlock failureCompletionBlock() const;
    void setFailureCompletionBlock(RequestCompletionBlock block);

    const std::vector<std::shared_ptr<RequestAccessory>>& requestAccessories() const { return m_accessories; }
    void addAccessory(const std::shared_ptr<RequestAccessory>& accessory);

    ConstructingBodyBlock constructingBodyBlock() const;
    void setConstructingBodyBlock(ConstructingBodyBlock block);

    const QString& resumableDownloadPath() const { return m_resumableDownloadPath; }
    void setResumableDownloadPath(const QString& path) { m_resumableDownloadPath = path; }
    const QString& resumableUploadPath() const { return m_resumableUploadPath; }
    void setResumableUploadPath(const QString& path) { m_resumableUploadPath = path; }
    const QByteArray& resumableUploadBodyData() const { return m_resumableUploadBodyData; }
    void setResumableUploadBodyData(const QByteArray& data) { m_resumableUploadBodyData = data; }

    RequestProgressBlock resumableDownloadProgressBlock() const;
    void setResumableDownloadProgressBlock(RequestProgressBlock block);
    RequestProgressBlock resumableUploadProgressBlock() const;
    void setResumableUploadProgressBlock(RequestProgressBlock block);

    RequestPriority requestPriority() const { return m_requestPriority; }
    void setRequestPriority(RequestPriority priority) { m_requestPriority = priority; }

    // ---- Values derived from the task
    std::optional<HTTPURLResponse> response() const;
    int responseStatusCode() const;  // 0 while there is no reply
    HTTPHeaderList responseHeaders() const;
    std::optional<URLRequest> currentRequest() const;
    std::optional<URLRequest> originalRequest() const;
    bool isCancelled() const;
    bool isExecuting() const;

    // ---- The contract a request class answers
    virtual QString baseUrl() const { return {}; }
    virtual QString requestUrl() const { return {}; }
    virtual QString cdnUrl() const { return {}; }
    virtual bool useCDN() const { return false; }
    virtual RequestMethod requestMethod() const { return RequestMethod::Get; }
    virtual RequestSerializerType requestSerializerType() const { return RequestSerializerType::JSON; }
    virtual ResponseSerializerType responseSerializerType() const { return ResponseSerializerType::JSON; }
    virtual double requestTimeoutInterval() const { return 60; }
    // Sent as the query (GET, HEAD, DELETE) or as the body; invalid for none.
    virtual QVariant requestArgument() const { return {}; }
    virtual QMap<QString, QString> requestHeaderFieldValueDictionary() const { return {}; }
    // User and password of a basic authorisation header; empty for none.
    virtual QStringList requestAuthorizationHeaderFieldArray() const { return {}; }
    virtual bool allowsCellularAccess() const { return true; }
    // A complete URL request that replaces everything above.
    virtual std::optional<URLRequest> buildCustomUrlRequest() const { return std::nullopt; }
    // A template for NetworkUtils::validateJSON; invalid for none.
    virtual QVariant jsonValidator() const { return {}; }
    virtual bool statusCodeValidator() const;
    virtual QVariant cacheFileNameFilterForRequestArgument(const QVariant& argument) const { return argument; }
    virtual void requestCompletePreprocessor() {}
    virtual void requestCompleteFilter() {}
    virtual void requestFailedPreprocessor() {}
    virtual void requestFailedFilter() {}

    // Called on the network thread for a reply that reached the HTTP layer, before it
    // is reported: a delay means "send the same request again after it" instead of
    // reporting this reply. `retryCount` counts the sends so far minus one.
    virtual std::optional<std::chrono::milliseconds> retryDelayForReply(const HTTPURLResponse& response,
                                                                       const QByteArray& body,
                                                                       int retryCount) const
    {
        return std::nullopt;
    }
    // Called on the network thread for the reply that will be reported (after the last
    // send): a request may read it as the answer the service gave to an earlier send.
    virtual void settleReply(HTTPURLResponse& response, QByteArray& body) const {}

    // ---- Callbacks and starting
    void setCompletionBlockWithSuccess(RequestCompletionBlock success, RequestCompletionBlock failure);
    void setCompletionBlockWithSuccess(RequestCompletionBlock success, ConstructingBodyBlock constructingData,
                                       RequestProgressBlock upload, RequestCompletionBlock failure);
    void setCompletionBlockWithSuccessUploadFailure(RequestCompletionBlock success, RequestProgressBlock upload,
                                             RequestCompletionBlock failure);
    void setCompletionBlockWithSuccessDownloadFailure(RequestCompletionBlock success, RequestProgressBlock download,
                                               RequestCompletionBlock failure);
    void startWithCompletionBlockWithSuccess(RequestCompletionBlock success, RequestCompletionBlock failure);
    void startWithCompletionBlockWithSuccess(RequestCompletionBlock success, ConstructingBodyBlock constructingData,
                                             RequestProgressBlock uploadProgress, RequestCompletionBlock failure);
    void startWithCompletionBlockWithSuccessUploadProgressFailure(RequestCompletionBlock success,
                                                           RequestProgressBlock uploadProgress,
                                                           RequestCompletionBlock failure);
    void startWithCompletionBlockWithSuccessDownloadProgressFailure(RequestCompletionBlock success,
                                                             RequestProgressBlock downloadProgress,
                                                             RequestCompletionBlock failure);

    virtual void start();
    void stop();
    // Drops the success, body-building, progress and failure callbacks; keeps the
    // delegate, the paths and the body bytes.
    void clearCompletionBlock();

    // "<Class: 0x...>{ URL: ... } { method: ... } { arguments: ... }" with secret
    // argument values (passwords, tokens, codes, cookies) masked.
    virtual QString description() const;
    // The class name used in descriptions.
    virtual QString className() const;

    // Argument keys whose values are secrets and are never written out in clear.
    static bool isSecretFieldName(const QString& name);
    // The argument with every secret value replaced by "<redacted>".
    static QVariant redactedArgument(const QVariant& argument);

protected:
    // The reply fields, for the agent and for subclasses that keep their own copies.
    void setResponseData(const QByteArray& data) { m_responseData = data; }
    void setResponseString(const QString& text) { m_responseString = text; }
    void setResponseObject(const QVariant& object) { m_responseObject = object; }
    void setResponseJSONObject(const QVariant& object) { m_responseJSONObject = object; }

private:
    friend class RequestAgent;

    std::shared_ptr<RequestRunState> currentRun() const;
    std::shared_ptr<RequestRunState> beginRun(const std::shared_ptr<RequestTask>& task);

    mutable std::mutex m_mutex;  // guards the task, the run flag, the delegate and the callbacks
    std::shared_ptr<RequestTask> m_task;
    std::shared_ptr<RequestRunState> m_run;
    std::weak_ptr<RequestDelegate> m_delegate;
    RequestCompletionBlock m_success;
    RequestCompletionBlock m_failure;
    ConstructingBodyBlock m_constructingBody;
    RequestProgressBlock m_downloadProgress;
    RequestProgressBlock m_uploadProgress;

    QByteArray m_responseData;
    QString m_responseString;
    QVariant m_responseObject;
    QVariant m_responseJSONObject;
    std::optional<TransportError> m_error;
    qint64 m_tag = 0;
    QVariantMap m_userInfo;
    std::vector<std::shared_ptr<RequestAccessory>> m_accessories;
    QString m_resumableDownloadPath;
    QString m_resumableUploadPath;
    QByteArray m_resumableUploadBodyData;
    RequestPriority m_requestPriority = RequestPriority::Default;
};
