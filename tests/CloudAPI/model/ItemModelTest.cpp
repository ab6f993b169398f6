#include "CloudAPI/model/CLXDriveModel.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(DownLoadAndUploadItem, StartsEmptyWithTheDesignDefaults)
{
    DownLoadAndUploadItem item;
    EXPECT_EQ(item.state(), TransferState::Idle);
    EXPECT_EQ(item.speed(), 0u);
    EXPECT_EQ(item.progress(), 0.0);
    EXPECT_EQ(item.fileSize(), 0);
    EXPECT_EQ(item.currentSize(), 0);
    EXPECT_EQ(item.currentTotalSize(), 0);
    EXPECT_FALSE(item.isFolder());
    EXPECT_FALSE(item.error().has_value());
    EXPECT_EQ(item.requestAPI(), nullptr);
    EXPECT_EQ(item.parent(), nullptr);
    EXPECT_TRUE(item.childArray().isEmpty());
    EXPECT_FALSE(item.thumbnailURL().isNull());
    EXPECT_TRUE(item.thumbnailURL().isEmpty());
    EXPECT_FALSE(item.fileLoadURL().isNull());

    CLXDriveModel row;
    EXPECT_EQ(row.showType(), 1);
    EXPECT_TRUE(row.isHidden());
    EXPECT_EQ(row.checkState(), 0);
    EXPECT_EQ(row.fileHistoryID(), 0);
    EXPECT_EQ(row.loadingImage(), 0);
    EXPECT_FALSE(row.hasLoadchid());
    EXPECT_FALSE(row.isForbiddden());
    EXPECT_FALSE(row.isStar());
    EXPECT_FALSE(row.isLoad());
    for (const QString& text : {row.historyID(), row.createdDateString(), row.fileSystemCreatedDate(),
                                row.lastModifiedDateString(), row.fileSystemLastDate()}) {
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(text.isNull()); // empty, not missing
    }
}

TEST(DownLoadAndUploadItem, IdentifierJoinsAddressAndId)
{
    auto a = std::make_shared<DownLoadAndUploadItem>();
    a->setUrlString("https://content.example/f");
    a->setItemIDOrPath("id_1");
    EXPECT_EQ(a->identifier(), "https://content.example/f_id_1");

    auto b = std::make_shared<CLXDriveModel>();
    b->setUrlString("https://content.example/f");
    b->setItemIDOrPath("id_1");
    EXPECT_EQ(a->identifier(), b->identifier());

    // Seen through the interface, as the transfer tables see it.
    std::shared_ptr<DownloadAndUploadDelegate> asDelegate = b;
    EXPECT_EQ(asDelegate->identifier(), a->identifier());
    EXPECT_EQ(DownLoadAndUploadItem().identifier(), "_");
}

TEST(DownLoadAndUploadItem, CompareOrdersByParentPathLength)
{
    QList<std::shared_ptr<DownLoadAndUploadItem>> children;
    for (const QString& path : {QString("/ab"), QString(""), QString("/"), QString("/é")}) {
        auto child = std::make_shared<DownLoadAndUploadItem>();
        child->setParentPath(path);
        children.append(child);
    }
    EXPECT_TRUE(children[0]->compare(*children[1]) > 0);
    EXPECT_TRUE(children[1]->compare(*children[2]) < 0);
    EXPECT_TRUE(children[3]->compare(*children[3]) == 0);
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& x, const auto& y) { return x->compare(*y) < 0; });
    EXPECT_EQ(children[0]->parentPath(), "");
    EXPECT_EQ(children[1]->parentPath(), "/");
    EXPECT_EQ(children[2]->parentPath(), "/é"); // two UTF-16 units
    EXPECT_EQ(children[3]->parentPath(), "/ab");
}

TEST(DownLoadAndUploadItem, FolderHoldsChildrenButChildrenNeverHoldTheFolder)
{
    std::weak_ptr<DownLoadAndUploadItem> weakFolder;
    auto child = std::make_shared<DownLoadAndUploadItem>();
    {
        auto folder = std::make_shared<CLXDriveModel>();
        folder->setIsFolder(true);
        folder->childArray().append(child);
        child->setParent(folder);
        weakFolder = folder;
        EXPECT_EQ(child->parent(), folder);
        EXPECT_EQ(child->parent()->childArray().size(), 1);
    }
    EXPECT_TRUE(weakFolder.expired());
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child.use_count(), 1);
}

