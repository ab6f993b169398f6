// Operation-history records: server history records into rows, opened items into entries.
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/TempHelper.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QVariant kNull = QVariant::fromValue(nullptr);

std::shared_ptr<CLXDriveModel> rowOf(const QVariantMap& record)
{
    auto model = std::make_shared<CLXDriveModel>();
    CLXUserHistoryTable::setSingleRecord(record, *model);
    return model;
}

} // namespace

TEST(UserHistoryTableTest, ServerTimesBecomeDisplayTexts)
{
    EXPECT_EQ(CLXUserHistoryTable::dateForm2001DateSting("2019-03-04T05:06:07.123456Z"), "2019-03-04 05:06:07");
    EXPECT_EQ(CLXUserHistoryTable::dateForm2001DateSting("2019-03-04 05:06:07"), "2019-03-04 05:06:07");
    EXPECT_EQ(CLXUserHistoryTable::dateForm2001DateSting("2019-03-04T05:06:0"), "--");  // 18 characters
    EXPECT_EQ(CLXUserHistoryTable::dateForm2001DateSting(""), "--");
    EXPECT_EQ(CLXUserHistoryTable::dateForm2001DateSting(QString()), "--");
}

TEST(UserHistoryTableTest, RecordsFillRows)
{
    const auto full = rowOf({{"id", 12},
                             {"created_at", "2020-01-02T03:04:05.000000Z"},
                             {"updated_at", "2020-01-03T03:04:05Z"},
                             {"drive_id", "d1"},
                             {"is_folder", false},
                             {"path", "/x/report.PDF"},
                             {"path_id", "id:7"},
                             {"size_byte", 2048},
                             {"user_id", "ann@example.com"},
                             {"url", "https://example.com/s/1"},
                             {"thumb", QVariantMap{{"large", "L"}, {"middle", "M"}, {"small", "S"}}},
                             {"drive", QVariantMap{{"service", "dropbox"}}},
                             {"name", "report.PDF"}});
    EXPECT_EQ(full->historyID(), "12");
    EXPECT_EQ(full->createdDateString(), "2020-01-02 03:04:05");
    EXPECT_EQ(full->lastModifiedDateString(), "2020-01-03 03:04:05");
    EXPECT_EQ(full->updateAT(), "2020-01-03T03:04:05Z");
    EXPECT_EQ(full->sreachSize(), 2048);
    EXPECT_EQ(full->smallLink(), "S");
    EXPECT_EQ(full->shareLink(), "https://example.com/s/1");
    // The extension comes from the name (case kept); the code lookup lower-cases.
    EXPECT_EQ(full->extension(), "PDF");
    EXPECT_EQ(full->fileTypeEnum(), FileTypeCode::Book);
    EXPECT_EQ(full->displayName(), "report");
    EXPECT_EQ(full->cloudImage().size(), TempHelper::getCloudImage("dropbox").size());
    EXPECT_FALSE(full->iConimage().isNull());
    EXPECT_FALSE(full->transferImage().isNull());

    // A null size gives 0; nulls elsewhere leave the field as it was.
    const auto nulls = rowOf({{"size_byte", kNull}, {"user_id", kNull}, {"name", "a.txt"}});
    EXPECT_EQ(nulls->sreachSize(), 0);
    EXPECT_TRUE(nulls->userID().isEmpty());

    // Box shows its menu image; a folder its full name and the folder kind.
    const auto box = rowOf({{"drive", QVariantMap{{"service", "box"}}}, {"is_folder", true}, {"name", "My.Stuff"}});
    EXPECT_FALSE(box->cloudImage().isNull());
    EXPECT_EQ(box->fileTypeEnum(), FileTypeCode::Folder);
    EXPECT_EQ(box->displayName(), "My.Stuff");

    // A Google Photos album is addressed by its drive id; a photo is not.
    const QVariantMap photos{{"drive", QVariantMap{{"service", "googlephoto"}}}, {"drive_id", "gp-1"}};
    QVariantMap album = photos;
    album.insert("is_folder", true);
    EXPECT_EQ(rowOf(album)->albumID(), "gp-1");
    QVariantMap photo = photos;
    photo.insert("is_folder", false);
    EXPECT_TRUE(rowOf(photo)->albumID().isEmpty());
}

TEST(UserHistoryTableTest, ListsAreRebuiltAndAbsentListsLeaveNothing)
{
    CLXUserHistoryTable table(QDir::tempPath() + "/cloudHistory");
    table.analysisHistoryRecords(QVariantList{QVariantMap{{"id", 1}}, kNull, QVariantMap{{"id", 2}}});
    ASSERT_EQ(table.fileHisArray().size(), 2);
    EXPECT_EQ(table.fileHisArray()[1]->historyID(), "2");
    table.analysisHistoryRecords(std::nullopt);
    EXPECT_TRUE(table.fileHisArray().isEmpty());
}

TEST(UserHistoryTableTest, OpenedItemsBecomeEntriesForTheHub)
{
    std::vector<std::pair<std::vector<CLXFilesHistoryEntity>, QString>> sent;
    CLXUserHistoryTable::HubAccess access;
    access.currentEmail = [] { return QStringLiteral("ann@example.com"); };
    access.driveTypeOf = [](const QString& id) { return id == "d1" ? QStringLiteral("onedrive") : QString(); };
    access.addHistory = [&](const std::vector<CLXFilesHistoryEntity>& entries, const QString& driveID) {
        sent.push_back({entries, driveID});
    };
    CLXUserHistoryTable table(QString(), access);
    // The default file sits in the user's own configuration folder.
    EXPECT_TRUE(table.databasePath().endsWith("/OrvaneConfig/ann@example.com/cloudHistory")) << table.databasePath().toStdString();

    auto item = std::make_shared<CLXDriveModel>();
    item->setDriveID("d1");
    item->setItemIDOrPath("item-9");
    item->setFileName("plan.docx");
    item->setFilePath("/Docs/plan.docx");
    item->setFileSize(1234);
    table.saveOperationRecords(item);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, "d1");
    ASSERT_EQ(sent[0].first.size(), 1u);
    const CLXFilesHistoryEntity& entry = sent[0].first[0];
    EXPECT_EQ(entry.cloudID, "d1");
    EXPECT_EQ(entry.pathID, "item-9");
    EXPECT_EQ(entry.itemName, "plan.docx");
    EXPECT_EQ(entry.serverName, "onedrive");
    EXPECT_EQ(entry.path, "/Docs/plan.docx");
    EXPECT_EQ(entry.size, 1234);
    EXPECT_EQ(entry.userID, "ann@example.com");
    EXPECT_EQ(entry.createTime.size(), 19);
    EXPECT_FALSE(entry.isSync);

    // Without an id or path nothing is recorded.
    item->setItemIDOrPath(QString());
    table.saveOperationRecords(item);
    EXPECT_EQ(sent.size(), 1u);
}
