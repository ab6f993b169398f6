// What the OneDrive request classes put on the wire, without a network.
#include "providers/onedrive/OneDriveAPI.h"
#include "providers/onedrive/QuickXorHash.h"

#include "emulator/ContentDigests.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(OneDriveRequestTest, PathsEncodeIdsNamesAndSearchWords)
{
    OneDCreateSessionAPI session;
    // The leading space, the slash and the trailing dot are dropped, and "#", "%" and the accented
    // letter are percent-encoded. Parent "0" becomes "root" in the path.
    session.initWithFileName(QString::fromUtf8(" a/b#%\xC3\xA9.txt."), "0", "t");
    EXPECT_EQ(session.requestUrl(), "me/drive/items/root:/ab%23%25%C3%A9.txt:/createUploadSession");
    // Any other parent id goes into the path percent-encoded, so "!" becomes %21.
    session.initWithFileName("x.txt", "ABC!12", "t");
    EXPECT_EQ(session.requestUrl(), "me/drive/items/ABC%2112:/x.txt:/createUploadSession");

    OneDSearchAPI search;
    // The apostrophe is doubled inside the quoted search term before encoding, giving %27%27 for
    // one quote. The space and "#" are encoded too.
    search.initWithSearchName("it's #1", "500", QString(), "t");
    EXPECT_EQ(search.requestUrl(), "me/drive/root/search(q='it%27%27s%20%231')?$top=500");

    OneDGetListAPI root;
    root.initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken("0", "500", QString(), "t");
    EXPECT_EQ(root.requestUrl(), "me/drive/root/children?$top=500");
    OneDGetFolderAPI info;
    info.initWithItemID("0", "t");
    EXPECT_EQ(info.requestUrl(), "me/drive/root");

    OneDGetListCursorAPI next;
    const QString link = "https://graph.microsoft.com/v1.0/me/drive/root/children?$top=500&$skiptoken=a%2Bb%3D";
    // A cursor that is a full link becomes the request URL verbatim, its encoded token included.
    next.initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken("0", "500", link, "t");
    EXPECT_EQ(next.requestUrl(), link);
}

TEST(OneDriveRequestTest, RelocationsNameTheirDestinationByReference)
{
    struct Case {
        const char* target;
        QVariantMap reference;
    };
    // At the request level, "0" is sent as the "root" alias, and every other id passes unchanged.
    // The copy also adds driveId to the same reference.
    const Case cases[] = {
        {"0", {{"id", "root"}}},
        {"ABC!7", {{"id", "ABC!7"}}},
        // A folder whose name reads like percent-encoding is still named by its id.
        {"ABC!9", {{"id", "ABC!9"}}},
    };
    for (const Case& c : cases) {
        OneDMoveToNewParentAPI move;
        move.initWithItemIDNewParentIDOrPathParentAccessToken("ABC!1", c.target, QString(), "t");
        EXPECT_EQ(move.requestArgument().toMap().value("parentReference").toMap(), c.reference) << c.target;
        OneDCopyItemAPI copy;
        copy.initWithItemIDNewParentIDOrPathNewParentDriveIDAccessToken("ABC!1", c.target, "abc", "t");
        QVariantMap withDrive = c.reference;
        withDrive.insert("driveId", "abc");
        EXPECT_EQ(copy.requestArgument().toMap().value("parentReference").toMap(), withDrive) << c.target;
    }
}

TEST(OneDriveRequestTest, PreAuthenticatedCallsCarryNoToken)
{
    OneDUploadSessionAPI fragment;
    // The total size is 25000000, and the range 0 to 10485759 is inclusive. The only header is
    // Content-Range, so the token "secret" is not sent.
    fragment.initWithUploadUrl("https://up.example/s/1", 25000000, 0, 10485759, "secret");
    EXPECT_EQ(fragment.requestHeaderFieldValueDictionary(),
              (QMap<QString, QString>{{"Content-Range", "bytes 0-10485759/25000000"}}));
    OneDCopyItemLocationAPI monitor;
    // The monitor address, query included, becomes the request URL unchanged, and the request has
    // no headers at all.
    monitor.initWithItemIDNewParentIDOrPathNameAccessToken("https://m.example/monitor/1?x=y", QString(), QString(),
                                                           "secret");
    EXPECT_TRUE(monitor.requestHeaderFieldValueDictionary().isEmpty());
    EXPECT_EQ(monitor.requestUrl(), "https://m.example/monitor/1?x=y");
    OneDGetFileThumbnailDataAPI picture;
    EXPECT_TRUE(picture.requestHeaderFieldValueDictionary().isEmpty());

    // https addresses are usable, and http only to localhost. Plain http to another host and
    // non-web schemes are refused.
    EXPECT_TRUE(OneDrivePreAuthenticatedAPI::isUsableAddress("https://m.example/monitor/1"));
    EXPECT_TRUE(OneDrivePreAuthenticatedAPI::isUsableAddress("http://localhost:8080/x"));
    EXPECT_FALSE(OneDrivePreAuthenticatedAPI::isUsableAddress("http://m.example/monitor/1"));
    EXPECT_FALSE(OneDrivePreAuthenticatedAPI::isUsableAddress("file:///etc/passwd"));
}

