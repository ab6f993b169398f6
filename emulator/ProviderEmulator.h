#pragma once
// What every provider adapter of the emulator offers besides its routes: which
// access tokens it accepts, and a way to seed its files by path. The emulator
// program and the demonstration use nothing else of a provider.

#include <cstdint>
#include <functional>
#include <optional>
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

    // What the account server reads of an item its records name by the client's id or
    // path: the name, the path to show (empty: the record keeps the id or path), the
    // size and whether it is a folder. None for an item the provider does not know.
    struct ItemFacts {
        std::string name;
        std::string path;
        int64_t size = 0;
        bool isFolder = false;
    };
    virtual std::optional<ItemFacts> describeItem(const std::string& idOrPath) const { return std::nullopt; }
};

} // namespace fakecloud
