#pragma once
// The caller's side of a chunked upload, for a provider's worker thread: one chunk
// request at a time through the uploader, waiting for each to be accepted before
// the next one is sent. The next chunk's request is made (and its bytes read)
// while the one before it is on the wire, so at most two chunks are held.

#include "CloudAPI/model/TransferState.h"
#include "CloudAPI/transfer/UpLoader.h"

#include <functional>
#include <memory>

namespace ChunkedUpload {

// Makes the request for bytes [offset, offset + length) of a file of `total` bytes,
// on the loop's thread; a request made ahead is dropped unused when the upload
// ends first.
using ChunkRequestFactory =
    std::function<std::shared_ptr<BaseRequest>(qint64 offset, qint64 length, qint64 total)>;

// Sends the item's file (item->fileSize() bytes) in chunks of at most chunkSize
// bytes. Each chunk's callbacks are passed on. Returns the item's state when the
// upload ended: 13 when every byte was accepted, 14 on a failure, 12 when it was
// cancelled. Never on the main thread (returns 14 at once there).
// With `recover`, a failed chunk it can mend makes the loop go on from the offset it
// names (the same chunk again, or where the service stands); a loop that stops
// advancing fails all the same. A chunk sent again from its own offset after a failure
// is not counted as stalling: `recover` bounds those itself.
// With `held`, an accepted chunk's reply says how much the service holds, and the next
// chunk starts there (a resumable session that took part of a chunk).
TransferState run(const std::shared_ptr<UpLoader>& uploader, const std::shared_ptr<DownLoadAndUploadItem>& item,
                  qint64 chunkSize, const ChunkRequestFactory& makeRequest, const UploadCompletionBlock& success = {},
                  const UploadCompletionBlock& fail = {}, const ChunkRecovery& recover = {},
                  const ChunkAcceptance& held = {});

} // namespace ChunkedUpload
