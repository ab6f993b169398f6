// The Dropbox drive's file transfers: downloads through the downloader, uploads
// through an upload session sent in 10 MiB chunks by the uploader.
#include "providers/dropbox/Dropbox.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "core/LocalizedText.h"
#include "providers/common/HeaderJSON.h"
#include "providers/dropbox/DropboxContentHash.h"
#include "providers/dropbox/DropboxAPI.h"
#include "providers/dropbox/DropboxMetadata.h"
#include "CloudAPI/transfer/ChunkedUpload.h"
#include "CloudAPI/transfer/TransferText.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

#include <atomic>

#include <spdlog/spdlog.h>

namespace {

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

// "<HTTP status>---<errorMessage>".
// A finish that found no session (closed, or gone) after its own reply was lost, or
// whose resend lost its reply too: the first may have committed the file.
bool finishMayHaveCommitted(const BaseRequest& request, bool alreadyResent)
{
    const auto& error = request.error();
    const bool lostReply = error && error->domain() == TransportError::URLErrorDomain &&
                           !error->isURLError(TransportError::Cancelled);
    if (lostReply)
        return alreadyResent;
    if (request.responseStatusCode() != 409)
        return false;
    const QJsonObject error409 =
        QJsonObject::fromVariantMap(DropboxReply::object(request).value(QStringLiteral("error")).toMap());
    if (error409.value(QStringLiteral(".tag")).toString() != QLatin1String("lookup_failed"))
        return false;
    const QString reason = error409.value(QStringLiteral("lookup_failed")).toObject().value(QStringLiteral(".tag")).toString();
    return reason == QLatin1String("closed") || reason == QLatin1String("not_found");
}

QString failureText(const BaseRequest& request)
{
    return QStringLiteral("%1---%2")
        .arg(request.responseStatusCode())
        .arg(DriveResponseClassifier::errorMessage(request));
}

bool isFinishChunk(const BaseRequest& request)
{
    return dynamic_cast<const DropboxUploadSessionFinishAPI*>(&request) != nullptr;
}

// A finish refused with 409 path/conflict: the name is taken in the folder (the commit
// neither overwrites nor renames).
bool isNameClash(const BaseRequest& request)
{
    if (request.responseStatusCode() != 409)
        return false;
    const QVariantMap error = DropboxReply::object(request).value(QStringLiteral("error")).toMap();
    return error.value(QStringLiteral(".tag")).toString() == QLatin1String("path") &&
           error.value(QStringLiteral("path")).toMap().value(QStringLiteral(".tag")).toString() ==
               QLatin1String("conflict");
}

} // namespace

// ---------------------------------------------------------------- listing entries

QVariantList Dropbox::parseListDic(const QVariantMap& listing)
{
    QVariantList entries;
    for (const QVariant& value : DropboxListPage::fromJson(listing).entries) {
        const DropboxMetadata entry = DropboxMetadata::fromJson(value);
        QVariantMap out;
        if (!entry.id.isEmpty())
            out.insert(QStringLiteral("id"), entry.id);
        if (!entry.name.isEmpty())
            out.insert(QStringLiteral("name"), entry.name);
        if (!entry.tag.isEmpty())
            out.insert(QStringLiteral("folder"), entry.tag);
        if (!entry.pathDisplay.isEmpty())
            out.insert(QStringLiteral("parent"), entry.pathDisplay);
        if (entry.size)
            out.insert(QStringLiteral("size"), *entry.size);
        // Only a file that must be exported says so.
        if (!entry.isDownloadable)
            out.insert(QStringLiteral("downloadable"), false);
        entries.append(out);
    }
    return entries;
}

QString Dropbox::createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const
{
    const DropboxMetadata folder = DropboxMetadata::fromReply(reply);
    if (folder.pathDisplay.isEmpty())
        return {};
    if (folderItem.filePath().isEmpty())
        folderItem.setFilePath(folder.pathDisplay);
    if (folderItem.itemIDOrPath().isEmpty())
        folderItem.setItemIDOrPath(folder.id);
    return folder.pathDisplay;
}

// ---------------------------------------------------------------- download

void Dropbox::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    countRunningDownload(item);
    (void)isExecute();
    item->setCurrentStartTime(Clock::now());
    startDownload(item, endingDownload(item));
}

