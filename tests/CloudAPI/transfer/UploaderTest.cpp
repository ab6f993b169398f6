// The uploader with whole, multipart and chunked bodies against the content host.

#include "TransferTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/transfer/ChunkedUpload.h"
#include "CloudAPI/transfer/FileUploadRequest.h"
#include "CloudAPI/transfer/TransferText.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Dispatch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace transfertest;
using namespace std::chrono_literals;

namespace {

struct Callbacks {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<bool> allOnMain{true};
    std::vector<int> statuses;  // main thread

    UploadCompletionBlock success()
    {
        return [this](const std::shared_ptr<BaseRequest>& request) {
            allOnMain = allOnMain && Dispatch::isMainThread();
            statuses.push_back(request ? request->responseStatusCode() : 0);
            ++successes;
        };
    }
    UploadCompletionBlock fail()
    {
        return [this](const std::shared_ptr<BaseRequest>& request) {
            allOnMain = allOnMain && Dispatch::isMainThread();
            statuses.push_back(request ? request->responseStatusCode() : 0);
            ++failures;
        };
    }
};

// Keeps the raw bytes of each request it receives and answers 200 "{}": the
// emulator parses multipart bodies, which loses the order of their parts.
class RawCapture {
public:
    RawCapture()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    requests.append(*buffer);
                    buffer->clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
                });
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    QTcpServer server;
    QList<QByteArray> requests;
};

} // namespace

class UploaderTest : public TransferTest {
protected:
    std::shared_ptr<DownLoadAndUploadItem> localItem(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.path() + "/up/" + name;
        writeFile(path, bytes);
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(path);
        item->setFileName(name);
        item->setFileSize(bytes.size());
        item->setUploadParent("folder-7");
        return item;
    }

    // Runs the chunk loop on a worker thread and waits for it on the main loop.
    // `onMake` hears of every chunk request the loop makes, on the loop's thread.
    TransferState runChunked(const std::shared_ptr<DownLoadAndUploadItem>& item, qint64 chunkSize,
                             Callbacks& callbacks, std::function<void()> whileRunning = {},
                             std::function<void(qint64 offset)> onMake = {})
    {
        QByteArray sessionReply;
        auto open = FileUploadRequest::form(
            QUrl(QString::fromStdString(host->sessionUrl(item->fileName().toStdString()))), "tok");
        // The session is opened with a plain POST; its reply names the upload address.
        std::atomic<bool> opened{false};
        open->startWithCompletionBlockWithSuccess(
            [&](const std::shared_ptr<BaseRequest>& r) {
                sessionReply = r->responseData();
                opened = true;
            },
            [&](const std::shared_ptr<BaseRequest>&) { opened = true; });
        EXPECT_TRUE(waitUntil([&] { return opened.load(); }));
        const QString uploadUrl = QJsonDocument::fromJson(sessionReply).object().value("uploadUrl").toString();
        EXPECT_FALSE(uploadUrl.isEmpty());

        std::atomic<bool> finished{false};
        std::atomic<int> result{0};
        const QString path = item->localPath();
        Dispatch::dispatchGlobal([&, item, uploadUrl, path, chunkSize] {
            const TransferState state = ChunkedUpload::run(
                uploader, item, chunkSize,
                [&](qint64 offset, qint64 length, qint64 total) {
                    if (onMake)
                        onMake(offset);
                    return FileUploadRequest::range(QUrl(uploadUrl), "PUT", path, offset, length, total, "tok");
                },
                callbacks.success(), callbacks.fail());
            result = int(state);
            finished = true;
        });
        if (whileRunning)
            whileRunning();
        EXPECT_TRUE(waitUntil([&] { return finished.load(); }));
        return TransferState(result.load());
    }

    std::shared_ptr<UpLoader> uploader = std::make_shared<UpLoader>(QStringLiteral("tok"));
};

