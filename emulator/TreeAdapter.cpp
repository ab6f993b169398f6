#include "emulator/TreeAdapter.h"

#include "emulator/ContentHost.h"

namespace fakecloud {

std::string bearerToken(const httplib::Request& req)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    return header.rfind(scheme, 0) == 0 ? header.substr(scheme.size()) : std::string();
}

std::string otherOriginOf(const FakeCloud& cloud)
{
    std::string base = cloud.advertisedBaseUrl();
    const std::string loopback = "127.0.0.1";
    const size_t at = base.find(loopback);
    if (at != std::string::npos)
        base.replace(at, loopback.size(), "localhost");
    return base;
}

bool acceptRange(const httplib::Request& req, httplib::Response& res, uint64_t size)
{
    res.status = 200;
    if (req.get_header_value("Range").empty())
        return true;
    uint64_t first = 0;
    int64_t last = -1;
    if (!contenthost::parseRange(req.get_header_value("Range"), first, last) || first >= size) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return false;
    }
    res.status = 206;
    return true;
}

void replyWithContent(const FileTree& tree, const FileTree::Node& node, const httplib::Request& req,
                      httplib::Response& res)
{
    const uint64_t size = tree.contentSize(node);
    if (acceptRange(req, res, size))
        res.set_content(tree.read(node, 0, size_t(size)), "application/octet-stream");
}

AdapterState::AdapterState(FileTree::Options options, int64_t quotaTotal)
    : tree(std::move(options)), quotaTotal(quotaTotal)
{
}

bool TokenState::acceptsToken(const std::string& token) const
{
    return !token.empty() && (tokens.count(token) > 0 || (validator && validator(token)));
}

void TokenState::addToken(const std::string& token)
{
    std::lock_guard lock(mutex);
    tokens.insert(token);
}

void TokenState::setValidator(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(mutex);
    validator = std::move(check);
}

int64_t AdapterState::used() const
{
    int64_t total = quotaUsedBase;
    for (const FileTree::Node* node : tree.descendants(tree.rootId()))
        total += node->isFolder ? 0 : node->size;
    return total;
}

TokenAdapter::TokenAdapter(std::shared_ptr<TokenState> state) : m_tokenState(std::move(state)) {}

void TokenAdapter::addAccessToken(const std::string& token)
{
    m_tokenState->addToken(token);
}

void TokenAdapter::setTokenValidator(std::function<bool(const std::string&)> validator)
{
    m_tokenState->setValidator(std::move(validator));
}

TreeAdapter::TreeAdapter(std::shared_ptr<AdapterState> state) : TokenAdapter(state), m_state(std::move(state)) {}

void TreeAdapter::setQuota(int64_t total, int64_t used)
{
    std::lock_guard lock(m_state->mutex);
    m_state->quotaTotal = total;
    m_state->quotaUsedBase = used;
}

std::string TreeAdapter::addFolder(const std::string& path)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tree.addFolderAt(path);
}

std::string TreeAdapter::addFileWithContent(const std::string& path, const std::string& bytes,
                                            const std::string& modified)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tree.addFileAt(path, 0, std::make_shared<const std::string>(bytes), modified);
}

std::optional<FileTree::Entry> TreeAdapter::entryAt(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tree.entryAt(path);
}

std::optional<ProviderEmulator::ItemFacts> TreeAdapter::describeItem(const std::string& id) const
{
    std::lock_guard lock(m_state->mutex);
    std::optional<FileTree::Entry> entry = m_state->tree.entryWithId(id);
    if (!entry && id.size() > 1 && (id[0] == 'd' || id[0] == 'f')
        && id.find_first_not_of("0123456789", 1) == std::string::npos)
        entry = m_state->tree.entryWithId(id.substr(1));
    if (!entry || entry->id == m_state->tree.rootId())
        return std::nullopt;
    return ItemFacts{entry->name, {}, entry->size, entry->isFolder};
}

std::vector<FileTree::Entry> TreeAdapter::children(const std::string& folderPath) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tree.entriesIn(folderPath);
}

std::optional<std::string> TreeAdapter::fileContent(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tree.contentAt(path);
}

} // namespace fakecloud
