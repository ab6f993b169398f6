#pragma once
// What every provider adapter of the emulator offers besides its routes: which
// access tokens it accepts, and a way to seed its files by path. The emulator
// program and the demonstration use nothing else of a provider.

#include <functional>
#include <string>

namespace fakecloud {

class ProviderEmulator {
public:
    virtual ~ProviderEmulator() = default;

    // Decides which bearer tokens the provider's routes accept.
    virtual void setTokenValidator(std::function<bool(const std::string& token)> validator) = 0;

    // Paths start with "/" below the drive's root; missing parent folders are made.
    // Each returns the new item's id (empty when a file stands in the way).
    virtual std::string addFolder(const std::string& path) = 0;
    virtual std::string addFileWithContent(const std::string& path, const std::string& bytes,
                                           const std::string& modified) = 0;

    // Who the provider's account belongs to, where its API tells.
    virtual void setOwner(const std::string& displayName, const std::string& email) {}
};

} // namespace fakecloud
