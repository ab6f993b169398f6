#pragma once
// Carries out uploads for the drive that owns it. The uploader builds no requests:
// a provider stores the request for the whole file, for a multipart form or for
// one chunk in the item's `requestAPI` and hands the item over. The uploader starts
// it through the request engine, turns its upload progress into the item's
// progress, sizes, speed and texts (and those of its folder item), sets the final
// states, hands success and failure back, and wakes the provider's thread that
// waits for a chunk.
//
// Chunked uploads: the caller sets `isPartUpload` and `currentTotalSize` 0 once;
// then for each chunk it sets `isBigFile`, stores the chunk's request, calls
// uploadItem from its worker thread and waits with waitForChunk until `isBigFile`
// is cleared; it stops when the state is 12 or 14. A reply of 308 accepts a chunk
// (the whole chunk, unless the caller's ChunkAcceptance reads another amount from it).
//
// Always owned by std::shared_ptr (std::make_shared).

#include "CloudAPI/BaseRequest.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DownLoadAndUploadItem;
class DownloadAndUploadDelegate;

using UploadCompletionBlock = std::function<void(const std::shared_ptr<BaseRequest>& request)>;
// For a chunk that failed: the offset the upload goes on from (the bytes the service
// says it holds, or the chunk's own offset to send it again), or none to fail the item.
using ChunkRecovery = std::function<std::optional<qint64>(const std::shared_ptr<BaseRequest>& request)>;
// For an accepted chunk (a 2xx or 308 reply) of a service whose reply says how much it
// holds (a resumable session's Range): that amount, where the upload goes on from; none
// when the reply names an amount it cannot hold, which fails the item.
using ChunkAcceptance = std::function<std::optional<qint64>(const std::shared_ptr<BaseRequest>& request)>;

class UpLoader : public std::enable_shared_from_this<UpLoader> {
public:
    using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

    explicit UpLoader(const QString& accessToken);
    ~UpLoader();
    UpLoader(const UpLoader&) = delete;
    UpLoader& operator=(const UpLoader&) = delete;

    // The drive's token at creation; the requests carry their own Authorization.
    const QString& accessToken() const { return m_accessToken; }

    // Uploads one item or one chunk through its requestAPI; any thread (the state
    // change to 10 is applied on the main thread while the caller waits). The
    // callbacks get the request and run on the main thread.
    void uploadItem(const ItemPtr& item, UploadCompletionBlock success, UploadCompletionBlock fail);
    // A chunk whose failure `recover` can mend is not failed: the item's confirmed size
    // becomes the offset it names, the waiting thread is woken and no callback runs. A
    // whole upload that `recover` takes (the caller sends it again) is not failed either.
    void uploadItem(const ItemPtr& item, UploadCompletionBlock success, UploadCompletionBlock fail,
                    ChunkRecovery recover);
    // Uploads the file at localPath as a multipart form with one file part "files";
    // nothing is started unless isConstructingData is on.
    void uploadmutilPartItem(const ItemPtr& item, UploadCompletionBlock success, UploadCompletionBlock fail);
    // Only for an item in state 10: state 12, then its request is stopped.
    void cancelUploadItem(const ItemPtr& item);

    // The thread that waits for a chunk with waitForChunk, taken on that thread.
    struct ChunkWaiter;
    static std::shared_ptr<ChunkWaiter> currentChunkWaiter();
    // uploadItem for a chunk started on the main thread (at once, with no round trip
    // to the loop's thread) while `waiter`'s thread waits for it.
    void uploadChunk(const ItemPtr& item, const std::shared_ptr<ChunkWaiter>& waiter,
                     UploadCompletionBlock success, UploadCompletionBlock fail, ChunkRecovery recover = {},
                     ChunkAcceptance held = {});

    // Uploads cannot be paused or resumed; these do nothing.
    void pauseUploadItem(const ItemPtr&) {}
    void resumeUploadItem(const ItemPtr&) {}
    void resumeAllUploadItems() {}
    void cancelAllUploadItems() {}
    void pauseAllDownloadItems() {}

    // The only way the uploader changes an item; from another thread they run on the
    // main thread while the caller waits.
    static void notifyUploadItemWithUploadState(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                                quint64 uploadState);
    static void notifyUploadItemWithUploadProgress(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                                   double uploadProgress);
    static void notifyUploadItemWithUploadcurrentSize(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                                      qint64 uploadcurrentSize);
    static void notifyUploadItemWithUploadSpeed(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                                quint64 uploadSpeed);

    static QString getFileSizeString(qint64 size, int reserved);
    static QString Rounding(double value, int reserved, const QString& capacityUnit);

    // Enter or remove an item of uploadArray; posted to the main thread.
    void addItemTask(const ItemPtr& item);
    void removeItemTask(const ItemPtr& item);
    // Performed on the waiting thread to wake it.
    void uploadWait() {}

    // For the caller of a chunk: waits on this (worker) thread until the item's
    // isBigFile is cleared. False on the main thread (where the wake could never
    // arrive) or when the time runs out; a negative timeout waits for ever.
    static bool waitForChunk(const ItemPtr& item,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

    // Main thread.
    const QList<ItemPtr>& uploadArray() const { return m_uploadArray; }
    qint64 activeuploadCount() const { return m_activeuploadCount; }

    struct Call;

private:
    void start(const ItemPtr& item, bool multipart, bool filesPart, UploadCompletionBlock success,
               UploadCompletionBlock fail, ChunkRecovery recover = {}, std::shared_ptr<ChunkWaiter> waiter = {},
               ChunkAcceptance held = {});
    void succeeded(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request);
    void failed(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request);
    void refused(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request);
    static bool takeHeldAmount(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request);
    void acceptChunk(const std::shared_ptr<Call>& call, bool touchParentTotal);
    static void checkParent(const std::shared_ptr<DownloadAndUploadDelegate>& parent);
    static void releaseWaiter(const std::shared_ptr<Call>& call);

    QString m_accessToken;
    QList<ItemPtr> m_uploadArray;
    qint64 m_activeuploadCount = 0;
};
