#pragma once
// A batch runs several requests at once. Every request runs to its end; each end is
// reported to the batch delegate with that request, and the request that ends last
// decides the one overall outcome. Batches are driven on the main queue by the
// reports of their requests.

#include "CloudAPI/BaseRequest.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class BatchRequestDelegate {
public:
    virtual ~BatchRequestDelegate() = default;
    virtual void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) {}
    virtual void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) {}
};

using BatchRequestCompletionBlock = std::function<void(const std::shared_ptr<BatchRequest>& batch)>;

class BatchRequest : public RequestDelegate, public std::enable_shared_from_this<BatchRequest> {
    struct Private {};

public:
    // Nothing when an element is missing or is not a CachedRequest.
    static std::shared_ptr<BatchRequest> initWithRequestArray(const std::vector<std::shared_ptr<BaseRequest>>& requests);
    BatchRequest(Private, std::vector<std::shared_ptr<BaseRequest>> requests);
    ~BatchRequest() override;

    const std::vector<std::shared_ptr<BaseRequest>>& requestArray() const { return m_requests; }

    std::shared_ptr<BatchRequestDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<BatchRequestDelegate>& delegate);
    BatchRequestCompletionBlock successCompletionBlock() const;
    BatchRequestCompletionBlock failureCompletionBlock() const;

    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    const std::vector<std::shared_ptr<RequestAccessory>>& requestAccessories() const { return m_accessories; }
    void addAccessory(const std::shared_ptr<RequestAccessory>& accessory);

    // The request whose failure ended the batch; unset otherwise.
    std::shared_ptr<BaseRequest> failedRequest() const;
    qint64 finishedCount() const { return m_finishedCount.load(); }
    qint64 getFinishedCount() const { return finishedCount(); }
    bool isDataFromCache() const;

    void setCompletionBlockWithSuccess(BatchRequestCompletionBlock success, BatchRequestCompletionBlock failure);
    void startWithCompletionBlockWithSuccess(BatchRequestCompletionBlock success, BatchRequestCompletionBlock failure);
    // Does nothing once any request of the batch has ended.
    void start();
    // Stops every request; nothing is reported.
    void stop();
    // Clears the delegate and both callbacks.
    void clearCompletionBlock();

    void requestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void requestFailed(const std::shared_ptr<BaseRequest>& request) override;

private:
    void requestEnded(const std::shared_ptr<BaseRequest>& request, bool succeeded);

    std::vector<std::shared_ptr<BaseRequest>> m_requests;
    mutable std::mutex m_mutex;  // guards the delegate, the callbacks and failedRequest
    std::weak_ptr<BatchRequestDelegate> m_delegate;
    BatchRequestCompletionBlock m_success;
    BatchRequestCompletionBlock m_failure;
    std::shared_ptr<BaseRequest> m_failedRequest;
    qint64 m_tag = 0;
    std::vector<std::shared_ptr<RequestAccessory>> m_accessories;
    std::atomic<qint64> m_finishedCount{0};
};

// Keeps running batches alive until they end.
class BatchRequestAgent {
public:
    static BatchRequestAgent& sharedAgent();
    void addBatchRequest(const std::shared_ptr<BatchRequest>& batch);
    void removeBatchRequest(const std::shared_ptr<BatchRequest>& batch);
    std::vector<std::shared_ptr<BatchRequest>> requestArray() const;

private:
    BatchRequestAgent() = default;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<BatchRequest>> m_batches;
};
