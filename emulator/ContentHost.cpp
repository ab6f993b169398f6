#include "emulator/ContentHost.h"

#include <httplib.h>

#include <openssl/evp.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace contenthost {

namespace detail {

class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(m_ctx); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const char* data, size_t length) { EVP_DigestUpdate(m_ctx, data, length); }
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_ctx, digest, &length);
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < length; ++i) {
            out.push_back(digits[digest[i] >> 4]);
            out.push_back(digits[digest[i] & 15]);
        }
        return out;
    }

private:
    EVP_MD_CTX* m_ctx;
};

} // namespace detail

using detail::Sha256;

namespace {

// A prime-sized pattern, so that piece boundaries never line up with it.
constexpr size_t kPatternSize = 65521;

const std::vector<char>& patternFor(uint32_t seed)
{
    static std::mutex lock;
    static std::map<uint32_t, std::shared_ptr<std::vector<char>>> patterns;
    std::lock_guard guard(lock);
    auto& slot = patterns[seed];
    if (!slot) {
        slot = std::make_shared<std::vector<char>>(kPatternSize);
        uint64_t x = 0x9E3779B97F4A7C15ull ^ (uint64_t(seed) * 0xBF58476D1CE4E5B9ull);
        for (size_t i = 0; i < kPatternSize; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            (*slot)[i] = char(x >> 24);
        }
    }
    return *slot;
}

std::string json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string errorBody(const std::string& error)
{
    return json(QJsonObject{{"error", QString::fromStdString(error)}});
}

// "bytes a-b/total", "bytes */total"; total -1 for "*".
bool parseContentRange(const std::string& header, int64_t& first, int64_t& last, int64_t& total)
{
    if (header.rfind("bytes ", 0) != 0)
        return false;
    const std::string spec = header.substr(6);
    const auto slash = spec.find('/');
    if (slash == std::string::npos)
        return false;
    const std::string range = spec.substr(0, slash);
    const std::string totalText = spec.substr(slash + 1);
    try {
        total = totalText == "*" ? -1 : int64_t(std::stoll(totalText));
        if (range == "*") {
            first = -1;
            last = -1;
            return true;
        }
        const auto dash = range.find('-');
        if (dash == std::string::npos)
            return false;
        first = std::stoll(range.substr(0, dash));
        last = std::stoll(range.substr(dash + 1));
    } catch (...) {
        return false;
    }
    return last >= first;
}

} // namespace

bool parseRange(const std::string& header, uint64_t& first, int64_t& last)
{
    if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos)
        return false;
    const std::string spec = header.substr(6);
    const auto dash = spec.find('-');
    if (dash == std::string::npos || dash == 0)
        return false;
    try {
        first = std::stoull(spec.substr(0, dash));
        last = dash + 1 < spec.size() ? int64_t(std::stoll(spec.substr(dash + 1))) : -1;
    } catch (...) {
        return false;
    }
    return true;
}

void generate(uint32_t seed, uint64_t offset, char* out, size_t length)
{
    const std::vector<char>& pattern = patternFor(seed);
    size_t pos = size_t(offset % kPatternSize);
    while (length > 0) {
        const size_t n = std::min(length, kPatternSize - pos);
        std::memcpy(out, pattern.data() + pos, n);
        out += n;
        length -= n;
        pos = 0;
    }
}

std::string generatedDigest(uint32_t seed, uint64_t size)
{
    Sha256 sha;
    std::vector<char> buffer(1 << 20);
    for (uint64_t offset = 0; offset < size;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), size - offset));
        generate(seed, offset, buffer.data(), n);
        sha.update(buffer.data(), n);
        offset += n;
    }
    return sha.hex();
}

std::string sha256Hex(const std::string& bytes)
{
    Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.hex();
}

struct ContentHost::Blob {
    std::shared_ptr<const std::string> bytes;  // stored content, or
    uint64_t generatedSize = 0;                // generated content of this size
    uint32_t seed = 0;
    bool generated = false;
    uint64_t version = 0;                      // a new one for every content stored

    // A strong entity tag and a modification time that both change with the content.
    std::string etag() const { return "\"v" + std::to_string(version) + "-" + std::to_string(size()) + "\""; }
    std::string lastModified() const
    {
        // One second per stored version after a fixed day, so that two versions never
        // share a date.
        const std::time_t when = std::time_t(1704067200) + std::time_t(version);
        std::tm parts{};
        gmtime_r(&when, &parts);
        char text[64];
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        return text;
    }

    uint64_t size() const { return generated ? generatedSize : bytes->size(); }
    void read(uint64_t offset, char* out, size_t length) const
    {
        if (generated)
            generate(seed, offset, out, length);
        else
            std::memcpy(out, bytes->data() + offset, length);
    }
};

