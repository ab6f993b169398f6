#pragma once
// What the account server's content clients (history, favourites, share links,
// starred shares, file-change reports) have in common: they carry only the account
// token, and they report a request, or a batch of them, the same way.
//
// Single request: a reply classified 0 goes to `success` with the reply data; any
// other class goes to `fail` with the bytes of the error text. A request that failed
// with a refused account token (5) posts "User Token Invalid" and calls nothing back.
//
// Batch: on the batch's success path the last request of its list decides, on its
// failure path the request that finished last; then as for a single request.
//
// Callbacks run on the main thread.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/BaseDriveAPI.h"
#include "core/UsageTracker.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class AccountContentClient : public BaseDrive {
public:
    // Sends one request with single-request reporting.
    void sendSingleRequest(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                           DriveAPICallback fail);

    // Told which request decided a batch, on which path and with which class, before
    // the callbacks run (the share client's usage events).
    using BatchOutcomeObserver =
        std::function<void(BaseRequest& deciding, bool throughSuccessPath, DriveResponseCode code)>;
    // Sends the requests as one batch with batch reporting; when `asDelegate` the client
    // hears each request through batchRequestFinished / batchRequestFailed. An empty list
    // does nothing.
    void sendBatchRequest(const DriveRequestList& requests, bool asDelegate, DriveAPICallback success,
                          DriveAPICallback fail, BatchOutcomeObserver observer = {});

    // The reply parsed as JSON, when it is a JSON object; nothing otherwise.
    static std::optional<QVariantMap> replyObject(const BaseRequest& request);

protected:
    // Step 1 and step 2 of the reporting rule, for a request that reached the given path.
    void reportFinished(BaseRequest& request, const DriveAPICallback& success, const DriveAPICallback& fail);
    void reportFailed(BaseRequest& request, const DriveAPICallback& fail);
};

// History and favourites send their adds and removals one item a second: a task on
// a background queue holds the client's lock across the pauses, so one call's items
// go out before the next call's, and each operation sends what is pending as a batch.
class PacedContentClient : public AccountContentClient {
public:
    // Adds that finished successfully since the last list request or final add batch.
    qint32 successAddCount() const { return m_successAddCount.load(); }
    void setSuccessAddCount(qint32 value) { m_successAddCount.store(value); }

    // The pause after each queued operation; a real one-second sleep unless replaced
    // (tests). Called on the background thread with the client's lock held.
    using PacePause = std::function<void(std::chrono::milliseconds)>;
    void setPacePause(PacePause pause);

protected:
    using RequestMaker = std::function<std::shared_ptr<BaseRequest>(qsizetype index)>;
    // Returns at once. Every operation but the last sends its batch to the forwarding
    // callbacks; the last one to the final callbacks. A zero count does nothing.
    void submitPaced(qsizetype count, RequestMaker makeRequest, DriveAPICallback forwardSuccess,
                     DriveAPICallback forwardFail, DriveAPICallback finalSuccess, DriveAPICallback finalFail);

    // The usage event of a final add batch: "%d---%d" (items, successful adds) on
    // success; "%ld---%@" (status, error text) on failure when the content is a map.
    void finishAddBatch(TrackerEventAction action, qsizetype itemCount,
                        const std::shared_ptr<DriveAPIResponse>& response, bool succeeded);

    void addSuccessfulAdd() { m_successAddCount.fetch_add(1); }

    // The add and the removal of history entries and favourites: one request per record
    // made by `makeRequest`, filled from the record, and sent paced. A final add batch
    // sends the usage event of `action` before the caller's callback.
    using APIMaker = std::function<std::shared_ptr<BaseDriveAPI>()>;
    void pacedAdd(const QVariantList& items, APIMaker makeRequest, TrackerEventAction action,
                  DriveAPICallback success, DriveAPICallback fail);
    void pacedRemove(const QVariantList& records, APIMaker makeRequest, DriveAPICallback success,
                     DriveAPICallback fail);

private:
    void pause(std::chrono::milliseconds duration);

    std::atomic<qint32> m_successAddCount{0};
    std::mutex m_clientLock;  // one add or delete call at a time
    std::mutex m_pauseMutex;
    PacePause m_pause;
};
