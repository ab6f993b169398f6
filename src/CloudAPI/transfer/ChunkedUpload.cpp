#include "CloudAPI/transfer/ChunkedUpload.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "platform/Dispatch.h"

#include <algorithm>

namespace ChunkedUpload {

TransferState run(const std::shared_ptr<UpLoader>& uploader, const std::shared_ptr<DownLoadAndUploadItem>& item,
                  qint64 chunkSize, const ChunkRequestFactory& makeRequest, const UploadCompletionBlock& success,
                  const UploadCompletionBlock& fail, const ChunkRecovery& recover, const ChunkAcceptance& held)
{
    // Rounds in a row that did not move the confirmed size forward.
    constexpr int kMaxStalledRounds = 3;
    int stalled = 0;
    if (!uploader || !item || !makeRequest || chunkSize <= 0 || Dispatch::isMainThread())
        return TransferState::UploadFailed;
    const qint64 total = item->fileSize();
    if (total < 0) {
        Dispatch::dispatchMainSync([&] { item->setState(TransferState::UploadFailed); });
        return TransferState::UploadFailed;
    }
    Dispatch::dispatchMainSync([&] {
        item->setIsPartUpload(true);
        item->setCurrentTotalSize(0);
    });

    // The next chunk's request, made while the one before it is on the wire (its
    // bytes are read meanwhile), for the offset where that chunk should end.
    qint64 readyOffset = -1;
    const auto waiter = UpLoader::currentChunkWaiter();
    std::shared_ptr<BaseRequest> ready;
    for (;;) {
        const qint64 offset = item->currentTotalSize();
        const qint64 length = std::min(chunkSize, total - offset);
        std::shared_ptr<BaseRequest> request;
        if (readyOffset == offset)
            request = std::move(ready);
        else
            request = makeRequest(offset, length, total);  // none ready, or the server took another amount
        ready.reset();
        readyOffset = -1;
        bool cancelled = false;
        // One round trip to the main thread starts the chunk: it is on its way
        // before this thread wakes again.
        Dispatch::dispatchMainSync([&] {
            // A cancel that came between two chunks ends the loop here.
            cancelled = item->state() == TransferState::UploadCancelled;
            if (cancelled)
                return;
            item->setIsBigFile(true);
            item->setRequestAPI(request);
            item->setCurrentTotalUnitSize(offset + length);
            uploader->uploadChunk(item, waiter, success, fail, recover, held);
        });
        if (cancelled)
            return TransferState::UploadCancelled;
        const qint64 nextOffset = offset + length;
        if (nextOffset < total && request) {
            ready = makeRequest(nextOffset, std::min(chunkSize, total - nextOffset), total);
            readyOffset = nextOffset;
        }
        UpLoader::waitForChunk(item);

        const TransferState state = item->state();
        if (state == TransferState::UploadCancelled || state == TransferState::UploadFailed ||
            state == TransferState::Uploaded)
            return state;
        const qint64 confirmed = item->currentTotalSize();
        const int status = request ? request->responseStatusCode() : 0;
        const bool answered = status == 308 || (status >= 200 && status < 300);
        if (confirmed > offset)
            stalled = 0;
        else if (answered || confirmed != offset)
            ++stalled;  // a failed chunk sent again from its offset is bounded by `recover`
        const bool outOfRange = confirmed < 0 || confirmed > total;
        if (outOfRange || (length > 0 && stalled > 0 && (!recover || stalled >= kMaxStalledRounds))) {
            // The chunk was not taken: never loop on the same bytes for ever.
            Dispatch::dispatchMainSync([&] { item->setState(TransferState::UploadFailed); });
            return TransferState::UploadFailed;
        }
        if (item->currentTotalSize() >= total)
            return item->state();
    }
}

} // namespace ChunkedUpload
