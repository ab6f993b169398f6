#pragma once
// What the provider adapters share: the lock of their state and the tokens they accept
// (TokenState, TokenAdapter); for those that keep their files as a FileTree seeded by
// path, the tree and space figures too (AdapterState, TreeAdapter); and routes whose
// handler runs on the state under its lock (routeOnState).

#include "emulator/FakeCloud.h"
#include "emulator/FileTree.h"
#include "emulator/ProviderEmulator.h"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fakecloud {

// The token of "Authorization: Bearer <token>"; empty without one.
std::string bearerToken(const httplib::Request& req);

// The status of a download of `size` bytes: 200, 206 for a "Range" (the server library
// cuts it out of the whole body and writes "Content-Range"), or 416 with "Content-Range"
// for one it cannot serve, for which it answers false.
bool acceptRange(const httplib::Request& req, httplib::Response& res, uint64_t size);
// The emulator's base address under another host name ("localhost" for "127.0.0.1"): a
// content host of another origin than the API.
std::string otherOriginOf(const FakeCloud& cloud);
// A file's bytes as a download host answers them, by acceptRange.
void replyWithContent(const FileTree& tree, const FileTree::Node& node, const httplib::Request& req,
                      httplib::Response& res);

struct TokenState {
    virtual ~TokenState() = default;

    std::mutex mutex;
    std::set<std::string> tokens;
    std::function<bool(const std::string&)> validator;

    // Under the lock: a token added, or one the validator takes (never an empty one).
    bool acceptsToken(const std::string& token) const;
    // Each takes the lock.
    void addToken(const std::string& token);
    void setValidator(std::function<bool(const std::string&)> check);
};

struct AdapterState : TokenState {
    AdapterState(FileTree::Options options, int64_t quotaTotal);

    FileTree tree;
    int64_t quotaTotal;
    int64_t quotaUsedBase = 0;

    // The bytes of every file plus the used bytes set besides them.
    int64_t used() const;
    bool fits(int64_t bytes) const { return used() + bytes <= quotaTotal; }
};

class TokenAdapter : public ProviderEmulator {
public:
    void addAccessToken(const std::string& token);
    void setTokenValidator(std::function<bool(const std::string& token)> validator) override;

protected:
    explicit TokenAdapter(std::shared_ptr<TokenState> state);
    const std::shared_ptr<TokenState>& tokenState() const { return m_tokenState; }

private:
    std::shared_ptr<TokenState> m_tokenState;
};

class TreeAdapter : public TokenAdapter {
public:
    // Space: total and used bytes besides the files.
    void setQuota(int64_t total, int64_t used);

    std::string addFolder(const std::string& path) override;
    std::string addFileWithContent(const std::string& path, const std::string& bytes,
                                   const std::string& modified = "2019-05-06T07:08:09Z") override;
    std::optional<FileTree::Entry> entryAt(const std::string& path) const;
    // By the tree's id (a "d" or "f" before a number names the number).
    std::optional<ItemFacts> describeItem(const std::string& id) const override;
    std::vector<FileTree::Entry> children(const std::string& folderPath) const;
    std::optional<std::string> fileContent(const std::string& path) const;

protected:
    explicit TreeAdapter(std::shared_ptr<AdapterState> state);
    const std::shared_ptr<AdapterState>& state() const { return m_state; }

private:
    std::shared_ptr<AdapterState> m_state;
};

template <class State>
using StateBody = std::function<void(State&, const httplib::Request&, httplib::Response&)>;

// Registers a route whose body runs on the adapter's state under its lock once `admit`
// (when given) let the call through; 503 once the adapter has gone.
template <class State>
void routeOnState(FakeCloud& cloud, const std::string& method, const std::string& pattern,
                  const std::weak_ptr<State>& weak,
                  std::function<bool(State&, const httplib::Request&, httplib::Response&)> admit, StateBody<State> body)
{
    cloud.route(method, pattern, [weak, admit, body](const httplib::Request& req, httplib::Response& res) {
        auto state = weak.lock();
        if (!state) {
            res.status = 503;
            return;
        }
        std::lock_guard lock(state->mutex);
        if (admit && !admit(*state, req, res))
            return;
        body(*state, req, res);
    });
}

} // namespace fakecloud