TEST_F(UploaderTest, WholeFileStreamsFromDiskAndTheCallerEndsIt)
{
    const QByteArray bytes = toBytes(randomBytes(300 * 1024));
    auto item = localItem("whole.bin", bytes);
    item->setRequestAPI(FileUploadRequest::wholeFile(QUrl(QString::fromStdString(host->uploadUrl("whole.bin"))),
                                                     "PUT", item->localPath(), "tok"));
    Callbacks callbacks;
    uploader->uploadItem(item, callbacks.success(), callbacks.fail());
    EXPECT_EQ(item->state(), TransferState::Uploading);
    ASSERT_TRUE(waitUntil([&] { return callbacks.successes == 1; }));
    EXPECT_TRUE(callbacks.allOnMain);

    // A single plain request leaves the final state to its caller.
    EXPECT_EQ(item->state(), TransferState::Uploading);
    EXPECT_DOUBLE_EQ(item->progress(), 100.0);
    EXPECT_EQ(item->currentSize(), bytes.size());
    EXPECT_EQ(host->upload("whole.bin").sha256, sha256(bytes).toStdString());
    EXPECT_EQ(cloud.requestsTo("/content/upload/whole.bin").at(0).header("authorization"), "Bearer tok");
    ASSERT_TRUE(waitUntil([&] { return uploader->activeuploadCount() == 0; }));
}

TEST_F(UploaderTest, BoxMultipartSendsAttributesBeforeFile)
{
    const QByteArray bytes = toBytes(randomBytes(100 * 1024, 2));
    auto item = localItem("box.bin", bytes);
    item->setIsConstructingData(true);
    item->setConstructingDataDriveName("box");
    item->setRequestAPI(FileUploadRequest::form(QUrl(QString::fromStdString(host->multipartUrl("box.bin"))), "tok"));
    Callbacks callbacks;
    uploader->uploadItem(item, callbacks.success(), callbacks.fail());
    ASSERT_TRUE(waitForState(item, TransferState::Uploaded));
    EXPECT_EQ(callbacks.successes, 1);
    EXPECT_EQ(host->upload("box.bin").sha256, sha256(bytes).toStdString());

    // The order of the parts, on the wire.
    RawCapture capture;
    auto again = localItem("box2.bin", "small");
    again->setIsConstructingData(true);
    again->setConstructingDataDriveName("box");
    again->setRequestAPI(FileUploadRequest::form(capture.url("/box"), "tok"));
    uploader->uploadItem(again, callbacks.success(), callbacks.fail());
    ASSERT_TRUE(waitForState(again, TransferState::Uploaded));
    ASSERT_EQ(capture.requests.size(), 1);
    const QByteArray body = capture.requests.first();
    const qsizetype filePart = body.indexOf("name=\"file\"; filename=\"box2.bin\"");
    const qsizetype attributes = body.indexOf("name=\"attributes\"");
    ASSERT_GE(filePart, 0);
    ASSERT_GE(attributes, 0);
    EXPECT_LT(attributes, filePart);
    EXPECT_GE(body.indexOf("\"id\": \"folder-7\""), 0);
    EXPECT_GE(body.indexOf("\"name\": \"box2.bin\""), 0);
}

TEST_F(UploaderTest, PlainMultipartFormSendsOnePartNamedFiles)
{
    const QByteArray bytes = toBytes(randomBytes(10 * 1024, 4));
    auto item = localItem("form.bin", bytes);
    item->setIsConstructingData(true);
    RawCapture capture;
    item->setRequestAPI(FileUploadRequest::form(capture.url("/form"), "tok"));
    Callbacks callbacks;
    uploader->uploadmutilPartItem(item, callbacks.success(), callbacks.fail());
    ASSERT_TRUE(waitUntil([&] { return callbacks.successes == 1; }));
    EXPECT_EQ(item->state(), TransferState::Uploading);  // left to the caller
    ASSERT_EQ(capture.requests.size(), 1);
    EXPECT_GE(capture.requests.first().indexOf("name=\"files\"; filename=\"form.bin\""), 0);
    EXPECT_GE(capture.requests.first().indexOf(bytes), 0);

    // Without isConstructingData nothing is sent and the item stays uploading.
    auto idle = localItem("idle.bin", "x");
    idle->setRequestAPI(FileUploadRequest::form(capture.url("/idle"), "tok"));
    uploader->uploadmutilPartItem(idle, callbacks.success(), callbacks.fail());
    QTest::qWait(300);
    EXPECT_EQ(capture.requests.size(), 1);
    EXPECT_EQ(idle->state(), TransferState::Uploading);
}

