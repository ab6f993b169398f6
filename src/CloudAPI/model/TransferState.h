#pragma once
// Where a transfer item stands. The numbers are stored and compared across the
// program (history rows, task reports), so they never change.

#include <QtGlobal>

enum class TransferState : quint64 {
    Idle = 0,              // not queued (also the state before queuing again)
    DownloadWaiting = 1,   // waiting for a free slot
    DownloadAnalyzing = 2, // folder being listed
    Downloading = 3,
    DownloadPaused = 4,
    DownloadCancelled = 5,
    Downloaded = 6,
    DownloadFailed = 7,
    UploadWaiting = 8,
    UploadAnalyzing = 9,
    Uploading = 10,
    // 11 is not used: uploads have no paused state.
    UploadCancelled = 12,
    Uploaded = 13,
    UploadFailed = 14,
};

// 6, 7, 13 and 14 end a transfer.
constexpr bool isFinalTransferState(TransferState state)
{
    return state == TransferState::Downloaded || state == TransferState::DownloadFailed
        || state == TransferState::Uploaded || state == TransferState::UploadFailed;
}
