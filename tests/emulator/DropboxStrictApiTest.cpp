// The emulated Dropbox refuses what the service refuses and answers its real refusal
// shapes: the root as "" only, no trailing "/", the retired first search route, new
// folders by path only, no move onto the item's own path, a full account and write
// contention as each route's 409, expired tokens, reset cursors, files that must be
// exported, and new revisions under the same id.
#include "emulator/DropboxService.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class DropboxStrictApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        service = fakecloud::DropboxService::install(cloud);
        service->addAccessToken("tok");
    }

    httplib::Result rpc(const std::string& route, const QJsonObject& body, const std::string& token = "tok")
    {
        httplib::Client client("127.0.0.1", cloud.port());
        return client.Post(fakecloud::DropboxService::apiPath(route), {{"Authorization", "Bearer " + token}},
                           QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    }

    httplib::Result content(const std::string& route, const QJsonObject& arg, const std::string& body = {})
    {
        httplib::Client client("127.0.0.1", cloud.port());
        return client.Post(fakecloud::DropboxService::contentPath(route),
                           {{"Authorization", "Bearer tok"},
                            {"Dropbox-API-Arg", QJsonDocument(arg).toJson(QJsonDocument::Compact).toStdString()}},
                           body, "application/octet-stream");
    }

    static QJsonObject json(const httplib::Result& result)
    {
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    // The route error as "a/b/c": each tag and the tag of the member it names.
    static std::string tagsOf(const httplib::Result& result)
    {
        std::string out;
        QJsonObject level = json(result).value("error").toObject();
        while (!level.isEmpty()) {
            const QString tag = level.value(".tag").toString();
            if (tag.isEmpty())
                break;
            out += (out.empty() ? "" : "/") + tag.toStdString();
            level = level.value(tag).toObject();
        }
        return out;
    }

    // Starts an upload session holding `bytes`; returns its id.
    QString startSession(const std::string& bytes)
    {
        return json(content("2/files/upload_session/start", {}, bytes)).value("session_id").toString();
    }

    fakecloud::FakeCloud cloud;
    std::shared_ptr<fakecloud::DropboxService> service;
};

} // namespace