TEST_F(UploaderTest, ChunkedUploadIsAnswered308UntilTheLastChunk)
{
    const qint64 chunk = 1024 * 1024;
    const QByteArray bytes = toBytes(randomBytes(size_t(chunk * 5 / 2), 9));  // 2.5 chunks
    auto item = localItem("chunked.bin", bytes);
    std::vector<qint64> totalsAtSuccess;
    std::vector<TransferState> statesAtSuccess;
    Callbacks callbacks;
    auto success = callbacks.success();
    UploadCompletionBlock recording = [&, success](const std::shared_ptr<BaseRequest>& request) {
        totalsAtSuccess.push_back(item->currentTotalSize());
        statesAtSuccess.push_back(item->state());
        success(request);
    };
    Callbacks outer;
    std::atomic<bool> finished{false};
    std::atomic<int> result{0};

    // Opens the session, then runs the loop with the recording callback.
    QByteArray sessionReply;
    bool opened = false;
    auto open = FileUploadRequest::form(QUrl(QString::fromStdString(host->sessionUrl("chunked.bin"))), "tok");
    open->startWithCompletionBlockWithSuccess([&](const std::shared_ptr<BaseRequest>& r) {
        sessionReply = r->responseData();
        opened = true;
    }, [&](const std::shared_ptr<BaseRequest>&) { opened = true; });
    ASSERT_TRUE(waitUntil([&] { return opened; }));
    const QString uploadUrl = QJsonDocument::fromJson(sessionReply).object().value("uploadUrl").toString();
    ASSERT_FALSE(uploadUrl.isEmpty());
    const QString path = item->localPath();
    Dispatch::dispatchGlobal([&, item, uploadUrl, path] {
        result = int(ChunkedUpload::run(
            uploader, item, chunk,
            [&](qint64 offset, qint64 length, qint64 total) {
                return FileUploadRequest::range(QUrl(uploadUrl), "PUT", path, offset, length, total, "tok");
            },
            recording, callbacks.fail()));
        finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }));

    EXPECT_EQ(TransferState(result.load()), TransferState::Uploaded);
    EXPECT_EQ(item->state(), TransferState::Uploaded);
    EXPECT_EQ(callbacks.failures, 0);
    EXPECT_EQ(callbacks.statuses, (std::vector<int>{308, 308, 200}));
    EXPECT_EQ(totalsAtSuccess, (std::vector<qint64>{chunk, 2 * chunk, bytes.size()}));
    EXPECT_EQ(statesAtSuccess, (std::vector<TransferState>{TransferState::Uploading, TransferState::Uploading,
                                                           TransferState::Uploaded}));
    EXPECT_EQ(host->chunkCount(), 3);
    EXPECT_EQ(host->upload("chunked.bin").sha256, sha256(bytes).toStdString());
    EXPECT_DOUBLE_EQ(item->progress(), 100.0);
    EXPECT_FALSE(item->isBigFile());
}

