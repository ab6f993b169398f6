// The emulated pCloud API seen by a plain HTTP client, on points its documentation
// settles: refusals in HTTP 200 replies, the overwrite rules of renames, copies and
// uploads, and links whose content host answers only over TLS.
#include "emulator/PCloudService.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class PCloudServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        service = fakecloud::PCloudService::install(cloud);
        service->addAccessToken("tok");
    }

    QJsonObject call(const std::string& method, const std::string& query, const std::string& token = "tok")
    {
        httplib::Client client("127.0.0.1", cloud.port());
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        const auto result = client.Get(fakecloud::PCloudService::apiPath(method) + "?" + query, headers);
        EXPECT_TRUE(result);
        EXPECT_EQ(result ? result->status : 0, 200) << method;
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    QJsonObject upload(const std::string& folder, const std::string& name, const std::string& bytes, bool rename)
    {
        httplib::Client client("127.0.0.1", cloud.port());
        httplib::MultipartFormDataItems items{{"folderid", folder, "", ""}};
        if (rename)
            items.push_back({"renameifexists", "1", "", ""});
        items.push_back({"files", bytes, name, "application/octet-stream"});
        const auto result = client.Post(fakecloud::PCloudService::apiPath("uploadfile"),
                                        {{"Authorization", "Bearer tok"}}, items);
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    std::string id(const std::string& path) const { return service->entryAt(path)->id; }

    fakecloud::FakeCloud cloud;
    std::shared_ptr<fakecloud::PCloudService> service;
};

TEST_F(PCloudServiceTest, RefusalsComeInHttp200WithTheirResult)
{
    const std::string file = service->addFileWithContent("/A/notes.txt", "n");
    service->addFolder("/A/Taken");
    const std::string a = id("/A");
    const struct {
        std::string method;
        std::string query;
        std::string token;
        int result;
    } cases[] = {
        {"userinfo", "", "", 1000},
        {"userinfo", "", "stale", 2094},
        {"listfolder", "folderid=999999", "tok", 2005},
        {"listfolder", "", "tok", 1002},
        {"createfolder", "folderid=" + a + "&name=Taken", "tok", 2004},
        {"getfilelink", "fileid=999999", "tok", 2009},
        {"getthumblink", "fileid=" + file + "&size=128x128", "tok", 1014},
        {"getthumblink", "fileid=" + file + "&size=13x13", "tok", 1015},
        {"renamefolder", "folderid=0&toname=x", "tok", 2042},
    };
    for (const auto& c : cases) {
        const QJsonObject reply = call(c.method, c.query, c.token);
        EXPECT_EQ(reply.value("result").toInt(), c.result) << c.method << " " << c.query;
        EXPECT_FALSE(reply.value("error").toString().isEmpty()) << c.method;
    }
    EXPECT_EQ(call("createfolder", "folderid=" + a + "&name=Taken").value("error").toString(),
              "File or folder alredy exists.");
}

TEST_F(PCloudServiceTest, RenamesCopiesAndUploadsReplaceASameNamedFileUnlessAsked)
{
    const std::string moving = service->addFileWithContent("/A/a.txt", "moving");
    const std::string old = service->addFileWithContent("/B/a.txt", "old");
    const std::string b = id("/B");

    // copyfile: noover refuses, without it the file of that name gets the bytes.
    EXPECT_EQ(call("copyfile", "fileid=" + moving + "&tofolderid=" + b + "&noover=1").value("result").toInt(), 2004);
    EXPECT_EQ(service->fileContent("/B/a.txt"), "old");
    EXPECT_EQ(call("copyfile", "fileid=" + moving + "&tofolderid=" + b).value("result").toInt(), 0);
    EXPECT_EQ(service->fileContent("/B/a.txt"), "moving");

    // renamefile onto a taken name replaces that file.
    const QJsonObject moved = call("renamefile", "fileid=" + moving + "&tofolderid=" + b);
    EXPECT_EQ(moved.value("metadata").toObject().value("deletedfileid").toVariant().toString().toStdString(), old);
    EXPECT_EQ(id("/B/a.txt"), moving);
    EXPECT_FALSE(service->entryAt("/A/a.txt"));

    // uploadfile: renameifexists picks a free name, without it the file is replaced.
    const QJsonObject kept = upload(b, "a.txt", "second", true);
    EXPECT_EQ(kept.value("metadata").toArray().at(0).toObject().value("name").toString(), "a (1).txt");
    upload(b, "a.txt", "third", false);
    EXPECT_EQ(service->fileContent("/B/a.txt"), "third");
    EXPECT_EQ(service->fileContent("/B/a (1).txt"), "second");

    // Over quota: 2008 with the service's exact words.
    service->setQuota(10, 10);
    const QJsonObject full = upload(b, "c.txt", "x", true);
    EXPECT_EQ(full.value("result").toInt(), 2008);
    EXPECT_EQ(full.value("error").toString(), "User is over quota.");
}

TEST_F(PCloudServiceTest, FileLinksServeRangesOverTlsOnly)
{
    const std::string file = service->addFileWithContent("/D/data.bin", "0123456789");
    const QJsonObject link = call("getfilelink", "fileid=" + file);
    const std::string host = link.value("hosts").toArray().at(0).toString().toStdString();
    const std::string path = link.value("path").toString().toStdString();
    EXPECT_EQ(host, "localhost:" + std::to_string(cloud.securePort()));

    httplib::Client plain("127.0.0.1", cloud.port());
    const auto refused = plain.Get(path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);

    httplib::SSLClient secure("localhost", cloud.securePort());
    secure.enable_server_certificate_verification(false);
    const auto part = secure.Get(path, {{"Range", "bytes=4-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "456789");
}

} // namespace
