// The emulated Dropbox API seen by a plain HTTP client, on points its documentation
// settles: cursors that outlive changes, copies that keep contents, the commit modes
// of an upload, thumbnails made from the picture itself.
#include "emulator/DropboxService.h"

#include <httplib.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class DropboxServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        service = fakecloud::DropboxService::install(cloud);
        service->addAccessToken("tok");
    }

    httplib::Result rpc(const std::string& route, const QJsonObject& body)
    {
        httplib::Client client("127.0.0.1", cloud.port());
        return client.Post(fakecloud::DropboxService::apiPath(route), {{"Authorization", "Bearer tok"}},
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

    static std::vector<QString> names(const QJsonObject& page)
    {
        std::vector<QString> out;
        for (const QJsonValue& entry : page.value("entries").toArray())
            out.push_back(entry.toObject().value("name").toString());
        return out;
    }

    // Uploads `bytes` in one session and finishes it with `commit`.
    httplib::Result upload(const std::string& bytes, const QJsonObject& commit)
    {
        const QJsonObject started = json(content("2/files/upload_session/start", {}, {}));
        return content("2/files/upload_session/finish",
                       {{"cursor", QJsonObject{{"session_id", started.value("session_id")}, {"offset", 0}}},
                        {"commit", commit}},
                       bytes);
    }

    fakecloud::FakeCloud cloud;
    std::shared_ptr<fakecloud::DropboxService> service;
};

} // namespace

TEST_F(DropboxServiceTest, ACursorKeepsItsPlaceWhenTheFolderIsRenamedAndEntriesGo)
{
    for (int i = 0; i < 5; ++i)
        service->addFile("/Docs/d" + std::to_string(i) + ".txt", 10);
    const QJsonObject first = json(rpc("2/files/list_folder", {{"path", "/docs"}, {"limit", 2}}));
    EXPECT_EQ(names(first), (std::vector<QString>{"d0.txt", "d1.txt"}));
    ASSERT_TRUE(first.value("has_more").toBool());

    ASSERT_EQ(rpc("2/files/move_v2", {{"from_path", "/Docs"}, {"to_path", "/Papers"}})->status, 200);
    ASSERT_EQ(rpc("2/files/delete_v2", {{"path", "/Papers/d2.txt"}})->status, 200);
    const QJsonObject second = json(rpc("2/files/list_folder/continue", {{"cursor", first.value("cursor")}}));
    EXPECT_EQ(names(second), (std::vector<QString>{"d3.txt", "d4.txt"}));
    EXPECT_FALSE(second.value("has_more").toBool());
    EXPECT_EQ(second.value("entries").toArray().at(0).toObject().value("path_display"), "/Papers/d3.txt");

    // A cursor of a folder that is gone asks the client to start over.
    ASSERT_EQ(rpc("2/files/delete_v2", {{"path", "/Papers"}})->status, 200);
    const auto reset = rpc("2/files/list_folder/continue", {{"cursor", first.value("cursor")}});
    EXPECT_EQ(reset->status, 409);
    EXPECT_EQ(json(reset).value("error").toObject().value(".tag"), "reset");
    EXPECT_EQ(rpc("2/files/list_folder/continue", {{"cursor", "garbage"}})->status, 400);
}

TEST_F(DropboxServiceTest, CopiesDownloadTheSameBytesAsTheirSource)
{
    service->addFile("/Big/data.bin", 300000);
    const auto copied = rpc("2/files/copy_v2", {{"from_path", "/Big"}, {"to_path", "/big"}, {"autorename", true}});
    ASSERT_EQ(copied->status, 200);
    EXPECT_EQ(json(copied).value("metadata").toObject().value("path_display"), "/big (1)");

    const auto original = content("2/files/download", {{"path", "/Big/data.bin"}});
    const auto copy = content("2/files/download", {{"path", "/BIG (1)/DATA.bin"}});
    ASSERT_EQ(original->status, 200);
    ASSERT_EQ(copy->status, 200);
    EXPECT_EQ(copy->body.size(), 300000u);
    EXPECT_EQ(copy->body, original->body);
    EXPECT_NE(service->entryAt("/Big (1)/data.bin")->id, service->entryAt("/Big/data.bin")->id);
}