void Dropbox::startDownload(const std::shared_ptr<DownLoadAndUploadItem>& item,
                            DownloadCompletionHandler completionHandler)
{
    if (!item)
        return;
    QString host = DropboxBaseAPI::contentHost();
    while (host.endsWith(u'/'))
        host.chop(1);
    item->setUrlString(host + QStringLiteral("/2/files/download"));
    // Written as escaped ASCII JSON: a quote or a non-Latin letter in a path can
    // neither change the argument nor break the header.
    HeaderJSONObject argument;
    argument.add(QStringLiteral("path"), item->itemIDOrPath());
    item->setHeaderParam({{QString::fromLatin1(DropboxBaseAPI::kArgHeader), argument.toString()},
                          {QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")},
                          {QStringLiteral("Content-Length"), QStringLiteral("0")}});
    item->setHttpMethod(QStringLiteral("POST"));
    // The reply names the revision it carries; a resume must continue that one.
    item->setVersionSource(QStringLiteral("Dropbox-API-Result"), QStringLiteral("rev"));
    handToDownloader(item, std::move(completionHandler));
}

// ---------------------------------------------------------------- upload

void Dropbox::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    countRunningUpload(item);

    auto self = std::static_pointer_cast<Dropbox>(shared_from_this());
    const QString token = accessToken();
    const QString parent = item->uploadParent();
    if (!DropboxPaths::isIdReference(parent)) {
        startUploadSession(item, token);
        return;
    }
    // The commit names a path: a destination folder known by id goes by its path.
    const std::weak_ptr<BaseDrive> weak = self;
    resolvePath(
        parent,
        [weak, item, token](const QString& path) {
            if (auto drive = std::static_pointer_cast<Dropbox>(weak.lock())) {
                item->setUploadParent(path);
                drive->startUploadSession(item, token);
            }
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto drive = std::static_pointer_cast<Dropbox>(weak.lock())) {
                spdlog::warn("upload: the destination folder cannot be found");
                drive->uploadCouldNotStart(
                    item, QStringLiteral("%1---%2")
                              .arg(response ? response->statusCode() : 0)
                              .arg(response ? response->content().toString() : QString()));
            }
        });
}

void Dropbox::startUploadSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& token)
{
    auto self = std::static_pointer_cast<Dropbox>(shared_from_this());
    Dispatch::dispatchGlobal([self, item, token] {
        const QString path = item->localPath();
        QFile file(path);
        if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            spdlog::warn("upload: the local file cannot be read");
            self->uploadCouldNotStart(item, QStringLiteral("0---The file cannot be read."));
            return;
        }
        item->setFileSize(file.size());
        file.close();
        item->setIsPartUpload(true);
        item->setCurrentStartTime(Clock::now());

        auto request = std::make_shared<DropboxUploadSessionStartAPI>();
        request->initWithFileName(path, QString(), token);
        const std::weak_ptr<BaseDrive> weak = self;
        self->send(
            request,
            [weak, item, token](const Reply& reply) {
                auto drive = std::static_pointer_cast<Dropbox>(weak.lock());
                if (!drive)
                    return;
                const QString session =
                    DropboxReply::object(reply.request).value(QStringLiteral("session_id")).toString();
                if (session.isEmpty()) {
                    spdlog::warn("upload: the session start gave no session id");
                    drive->uploadCouldNotStart(item, QStringLiteral("%1---no session id").arg(reply.status()));
                    return;
                }
                Dispatch::dispatchGlobal(
                    [drive, item, session, token] { drive->uploadWithSession(item, session, token); });
            },
            [weak, item](const Reply& reply) {
                auto drive = std::static_pointer_cast<Dropbox>(weak.lock());
                if (!drive)
                    return;
                failUploadItem(item);
                if (reply.code == DriveResponseCode::StorageQuotaExceeded)
                    drive->responseStorageQuotaExceededWithNotify(*drive);
                drive->reportUploadFailure(item, reply.failureLabel(), true);
                drive->finishUploadTask(item);
            });
    });
}

void Dropbox::uploadCouldNotStart(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text)
{
    auto self = std::static_pointer_cast<Dropbox>(shared_from_this());
    Dispatch::dispatchMain([self, item, text] {
        failUploadItem(item);
        self->reportUploadFailure(item, text, true);
        self->finishUploadTask(item);
    });
}

