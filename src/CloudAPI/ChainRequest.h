/*
 * Declares a chain and a process-wide agent that holds running chains. The chain is built only
 * through init, so it always lives in a shared_ptr, and it acts as the RequestDelegate of its own
 * requests. A weakly held delegate learns once either that the chain finished or which request
 * failed. Accessories are told before the chain starts and around its end. Each callback receives
 * the chain and the request that just finished.
 */
#pragma once
// A chain runs requests one after another: each success runs that request's
// callback and starts the next; the first failure ends the chain.

#include "CloudAPI/BaseRequest.h"

#include <memory>
#include <mutex>
#include <vector>

class ChainRequestDelegate {
public:
    virtual ~ChainRequestDelegate() = default;
    // Both hooks default to doing nothing, so a delegate overrides only the outcome it cares
    // about.
    virtual void chainRequestFinished(const std::shared_ptr<ChainRequest>& chain) {}
    virtual void chainRequestFailed(const std::shared_ptr<ChainRequest>& chain,
                                    const std::shared_ptr<BaseRequest>& failedBaseRequest) {}
};

using ChainCallback =
    std::function<void(const std::shared_ptr<ChainRequest>& chain, const std::shared_ptr<BaseRequest>& request)>;

class ChainRequest : public RequestDelegate, public std::enable_shared_from_this<ChainRequest> {
    // Only members can name this tag, yet make_shared inside init can still reach the public
    // constructor.
    struct Private {};

public:
    static std::shared_ptr<ChainRequest> init();
    explicit ChainRequest(Private) {}

    // Holding the delegate weakly keeps the chain from extending its life, and lock yields null
    // once it is gone.
    std::shared_ptr<ChainRequestDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<ChainRequestDelegate>& delegate) { m_delegate = delegate; }
    const std::vector<std::shared_ptr<RequestAccessory>>& requestAccessories() const { return m_accessories; }
    void addAccessory(const std::shared_ptr<RequestAccessory>& accessory);

    void addRequest(const std::shared_ptr<BaseRequest>& request, ChainCallback callback = nullptr);
    // This list is empty after stop.
    const std::vector<std::shared_ptr<BaseRequest>>& requestArray() const { return m_requests; }

    void start();
    void stop();

    void requestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void requestFailed(const std::shared_ptr<BaseRequest>& request) override;

private:
    bool startNextRequest();

    std::weak_ptr<ChainRequestDelegate> m_delegate;
    std::vector<std::shared_ptr<RequestAccessory>> m_accessories;
    std::vector<std::shared_ptr<BaseRequest>> m_requests;
    std::vector<ChainCallback> m_callbacks;
    // Counts requests started so far: 0 before start, and at most the number of requests.
    size_t m_nextRequestIndex = 0;
};

// Keeps running chains alive until they end.
class ChainRequestAgent {
public:
    static ChainRequestAgent& sharedAgent();
    void addChainRequest(const std::shared_ptr<ChainRequest>& chain);
    void removeChainRequest(const std::shared_ptr<ChainRequest>& chain);
    std::vector<std::shared_ptr<ChainRequest>> requestArray() const;

private:
    ChainRequestAgent() = default;
    // The mutex is mutable so the const requestArray can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ChainRequest>> m_chains;
};
