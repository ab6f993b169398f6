#pragma once
// Which Dropbox replies are worth sending again: a refusal because the account is busy
// with other writes (HTTP 409 or 429 with {"error": {"reason": {".tag":
// "too_many_write_operations"}}}), after the "Retry-After" the reply names.

#include "CloudAPI/RetryPolicy.h"

#include <memory>

class DropboxRetryPolicy : public ProviderRetryPolicy {
public:
    static std::shared_ptr<const DropboxRetryPolicy> shared();
    bool isTransient(const HTTPURLResponse& response, const QByteArray& body) const override;
};
