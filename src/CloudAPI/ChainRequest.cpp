/*
 * Runs a chain's requests one at a time, in the order added, by making the chain the delegate of
 * each request it starts. On each finish, that request's callback runs and the next request
 * starts. When none is left, or one fails, the accessories and the chain's delegate are told.
 * m_nextRequestIndex counts requests already started, so the running one sits at that index minus
 * one. The shared agent holds a strong reference to each started chain until it is removed,
 * keeping the chain alive while its requests run.
 */
#include "CloudAPI/ChainRequest.h"

#include <algorithm>

std::shared_ptr<ChainRequest> ChainRequest::init()
{
    // The Private tag limits construction to this factory, so every chain lives in a shared_ptr,
    // which shared_from_this needs later.
    return std::make_shared<ChainRequest>(Private{});
}

void ChainRequest::addAccessory(const std::shared_ptr<RequestAccessory>& accessory)
{
    if (accessory)
        m_accessories.push_back(accessory);
}

void ChainRequest::addRequest(const std::shared_ptr<BaseRequest>& request, ChainCallback callback)
{
    if (!request)
        return;
    m_requests.push_back(request);
    // An empty callback fills the slot of a missing one, so m_callbacks stays the same length as
    // m_requests and one index serves both.
    m_callbacks.push_back(callback ? std::move(callback) : ChainCallback([](auto&, auto&) {}));
}

void ChainRequest::start()
{
    // The counter never goes back to 0, so a second start, even after stop, does nothing.
    if (m_nextRequestIndex > 0 || m_requests.empty())
        return;
    for (const auto& accessory : m_accessories)
        accessory->requestWillStart(*this);
    startNextRequest();
    // The chain is registered only after its first request has been started.
    ChainRequestAgent::sharedAgent().addChainRequest(shared_from_this());
}

bool ChainRequest::startNextRequest()
{
    if (m_nextRequestIndex >= m_requests.size())
        return false;
    const auto request = m_requests[m_nextRequestIndex];
    ++m_nextRequestIndex;
    request->setDelegate(std::static_pointer_cast<RequestDelegate>(shared_from_this()));
    request->clearCompletionBlock();
    request->start();
    return true;
}

void ChainRequest::requestFinished(const std::shared_ptr<BaseRequest>& request)
{
    auto self = shared_from_this();
    // Example: start launches request 0 and sets the counter to 1. Its finish uses index 0 and
    // starts request 1, which makes the counter 2.
    const size_t index = m_nextRequestIndex - 1;
    if (index < m_callbacks.size())
        m_callbacks[index](self, request);
    if (startNextRequest())
        return;
    for (const auto& accessory : m_accessories)
        accessory->requestWillStop(*this);
    // Removal from the agent happens only inside this branch, so a chain whose delegate is gone
    // stays held by the agent.
    if (auto target = delegate()) {
        target->chainRequestFinished(self);
        ChainRequestAgent::sharedAgent().removeChainRequest(self);
    }
    for (const auto& accessory : m_accessories)
        accessory->requestDidStop(*this);
}

void ChainRequest::requestFailed(const std::shared_ptr<BaseRequest>& request)
{
    auto self = shared_from_this();
    for (const auto& accessory : m_accessories)
        accessory->requestWillStop(*this);
    if (auto target = delegate()) {
        // The request that failed is passed on, and no later request in the chain is started.
        target->chainRequestFailed(self, request);
        ChainRequestAgent::sharedAgent().removeChainRequest(self);
    }
    for (const auto& accessory : m_accessories)
        accessory->requestDidStop(*this);
}

void ChainRequest::stop()
{
    auto self = shared_from_this();
    for (const auto& accessory : m_accessories)
        accessory->requestWillStop(*this);
    // Only the running request is stopped. Once the lists are cleared, a late finish finds no
    // callback and startNextRequest returns false.
    if (m_nextRequestIndex > 0 && m_nextRequestIndex - 1 < m_requests.size())
        m_requests[m_nextRequestIndex - 1]->stop();
    m_requests.clear();
    m_callbacks.clear();
    ChainRequestAgent::sharedAgent().removeChainRequest(self);
    for (const auto& accessory : m_accessories)
        accessory->requestDidStop(*this);
}

ChainRequestAgent& ChainRequestAgent::sharedAgent()
{
    // The agent is allocated once and never deleted, so it stays usable during static destruction.
    static ChainRequestAgent* agent = new ChainRequestAgent;
    return *agent;
}

void ChainRequestAgent::addChainRequest(const std::shared_ptr<ChainRequest>& chain)
{
    std::lock_guard lock(m_mutex);
    // Adding a chain already held has no effect.
    if (std::find(m_chains.begin(), m_chains.end(), chain) == m_chains.end())
        m_chains.push_back(chain);
}

void ChainRequestAgent::removeChainRequest(const std::shared_ptr<ChainRequest>& chain)
{
    // Locals die in reverse order, so this reference is dropped after lock_guard unlocks. A chain
    // whose last owner was the agent is therefore destroyed without the mutex held.
    std::shared_ptr<ChainRequest> released;  // dropped outside the lock
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_chains.begin(), m_chains.end(), chain);
    if (it != m_chains.end()) {
        released = *it;
        m_chains.erase(it);
    }
}

std::vector<std::shared_ptr<ChainRequest>> ChainRequestAgent::requestArray() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets a copy made under the lock, unaffected by later adds or removes.
    return m_chains;
}
