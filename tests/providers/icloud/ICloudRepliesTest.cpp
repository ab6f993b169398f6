// How the iCloud drive judges failed file-operation replies, how the manager turns
// item records into rows, and its date texts.
#include "ICloudTestSupport.h"
#include "support/TestWait.h"

#include "core/LocalizedText.h"

#include <ctime>

namespace {

using ICloudReplies = ICloudSignedIn;

TEST_F(ICloudReplies, FailedRepliesAreClassifiedByStatusAndBody)
{
    const struct {
        int status;
        const char* body;
        DriveResponseCode code;
        // Each row is a faulted status and body, the response code the drive must give it, and,
        // when present, the exact text of the failure.
        const char* text; // null: not checked
    } cases[] = {
        {402, R"({"errors":{"a":["b"]}})", DriveResponseCode::TwoStepCodeRequired, nullptr},
        {421, R"({"anything":1})", DriveResponseCode::MisdirectedRequest, "421 Invalid status code"},
        {500, R"({"message":"boom"})", DriveResponseCode::ServerError, "boom"},
        {502, "", DriveResponseCode::ServerError, "502 Bad Gateway"},
        {401, "", DriveResponseCode::TokenInvalid, nullptr},
        {400, R"({"errors":{"name":["bad name","other"]}})", DriveResponseCode::FieldErrors, "bad name"},
        {462, R"({"errors":{"name":["bad name"]}})", DriveResponseCode::TokenInvalid, "bad name"},
        {409, R"({"error":{"reason":{".tag":"too_many_write_operations"}}})", DriveResponseCode::Success, nullptr},
        {409, R"({"error":{".tag":"insufficient_quota"}})", DriveResponseCode::StorageQuotaExceeded,
         "insufficient_quota"},
        {403, R"({"code":"storage_limit_exceeded","message":"full"})", DriveResponseCode::StorageQuotaExceeded, "full"},
        {404, R"({"error":{"message":"secret detail"}})", DriveResponseCode::Failed, "errorUnknown"},
        {507, "", DriveResponseCode::Failed, "http -8"},
        {418, "not json", DriveResponseCode::Failed, "errorUnknown"},
    };
    auto drive = manager->icloudDrive();
    // A non-empty dsid means the sign-in has finished, so the faulted listing is not sent before
    // the session exists.
    ASSERT_TRUE(waitUntil([&] { return !drive->dsid().isEmpty(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // Faults are cleared each round, so only this case's fault is active.
        cloud.clearFaults();
        fakecloud::Fault fault;
        fault.status = c.status;
        fault.body = c.body;
        // `getList` posts to this path, so the fault answers it.
        cloud.injectFault("POST", std::string(fakecloud::ICloudService::kDrivePrefix) + "/retrieveItemDetailsInFolders",
                          fault);
        std::shared_ptr<DriveAPIResponse> failure;
        bool succeeded = false;
        drive->getList(
            "0", {}, {}, [&](const std::shared_ptr<DriveAPIResponse>&) { succeeded = true; },
            [&](const std::shared_ptr<DriveAPIResponse>& r) { failure = r; });
        ASSERT_TRUE(waitUntil([&] { return failure || succeeded; }));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->responseCode(), c.code);
        // The status is kept as sent even where the code maps it another way. For example, 462
        // becomes TokenInvalid but still reads 462.
        EXPECT_EQ(failure->statusCode(), c.status);
        if (c.text) {
            EXPECT_EQ(QString::fromUtf8(failure->responseData().toByteArray()), c.text);
        }
    }
}

TEST_F(ICloudReplies, ListingFailuresReachTheScreenOrEveryone)
{
    ASSERT_TRUE(waitUntil([&] { return !manager->icloudDrive()->dsid().isEmpty(); }));
    const std::string path = std::string(fakecloud::ICloudService::kDrivePrefix) + "/retrieveItemDetailsInFolders";
    std::vector<QString> trust;
    // Counts trust notices. The lambda adds one entry per notice.
    observers.add(ICloudNotification::AuthorityTrust, [&](const Notification&) { trust.emplace_back("x"); });

    // 402: a notice and a failure; 500: a failure only.
    for (int status : {402, 500}) {
        cloud.clearFaults();
        fakecloud::Fault fault;
        fault.status = status;
        fault.body = "{}";
        cloud.injectFault("POST", path, fault);
        const size_t n = screen->reports.size();
        manager->recursiveDirectoryContentsDics("0", true);
        ASSERT_TRUE(screen->waitForReports(n + 1));
        EXPECT_FALSE(screen->reports.back().complete);
        EXPECT_EQ(screen->reports.back().event, DriveEvent::FolderListing);
    }
    // Only the 402 raised a trust notice. Neither status produced a token notice.
    EXPECT_EQ(trust.size(), 1u);
    EXPECT_TRUE(tokenNotices.empty());

    // An empty listing is still one success.
    cloud.clearFaults();
    fakecloud::Fault empty;
    empty.status = 200;
    empty.body = "[]";
    // A 200 reply whose body is an empty array lists no rows and is not a failure.
    cloud.injectFault("POST", path, empty);
    const size_t n = screen->reports.size();
    manager->recursiveDirectoryContentsDics("0", true);
    ASSERT_TRUE(screen->waitForReports(n + 1));
    EXPECT_TRUE(screen->reports.back().complete);
    EXPECT_TRUE(screen->reports.back().list.isEmpty());
}

// Each record is turned into a row by the manager, and its names, extension, kind and size are
// compared.
TEST_F(ICloudReplies, RecordsBecomeRowsAndDatesReadable)
{
    const struct {
        QVariantMap record;
        QString fileName, displayName, extension;
        bool folder;
    } cases[] = {
        {{{"name", "my.photos"}, {"type", "FOLDER"}, {"drivewsid", "FOLDER::z::1"}},
         "my.photos",
         "my.photos",
         LocalizedText("FileType_Folder"),
         true},
        {{{"name", "Report.v2"}, {"extension", "PDF"}, {"type", "FILE"}, {"size", 12}},
         "Report.v2.PDF",
         "Report.v2",
         "pdf",
         false},
        {{{"name", "README"}, {"extension", "(null)"}, {"type", "FILE"}}, "README", "README", "", false},
    };
    for (const auto& c : cases) {
        auto row = std::make_shared<CLXDriveModel>();
        // A record without "size" gives a file size of 0, which is what `toLongLong` returns for
        // the missing value.
        manager->createDriveEntity(row, c.record);
        EXPECT_EQ(row->fileName(), c.fileName);
        EXPECT_EQ(row->displayName(), c.displayName);
        EXPECT_EQ(row->extension(), c.extension);
        EXPECT_EQ(row->isFolder(), c.folder);
        EXPECT_EQ(row->driveType(), "iclouddrive");
        // For example, "Report.v2" with extension "PDF" becomes "Report.v2.PDF" and "pdf". A
        // folder keeps its dotted name whole. The text "(null)" counts as no extension.
        EXPECT_EQ(row->fileSize(), c.record.value("size").toLongLong());
    }

    // Dates show in local time as every other cloud's: the usual UTC form (summer time
    // counted), and an offset applied with its sign and minutes.
    const QByteArray zone = qgetenv("TZ");
    // Paris is UTC+2 in August and UTC+1 in January. So 08:41Z reads as 10:41 in August and 09:41
    // in January.
    qputenv("TZ", "Europe/Paris");
    tzset();
    EXPECT_EQ(manager->dateForm2001DateSting("2019-08-13T08:41:37Z"), "2019-08-13 10:41:37");
    EXPECT_EQ(manager->dateForm2001DateSting("2019-01-13T08:41:37Z"), "2019-01-13 09:41:37");
    // 01:41 at -07:00 is 08:41Z, and 14:11 at +05:30 is also 08:41Z. Both show as 10:41 in Paris.
    EXPECT_EQ(manager->dateForm2001DateSting("2019-08-13T01:41:37-07:00"), "2019-08-13 10:41:37");
    EXPECT_EQ(manager->dateForm2001DateSting("2019-08-13T14:11:37+05:30"), "2019-08-13 10:41:37");
    // A text without a time reads as "--".
    EXPECT_EQ(manager->dateForm2001DateSting("2019-08"), "--");
    // Restores TZ as it was, and unsets it if it was unset before. The following tzset makes later
    // tests read the original zone.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

} // namespace
