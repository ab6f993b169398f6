// The one rule of a folder transfer's figures, the same for both directions.
#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/transfer/TransferText.h"

#include <gtest/gtest.h>

namespace {

struct Child {
    TransferState state;
    qint64 done;
    quint64 speed;
};

std::shared_ptr<CLXDriveModel> folderOf(qint64 size, const std::vector<Child>& children)
{
    auto folder = std::make_shared<CLXDriveModel>();
    folder->setIsFolder(true);
    folder->setFileSize(size);
    QList<std::shared_ptr<DownLoadAndUploadItem>> items;
    for (const Child& c : children) {
        auto item = std::make_shared<CLXDriveModel>();
        item->setState(c.state);
        item->setCurrentSize(c.done);
        item->setSpeed(c.speed);
        items << item;
    }
    folder->setChildArray(items);
    return folder;
}

} // namespace

TEST(FolderProgress, BothDirectionsSumTheirFilesAlike)
{
    const struct {
        bool isDownload;
        qint64 size;
        std::vector<Child> children;
        double progress;
        quint64 speed;
    } cases[] = {
        // Bytes over the folder's size; only running files add speed.
        {true, 400, {{TransferState::Downloading, 100, 30}, {TransferState::Downloaded, 100, 99}}, 50, 30},
        {false, 400, {{TransferState::Uploading, 100, 30}, {TransferState::Uploaded, 100, 99}}, 50, 30},
        // Size unknown: files done over files.
        {true, 0, {{TransferState::Downloaded, 5, 0}, {TransferState::Downloading, 5, 7}, {TransferState::DownloadWaiting, 0, 0}, {TransferState::DownloadFailed, 0, 0}}, 25, 7},
        {false, 0, {{TransferState::Uploaded, 5, 0}, {TransferState::Uploading, 5, 7}, {TransferState::UploadWaiting, 0, 0}, {TransferState::UploadFailed, 0, 0}}, 25, 7},
        // Never beyond 100, whatever the files report.
        {false, 100, {{TransferState::Uploading, 150, 1}}, 100, 1},
    };
    for (const auto& c : cases) {
        auto folder = folderOf(c.size, c.children);
        TransferText::applyFolderProgress(*folder, c.isDownload);
        EXPECT_DOUBLE_EQ(folder->progress(), c.progress);
        EXPECT_EQ(folder->speed(), c.speed);
        EXPECT_EQ(folder->currentProgressStr(), TransferText::progressTip(int(c.progress)));
        qint64 sum = 0;
        for (const Child& child : c.children)
            sum += child.done;
        EXPECT_EQ(folder->currentSize(), sum);
    }
}