struct ContentHost::Session {
    std::string name;
    int64_t received = 0;
    std::string bytes;
    std::unique_ptr<Sha256> sha = std::make_unique<Sha256>();
};

struct ContentHost::Shared {
    mutable std::mutex lock;
    std::map<std::string, Blob> blobs;
    std::map<std::string, DownloadFault> faults;
    std::map<std::string, UploadRecord> uploads;
    std::map<std::string, std::shared_ptr<Session>> sessions;
    bool ignoreRange = false;
    bool ignoreIfRange = false;
    bool sendETag = true;
    bool keepUploads = true;
    uint64_t nextVersion = 0;
    int chunks = 0;
    std::atomic<uint64_t> nextSession{1};

    // Stores a blob under the lock, as a new version of its name.
    void store(const std::string& name, Blob blob)
    {
        blob.version = ++nextVersion;
        blobs[name] = std::move(blob);
    }

    void storeUpload(const std::string& name, std::string bytes, uint64_t size, std::string digest)
    {
        UploadRecord record;
        record.size = size;
        record.sha256 = std::move(digest);
        if (keepUploads) {
            record.bytes = bytes;
            Blob blob;
            blob.bytes = std::make_shared<const std::string>(std::move(bytes));
            store(name, std::move(blob));
        }
        uploads[name] = std::move(record);
    }

    void download(const httplib::Request& req, httplib::Response& res);
    void uploadWhole(const httplib::Request& req, httplib::Response& res);
    void uploadMultipart(const httplib::Request& req, httplib::Response& res);
    void openSession(const httplib::Request& req, httplib::Response& res, const std::string& prefix);
    void uploadChunk(const httplib::Request& req, httplib::Response& res);
};

namespace {
std::string uploadReply(const std::string& name, uint64_t size)
{
    return json(QJsonObject{{"id", QString::fromStdString(name)},
                            {"name", QString::fromStdString(name)},
                            {"size", qint64(size)}});
}
} // namespace

void ContentHost::Shared::download(const httplib::Request& req, httplib::Response& res)
{
    // The host answers ranges itself; httplib must not slice the body a second time.
    const_cast<httplib::Request&>(req).ranges.clear();
    const std::string name = req.matches[1];
    Blob blob;
    DownloadFault fault;
    bool ignore = false;
    bool ignoreIfRangeHeader = false;
    bool withETag = true;
    {
        std::lock_guard guard(lock);
        auto found = blobs.find(name);
        if (found == blobs.end()) {
            res.status = 404;
            res.set_content(errorBody("not_found"), "application/json");
            return;
        }
        blob = found->second;
        auto f = faults.find(name);
        if (f != faults.end()) {
            fault = f->second;
            if (--f->second.count <= 0)
                faults.erase(f);
        } else {
            fault.count = 0;
        }
        ignore = ignoreRange;
        ignoreIfRangeHeader = ignoreIfRange;
        withETag = sendETag;
    }
    if (fault.count > 0 && fault.status != 0) {
        res.status = fault.status;
        res.set_content(fault.body, "application/json");
        return;
    }
    ignore = ignore || (fault.count > 0 && fault.ignoreRange);

    const uint64_t size = blob.size();
    uint64_t start = 0;
    uint64_t length = size;
    uint64_t first = 0;
    int64_t last = -1;
    res.set_header("Accept-Ranges", "bytes");
    const std::string etag = blob.etag();
    const std::string lastModified = blob.lastModified();
    if (withETag)
        res.set_header("ETag", etag);
    res.set_header("Last-Modified", lastModified);
    // If-Range: the range is served only for the version the client names (an entity
    // tag compared strongly, or the exact modification date); otherwise the whole file.
    if (req.has_header("If-Range") && !ignoreIfRangeHeader) {
        const std::string validator = req.get_header_value("If-Range");
        const bool matches = validator.rfind("W/", 0) != 0 &&
                             (validator.rfind("\"", 0) == 0 ? withETag && validator == etag : validator == lastModified);
        ignore = ignore || !matches;
    }
    if (!ignore && parseRange(req.get_header_value("Range"), first, last)) {
        if (first >= size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content(errorBody("range_not_satisfiable"), "application/json");
            return;
        }
        const uint64_t end = last < 0 ? size - 1 : std::min<uint64_t>(uint64_t(last), size - 1);
        start = first;
        length = end - first + 1;
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(first) + "-" + std::to_string(end) + "/" + std::to_string(size));
    } else {
        res.status = 200;
    }
    if (length == 0) {
        res.set_content("", "application/octet-stream");
        return;
    }
    const int64_t dropAfter = fault.count > 0 ? fault.dropAfter : -1;
    const auto delay = fault.count > 0 ? fault.chunkDelay : std::chrono::milliseconds(0);
    res.set_content_provider(
        size_t(length), "application/octet-stream",
        [blob, start, dropAfter, delay](size_t offset, size_t wanted, httplib::DataSink& sink) {
            thread_local std::vector<char> buffer(256 * 1024);
            size_t n = std::min(wanted, delay.count() > 0 ? size_t(16 * 1024) : buffer.size());
            if (dropAfter >= 0) {
                if (offset >= size_t(dropAfter))
                    return false;  // httplib closes the connection mid-body
                n = std::min(n, size_t(dropAfter) - offset);
            }
            if (delay.count() > 0)
                std::this_thread::sleep_for(delay);
            if (!blob.generated)
                return sink.write(blob.bytes->data() + start + offset, n);
            blob.read(start + offset, buffer.data(), n);
            return sink.write(buffer.data(), n);
        });
}