TEST(CLXDriveModel, SetCheckStateFollowsTheForbiddenFlag)
{
    struct Case {
        bool forbidden;
        int value;
        int checkState;
        bool hidden;
    };
    for (const Case& c : {Case{true, 1, 0, true}, Case{true, 0, 0, true}, Case{false, 0, 0, true},
                          Case{false, 1, 1, false}, Case{false, 2, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.forbidden << " " << c.value);
        CLXDriveModel row;
        row.setIsForbiddden(c.forbidden);
        row.setIsHidden(!c.hidden);
        row.setCheckState(c.value);
        EXPECT_EQ(row.checkState(), c.checkState);
        EXPECT_EQ(row.isHidden(), c.hidden);
    }
}

TEST(CLXDriveModel, ReconstructingCopiesOnlyTheTransferFields)
{
    auto fill = [](DownLoadAndUploadItem& source) {
        source.setFileName("a.txt");
        source.setUrlString("u");
        source.setItemIDOrPath("id");
        source.setFileSize(42);
        source.setIsFolder(false);
        source.setDocwsID("doc");
        source.setZone("zone");
        source.setFilePath("/a.txt");
        source.setMimeType("text/plain");
        source.setFileLoadURL("https://load");
        source.setItemDownloadURL("https://other");
        source.setState(TransferState::Downloaded);
        source.setCurrentSize(42);
        source.setLocalPath("/tmp/a.txt");
    };

    DownLoadAndUploadItem plain;
    fill(plain);
    CLXDriveModel target;
    target.setDriveID("keep-id");
    target.setDriveType("keep-type");
    target.reconstructingModel(plain, "/export", true);
    EXPECT_EQ(target.driveID(), "keep-id");
    EXPECT_EQ(target.driveType(), "keep-type");
    EXPECT_EQ(target.fileName(), "a.txt");
    EXPECT_EQ(target.urlString(), "u");
    EXPECT_EQ(target.itemIDOrPath(), "id");
    EXPECT_EQ(target.fileSize(), 42);
    EXPECT_EQ(target.docwsID(), "doc");
    EXPECT_EQ(target.zone(), "zone");
    EXPECT_EQ(target.filePath(), "/a.txt");
    EXPECT_EQ(target.mimeType(), "text/plain");
    EXPECT_EQ(target.itemDownloadURL(), "https://load");
    EXPECT_EQ(target.downloadPath(), "/export");
    EXPECT_TRUE(target.isSync());
    EXPECT_EQ(target.state(), TransferState::Idle);
    EXPECT_EQ(target.currentSize(), 0);
    EXPECT_TRUE(target.localPath().isEmpty());

    CLXDriveModel row;
    fill(row);
    row.setDriveID("d1");
    row.setDriveType("dropbox");
    row.setFileHistoryID(9);
    CLXDriveModel copy;
    copy.reconstructingModel(row, "/x", false);
    EXPECT_EQ(copy.driveID(), "d1");
    EXPECT_EQ(copy.driveType(), "dropbox");
    EXPECT_EQ(copy.fileHistoryID(), 0);
    EXPECT_FALSE(copy.isSync());
}

TEST(CLXDriveModel, ChildrenListIsSafeToIndex)
{
    CLXDriveModel folder;
    EXPECT_EQ(folder.numberOfChildren(), 0);
    EXPECT_EQ(folder.childAtIndex(0), nullptr);
    auto child = std::make_shared<CLXDriveModel>();
    folder.children().append(child);
    EXPECT_EQ(folder.numberOfChildren(), 1);
    EXPECT_EQ(folder.childAtIndex(0), child);
    EXPECT_EQ(folder.childAtIndex(1), nullptr);
    EXPECT_EQ(folder.childAtIndex(-1), nullptr);
    folder.setChildren({});
    EXPECT_EQ(folder.numberOfChildren(), 0);
}
