#pragma once
// A generic content host for the service emulator: file bodies to download (with
// or without Range support, slow, dropped or failing), and the three ways of
// sending a file up (a whole body, a multipart form, a chunked session answered
// 308 until its last chunk). Transfer tests and benchmarks use it instead of a
// provider's own content API.
//
// Routes, under `prefix` (default "/content"):
//   GET  <prefix>/files/<name>            the stored blob, with ETag and Last-Modified; honours
//                                         "Range: bytes=a-" / "a-b", and If-Range
//   PUT|POST <prefix>/upload/<name>       the whole body becomes blob <name>
//   POST <prefix>/multipart/<name>        the first file part of a multipart form becomes <name>
//   POST <prefix>/sessions/<name>         opens a chunked session: {"uploadUrl": ..., "id": ...}
//   PUT  <prefix>/sessions/id/<id>        one chunk, "Content-Range: bytes a-b/total" (or "bytes */total"):
//                                         308 with "Range: bytes=0-<last>" until the last byte, then 200
// Upload replies are JSON {"id": ..., "name": ..., "size": ...}.

#include "emulator/FakeCloud.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace contenthost {

// Deterministic content: byte i of a generated blob with this seed.
void generate(uint32_t seed, uint64_t offset, char* out, size_t length);
// SHA-256 of a generated blob, as lower-case hex (streams; no memory for the whole).
std::string generatedDigest(uint32_t seed, uint64_t size);
std::string sha256Hex(const std::string& bytes);
// A "Range" header of one range, "bytes=a-" or "bytes=a-b" (last -1 when open);
// false when absent, malformed or more than one range.
bool parseRange(const std::string& header, uint64_t& first, int64_t& last);

class ContentHost {
public:
    // How the next downloads of one blob misbehave.
    struct DownloadFault {
        int count = 1;                    // downloads affected
        int status = 0;                   // answer this status with `body` instead of content
        std::string body;
        int64_t dropAfter = -1;           // send this many body bytes, then close the connection
        bool ignoreRange = false;         // answer 200 with the whole blob despite Range
        std::chrono::milliseconds chunkDelay{0};  // pause between 16 KiB pieces (a slow stream)

        static DownloadFault failing(int status, std::string body, int count = 1)
        {
            DownloadFault fault;
            fault.status = status;
            fault.body = std::move(body);
            fault.count = count;
            return fault;
        }
        static DownloadFault dropping(int64_t afterBytes, int count = 1)
        {
            DownloadFault fault;
            fault.dropAfter = afterBytes;
            fault.count = count;
            return fault;
        }
        static DownloadFault slow(std::chrono::milliseconds perPiece, int count = 1)
        {
            DownloadFault fault;
            fault.chunkDelay = perPiece;
            fault.count = count;
            return fault;
        }
    };

    struct UploadRecord {
        uint64_t size = 0;
        std::string sha256;     // of the bytes received
        std::string bytes;      // empty unless uploads are kept
    };

    ContentHost(fakecloud::FakeCloud& cloud, std::string prefix);

    // Stored blobs.
    void putBlob(const std::string& name, std::string bytes);
    void putGeneratedBlob(const std::string& name, uint64_t size, uint32_t seed = 1);
    void removeBlob(const std::string& name);
    bool hasBlob(const std::string& name) const;
    uint64_t blobSize(const std::string& name) const;
    // The bytes of a stored (not generated) blob.
    std::string blobBytes(const std::string& name) const;
    std::string blobDigest(const std::string& name) const;

    void setDownloadFault(const std::string& name, DownloadFault fault);
    // Every download ignores Range while set.
    void setIgnoreRange(bool ignore);
    // Downloads carry a strong ETag and a Last-Modified date, both new whenever a blob
    // is stored again (putBlob on an existing name replaces its content), and honour
    // If-Range as a standard server does: the range only for the version named, else
    // 200 with the whole blob. While set, If-Range is ignored (an older server).
    void setIgnoreIfRange(bool ignore);
    // Without ETags, Last-Modified is the only validator.
    void setSendETag(bool send);

    // Uploads are stored as blobs (downloadable again) unless keeping is off, in
    // which case only their size and digest are recorded (benchmarks).
    void setKeepUploads(bool keep);
    bool hasUpload(const std::string& name) const;
    UploadRecord upload(const std::string& name) const;
    // Chunks received by chunked sessions, and the statuses answered to them.
    int chunkCount() const;

    const std::string& prefix() const { return m_prefix; }
    // "<base><prefix>/files/<name>" etc., with the emulator's base URL.
    std::string fileUrl(const std::string& name) const;
    std::string uploadUrl(const std::string& name) const;
    std::string multipartUrl(const std::string& name) const;
    std::string sessionUrl(const std::string& name) const;

private:
    struct Blob;
    struct Session;
    struct Shared;
    fakecloud::FakeCloud& m_cloud;
    std::string m_prefix;
    std::shared_ptr<Shared> m_shared;
};

// Registers a content host on the emulator (start the emulator before asking URLs).
std::shared_ptr<ContentHost> registerContentHost(fakecloud::FakeCloud& cloud,
                                                 const std::string& prefix = "/content");

} // namespace contenthost
