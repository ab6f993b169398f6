// The share-link and starred-share clients: bodies, one outcome per call, the usage
// line of a new link, the e-mail share, and ids that travel as one path segment.
#include "CloudAPI/account/CollectionShare.h"
#include "CloudAPI/account/Share.h"
#include "ContentTestSupport.h"
#include "core/StringExtension.h"

namespace {

// This delegate collects the client's removal reports, keeping successes and failures apart. Each
// report in these tests is expected with isComplete false.
class RemovalReports : public BaseDriveDelegate {
public:
    std::vector<QVariantMap> successes;
    std::vector<QVariantMap> failures;
    void driveBatchAPIRequestWithSuccess(const QVariantMap& report, bool isComplete) override
    {
        EXPECT_FALSE(isComplete);
        successes.push_back(report);
    }
    void driveBatchAPIRequestWithFail(const QVariantMap& report, bool isComplete) override
    {
        EXPECT_FALSE(isComplete);
        failures.push_back(report);
    }
};

// The drive here is a bare drive that carries only an id and a type.
std::shared_ptr<BaseDrive> dropboxDrive()
{
    auto drive = std::make_shared<BaseDrive>();
    drive->setDriveID("drive-dbx");
    drive->setDriveType("dropbox");
    return drive;
}

} // namespace

// Table of settings and expected bodies. A download limit of "0", an empty or missing expiry, and
// an empty album id each send no key. A nonzero limit is sent as a number. Each successful
// creation also sends one usage hit.
TEST_F(ContentTest, ShareCreationBodiesFollowTheSettings)
{
    struct Case {
        QVariantMap settings;
        QVariantMap body;
    };
    const std::vector<Case> cases{
        // A public link without limit or expiry: exactly the three keys.
        {{{"itemIDOrPath", "/a.pdf"}, {"isFolder", false}, {"maxDownload", "0"}, {"shareExpireAt", ""},
          {"isPublicShare", true}},
         {{"path_id", "/a.pdf"}, {"is_folder", false}, {"public", true}}},
        {{{"itemIDOrPath", "/Album"}, {"isFolder", true}, {"maxDownload", "10"}, {"shareExpireAt", "7 days"},
          {"isPublicShare", false}, {"albumID", "alb-9"}},
         {{"path_id", "/Album"}, {"is_folder", true}, {"public", false}, {"max_download", 10},
          {"expire_at", "7 days"}, {"album_id", "alb-9"}}},
        // An empty album id sends none.
        {{{"itemIDOrPath", "/b"}, {"isFolder", false}, {"maxDownload", "0"}, {"isPublicShare", true},
          {"albumID", ""}},
         {{"path_id", "/b"}, {"is_folder", false}, {"public", true}}},
    };
    auto share = makeClient<Share>();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        CallbackLog log;
        share->addShare(dropboxDrive(), {cases[i].settings}, log.success(), log.fail());
        ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
        ASSERT_TRUE(log.entries[0].success);
        EXPECT_FALSE(log.entries[0].response->content().toMap().value("url").toString().isEmpty());
        const auto posts = account("/share_file/.+");
        // The recorded posts build up across cases, so case i checks the (i+1)-th post.
        ASSERT_EQ(posts.size(), i + 1);
        EXPECT_EQ(posts[i].path, std::string(kApi) + "/share_file/drive-dbx");
        EXPECT_EQ(bodyOf(posts[i]), cases[i].body);
    }
    // Usage hits arrive apart from the callbacks, so the test waits until all three have been
    // recorded.
    ASSERT_TRUE(waitFor([&] { return hits().size() == 3; }));
    EXPECT_EQ(hits()[0].param("ea"), "Share");
    EXPECT_EQ(hits()[0].param("el"), "Success");
}

