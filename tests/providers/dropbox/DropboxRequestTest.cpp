// What each Dropbox request puts on the wire: root and path rules, bodies, and the
// "Dropbox-API-Arg" header of the content calls.
#include "providers/dropbox/DropboxAPI.h"
#include "providers/dropbox/DropboxContentHash.h"

#include "emulator/ContentDigests.h"
#include "support/TestBytes.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QVariantMap bodyOf(const BaseRequest& request)
{
    return request.requestArgument().toMap();
}

QJsonObject headerArgOf(const DropboxContentAPI& request)
{
    const QString text = request.requestHeaderFieldValueDictionary().value("Dropbox-API-Arg");
    for (const QChar c : text)
        EXPECT_LT(c.unicode(), 0x7F) << text.toStdString();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

TEST(DropboxRequests, ListingSearchAndFolderBodies)
{
    DropboxGetListAPI root;
    root.initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken("0", "500", "0", "tok");
    EXPECT_EQ(bodyOf(root), (QVariantMap{{"path", ""}, {"limit", 500}}));
    EXPECT_EQ(root.requestUrl(), "2/files/list_folder");
    EXPECT_EQ(root.requestMethod(), RequestMethod::Post);
    EXPECT_EQ(root.requestHeaderFieldValueDictionary(), (QMap<QString, QString>{{"Authorization", "Bearer tok"}}));

    DropboxGetListAPI byId;
    byId.initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken("id:abc", "20", "", "tok");
    EXPECT_EQ(bodyOf(byId).value("path"), "id:abc");

    DropboxGetListCursorAPI next;
    next.initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken("/A", "500", "CURSOR", "tok");
    EXPECT_EQ(bodyOf(next), (QVariantMap{{"cursor", "CURSOR"}}));
    EXPECT_EQ(next.requestUrl(), "2/files/list_folder/continue");

    DropboxSearchAPI first;
    first.initWithSearchName("cat", "100", QString(), "tok");
    EXPECT_EQ(bodyOf(first),
              (QVariantMap{{"query", "cat"}, {"options", QVariantMap{{"path", ""}, {"max_results", 100}}}}));
    DropboxSearchContinueAPI later;
    later.initWithSearchName("cat", "100", "CURSOR", "tok");
    EXPECT_EQ(bodyOf(later), (QVariantMap{{"cursor", "CURSOR"}}));

    DropboxCreateFolderAPI underRoot;
    underRoot.initWithFolderName("New", "//", false, "tok");
    EXPECT_EQ(bodyOf(underRoot), (QVariantMap{{"path", "/New"}}));
    DropboxCreateFolderAPI underA;
    underA.initWithFolderName("New", "/A", true, "tok");
    EXPECT_EQ(bodyOf(underA), (QVariantMap{{"path", "/A/New"}, {"autorename", true}}));
}

TEST(DropboxRequests, DeleteCopyAndMovePaths)
{
    const struct {
        bool move;
        QString from, to, parent;
        QString wantFrom, wantTo;
    } cases[] = {
        {false, "/A/b.txt", "b.txt", "0", "/A/b.txt", "/b.txt"},
        {false, "/A/b.txt", "/C/b.txt", "", "/A/b.txt", "/C/b.txt"},
        {false, "0", "id:abc/b.txt", "0", "/", "id:abc/b.txt"},
        {false, "/A/b.", "/C/b.", "", "/A/b.", "/C/b."},
        {true, "/A/b.", "/C/b.", "", "/A/b.", "/C/b"},
        {true, "/A/b..", "/C/b..", "", "/A/b..", "/C/b."},
        {true, "id:x", "b.txt", "0", "id:x", "/b.txt"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<DropboxCopyItemAPI> request =
            c.move ? std::make_unique<DropboxMoveToNewParentAPI>() : std::make_unique<DropboxCopyItemAPI>();
        request->initWithItemIDNewParentIDOrPathParentAccessToken(c.from, c.to, c.parent, "tok");
        EXPECT_EQ(bodyOf(*request),
                  (QVariantMap{{"from_path", c.wantFrom}, {"to_path", c.wantTo}, {"autorename", true}}))
            << c.from.toStdString() << " -> " << c.to.toStdString();
        EXPECT_EQ(request->requestUrl(), c.move ? "2/files/move_v2" : "2/files/copy_v2");
    }

    DropboxDeleteItemAPI root;
    root.initWithItemID("0", "tok");
    EXPECT_EQ(bodyOf(root), (QVariantMap{{"path", "/"}}));
    DropboxDeleteItemAPI byId;
    byId.initWithItemID("id:xyz", "tok");
    EXPECT_EQ(bodyOf(byId), (QVariantMap{{"path", "id:xyz"}}));
}

TEST(DropboxRequests, ContentCallsCarryAsciiJsonInTheArgumentHeader)
{
    DropboxGetFileThumbnailAPI thumbnail;
    thumbnail.initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(QStringLiteral("/P/\"q\\\u4e2d\u00e9.jpg"),
                                                                          "jpg", 128, "tok");
    const auto headers = thumbnail.requestHeaderFieldValueDictionary();
    EXPECT_EQ(headers.value("Authorization"), "Bearer tok");
    EXPECT_FALSE(headers.contains("Content-Type"));
    EXPECT_EQ(headers.value("Dropbox-API-Arg"),
              QStringLiteral(R"({"path":"/P/\"q\\\u4e2d\u00e9.jpg","format":"jpeg","size":"w128h128","mode":"strict"})"));
    EXPECT_EQ(headerArgOf(thumbnail).value("path").toString(), QStringLiteral("/P/\"q\\\u4e2d\u00e9.jpg"));
    EXPECT_FALSE(thumbnail.requestArgument().isValid());

    DropboxGetFileThumbnailAPI png;
    png.initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken("/a.png", "png", 64, "tok");
    EXPECT_EQ(headerArgOf(png).value("format"), "png");
    EXPECT_EQ(headerArgOf(png).value("size"), "w64h64");

    DropboxUploadSessionStartAPI start;
    start.initWithFileName("/local/file", "0", "tok");
    EXPECT_EQ(start.requestHeaderFieldValueDictionary().value("Dropbox-API-Arg"), R"({"close":false})");
    EXPECT_EQ(start.requestHeaderFieldValueDictionary().value("Content-Type"), "application/octet-stream");

    DropboxUploadSessionAppendAPI append;
    append.initWithFileNameParentUploadFileOffsetSessionIDAccessToken("f", "0", "/local/f", 10485760, "S1", "tok");
    EXPECT_EQ(append.requestHeaderFieldValueDictionary().value("Dropbox-API-Arg"),
              R"({"cursor":{"session_id":"S1","offset":10485760},"close":false})");
    EXPECT_EQ(append.responseSerializerType(), ResponseSerializerType::HTTP);
}

TEST(DropboxRequests, UploadFinishCommitsToTheCleanedName)
{
    const struct {
        QString parent;
        QString name;
        QString path;
    } cases[] = {
        {"/Docs", " a:b?.txt. ", "/Docs/ab.txt"},
        {"0", " a:b?.txt. ", "/ab.txt"},
        {"/2020", " a:b?.txt. ", "/2020/ab.txt"},
        {"0", QStringLiteral("\u4e2d\u0920\u00e9.txt"), QStringLiteral("/\u4e2d\u0920\u00e9.txt")},
    };
    for (const auto& c : cases) {
        DropboxUploadSessionFinishAPI finish;
        finish.initWithFileNameParentUploadFileOffsetSessionIDAccessToken(c.name, c.parent, "/local", 20, "S1", "tok");
        EXPECT_EQ(finish.commitPath(), c.path);
        const QJsonObject arg = headerArgOf(finish);
        EXPECT_EQ(arg.value("commit").toObject(), (QJsonObject{{"path", c.path}}));
        EXPECT_EQ(arg.value("cursor").toObject(), (QJsonObject{{"session_id", "S1"}, {"offset", 20}}));
    }
    DropboxUploadSessionFinishAPI han;
    han.initWithFileNameParentUploadFileOffsetSessionIDAccessToken(QStringLiteral("\u4e2d\u0920.txt"), "0", "", 0, "S",
                                                                   "t");
    EXPECT_TRUE(han.requestHeaderFieldValueDictionary().value("Dropbox-API-Arg").contains(R"(/\u4e2d\u0920.txt)"));
}

// Dropbox's content hash: the SHA-256 of the SHA-256 digests of the content's 4 MiB
// blocks, the last one shorter; an empty file hashes nothing. The emulator reckons it
// the same way, whatever pieces the content comes in.
TEST(DropboxRequests, ContentHashIsTheHashOfTheBlocksHashes)
{
    DropboxContentHash empty;
    EXPECT_EQ(empty.result(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const qint64 block = DropboxContentHash::kBlockSize;
    for (const qint64 size : {qint64(3), block, block + 1, 2 * block + 12345}) {
        const QByteArray bytes = QByteArray::fromStdString(randomBytes(size_t(size), quint32(size)));
        QByteArray blockDigests;
        for (qint64 at = 0; at < size; at += block)
            blockDigests += QCryptographicHash::hash(bytes.mid(at, block), QCryptographicHash::Sha256);
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(blockDigests, QCryptographicHash::Sha256).toHex());

        DropboxContentHash pieces;
        for (qint64 at = 0; at < size; at += 1000003)
            pieces.addData(QByteArrayView(bytes).sliced(at, std::min<qint64>(1000003, size - at)));
        EXPECT_EQ(pieces.result(), expected) << size;
        EXPECT_EQ(fakecloud::digests::ofBytes(bytes.toStdString(), fakecloud::digests::Kind::DropboxContentHash),
                  expected.toStdString())
            << size;
    }
}