TEST(OneDriveRequestTest, NamesAreCleanedForRenamesAndUploadsButNotNewFolders)
{
    OneDReNameAPI rename;
    // Leading and trailing spaces and the slash are removed. Only one trailing dot is dropped:
    // "b." loses its dot, and "x..." keeps two.
    rename.initWithNewName(" a/b. ", "ABC!1", "t");
    EXPECT_EQ(rename.requestArgument().toMap().value("name").toString(), "ab");
    rename.initWithNewName("x...", "ABC!1", "t");
    EXPECT_EQ(rename.requestArgument().toMap().value("name").toString(), "x..");

    OneDCreateFolderAPI folder;
    // Folder names are sent as given, so "New " keeps its space. The third argument set to true
    // adds a rename conflict behaviour.
    folder.initWithFolderName("New ", "0", false, "t");
    EXPECT_EQ(folder.requestArgument().toMap(), (QVariantMap{{"name", "New "}, {"folder", QVariantMap()}}));
    EXPECT_EQ(folder.requestUrl(), "me/drive/root/children");
    folder.initWithFolderName("New", "ABC!3", true, "t");
    EXPECT_EQ(folder.requestArgument().toMap().value("@microsoft.graph.conflictBehavior").toString(), "rename");
    EXPECT_EQ(folder.requestUrl(), "me/drive/items/ABC%213/children");
}

// OneDrive's QuickXorHash against vectors published with other implementations, and
// against the emulator's own reckoning on contents past the register's 160-byte period,
// fed whole and in uneven pieces.
TEST(OneDriveRequestTest, QuickXorHashMatchesPublishedVectorsAndTheService)
{
    const struct {
        const char* input;  // Base64
        const char* digest;
    } vectors[] = {
        {"", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="},
        {"Sg==", "SgAAAAAAAAAAAAAAAQAAAAAAAAA="},
        {"tbQ=", "taAFAAAAAAAAAAAAAgAAAAAAAAA="},
        {"XoJ1AsoR4fDYJrDqYs4=", "XhBEHQSgjAiEAx7YPgEs1CEGZwA="},
        {"2fuxhBJXtpWFe8dOfdGeHw==", "O9tHLAghgSvYohKFyMMxnNCHaHg="},
    };
    for (const auto& v : vectors) {
        // Each input is decoded from Base64, hashed in one call and compared with its published
        // digest.
        QuickXorHash hash;
        hash.addData(QByteArray::fromBase64(v.input));
        EXPECT_EQ(hash.base64(), QByteArray(v.digest)) << v.input;
    }
    // Sizes 159, 160 and 161 straddle the 160-byte period, and 1000003 runs through it many times.
    for (const size_t size : {size_t(159), size_t(160), size_t(161), size_t(1000003)}) {
        const std::string bytes = randomBytes(size, quint32(size));
        QuickXorHash whole;
        whole.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        QuickXorHash pieces;
        // The 97-byte pieces do not line up with the 160-byte period, and the last piece is
        // shorter (min of 97 and what remains). A hash that mishandles state between addData calls
        // would differ from the whole-data digest.
        for (size_t at = 0; at < bytes.size(); at += 97)
            pieces.addData(QByteArrayView(bytes.data() + at, qsizetype(std::min<size_t>(97, bytes.size() - at))));
        // The emulator's digest of the same bytes is the reference that both the whole and the
        // piecewise hashes must match.
        const std::string service = fakecloud::digests::ofBytes(bytes, fakecloud::digests::Kind::QuickXorBase64);
        EXPECT_EQ(whole.base64().toStdString(), service) << size;
        EXPECT_EQ(pieces.base64().toStdString(), service) << size;
    }
}