// A drive id the server has not linked gives a 404. The failure hit's label joins "Failed", the
// status code and the server's message with "---".
TEST_F(ContentTest, ShareCreationRefusedSendsTheFailureLine)
{
    auto share = makeClient<Share>();
    auto unknown = dropboxDrive();
    unknown->setDriveID("not-linked");
    CallbackLog log;
    share->addShare(unknown, {QVariantMap{{"itemIDOrPath", "/a"}, {"isPublicShare", true}}}, log.success(),
                    log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_FALSE(log.entries[0].success);
    EXPECT_EQ(log.entries[0].response->statusCode(), 404);
    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    EXPECT_EQ(hits()[0].param("el"), "Failed---404---No query results for the drive.");
}

// A stale login token makes both the creation and the removal fail with 401. Each failure posts
// UserTokenInvalid, never RefreshTokenInvalid, and neither callback runs.
TEST_F(ContentTest, ShareRefusedTokenPostsUserTokenInvalidOnly)
{
    NotificationLog notes({DriveNotification::UserTokenInvalid, DriveNotification::RefreshTokenInvalid});
    auto share = makeClient<Share>();
    share->setUserLoginToken("stale");
    CallbackLog log;
    share->addShare(dropboxDrive(), {QVariantMap{{"itemIDOrPath", "/a"}, {"isPublicShare", true}}}, log.success(),
                    log.fail());
    share->deleteCollectionOrShareID({QVariantMap{{"collectionOrShareID", "5"}}}, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 2; }));
    for (const auto& note : notes.notes)
        EXPECT_EQ(note.name, DriveNotification::UserTokenInvalid);
    // The new link's failure line is still sent.
    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    // rfind with a start position of 0 returns 0 only when the label begins with the given prefix.
    EXPECT_EQ(hits()[0].param("el").rfind("Failed---401---", 0), 0u) << hits()[0].param("el");
    EXPECT_EQ(log.size(), 0u);
}

// Table of change settings and expected PATCH bodies. An empty expiry is sent as "max", a missing
// expiry sends no key, a limit of "0" sends no key, and isResetPassword never appears in the body.
TEST_F(ContentTest, ShareChangeBodiesFollowTheSettings)
{
    const std::string id = seed(fakecloud::ContentService::kShare, "/doc.pdf");
    const QString shareID = QString::fromStdString(id);
    struct Case {
        QVariantMap settings;
        QVariantMap body;
    };
    const std::vector<Case> cases{
        {{{"collectionOrShareID", shareID}, {"maxDownload", "10"}, {"shareExpireAt", "7 days"},
          {"isPublicShare", true}, {"isResetPassword", true}},
         {{"public", true}, {"expire_at", "7 days"}, {"max_download", 10}}},
        // No expiry is "max"; no download limit sends no key.
        {{{"collectionOrShareID", shareID}, {"maxDownload", "0"}, {"shareExpireAt", ""}, {"isPublicShare", false},
          {"isResetPassword", true}, {"albumID", "alb"}},
         {{"public", false}, {"expire_at", "max"}, {"album_id", "alb"}}},
        // No validity named: the expiry stays as it is.
        {{{"collectionOrShareID", shareID}, {"maxDownload", "25"}, {"isPublicShare", true}, {"isResetPassword", true}},
         {{"public", true}, {"max_download", 25}}},
    };
    auto share = makeClient<Share>();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        CallbackLog log;
        share->modifyShare({cases[i].settings}, log.success(), log.fail());
        ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
        EXPECT_TRUE(log.entries[0].success);
        const auto patches = account("/share_file/.+");
        ASSERT_EQ(patches.size(), i + 1);
        EXPECT_EQ(patches[i].method, "PATCH");
        EXPECT_EQ(patches[i].path, std::string(kApi) + "/share_file/" + id);
        EXPECT_EQ(bodyOf(patches[i]), cases[i].body);
    }
    EXPECT_TRUE(hits().empty());  // only a new link sends a usage line
}

