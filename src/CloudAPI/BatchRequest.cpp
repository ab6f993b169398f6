/*
 * Runs a set of cached requests as one unit. start() registers the batch with the shared agent,
 * which keeps it alive, makes the batch the delegate of every request and starts them. Each
 * request's end arrives through requestFinished or requestFailed, is counted atomically and passed
 * to the batch delegate. The end that brings the count to the number of requests runs the matching
 * callback, clears the callbacks, runs the accessories' stop hooks and removes the batch from the
 * agent. stop() cancels instead, with no callback. The batch must be owned by a shared_ptr, since
 * start, stop and every report call shared_from_this.
 */
#include "CloudAPI/BatchRequest.h"

#include "CloudAPI/CachedRequest.h"

#include <algorithm>

// A null element also fails the cast, so any null or non-cached element yields null; an empty
// vector yields a batch with no requests.
std::shared_ptr<BatchRequest> BatchRequest::initWithRequestArray(const std::vector<std::shared_ptr<BaseRequest>>& requests)
{
    for (const auto& request : requests) {
        if (!std::dynamic_pointer_cast<CachedRequest>(request))
            return nullptr;
    }
    // Private is a private tag type, so only this factory can reach the constructor, which keeps
    // every batch inside a shared_ptr as shared_from_this needs.
    return std::make_shared<BatchRequest>(Private{}, requests);
}

BatchRequest::BatchRequest(Private, std::vector<std::shared_ptr<BaseRequest>> requests) : m_requests(std::move(requests))
{
}

// Only requests still executing are stopped; the delegate and callbacks are left as they are.
BatchRequest::~BatchRequest()
{
    for (const auto& request : m_requests) {
        if (request->isExecuting())
            request->stop();
    }
}

std::shared_ptr<BatchRequestDelegate> BatchRequest::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

void BatchRequest::setDelegate(const std::weak_ptr<BatchRequestDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

BatchRequestCompletionBlock BatchRequest::successCompletionBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_success;
}

BatchRequestCompletionBlock BatchRequest::failureCompletionBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void BatchRequest::addAccessory(const std::shared_ptr<RequestAccessory>& accessory)
{
    if (accessory)
        m_accessories.push_back(accessory);
}

std::shared_ptr<BaseRequest> BatchRequest::failedRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_failedRequest;
}

// all_of is true for an empty range, so a batch with no requests counts as coming from cache.
bool BatchRequest::isDataFromCache() const
{
    return std::all_of(m_requests.begin(), m_requests.end(), [](const std::shared_ptr<BaseRequest>& request) {
        auto cached = std::dynamic_pointer_cast<CachedRequest>(request);
        return cached && cached->isDataFromCache();
    });
}

void BatchRequest::setCompletionBlockWithSuccess(BatchRequestCompletionBlock success,
                                                 BatchRequestCompletionBlock failure)
{
    std::lock_guard lock(m_mutex);
    m_success = std::move(success);
    m_failure = std::move(failure);
}

void BatchRequest::startWithCompletionBlockWithSuccess(BatchRequestCompletionBlock success,
                                                       BatchRequestCompletionBlock failure)
{
    setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    start();
}

void BatchRequest::start()
{
    // The count is never reset, so once any request has ended the batch cannot be started again.
    if (m_finishedCount.load() > 0)
        return;
    // Taken first so the batch stays alive while its requests start.
    auto self = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        m_failedRequest.reset();
    }
    // The agent's reference keeps the batch alive, since requests hold it only as a weak delegate.
    BatchRequestAgent::sharedAgent().addBatchRequest(self);
    for (const auto& accessory : m_accessories)
        accessory->requestWillStart(*this);
    const std::weak_ptr<RequestDelegate> asDelegate = std::static_pointer_cast<RequestDelegate>(self);
    for (const auto& request : m_requests) {
        request->setDelegate(asDelegate);
        // Callbacks set on a request before it joined the batch never run.
        request->clearCompletionBlock();
        request->start();
    }
}

void BatchRequest::stop()
{
    auto self = shared_from_this();
    for (const auto& accessory : m_accessories)
        accessory->requestWillStop(*this);
    // The batch delegate is cleared first, so nothing reaches it while the requests stop.
    setDelegate({});
    for (const auto& request : m_requests)
        request->stop();
    clearCompletionBlock();
    for (const auto& accessory : m_accessories)
        accessory->requestDidStop(*this);
    BatchRequestAgent::sharedAgent().removeBatchRequest(self);
}

void BatchRequest::clearCompletionBlock()
{
    std::lock_guard lock(m_mutex);
    m_delegate.reset();
    m_success = nullptr;
    m_failure = nullptr;
}

void BatchRequest::requestFinished(const std::shared_ptr<BaseRequest>& request)
{
    requestEnded(request, true);
}

void BatchRequest::requestFailed(const std::shared_ptr<BaseRequest>& request)
{
    requestEnded(request, false);
}

void BatchRequest::requestEnded(const std::shared_ptr<BaseRequest>& request, bool succeeded)
{
    // Keeps the batch alive through the final removal from the agent, which may drop the last
    // other reference.
    auto self = shared_from_this();
    // fetch_add returns the old count: with three requests the third end reads 2, makes finished 3
    // and so is last.
    const qint64 finished = m_finishedCount.fetch_add(1) + 1;
    const bool last = finished == qint64(m_requests.size());
    // Only a failure that is also the last end is recorded; an earlier failure reaches the
    // delegate and is then forgotten, and the last end alone picks the success or failure
    // callback.
    if (last && !succeeded) {
        std::lock_guard lock(m_mutex);
        m_failedRequest = request;
    }
    if (last) {
        for (const auto& accessory : m_accessories)
            accessory->requestWillStop(*this);
    }
    if (auto target = delegate()) {
        if (succeeded)
            target->batchRequestFinished(request);
        else
            target->batchRequestFailed(request);
    }
    if (!last)
        return;
    // The callback is copied out under the lock and runs without it, so it may call back into the
    // batch.
    if (auto callback = succeeded ? successCompletionBlock() : failureCompletionBlock())
        callback(self);
    clearCompletionBlock();
    for (const auto& accessory : m_accessories)
        accessory->requestDidStop(*this);
    BatchRequestAgent::sharedAgent().removeBatchRequest(self);
}

BatchRequestAgent& BatchRequestAgent::sharedAgent()
{
    // Allocated once and never deleted, so no destructor runs for it at exit.
    static BatchRequestAgent* agent = new BatchRequestAgent;
    return *agent;
}

void BatchRequestAgent::addBatchRequest(const std::shared_ptr<BatchRequest>& batch)
{
    std::lock_guard lock(m_mutex);
    // Duplicates are ignored, so a batch registered twice is held once.
    if (std::find(m_batches.begin(), m_batches.end(), batch) == m_batches.end())
        m_batches.push_back(batch);
}

void BatchRequestAgent::removeBatchRequest(const std::shared_ptr<BatchRequest>& batch)
{
    // Declared before the guard, so it is destroyed after the mutex is released and the batch's
    // destructor, which stops its requests, runs outside the agent's lock.
    std::shared_ptr<BatchRequest> released;  // dropped outside the lock
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_batches.begin(), m_batches.end(), batch);
    if (it != m_batches.end()) {
        released = *it;
        m_batches.erase(it);
    }
}

std::vector<std::shared_ptr<BatchRequest>> BatchRequestAgent::requestArray() const
{
    std::lock_guard lock(m_mutex);
    return m_batches;
}
