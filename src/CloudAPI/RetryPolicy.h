#pragma once
// A provider's word on a reply that might be worth sending again: whether the same
// request may go again (a transient reply) and how long the service asked to wait.
// Each provider has its own; the mechanism that acts on it (growing pauses, limits)
// is shared (BaseDriveAPI::retryDelayForReply).

#include "CloudAPI/BaseRequest.h"

#include <QByteArray>

#include <chrono>
#include <optional>

class ProviderRetryPolicy {
public:
    virtual ~ProviderRetryPolicy() = default;
    // Called on the network thread for every reply that reached the HTTP layer.
    virtual bool isTransient(const HTTPURLResponse& response, const QByteArray& body) const = 0;
    // The pause the service asked for: the "Retry-After" header in whole seconds unless
    // the provider says otherwise; none when it named none.
    virtual std::optional<std::chrono::milliseconds> requestedDelay(const HTTPURLResponse& response,
                                                                    const QByteArray& body) const;
};