void Dropbox::uploadWithSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& sessionID,
                                const QString& /*startToken*/)
{
    auto uploader = upLoader();
    const QString path = item->localPath();
    QFile file(path);
    if (!uploader || !file.open(QIODevice::ReadOnly)) {
        uploadCouldNotStart(item, QStringLiteral("0---The file cannot be read."));
        return;
    }
    // A chunk refused for its token goes once more with a current token: the
    // recovery (main thread) names its offset and the token it carried, and the loop
    // renews before it makes that chunk again (the loop's wake-up orders the two).
    struct Renewal {
        std::atomic<qint64> at{-1};
        QString refusedToken;
        bool asked = false;    // main thread: once per upload
        bool refused = false;  // the renewal failed
    };
    auto renewal = std::make_shared<Renewal>();
    // One chunk of at most 10 MiB in memory at a time. A chunk that cannot be read
    // whole gives no request, and the uploader fails the item.
    auto makeRequest = [&](qint64 offset, qint64 length, qint64 total) -> std::shared_ptr<BaseRequest> {
        qint64 renewAt = offset;
        if (renewal->at.compare_exchange_strong(renewAt, -1) && !renewTokenForTransfer(renewal->refusedToken)) {
            renewal->refused = true;
            return nullptr;
        }
        std::shared_ptr<BaseDriveAPI> request;
        if (offset + length >= total)
            request = std::make_shared<DropboxUploadSessionFinishAPI>();
        else
            request = std::make_shared<DropboxUploadSessionAppendAPI>();
        request->initWithFileNameParentUploadFileOffsetSessionIDAccessToken(
            item->fileName(), item->uploadParent(), path, quint64(offset), sessionID, accessToken());
        if (!file.seek(offset))
            return nullptr;
        const QByteArray bytes = file.read(length);
        if (bytes.size() != length) {
            spdlog::warn("upload: a chunk could not be read whole");
            return nullptr;
        }
        request->setResumableUploadBodyData(bytes);
        prepareRequest(*request);
        item->setConstructingDataDriveName(driveType());
        return request;
    };
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    const UploadCompletionBlock success = [weak, item](const std::shared_ptr<BaseRequest>& request) {
        if (auto drive = std::static_pointer_cast<Dropbox>(weak.lock()))
            drive->chunkSucceeded(item, request);
    };
    const UploadCompletionBlock fail = [weak, item, renewal](const std::shared_ptr<BaseRequest>& request) {
        auto drive = std::static_pointer_cast<Dropbox>(weak.lock());
        if (!drive)
            return;
        if (!request && renewal->refused) {
            drive->reportUploadFailure(item, QStringLiteral("401---expired_access_token"), true);
            return;
        }
        drive->chunkFailed(item, request);
    };
    // Chunks the service may hold although their reply never came: each is sent once more.
    auto resent = std::make_shared<QSet<qint64>>();
    // A finish whose reply was lost may have committed the file (its session is then gone):
    // the file's record at the target decides, after the loop.
    auto finishInDoubt = std::make_shared<std::atomic<bool>>(false);
    const qint64 total = item->fileSize();
    const ChunkRecovery recover = [weak, resent, renewal, total, finishInDoubt](
                                      const std::shared_ptr<BaseRequest>& request) -> std::optional<qint64> {
        const auto* chunk = dynamic_cast<const BaseDriveAPI*>(request.get());
        if (!chunk)
            return std::nullopt;
        const qint64 offset = qint64(chunk->uploadFileSize);
        if (isFinishChunk(*request) && finishMayHaveCommitted(*request, resent->contains(offset))) {
            finishInDoubt->store(true);
            return total;
        }
        auto drive = std::static_pointer_cast<Dropbox>(weak.lock());
        // Expired, or replaced by a renewal while the chunk was on its way (the service then
        // calls it invalid): the renewal sees a token changed since and asks for none.
        if (drive && (drive->isExpiredTokenReply(*request) ||
                      drive->refusedReplacedToken(*request, drive->checkResponseTypeWithFailed(*request)))) {
            if (renewal->asked)
                return std::nullopt;
            renewal->asked = true;
            renewal->refusedToken = chunk->accestoken;
            renewal->at.store(offset);
            spdlog::info("upload: a chunk's token was refused; it goes again with a current one");
            return offset;
        }
        const auto& error = request->error();
        const bool lostReply = error && error->domain() == TransportError::URLErrorDomain &&
                               !error->isURLError(TransportError::Cancelled);
        if (lostReply) {
            if (resent->contains(offset))
                return std::nullopt;
            resent->insert(offset);
            spdlog::info("upload: a chunk's reply was lost; it goes once more");
            return offset;
        }
        if (request->responseStatusCode() != 409)
            return std::nullopt;
        // {".tag": "incorrect_offset", "correct_offset": n}, under "lookup_failed" for a finish.
        QJsonObject error409 = QJsonObject::fromVariantMap(
            DropboxReply::object(*request).value(QStringLiteral("error")).toMap());
        if (error409.value(QStringLiteral(".tag")).toString() == QLatin1String("lookup_failed"))
            error409 = error409.value(QStringLiteral("lookup_failed")).toObject();
        if (error409.value(QStringLiteral(".tag")).toString() != QLatin1String("incorrect_offset"))
            return std::nullopt;
        const QJsonValue correct = error409.value(QStringLiteral("correct_offset"));
        const qint64 next = correct.isDouble() ? qint64(correct.toDouble()) : -1;
        if (next < 0 || next >= total || next == offset)
            return std::nullopt;
        spdlog::info("upload: the service holds another offset; the upload goes on from there");
        return next;
    };
    const TransferState end = ChunkedUpload::run(uploader, item, kChunkSize, makeRequest, success, fail, recover);
    spdlog::debug("upload ended in state {}", quint64(end));
    if (end == TransferState::Uploading && finishInDoubt->load())
        settleFinishInDoubt(item);
    finishUploadTask(item);
}

