#pragma once
// What tells a download from an upload to the scheduling code: its states, its queues,
// counts and limits (user and sync), and the drive operations that run it. The bodies
// both directions share take one of the two tables below.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"

#include <memory>

struct TransferDirection {
    using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

    const char* word;  // "download" / "upload", for the log
    TransferState waiting;
    TransferState analyzing;
    TransferState cancelled;
    TransferState done;
    TransferState failed;

    DriveItemList BaseDrive::*userList;
    DriveItemList BaseDrive::*syncList;
    qint64 BaseDrive::*userActive;
    qint64 BaseDrive::*syncActive;
    qint64 BaseDrive::*userMax;
    qint64 BaseDrive::*syncMax;
    BaseDrive::SlotHolders BaseDrive::*slotHolders;

    void (BaseDrive::*runFolder)(const ItemPtr&);
    void (BaseDrive::*runFile)(const ItemPtr&);
    void (BaseDrive::*queueItems)(const DriveItemList&);
    void (BaseDrive::*removeTask)(const ItemPtr&);
    void (BaseDrive::*startNext)(bool isSync);

    bool isDownload() const { return done == TransferState::Downloaded; }
    DriveItemList& list(BaseDrive& drive, bool isSync) const { return drive.*(isSync ? syncList : userList); }
    qint64& active(BaseDrive& drive, bool isSync) const { return drive.*(isSync ? syncActive : userActive); }
    qint64 limit(const BaseDrive& drive, bool isSync) const { return drive.*(isSync ? syncMax : userMax); }
    bool hasFreeSlot(const BaseDrive& drive, bool isSync) const
    {
        return drive.*(isSync ? syncActive : userActive) < limit(drive, isSync);
    }
    // The item takes a running slot of its kind and is known to hold it until it gives it back.
    void takeSlot(BaseDrive& drive, const ItemPtr& item) const
    {
        active(drive, item->isSync()) += 1;
        (drive.*slotHolders)[item.get()] = item;
    }
    void forgetSlot(BaseDrive& drive, const DownLoadAndUploadItem* item) const { (drive.*slotHolders).erase(item); }
    bool holdsSlot(const BaseDrive& drive, const ItemPtr& item) const
    {
        const auto& holders = drive.*slotHolders;
        const auto it = holders.find(item.get());
        return it != holders.end() && it->second.lock() == item;
    }
    // A waiting item starts: a folder is analysed first, a file goes to its loader.
    void run(BaseDrive& drive, const ItemPtr& item) const { (drive.*(item->isFolder() ? runFolder : runFile))(item); }
};

inline constexpr TransferDirection kDownloadDirection{
    .word = "download",
    .waiting = TransferState::DownloadWaiting,
    .analyzing = TransferState::DownloadAnalyzing,
    .cancelled = TransferState::DownloadCancelled,
    .done = TransferState::Downloaded,
    .failed = TransferState::DownloadFailed,
    .userList = &BaseDrive::downloadArray,
    .syncList = &BaseDrive::syncdownloadArray,
    .userActive = &BaseDrive::activedownloadCount,
    .syncActive = &BaseDrive::syncActivedownloadCount,
    .userMax = &BaseDrive::downloadMaxCount,
    .syncMax = &BaseDrive::syncdownloadMaxCount,
    .slotHolders = &BaseDrive::downloadSlotHolders,
    .runFolder = &BaseDrive::downloadFolder,
    .runFile = &BaseDrive::startDownloadItem,
    .queueItems = &BaseDrive::downloadItems,
    .removeTask = &BaseDrive::removeDownloadTaskForItem,
    .startNext = &BaseDrive::startNextDownloadTaskIfAllow,
};

inline constexpr TransferDirection kUploadDirection{
    .word = "upload",
    .waiting = TransferState::UploadWaiting,
    .analyzing = TransferState::UploadAnalyzing,
    .cancelled = TransferState::UploadCancelled,
    .done = TransferState::Uploaded,
    .failed = TransferState::UploadFailed,
    .userList = &BaseDrive::uploadArray,
    .syncList = &BaseDrive::syncUploadArray,
    .userActive = &BaseDrive::activeUploadCount,
    .syncActive = &BaseDrive::syncActiveUploadCount,
    .userMax = &BaseDrive::uploadMaxCount,
    .syncMax = &BaseDrive::syncUploadMaxCount,
    .slotHolders = &BaseDrive::uploadSlotHolders,
    .runFolder = &BaseDrive::uploadFolder,
    .runFile = &BaseDrive::startUploadItem,
    .queueItems = &BaseDrive::uploadItems,
    .removeTask = &BaseDrive::removeUploadTaskForItem,
    .startNext = &BaseDrive::startNextTaskIfAllow,
};
