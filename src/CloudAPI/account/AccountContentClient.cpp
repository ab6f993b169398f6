/*
 * Sends account-server requests and turns their outcomes into callbacks, either singly or as a
 * batch, and paces the history and favourites adds and removals. Single and batch sends hold the
 * client weakly, so a reply that arrives after the client is gone is dropped. Both classify the
 * deciding request, then call success with its data, call fail with a classified failure, or, on a
 * refused token, broadcast the end of the session. The paced path runs as a global dispatch task
 * that holds m_clientLock. It feeds requests into a shared pending list and queues serial
 * operations, each of which sends whatever is pending as one batch.
 */
#include "CloudAPI/account/AccountContentClient.h"

#include "CloudAPI/DriveResponseClassifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <spdlog/spdlog.h>

#include <thread>

// ---------------------------------------------------------------------------
// Reporting

void AccountContentClient::reportFinished(BaseRequest& request, const DriveAPICallback& success,
                                          const DriveAPICallback& fail)
{
    // The inherited checker does the classification. Only Success reaches success, which gets the
    // raw reply bytes, the class and the HTTP status.
    const DriveResponseCode code = checkResponseTypeWithSuccess(request);
    if (code == DriveResponseCode::Success) {
        if (success)
            success(DriveAPIResponse::initWithResponseData(request.responseData(), code, request.responseStatusCode()));
        return;
    }
    if (fail)
        fail(DriveResponseClassifier::failureResponse(request, code));
}

void AccountContentClient::reportFailed(BaseRequest& request, const DriveAPICallback& fail)
{
    const DriveResponseCode code = checkResponseTypeWithFailed(request);
    // Only the failure path broadcasts. A TokenInvalid class returned by
    // checkResponseTypeWithSuccess in reportFinished still goes to fail.
    if (code == DriveResponseCode::TokenInvalid) {
        // The session ends on this broadcast; the caller hears nothing more.
        responseUserTokenInvalidWithNotify();
        return;
    }
    if (fail)
        fail(DriveResponseClassifier::failureResponse(request, code));
}

void AccountContentClient::sendSingleRequest(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                                             DriveAPICallback fail)
{
    // A null request is ignored without calling either callback.
    if (!request)
        return;
    // The callbacks capture a weak pointer so that a pending reply does not keep the client alive.
    // The cast back assumes this drive is the AccountContentClient that sent the request.
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    request->startWithCompletionBlockWithSuccess(
        [weak, success, fail](const std::shared_ptr<BaseRequest>& finished) {
            if (auto self = std::static_pointer_cast<AccountContentClient>(weak.lock()))
                self->reportFinished(*finished, success, fail);
        },
        [weak, fail](const std::shared_ptr<BaseRequest>& failed) {
            if (auto self = std::static_pointer_cast<AccountContentClient>(weak.lock()))
                self->reportFailed(*failed, fail);
        });
}

void AccountContentClient::sendBatchRequest(const DriveRequestList& requests, bool asDelegate,
                                            DriveAPICallback success, DriveAPICallback fail,
                                            BatchOutcomeObserver observer)
{
    if (requests.empty())
        return;
    auto batch = BatchRequest::initWithRequestArray(requests);
    // A null batch means the request list could not form a batch. The error is logged and no
    // callback runs.
    if (!batch) {
        spdlog::error("An account request cannot join a batch");
        return;
    }
    auto self = std::static_pointer_cast<AccountContentClient>(shared_from_this());
    // The delegate is held weakly, so the per-request hooks stop once the client is destroyed.
    if (asDelegate)
        batch->setDelegate(std::weak_ptr<BatchRequestDelegate>(std::static_pointer_cast<BatchRequestDelegate>(self)));
    const std::weak_ptr<AccountContentClient> weak = self;
    batch->startWithCompletionBlockWithSuccess(
        [weak, success, fail, observer](const std::shared_ptr<BatchRequest>& finished) {
            auto client = weak.lock();
            if (!client || finished->requestArray().empty())
                return;
            // On the success path the last request in the list decides, whatever the earlier ones
            // returned.
            BaseRequest& last = *finished->requestArray().back();
            const DriveResponseCode code = client->checkResponseTypeWithSuccess(last);
            // The observer sees the deciding request and its class before any callback runs,
            // including when the class is not Success.
            if (observer)
                observer(last, true, code);
            if (code == DriveResponseCode::Success) {
                if (success)
                    success(DriveAPIResponse::initWithResponseData(last.responseData(), code,
                                                                   last.responseStatusCode()));
            } else if (fail) {
                fail(DriveResponseClassifier::failureResponse(last, code));
            }
        },
        [weak, fail, observer](const std::shared_ptr<BatchRequest>& finished) {
            auto client = weak.lock();
            const auto failed = finished->failedRequest();
            if (!client || !failed)
                return;
            const DriveResponseCode code = client->checkResponseTypeWithFailed(*failed);
            // On this path the observer is told even of a TokenInvalid class, before the broadcast
            // that ends the call with no callback.
            if (observer)
                observer(*failed, false, code);
            if (code == DriveResponseCode::TokenInvalid) {
                client->responseUserTokenInvalidWithNotify();
                return;
            }
            if (fail)
                fail(DriveResponseClassifier::failureResponse(*failed, code));
        });
}