// A successful removal gives the reply's id to the success callback and the map {deleteItem, type
// "delete"} to the delegate. Removing the same id again gets a 404, which goes to the fail
// callback and to the delegate's failures.
TEST_F(ContentTest, ShareRemovalReportsToTheDelegateAndTheCallbacks)
{
    const std::string id = seed(fakecloud::ContentService::kShare, "/doc.pdf");
    auto share = makeClient<Share>();
    auto reports = std::make_shared<RemovalReports>();
    share->setDelegate(reports);
    CallbackLog log;
    share->deleteCollectionOrShareID({QVariantMap{{"collectionOrShareID", QString::fromStdString(id)}}},
                                     log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    ASSERT_TRUE(log.entries[0].success);
    EXPECT_EQ(log.entries[0].response->content().toMap().value("id").toString().toStdString(), id);
    ASSERT_EQ(reports->successes.size(), 1u);
    EXPECT_EQ(reports->successes[0],
              (QVariantMap{{"deleteItem", QString::fromStdString(id)}, {"type", "delete"}}));

    share->deleteCollectionOrShareID({QVariantMap{{"collectionOrShareID", QString::fromStdString(id)}}},
                                     log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    EXPECT_FALSE(log.entries[1].success);
    EXPECT_EQ(log.entries[1].response->statusCode(), 404);
    ASSERT_EQ(reports->failures.size(), 1u);
}

// Up to ten addresses are joined with commas into the "email" key. More than ten are refused
// before any request is sent, with a Failed response code and the client's too-many-recipients
// message.
TEST_F(ContentTest, ShareEmailNamesAtMostTenAndRefusesMore)
{
    const std::string id = seed(fakecloud::ContentService::kShare, "/doc.pdf");
    QStringList addresses;
    for (int i = 0; i < 10; ++i)
        addresses << QString("p%1@example.com").arg(i);
    auto share = makeClient<Share>();
    CallbackLog log;
    share->sendEmailShare(QString::fromStdString(id), addresses, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_TRUE(log.entries[0].success);
    const auto sent = account("/share_file/email/.+");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bodyOf(sent[0]).value("email").toString(), addresses.join(","));

    // Eleven or twelve: refused with a failure, nothing sent, never cut to ten.
    for (const int count : {11, 12}) {
        QStringList many = addresses;
        // The list is padded with new addresses until it holds the number under test.
        while (many.size() < count)
            many << QString("extra%1@example.com").arg(many.size());
        const size_t before = log.size();
        share->sendEmailShare(QString::fromStdString(id), many, log.success(), log.fail());
        ASSERT_TRUE(waitFor([&] { return log.size() == before + 1; }));
        EXPECT_FALSE(log.entries.back().success);
        EXPECT_EQ(log.entries.back().response->responseCode(), DriveResponseCode::Failed);
        EXPECT_EQ(log.entries.back().response->content().toString(), Share::tooManyRecipientsMessage());
    }
    EXPECT_EQ(account("/share_file/email/.+").size(), 1u);
    EXPECT_EQ(content->emailShares().size(), 1u);
}

// Each call with an empty record list sends no request and calls neither callback. The list call
// that follows ends the wait and is the only request sent.
TEST_F(ContentTest, EmptyRecordListsSendNothingAndCallNothing)
{
    auto share = makeClient<Share>();
    auto starred = makeClient<CollectionShare>();
    CallbackLog log;
    share->addShare(dropboxDrive(), {}, log.success(), log.fail());
    share->modifyShare({}, log.success(), log.fail());
    share->deleteCollectionOrShareID({}, log.success(), log.fail());
    starred->deleteCollectionOrShareID({}, log.success(), log.fail());
    starred->addShareToCollection({}, log.success(), log.fail());
    CallbackLog listed;
    starred->getListWithPageLimit(500, 1, listed.success(), listed.fail());
    ASSERT_TRUE(waitFor([&] { return listed.size() == 1; }));
    EXPECT_EQ(cloud.requestsTo(std::string(kApi) + "/.*").size(), 1u);
    EXPECT_EQ(log.size(), 0u);
}

// The list query carries the limit and page exactly as given, here 500/1 and 20/3, with no offset
// applied.
TEST_F(ContentTest, ShareListAndStarredShareListPageAsAsked)
{
    seed(fakecloud::ContentService::kShare, "/a");
    auto share = makeClient<Share>();
    auto starred = makeClient<CollectionShare>();
    CallbackLog log;
    share->getListWithPageLimit(500, 1, log.success(), log.fail());
    starred->getListWithPageLimit(20, 3, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log.count(true), 2);
    const auto shares = account("/share_file/list");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].query, "limit=500&page=1");
    const auto stars = account("/share_favorite/list");
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(stars[0].query, "limit=20&page=3");
}