void ContentHost::Shared::uploadWhole(const httplib::Request& req, httplib::Response& res)
{
    const std::string name = req.matches[1];
    const std::string digest = sha256Hex(req.body);
    {
        std::lock_guard guard(lock);
        storeUpload(name, req.body, req.body.size(), digest);
    }
    res.status = 200;
    res.set_content(uploadReply(name, req.body.size()), "application/json");
}

void ContentHost::Shared::uploadMultipart(const httplib::Request& req, httplib::Response& res)
{
    const std::string name = req.matches[1];
    if (req.files.empty()) {
        res.status = 400;
        res.set_content(errorBody("no_file_part"), "application/json");
        return;
    }
    const httplib::MultipartFormData* part = nullptr;
    for (const auto& [key, value] : req.files) {
        if (!value.filename.empty()) {
            part = &value;
            break;
        }
    }
    if (!part)
        part = &req.files.begin()->second;
    const std::string digest = sha256Hex(part->content);
    {
        std::lock_guard guard(lock);
        storeUpload(name, part->content, part->content.size(), digest);
    }
    res.status = 200;
    res.set_content(uploadReply(name, part->content.size()), "application/json");
}

void ContentHost::Shared::openSession(const httplib::Request& req, httplib::Response& res,
                                      const std::string& prefix)
{
    auto session = std::make_shared<Session>();
    session->name = req.matches[1];
    const std::string id = std::to_string(nextSession.fetch_add(1));
    {
        std::lock_guard guard(lock);
        sessions[id] = session;
    }
    const std::string base = "http://" + req.get_header_value("Host");
    res.status = 200;
    res.set_content(json(QJsonObject{{"id", QString::fromStdString(id)},
                                     {"uploadUrl", QString::fromStdString(base + prefix + "/sessions/id/" + id)}}),
                    "application/json");
}

void ContentHost::Shared::uploadChunk(const httplib::Request& req, httplib::Response& res)
{
    const std::string id = req.matches[1];
    std::shared_ptr<Session> session;
    {
        std::lock_guard guard(lock);
        auto found = sessions.find(id);
        if (found != sessions.end())
            session = found->second;
        ++chunks;
    }
    if (!session) {
        res.status = 404;
        res.set_content(errorBody("no_session"), "application/json");
        return;
    }
    int64_t first = 0;
    int64_t last = 0;
    int64_t total = -1;
    if (!parseContentRange(req.get_header_value("Content-Range"), first, last, total)) {
        res.status = 400;
        res.set_content(errorBody("bad_content_range"), "application/json");
        return;
    }
    std::lock_guard guard(lock);
    if (first >= 0) {
        if (first != session->received || int64_t(req.body.size()) != last - first + 1) {
            res.status = 400;
            res.set_content(errorBody("chunk_out_of_order"), "application/json");
            return;
        }
        session->sha->update(req.body.data(), req.body.size());
        if (keepUploads)
            session->bytes += req.body;
        session->received += int64_t(req.body.size());
    } else if (!req.body.empty()) {
        res.status = 400;
        res.set_content(errorBody("bad_content_range"), "application/json");
        return;
    }
    if (total >= 0 && session->received == total) {
        const uint64_t size = uint64_t(session->received);
        storeUpload(session->name, std::move(session->bytes), size, session->sha->hex());
        sessions.erase(id);
        res.status = 200;
        res.set_content(uploadReply(session->name, size), "application/json");
        return;
    }
    res.status = 308;
    if (session->received > 0)
        res.set_header("Range", "bytes=0-" + std::to_string(session->received - 1));
    res.set_content("", "text/plain");
}