TEST_F(UploaderTest, NextChunkIsReadWhileOneIsOnTheWire)
{
    const qint64 chunk = 128 * 1024;
    const QByteArray bytes = toBytes(randomBytes(300 * 1024, 14));
    auto item = localItem("ahead.bin", bytes);
    std::mutex lock;
    std::vector<qint64> made;
    std::condition_variable madeChanged;
    std::string received;
    bool secondMadeBeforeFirstAnswered = false;
    cloud.route("PUT", "/content/sessions/id/([0-9]+)", [&](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock guard(lock);
        if (received.empty()) {
            // The first chunk is answered only once the second one is ready (or after 5 s).
            secondMadeBeforeFirstAnswered = madeChanged.wait_for(guard, 5s, [&] {
                return std::find(made.begin(), made.end(), chunk) != made.end();
            });
        }
        received += req.body;
        if (qint64(received.size()) < bytes.size()) {
            res.status = 308;
            res.set_header("Range", "bytes=0-" + std::to_string(received.size() - 1));
        } else {
            res.set_content("{}", "application/json");
        }
    });
    Callbacks callbacks;
    const auto onMake = [&](qint64 offset) {
        {
            std::lock_guard guard(lock);
            made.push_back(offset);
        }
        madeChanged.notify_all();
    };
    EXPECT_EQ(runChunked(item, chunk, callbacks, {}, onMake), TransferState::Uploaded);
    EXPECT_TRUE(secondMadeBeforeFirstAnswered);
    // Each chunk made once, in order, and the bytes arrive whole.
    EXPECT_EQ(made, (std::vector<qint64>{0, chunk, 2 * chunk}));
    EXPECT_EQ(QByteArray::fromStdString(received), bytes);
    EXPECT_EQ(callbacks.statuses, (std::vector<int>{308, 308, 200}));
}

TEST_F(UploaderTest, FailedChunkEndsTheUploadFailed)
{
    const QByteArray bytes = toBytes(randomBytes(300 * 1024, 12));
    auto item = localItem("bad.bin", bytes);
    int calls = 0;
    cloud.route("PUT", "/content/sessions/id/([0-9]+)", [&calls](const httplib::Request& req, httplib::Response& res) {
        // First chunk taken, second refused.
        if (++calls == 1) {
            res.status = 308;
            res.set_header("Range", "bytes=0-" + std::to_string(req.body.size() - 1));
        } else {
            res.status = 500;
            res.set_content(R"({"error":"internal"})", "application/json");
        }
    });
    Callbacks callbacks;
    EXPECT_EQ(runChunked(item, 128 * 1024, callbacks), TransferState::UploadFailed);
    EXPECT_EQ(item->state(), TransferState::UploadFailed);
    EXPECT_EQ(callbacks.successes, 1);
    EXPECT_EQ(callbacks.failures, 1);
    EXPECT_EQ(calls, 2);  // the loop stopped
    EXPECT_FALSE(item->isBigFile());
}

TEST_F(UploaderTest, CancelStopsTheChunkInFlightAndTheLoop)
{
    const QByteArray bytes = toBytes(randomBytes(300 * 1024, 13));
    auto item = localItem("slow.bin", bytes);
    fakecloud::Fault slow;
    slow.count = 10;
    slow.delay = 3000ms;
    slow.passThrough = true;
    cloud.injectFault("PUT", "/content/sessions/id/[0-9]+", slow);
    Callbacks callbacks;
    const TransferState state = runChunked(item, 128 * 1024, callbacks, [&] {
        ASSERT_TRUE(waitUntil([&] { return item->isBigFile() && item->state() == TransferState::Uploading; }));
        ASSERT_TRUE(cloud.waitForRequests("/content/sessions/id/[0-9]+", 1, 10000ms));
        uploader->cancelUploadItem(item);
        EXPECT_EQ(item->state(), TransferState::UploadCancelled);
    });
    EXPECT_EQ(state, TransferState::UploadCancelled);
    EXPECT_EQ(item->state(), TransferState::UploadCancelled);
    EXPECT_EQ(callbacks.failures, 1);
    EXPECT_EQ(host->chunkCount(), 0);

    // A queued upload (state 8) is not touched by a cancel.
    auto queued = localItem("queued.bin", "q");
    queued->setState(TransferState::UploadWaiting);
    uploader->cancelUploadItem(queued);
    EXPECT_EQ(queued->state(), TransferState::UploadWaiting);
    cloud.clearFaults();
}