void Dropbox::settleFinishInDoubt(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    auto request = std::make_shared<DropboxUploadSessionFinishAPI>();
    request->initWithFileNameParentUploadFileOffsetSessionIDAccessToken(item->fileName(), item->uploadParent(),
                                                                        item->localPath(), 0, QString(), QString());
    const QString target = request->commitPath();
    auto lookup = std::make_shared<DropboxGetMetadataAPI>();
    lookup->initWithItemID(target, accessToken());
    prepareRequest(*lookup);
    auto wait = std::make_shared<ReplyWait>();
    auto record = std::make_shared<DropboxMetadata>();
    auto status = std::make_shared<int>(0);
    Dispatch::dispatchMain([lookup, wait, record, status] {
        lookup->startWithCompletionBlockWithSuccess(
            [wait, record, status](const std::shared_ptr<BaseRequest>& done) {
                *status = done->responseStatusCode();
                *record = DropboxMetadata::fromJson(DropboxReply::object(*done));
                wait->finish();
            },
            [wait, status](const std::shared_ptr<BaseRequest>& done) {
                *status = done ? done->responseStatusCode() : 0;
                wait->finish();
            });
    });
    const bool answered = wait->wait(synchronousTimeout()) == ReplyWait::Result::Finished;
    // Ours when the file at the target has the upload's size and content hash: an older
    // file of that name and size is not taken for it.
    bool committed = answered && record->isValid() && !record->isFolder() &&
                     record->size.value_or(-1) == item->fileSize() && !record->contentHash.isEmpty();
    if (committed) {
        DropboxContentHash local;
        committed = readFileInPieces(item->localPath(), [&](QByteArrayView piece) { local.addData(piece); }) &&
                    local.result() == record->contentHash.toLower();
    }
    auto self = std::static_pointer_cast<Dropbox>(shared_from_this());
    const QString lookupText = QStringLiteral("%1---The upload's last reply was lost and its file is not there.")
                                   .arg(answered ? *status : 0);
    Dispatch::dispatchMainSync([self, item, committed, record, lookupText] {
        if (item->state() != TransferState::Uploading)
            return;
        if (!committed) {
            spdlog::warn("upload: the finish's reply was lost and the file is not at its target");
            failUploadItem(item);
            self->reportUploadFailure(item, lookupText, true);
            return;
        }
        spdlog::info("upload: the finish's reply was lost, but the file stands at its target");
        item->setRequestAPI(nullptr);
        item->setItemIDOrPath(record->id);
        item->setFilePath(record->pathDisplay);
        UpLoader::notifyUploadItemWithUploadcurrentSize(item, item->fileSize());
        UpLoader::notifyUploadItemWithUploadProgress(item, 100.0);
        UpLoader::notifyUploadItemWithUploadState(item, quint64(TransferState::Uploaded));
        checkUploadParent(item);
        self->reportUploadSuccess(item);
        TransferHistoryWriter::recordFinished(item);
    });
}

void Dropbox::chunkSucceeded(const std::shared_ptr<DownLoadAndUploadItem>& item,
                             const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    const DriveResponseCode code = checkResponseTypeWithSuccess(*request);
    if (!isFinishChunk(*request)) {
        if (code != DriveResponseCode::Success)
            reportUploadFailure(item, failureText(*request), false);
        return;
    }
    if (code != DriveResponseCode::Success) {
        reportUploadFailure(item, failureText(*request), true);
        return;
    }
    reportUploadSuccess(item);
    // The finished upload's reply is the new file's record.
    const DropboxMetadata uploaded = DropboxMetadata::fromJson(DropboxReply::object(*request));
    if (uploaded.isValid()) {
        item->setItemIDOrPath(uploaded.id);
        item->setFilePath(uploaded.pathDisplay);
    }
}

void Dropbox::chunkFailed(const std::shared_ptr<DownLoadAndUploadItem>& item,
                          const std::shared_ptr<BaseRequest>& request)
{
    if (!request) {
        reportUploadFailure(item, QStringLiteral("0---The file cannot be read."), true);
        return;
    }
    const DriveResponseCode code = checkResponseTypeWithFailed(*request);
    if (code == DriveResponseCode::StorageQuotaExceeded)
        responseStorageQuotaExceededWithNotify(*this);
    // The failed row says which name is taken, not a generic failure.
    if (isFinishChunk(*request) && isNameClash(*request))
        item->setFailureReason(
            LocalizedText(QStringLiteral("TransferControl_NameTakenTxt")).replace(QLatin1String("%@"), item->fileName()));
    reportUploadFailure(item, failureText(*request), isFinishChunk(*request));
}