ContentHost::ContentHost(fakecloud::FakeCloud& cloud, std::string prefix)
    : m_cloud(cloud), m_prefix(std::move(prefix)), m_shared(std::make_shared<Shared>())
{
    // Prefixes are plain paths; escape nothing beyond what a path holds.
    const std::string p = std::regex_replace(m_prefix, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    std::weak_ptr<Shared> weak = m_shared;
    const std::string prefixCopy = m_prefix;
    cloud.route("GET", p + "/files/(.+)", [weak](const httplib::Request& req, httplib::Response& res) {
        if (auto shared = weak.lock())
            shared->download(req, res);
    });
    for (const char* method : {"PUT", "POST"}) {
        cloud.route(method, p + "/upload/(.+)", [weak](const httplib::Request& req, httplib::Response& res) {
            if (auto shared = weak.lock())
                shared->uploadWhole(req, res);
        });
    }
    cloud.route("POST", p + "/multipart/(.+)", [weak](const httplib::Request& req, httplib::Response& res) {
        if (auto shared = weak.lock())
            shared->uploadMultipart(req, res);
    });
    cloud.route("POST", p + "/sessions/(.+)", [weak, prefixCopy](const httplib::Request& req, httplib::Response& res) {
        if (auto shared = weak.lock())
            shared->openSession(req, res, prefixCopy);
    });
    cloud.route("PUT", p + "/sessions/id/([0-9]+)", [weak](const httplib::Request& req, httplib::Response& res) {
        if (auto shared = weak.lock())
            shared->uploadChunk(req, res);
    });
}

void ContentHost::putBlob(const std::string& name, std::string bytes)
{
    Blob blob;
    blob.bytes = std::make_shared<const std::string>(std::move(bytes));
    std::lock_guard guard(m_shared->lock);
    m_shared->store(name, std::move(blob));
}

void ContentHost::putGeneratedBlob(const std::string& name, uint64_t size, uint32_t seed)
{
    Blob blob;
    blob.generated = true;
    blob.generatedSize = size;
    blob.seed = seed;
    std::lock_guard guard(m_shared->lock);
    m_shared->store(name, std::move(blob));
}

void ContentHost::removeBlob(const std::string& name)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->blobs.erase(name);
}

bool ContentHost::hasBlob(const std::string& name) const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->blobs.count(name) > 0;
}

uint64_t ContentHost::blobSize(const std::string& name) const
{
    std::lock_guard guard(m_shared->lock);
    auto found = m_shared->blobs.find(name);
    return found == m_shared->blobs.end() ? 0 : found->second.size();
}

std::string ContentHost::blobBytes(const std::string& name) const
{
    std::lock_guard guard(m_shared->lock);
    auto found = m_shared->blobs.find(name);
    if (found == m_shared->blobs.end() || found->second.generated)
        return {};
    return *found->second.bytes;
}

std::string ContentHost::blobDigest(const std::string& name) const
{
    Blob blob;
    {
        std::lock_guard guard(m_shared->lock);
        auto found = m_shared->blobs.find(name);
        if (found == m_shared->blobs.end())
            return {};
        blob = found->second;
    }
    return blob.generated ? generatedDigest(blob.seed, blob.generatedSize) : sha256Hex(*blob.bytes);
}

void ContentHost::setDownloadFault(const std::string& name, DownloadFault fault)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->faults[name] = std::move(fault);
}

void ContentHost::setIgnoreRange(bool ignore)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->ignoreRange = ignore;
}

void ContentHost::setIgnoreIfRange(bool ignore)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->ignoreIfRange = ignore;
}

void ContentHost::setSendETag(bool send)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->sendETag = send;
}

void ContentHost::setKeepUploads(bool keep)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->keepUploads = keep;
}

bool ContentHost::hasUpload(const std::string& name) const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->uploads.count(name) > 0;
}

ContentHost::UploadRecord ContentHost::upload(const std::string& name) const
{
    std::lock_guard guard(m_shared->lock);
    auto found = m_shared->uploads.find(name);
    return found == m_shared->uploads.end() ? UploadRecord{} : found->second;
}

int ContentHost::chunkCount() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->chunks;
}

std::string ContentHost::fileUrl(const std::string& name) const
{
    return m_cloud.baseUrl() + m_prefix + "/files/" + name;
}

std::string ContentHost::uploadUrl(const std::string& name) const
{
    return m_cloud.baseUrl() + m_prefix + "/upload/" + name;
}

std::string ContentHost::multipartUrl(const std::string& name) const
{
    return m_cloud.baseUrl() + m_prefix + "/multipart/" + name;
}

std::string ContentHost::sessionUrl(const std::string& name) const
{
    return m_cloud.baseUrl() + m_prefix + "/sessions/" + name;
}

std::shared_ptr<ContentHost> registerContentHost(fakecloud::FakeCloud& cloud, const std::string& prefix)
{
    return std::make_shared<ContentHost>(cloud, prefix);
}

} // namespace contenthost