std::optional<QVariantMap> AccountContentClient::replyObject(const BaseRequest& request)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.responseData(), &error);
    // A parse error yields nothing, and so does valid JSON whose top level is an array or a
    // scalar.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

// ---------------------------------------------------------------------------
// Paced submission

namespace {

// Requests waiting for the next operation; appending and taking exclude each other.
struct PendingRequests {
    std::mutex mutex;
    DriveRequestList requests;

    // Returns how many requests are held after the append. A null request is not stored, but the
    // count is still returned, so the caller sees how many are waiting.
    size_t append(std::shared_ptr<BaseRequest> request)
    {
        std::lock_guard lock(mutex);
        if (request)
            requests.push_back(std::move(request));
        return requests.size();
    }
    // Swapping under the lock empties the list in one step. A request appended at the same time
    // goes either into this batch or a later one.
    DriveRequestList take()
    {
        std::lock_guard lock(mutex);
        DriveRequestList taken;
        taken.swap(requests);
        return taken;
    }
};

} // namespace

void PacedContentClient::setPacePause(PacePause pause)
{
    std::lock_guard lock(m_pauseMutex);
    m_pause = std::move(pause);
}

void PacedContentClient::pause(std::chrono::milliseconds duration)
{
    // The hook is copied under the mutex and called outside it, so setPacePause is not blocked for
    // the length of a pause.
    PacePause hook;
    {
        std::lock_guard lock(m_pauseMutex);
        hook = m_pause;
    }
    if (hook)
        hook(duration);
    else
        std::this_thread::sleep_for(duration);
}

void PacedContentClient::submitPaced(qsizetype count, RequestMaker makeRequest, DriveAPICallback forwardSuccess,
                                     DriveAPICallback forwardFail, DriveAPICallback finalSuccess,
                                     DriveAPICallback finalFail)
{
    if (count <= 0 || !makeRequest)
        return;
    auto self = std::static_pointer_cast<PacedContentClient>(shared_from_this());
    Dispatch::dispatchGlobal([self, count, makeRequest = std::move(makeRequest),
                              forwardSuccess = std::move(forwardSuccess), forwardFail = std::move(forwardFail),
                              finalSuccess = std::move(finalSuccess), finalFail = std::move(finalFail)] {
        // Held for the whole loop, pauses included, so a second paced call's task waits until
        // every request of this call has been made and queued.
        std::lock_guard lock(self->m_clientLock);
        auto pending = std::make_shared<PendingRequests>();
        // One operation at a time; it outlives this task while operations remain.
        auto queue = OperationQueue::create(QStringLiteral("paced account requests"), 1);
        // Trace for count 3. Index 0 holds 1 request, queues a forwarding operation, then pauses.
        // If that operation has already taken its request, index 1 also holds 1 and gets its own
        // operation. If not, held is 2 and index 1 rides along with index 0, with no new operation
        // and no pause. Index 2 is last, so it always queues the final operation, which sends
        // whatever is still pending.
        for (qsizetype index = 0; index < count; ++index) {
            const size_t held = pending->append(makeRequest(index));
            const bool last = index + 1 == count;
            // An operation already queued will take this request with the ones before it.
            if (held != 1 && !last)
                continue;
            if (last) {
                queue->addOperationWithBlock([self, pending, finalSuccess, finalFail] {
                    const DriveRequestList taken = pending->take();
                    // If earlier operations already took every request, the final operation sends
                    // nothing and the final callbacks do not run.
                    if (!taken.empty())
                        self->batchRequestArray(taken, finalSuccess, finalFail);
                });
            } else {
                queue->addOperationWithBlock([self, pending, forwardSuccess, forwardFail] {
                    const DriveRequestList taken = pending->take();
                    if (!taken.empty())
                        self->batchRequestArray(taken, forwardSuccess, forwardFail);
                });
            }
            self->pause(std::chrono::seconds(1));
        }
    });
}