TEST_F(DropboxServiceTest, UploadCommitsAddOverwriteOrUpdateAsTheirModeSays)
{
    service->addFileWithContent("/Notes/a.txt", "first");
    const std::string id = service->entryAt("/Notes/a.txt")->id;
    const std::string rev = service->entryAt("/Notes/a.txt")->rev;

    struct Case {
        QJsonValue mode;
        bool autorename;
        int status;
        QString path;      // of the stored file
        std::string text;  // what /Notes/a.txt holds afterwards
    };
    const std::vector<Case> cases{
        {QJsonValue(), false, 409, {}, "first"},                                    // "add" is the default
        {"add", true, 200, "/Notes/A (1).txt", "first"},  // named as sent, in the folder as stored
        {QJsonObject{{".tag", "update"}, {"update", "0123456789abcde"}}, false, 409, {}, "first"},
        {QJsonObject{{".tag", "update"}, {"update", QString::fromStdString(rev)}}, false, 200, "/Notes/a.txt", "second"},
        {"overwrite", false, 200, "/Notes/a.txt", "third"},
        {QJsonObject{{".tag", "overwrite"}}, false, 200, "/Notes/a.txt", "fourth"},
    };
    const char* bodies[] = {"second", "second", "second", "second", "third", "fourth"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        QJsonObject commit{{"path", "/notes/A.txt"}, {"autorename", c.autorename}};
        if (!c.mode.isNull())
            commit.insert("mode", c.mode);
        const auto result = upload(bodies[i], commit);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << i;
        if (c.status == 200)
            EXPECT_EQ(json(result).value("path_display").toString(), c.path) << i;
        else
            EXPECT_EQ(json(result).value("error_summary").toString(), "path/conflict/file/..") << i;
        EXPECT_EQ(service->fileContent("/Notes/a.txt"), c.text) << i;
    }
    // Replacing keeps the file's id and gives it a new revision.
    EXPECT_EQ(service->entryAt("/Notes/a.txt")->id, id);
    EXPECT_NE(service->entryAt("/Notes/a.txt")->rev, rev);
    EXPECT_EQ(upload("x", {{"path", "/Notes/b.txt"}, {"mode", "sideways"}})->status, 400);
}

TEST_F(DropboxServiceTest, ThumbnailsAreThePictureFittedIntoTheAskedBox)
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    service->addFileWithContent("/Pictures/wide.png", png.toStdString());

    const auto strict = content("2/files/get_thumbnail",
                                {{"path", "/Pictures/wide.png"}, {"format", "png"}, {"size", "w128h128"}, {"mode", "strict"}});
    ASSERT_EQ(strict->status, 200);
    EXPECT_EQ(strict->get_header_value("Content-Type"), "image/png");
    const QImage fitted = QImage::fromData(QByteArray::fromStdString(strict->body), "PNG");
    EXPECT_EQ(fitted.size(), QSize(128, 64));
    EXPECT_EQ(QColor(fitted.pixel(64, 32)), QColor(200, 40, 40));

    const auto filled = content("2/files/get_thumbnail",
                                {{"path", "/Pictures/wide.png"}, {"size", "w64h64"}, {"mode", QJsonObject{{".tag", "bestfit"}}}});
    ASSERT_EQ(filled->status, 200);
    EXPECT_EQ(filled->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(filled->body), "JPEG").size(), QSize(64, 64));

    EXPECT_EQ(content("2/files/get_thumbnail", {{"path", "/Pictures/wide.png"}, {"mode", "stretched"}})->status, 400);
    service->addFile("/Pictures/readme.txt", 5);
    const auto text = content("2/files/get_thumbnail", {{"path", "/Pictures/readme.txt"}});
    EXPECT_EQ(text->status, 409);
    EXPECT_EQ(json(text).value("error").toObject().value(".tag"), "unsupported_extension");
}