TEST_F(DropboxStrictApiTest, TheRootIsTheEmptyPathAndPathsNeverEndInASlash)
{
    service->addFile("/Docs/a.txt", 3);
    struct Case {
        const char* path;
        int status;
        std::string tags;  // of a 409
    };
    for (const Case& c : {Case{"", 200, ""}, Case{"/", 400, ""}, Case{"//", 409, "path/malformed_path"},
                          Case{"/Docs/", 409, "path/malformed_path"}, Case{"/Docs", 200, ""},
                          Case{"/docs", 200, ""}, Case{"Docs", 400, ""}, Case{"/Nope", 409, "path/not_found"}}) {
        SCOPED_TRACE(c.path);
        const auto result = rpc("2/files/list_folder", {{"path", c.path}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 409) {
            EXPECT_EQ(tagsOf(result), c.tags);
        }
    }
    // The service's own hint for "/".
    const auto slash = rpc("2/files/list_folder", {{"path", "/"}});
    EXPECT_NE(slash->body.find("Specify the root folder as an empty string"), std::string::npos) << slash->body;
    // The root is no argument for calls that change an item.
    EXPECT_EQ(rpc("2/files/delete_v2", {{"path", ""}})->status, 400);
    EXPECT_EQ(tagsOf(rpc("2/files/delete_v2", {{"path", "/Docs/a.txt/"}})), "path_lookup/malformed_path");
    EXPECT_TRUE(service->entryAt("/Docs/a.txt"));
}

TEST_F(DropboxStrictApiTest, SearchIsTheSecondRouteWithCursorsTheFirstIsRetired)
{
    for (int i = 0; i < 5; ++i)
        service->addFile("/S/report " + std::to_string(i) + ".pdf");
    service->addFile("/T/report x.pdf");

    const auto retired = rpc("2/files/search", {{"path", ""}, {"query", "report"}});
    ASSERT_TRUE(retired);
    EXPECT_EQ(retired->status, 400);

    const auto first = rpc("2/files/search_v2",
                           {{"query", "report"}, {"options", QJsonObject{{"path", "/S"}, {"max_results", 3}}}});
    ASSERT_EQ(first->status, 200) << first->body;
    const QJsonObject page = json(first);
    ASSERT_EQ(page.value("matches").toArray().size(), 3);
    const QJsonObject match = page.value("matches").toArray().first().toObject();
    EXPECT_EQ(match.value("metadata").toObject().value(".tag"), "metadata");
    EXPECT_EQ(match.value("metadata").toObject().value("metadata").toObject().value("name"), "report 0.pdf");
    ASSERT_TRUE(page.value("has_more").toBool());

    const auto second = rpc("2/files/search/continue_v2", {{"cursor", page.value("cursor")}});
    ASSERT_EQ(second->status, 200);
    EXPECT_EQ(json(second).value("matches").toArray().size(), 2);
    EXPECT_FALSE(json(second).value("has_more").toBool());
    EXPECT_FALSE(json(second).contains("cursor"));

    // The whole account without a scope; the root scope is "" and never "/".
    EXPECT_EQ(json(rpc("2/files/search_v2", {{"query", "report"}})).value("matches").toArray().size(), 6);
    EXPECT_EQ(rpc("2/files/search_v2", {{"query", "report"}, {"options", QJsonObject{{"path", ""}}}})->status, 200);
    EXPECT_EQ(rpc("2/files/search_v2", {{"query", "report"}, {"options", QJsonObject{{"path", "/"}}}})->status, 400);
    EXPECT_EQ(rpc("2/files/search/continue_v2", {{"cursor", "bogus"}})->status, 400);
}

TEST_F(DropboxStrictApiTest, NewFoldersAreNamedByPathOnly)
{
    const std::string parent = service->addFolder("/A");
    for (const std::string& path : {parent + "/B", parent, std::string(""), std::string("B")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(rpc("2/files/create_folder_v2", {{"path", QString::fromStdString(path)}})->status, 400);
    }
    EXPECT_FALSE(service->entryAt("/A/B"));
    const auto made = rpc("2/files/create_folder_v2", {{"path", "/A/B"}});
    ASSERT_EQ(made->status, 200);
    EXPECT_EQ(json(made).value("metadata").toObject().value("path_display"), "/A/B");

    // Elsewhere an id names an item, and the record of an item can be asked for by it.
    const auto record = rpc("2/files/get_metadata", {{"path", QString::fromStdString(parent)}});
    ASSERT_EQ(record->status, 200);
    EXPECT_EQ(json(record).value("path_display"), "/A");
    EXPECT_EQ(json(record).value(".tag"), "folder");
    EXPECT_EQ(rpc("2/files/get_metadata", {{"path", ""}})->status, 400);
    EXPECT_EQ(tagsOf(rpc("2/files/get_metadata", {{"path", "id:nothing"}})), "path/not_found");
}

TEST_F(DropboxStrictApiTest, AMoveOntoTheItemsOwnPathIsRefusedEvenForACaseChange)
{
    const std::string id = service->addFile("/C/a.txt", 4);
    for (const char* to : {"/C/A.txt", "/C/a.txt", "/c/a.TXT"}) {
        SCOPED_TRACE(to);
        const auto moved = rpc("2/files/move_v2", {{"from_path", "/C/a.txt"}, {"to_path", to}, {"autorename", true}});
        EXPECT_EQ(moved->status, 409);
        EXPECT_EQ(tagsOf(moved), "to/conflict/file");
    }
    EXPECT_EQ(service->entryAt("/C/a.txt")->name, "a.txt");
    // Through another name it works, and the item keeps its id.
    ASSERT_EQ(rpc("2/files/move_v2", {{"from_path", "/C/a.txt"}, {"to_path", "/C/tmp"}})->status, 200);
    ASSERT_EQ(rpc("2/files/move_v2", {{"from_path", "/C/tmp"}, {"to_path", "/C/A.txt"}})->status, 200);
    EXPECT_EQ(service->entryAt("/C/A.txt")->name, "A.txt");
    EXPECT_EQ(service->entryAt("/C/A.txt")->id, id);
}

TEST_F(DropboxStrictApiTest, AFullAccountAndWriteContentionAnswerEachRoutesOwn409)
{
    service->addFile("/F/a.txt", 4);
    service->addFile("/F/b.txt", 4);
    service->addFile("/F/e.txt", 4);
    const QString session = startSession("1234");
    const QJsonObject finish{{"cursor", QJsonObject{{"session_id", session}, {"offset", 4}}},
                             {"commit", QJsonObject{{"path", "/F/new.txt"}}}};

    service->setStorageFull(true);
    EXPECT_EQ(tagsOf(rpc("2/files/create_folder_v2", {{"path", "/F/G"}})), "path/insufficient_space");
    EXPECT_EQ(tagsOf(rpc("2/files/copy_v2", {{"from_path", "/F/a.txt"}, {"to_path", "/F/c.txt"}})),
              "insufficient_quota");
    const auto full = content("2/files/upload_session/finish", finish);
    EXPECT_EQ(full->status, 409);
    EXPECT_EQ(tagsOf(full), "path/insufficient_space");
    service->setStorageFull(false);

    struct Busy {
        std::string route;
        QJsonObject body;
        std::string tags;
    };
    const std::vector<Busy> busy = {
        {"2/files/create_folder_v2", {{"path", "/F/G"}}, "path/too_many_write_operations"},
        {"2/files/delete_v2", {{"path", "/F/e.txt"}}, "too_many_write_operations"},
        {"2/files/copy_v2", {{"from_path", "/F/a.txt"}, {"to_path", "/F/c.txt"}}, "from_write/too_many_write_operations"},
        {"2/files/move_v2", {{"from_path", "/F/b.txt"}, {"to_path", "/F/d.txt"}}, "from_write/too_many_write_operations"},
    };
    service->setWriteContention(int(busy.size()) + 1);
    for (const Busy& b : busy) {
        SCOPED_TRACE(b.route);
        const auto refused = rpc(b.route, b.body);
        EXPECT_EQ(refused->status, 409);
        EXPECT_EQ(tagsOf(refused), b.tags);
    }
    EXPECT_EQ(tagsOf(content("2/files/upload_session/finish", finish)), "too_many_write_operations");
    // Once the contention is over, the same writes go through.
    for (const Busy& b : busy)
        EXPECT_EQ(rpc(b.route, b.body)->status, 200) << b.route;
    EXPECT_EQ(content("2/files/upload_session/finish", finish)->status, 200);
    EXPECT_EQ(service->fileContent("/F/new.txt"), "1234");
    EXPECT_TRUE(service->entryAt("/F/G"));
}

TEST_F(DropboxStrictApiTest, ExpiredTokensAndResetCursorsAreRefusedAsTheServiceDoes)
{
    service->addAccessToken("old");
    const auto expired = [&] {
        service->expireAccessToken("old");
        return rpc("2/files/list_folder", {{"path", ""}}, "old");
    }();
    EXPECT_EQ(expired->status, 401);
    EXPECT_EQ(tagsOf(expired), "expired_access_token");
    EXPECT_EQ(tagsOf(rpc("2/files/list_folder", {{"path", ""}}, "unknown")), "invalid_access_token");

    for (int i = 0; i < 4; ++i)
        service->addFile("/L/f" + std::to_string(i), 1);
    const QJsonObject first = json(rpc("2/files/list_folder", {{"path", "/L"}, {"limit", 2}}));
    ASSERT_TRUE(first.value("has_more").toBool());
    EXPECT_EQ(rpc("2/files/list_folder/continue", {{"cursor", first.value("cursor")}})->status, 200);
    service->invalidateListingCursors();
    const auto reset = rpc("2/files/list_folder/continue", {{"cursor", first.value("cursor")}});
    EXPECT_EQ(reset->status, 409);
    EXPECT_EQ(tagsOf(reset), "reset");
    // A new listing hands out cursors that work again.
    const QJsonObject again = json(rpc("2/files/list_folder", {{"path", "/L"}, {"limit", 2}}));
    EXPECT_EQ(rpc("2/files/list_folder/continue", {{"cursor", again.value("cursor")}})->status, 200);
}

TEST_F(DropboxStrictApiTest, UploadOffsetsAreCheckedAgainstWhatTheSessionHolds)
{
    const QString session = startSession("");
    const QJsonObject atZero{{"cursor", QJsonObject{{"session_id", session}, {"offset", 0}}}};
    ASSERT_EQ(content("2/files/upload_session/append_v2", atZero, "abcd")->status, 200);
    // The same chunk again, as after a lost reply: the service says where it stands.
    const auto again = content("2/files/upload_session/append_v2", atZero, "abcd");
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(tagsOf(again), "incorrect_offset");
    EXPECT_EQ(json(again).value("error").toObject().value("correct_offset").toInt(), 4);
    const auto finish = content("2/files/upload_session/finish",
                                {{"cursor", QJsonObject{{"session_id", session}, {"offset", 2}}},
                                 {"commit", QJsonObject{{"path", "/u.txt"}}}},
                                "ef");
    EXPECT_EQ(tagsOf(finish), "lookup_failed/incorrect_offset");
    EXPECT_EQ(json(finish).value("error").toObject().value("lookup_failed").toObject().value("correct_offset").toInt(),
              4);
}

TEST_F(DropboxStrictApiTest, FilesThatMustBeExportedAndNewRevisionsUnderOneId)
{
    service->addFileWithContent("/D/doc.gdoc", "not bytes to hand out");
    service->setDownloadable("/D/doc.gdoc", false);
    const QJsonObject listing = json(rpc("2/files/list_folder", {{"path", "/D"}}));
    EXPECT_FALSE(listing.value("entries").toArray().first().toObject().value("is_downloadable").toBool(true));
    const auto refused = content("2/files/download", {{"path", "/D/doc.gdoc"}});
    EXPECT_EQ(refused->status, 409);
    EXPECT_EQ(tagsOf(refused), "unsupported_file");

    const std::string id = service->addFileWithContent("/D/a.bin", "first bytes");
    const auto before = content("2/files/download", {{"path", "/D/a.bin"}});
    ASSERT_EQ(before->status, 200);
    const QString oldRev =
        QJsonDocument::fromJson(QByteArray::fromStdString(before->get_header_value("Dropbox-API-Result")))
            .object()
            .value("rev")
            .toString();
    const std::string newRev = service->updateFileContent("/D/a.bin", "other bytes");
    ASSERT_FALSE(newRev.empty());
    EXPECT_NE(QString::fromStdString(newRev), oldRev);
    const auto after = content("2/files/download", {{"path", "/D/a.bin"}});
    EXPECT_EQ(after->body, "other bytes");
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(after->get_header_value("Dropbox-API-Result"))).object();
    EXPECT_EQ(result.value("rev").toString(), QString::fromStdString(newRev));
    EXPECT_EQ(service->entryAt("/D/a.bin")->id, id);
}

TEST_F(DropboxStrictApiTest, ThumbnailsOfEveryImageTypeComeInTheAskedFormat)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (const char* type : {"gif", "bmp", "tiff", "ppm", "png", "jpg"}) {
        SCOPED_TRACE(type);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, QByteArray(type).toUpper().constData());
        const std::string path = std::string("/P/picture.") + type;
        service->addFileWithContent(path, bytes.toStdString());
        // The format is the thumbnail's own, never the picture's type.
        EXPECT_EQ(content("2/files/get_thumbnail", {{"path", QString::fromStdString(path)}, {"format", type}})->status,
                  std::string(type) == "png" ? 200 : 400);
        for (const char* format : {"jpeg", "png"}) {
            const auto thumbnail = content("2/files/get_thumbnail", {{"path", QString::fromStdString(path)},
                                                                    {"format", format},
                                                                    {"size", "w64h64"}});
            ASSERT_EQ(thumbnail->status, 200) << format;
            QImage decoded;
            EXPECT_TRUE(decoded.loadFromData(QByteArray::fromStdString(thumbnail->body),
                                             std::string(format) == "png" ? "PNG" : "JPEG"));
            EXPECT_LE(decoded.width(), 64);
        }
    }
}