void PacedContentClient::finishAddBatch(TrackerEventAction action, qsizetype itemCount,
                                        const std::shared_ptr<DriveAPIResponse>& response, bool succeeded)
{
    // Example: 3 items with 2 adds counted gives "3---2". The counter is reset on both paths.
    if (succeeded) {
        const QString parameter = QStringLiteral("%1---%2").arg(itemCount).arg(m_successAddCount.load());
        m_successAddCount.store(0);
        UsageTracker::event(TrackerEventCategory::CloudOperate, action, TrackerLabelKind::Success, parameter, 0,
                            UsageTracker::getCustomDictionary());
        return;
    }
    m_successAddCount.store(0);
    // A failure whose content is not a map sends no usage event. Example: status 500 gives
    // "500---" followed by the errorMessage text.
    if (!response || response->content().metaType().id() != QMetaType::QVariantMap)
        return;
    const QString parameter = QStringLiteral("%1---%2")
                                  .arg(response->statusCode())
                                  .arg(response->content().toMap().value(QStringLiteral("errorMessage")).toString());
    UsageTracker::event(TrackerEventCategory::CloudOperate, action, TrackerLabelKind::Failed, parameter, 0,
                        UsageTracker::getCustomDictionary());
}

void PacedContentClient::pacedAdd(const QVariantList& items, APIMaker makeRequest, TrackerEventAction action,
                                  DriveAPICallback success, DriveAPICallback fail)
{
    if (items.isEmpty() || !makeRequest)
        return;
    // The token is read once, on the calling thread. Every request of this call carries that
    // token, even if it changes before the paced task makes the requests.
    const QString token = userLoginToken();
    const qsizetype count = items.size();
    auto maker = [items, makeRequest, token](qsizetype index) -> std::shared_ptr<BaseRequest> {
        const QVariantMap record = items.at(index).toMap();
        auto request = makeRequest();
        // An absent albumID becomes an empty string rather than a missing argument.
        const QString albumID = record.contains(QStringLiteral("albumID"))
                                    ? record.value(QStringLiteral("albumID")).toString()
                                    : QString();
        request->initWithDriveID(record.value(QStringLiteral("driveID")).toString(),
                                 record.value(QStringLiteral("itemIDOrPath")).toString(),
                                 record.value(QStringLiteral("isFolder")).toBool(), albumID, token);
        return request;
    };
    // With the weak capture, once the client is gone the usage event is skipped but the caller's
    // callback still runs.
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    auto finalSuccess = [weak, count, action, success](const std::shared_ptr<DriveAPIResponse>& response) {
        if (auto self = std::static_pointer_cast<PacedContentClient>(weak.lock()))
            self->finishAddBatch(action, count, response, true);
        if (success)
            success(response);
    };
    auto finalFail = [weak, count, action, fail](const std::shared_ptr<DriveAPIResponse>& response) {
        if (auto self = std::static_pointer_cast<PacedContentClient>(weak.lock()))
            self->finishAddBatch(action, count, response, false);
        if (fail)
            fail(response);
    };
    // Intermediate batches go straight to the caller's callbacks, so success or fail can be called
    // once per batch. Only the last batch passes through finishAddBatch.
    submitPaced(count, maker, success, fail, finalSuccess, finalFail);
}

void PacedContentClient::pacedRemove(const QVariantList& records, APIMaker makeRequest, DriveAPICallback success,
                                     DriveAPICallback fail)
{
    if (records.isEmpty() || !makeRequest)
        return;
    const QString token = userLoginToken();
    auto maker = [records, makeRequest, token](qsizetype index) -> std::shared_ptr<BaseRequest> {
        const QVariantMap record = records.at(index).toMap();
        auto request = makeRequest();
        request->initWithCollectionID(record.value(QStringLiteral("collectionOrShareID")).toString(),
                                      record.value(QStringLiteral("itemOrPath")).toString(), token);
        return request;
    };
    // Removals use the caller's callbacks for every batch, the last one included, and send no
    // usage event.
    submitPaced(records.size(), maker, success, fail, success, fail);
}