TEST_F(UploaderTest, EmptyFileUploadsWholeAndChunked)
{
    auto whole = localItem("empty-whole", QByteArray());
    whole->setRequestAPI(FileUploadRequest::wholeFile(QUrl(QString::fromStdString(host->uploadUrl("empty-whole"))),
                                                      "PUT", whole->localPath(), "tok"));
    Callbacks callbacks;
    uploader->uploadItem(whole, callbacks.success(), callbacks.fail());
    ASSERT_TRUE(waitUntil([&] { return callbacks.successes + callbacks.failures == 1; }));
    EXPECT_EQ(callbacks.successes, 1);
    ASSERT_TRUE(host->hasUpload("empty-whole"));
    EXPECT_EQ(host->upload("empty-whole").size, 0u);

    auto chunked = localItem("empty-chunked", QByteArray());
    Callbacks chunkCallbacks;
    EXPECT_EQ(runChunked(chunked, 1024, chunkCallbacks), TransferState::Uploaded);
    ASSERT_TRUE(host->hasUpload("empty-chunked"));
    EXPECT_EQ(host->upload("empty-chunked").size, 0u);
}

TEST_F(UploaderTest, AFolderEndsUploadedOnlyWhenEveryFileWentUpElseFailedCountingTheMissing)
{
    struct Case {
        bool firstFails;
        bool secondFails;
        TransferState expected;
        QString reason;
    };
    const Case cases[] = {
        {false, true, TransferState::UploadFailed, TransferText::missingFilesText(1, 2, false)},
        {true, true, TransferState::UploadFailed, TransferText::missingFilesText(2, 2, false)},
        {false, false, TransferState::Uploaded, QString()},
    };
    int round = 0;
    for (const Case& c : cases) {
        auto folderItem = std::make_shared<DownLoadAndUploadItem>();
        folderItem->setIsFolder(true);
        QList<std::shared_ptr<DownLoadAndUploadItem>> children;
        for (bool fails : {c.firstFails, c.secondFails}) {
            const QString name = QString("child-%1-%2").arg(round).arg(children.size());
            auto child = localItem(name, "abc");
            // A multipart request ends the item itself; a missing route fails it.
            child->setIsConstructingData(true);
            child->setConstructingDataDriveName("box");
            const std::string url = fails ? cloud.baseUrl() + "/nowhere" : host->multipartUrl(name.toStdString());
            child->setRequestAPI(FileUploadRequest::form(QUrl(QString::fromStdString(url)), "tok"));
            child->setParent(folderItem);
            children << child;
        }
        folderItem->setChildArray(children);
        Callbacks callbacks;
        for (const auto& child : children)
            uploader->uploadItem(child, callbacks.success(), callbacks.fail());
        ASSERT_TRUE(waitForState(folderItem, c.expected)) << round;
        EXPECT_EQ(folderItem->failureReason(), c.reason) << round;
        ++round;
    }
}

TEST(FileUploadRequestTest, TokenOnlyOverHttpsOrLoopback)
{
    auto secure = FileUploadRequest::wholeFile(QUrl("https://upload.example.com/f"), "PUT", "/tmp/x", "t");
    EXPECT_EQ(secure->requestHeaderFieldValueDictionary().value("Authorization"), "Bearer t");
    auto plain = FileUploadRequest::wholeFile(QUrl("http://upload.example.com/f"), "PUT", "/tmp/x", "t");
    plain->setHeader("Authorization", "Bearer other");
    EXPECT_FALSE(plain->requestHeaderFieldValueDictionary().contains("Authorization"));
}