// Starring adds a share by its share id, and the stored entry then gets a new id. Removal must use
// that entry id, and it reports to the delegate the way a share removal does.
TEST_F(ContentTest, StarredShareRemovalUsesTheEntryIdNeverTheShareId)
{
    const std::string shareID = seed(fakecloud::ContentService::kShare, "/a");
    auto starred = makeClient<CollectionShare>();
    auto reports = std::make_shared<RemovalReports>();
    starred->setDelegate(reports);
    CallbackLog log;
    starred->addShareToCollection({QVariantMap{{"shareID", QString::fromStdString(shareID)}}}, log.success(),
                                  log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    ASSERT_TRUE(log.entries[0].success);
    EXPECT_TRUE(reports->successes.empty());  // adding has no delegate
    const auto entries = content->entries(kEmail, fakecloud::ContentService::kStarredShare);
    ASSERT_EQ(entries.size(), 1u);
    // The entry id is read through toVariant, so a numeric id and a text id both become the same
    // text.
    const QString entryID = entries[0].value("id").toVariant().toString();
    ASSERT_NE(entryID.toStdString(), shareID);

    starred->deleteCollectionOrShareID({QVariantMap{{"collectionOrShareID", entryID}}}, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    EXPECT_TRUE(log.entries[1].success);
    std::vector<fakecloud::RecordedRequest> deletes;
    for (const auto& request : account("/share_favorite/.+")) {
        if (request.method == "DELETE")
            deletes.push_back(request);
    }
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].path, std::string(kApi) + "/share_favorite/" + entryID.toStdString());
    ASSERT_EQ(reports->successes.size(), 1u);
    EXPECT_EQ(reports->successes[0], (QVariantMap{{"deleteItem", entryID}, {"type", "delete"}}));
    EXPECT_TRUE(content->entries(kEmail, fakecloud::ContentService::kStarredShare).empty());
}

// The id is encoded as a single path segment: "/" becomes %2F, the space %20, "?" %3F and "%" %25,
// so the server sees one segment that decodes back to the stored id.
TEST_F(ContentTest, IdsTravelAsOnePercentEncodedPathSegment)
{
    // An id holding a slash, a blank, a question mark and a percent sign.
    const std::string odd = "a/b c?%";
    content->addEntry(kEmail, fakecloud::ContentService::kShare,
                      QJsonObject{{"id", QString::fromStdString(odd)}, {"path_id", "/x"}});
    auto share = makeClient<Share>();
    CallbackLog log;
    share->deleteCollectionOrShareID({QVariantMap{{"collectionOrShareID", QString::fromStdString(odd)}}},
                                     log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_TRUE(log.entries[0].success);
    EXPECT_TRUE(content->entries(kEmail, fakecloud::ContentService::kShare).empty());
    // rawPaths are the paths as they arrived, before any decoding.
    const auto raw = content->rawPaths();
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0], std::string(kApi) + "/share_file/a%2Fb%20c%3F%25");

    // Ids that cannot be one segment are never sent, and the call still reports.
    for (const QString bad : {"..", ".", ""}) {
        SCOPED_TRACE(bad.toStdString());
        const size_t before = log.size();
        share->deleteCollectionOrShareID({QVariantMap{{"collectionOrShareID", bad}}}, log.success(), log.fail());
        ASSERT_TRUE(waitFor([&] { return log.size() == before + 1; }));
        EXPECT_FALSE(log.entries.back().success);
    }
    EXPECT_EQ(content->rawPaths().size(), 1u);
}

// Only ASCII letters, digits and "-", ".", "_", "~" are kept. Every other byte of the UTF-8 text
// becomes %XX in upper-case hex, so "é" takes two escapes.
TEST(StringExtensionTest, UrlEncodedStringKeepsOnlyTheUnreservedCharacters)
{
    EXPECT_EQ(StringExtension::st_urlEncodedString("a b&c~"), "a%20b%26c~");
    EXPECT_EQ(StringExtension::st_urlEncodedString(QString::fromUtf8("é")), "%C3%A9");
    EXPECT_EQ(StringExtension::st_urlEncodedString(""), "");
    EXPECT_EQ(StringExtension::st_urlEncodedString("!*'();:@&=+$,/?%#[]-._~Az09"),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D-._~Az09");
}
