// The Google Drive drive's file transfers: downloads (Google documents exported)
// through the downloader, uploads through resumable sessions in 10 MiB chunks.
#include "providers/google/GoogleDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "providers/common/ProviderNames.h"
#include "providers/google/GoogleDriveAPI.h"
#include "providers/google/GoogleDriveMetadata.h"
#include "providers/google/GoogleDriveRetryPolicy.h"
#include "CloudAPI/transfer/ChunkedUpload.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <spdlog/spdlog.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

QString failureText(const BaseRequest& request)
{
    return QStringLiteral("%1---%2")
        .arg(request.responseStatusCode())
        .arg(DriveResponseClassifier::errorMessage(request));
}

// The next byte a session wants after a 308: one past the end of its "Range"
// ("bytes=0-<last>"), 0 when it holds nothing; -1 when the header is malformed.
qint64 nextOffsetOf(const BaseRequest& request)
{
    const auto response = request.response();
    if (!response)
        return -1;
    const QByteArray range = response->valueForHTTPHeaderField("Range");
    if (range.isEmpty())
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^bytes=0-(\\d+)$"));
    const auto match = pattern.match(QString::fromLatin1(range).trimmed());
    return match.hasMatch() ? match.captured(1).toLongLong() + 1 : -1;
}

bool isDone(int status)
{
    return status == 200 || status == 201;
}

// A chunk the session answered with a server error is never sent again blindly: the
// upload asks the session what it holds first. Rate limits still go again as they come.
class ChunkRetryPolicy : public GoogleDriveRetryPolicy {
public:
    bool isTransient(const HTTPURLResponse& response, const QByteArray& body) const override
    {
        return response.statusCode < 500 && GoogleDriveRetryPolicy::isTransient(response, body);
    }
};

// Server errors and lost replies answered in one upload before it gives up.
constexpr int kMaxChunkRecoveries = 5;

} // namespace

// ---------------------------------------------------------------- listing entries

QVariantList GoogleDrive::parseListDic(const QVariantMap& listing)
{
    QVariantList entries;
    for (const QVariant& value : GoogleDriveListPage::fromJson(listing).files) {
        const QVariantMap object = value.toMap();
        QVariantMap out;
        for (const char* key : {"id", "name", "mimeType", "size"}) {
            const QString name = QString::fromLatin1(key);
            if (object.contains(name))
                out.insert(name, object.value(name));
        }
        entries.append(out);
    }
    return entries;
}

QString GoogleDrive::createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const
{
    const GoogleDriveMetadata folder = GoogleDriveMetadata::fromJson(reply);
    if (folder.id.isEmpty())
        return {};
    if (folderItem.itemIDOrPath().isEmpty())
        folderItem.setItemIDOrPath(folder.id);
    return folder.id;
}

namespace {

// What each of the service's own document kinds exports as, and the saved file's extension.
struct ExportFormat {
    const char* kind;  // after "application/vnd.google-apps."
    const char* type;
    const char* extension;
};
constexpr ExportFormat kExportFormats[] = {
    {"document", "application/vnd.oasis.opendocument.text", "odt"},
    {"spreadsheet", "application/x-vnd.oasis.opendocument.spreadsheet", "ods"},
    {"drawing", "image/png", "png"},
    {"presentation", "application/pdf", "pdf"},
};

} // namespace

QString GoogleDrive::googleMimeTypeToMimeType(const QString& mimeType)
{
    // Only the service's own document types export; anything else (a blob such as
    // "application/vnd.google-earth.kml+xml") is downloaded as it is. Forms, sites,
    // maps, shortcuts and folders have no export format.
    if (!isGoogleDocumentType(mimeType))
        return {};
    const QString kind = mimeType.mid(qsizetype(std::strlen(kGoogleDocumentPrefix)));
    for (const ExportFormat& format : kExportFormats) {
        if (kind == QLatin1String(format.kind))
            return QString::fromLatin1(format.type);
    }
    return {};
}

bool GoogleDrive::isGoogleDocumentType(const QString& mimeType)
{
    return mimeType.startsWith(QLatin1String(kGoogleDocumentPrefix));
}

QString GoogleDrive::exportExtension(const QString& exportType)
{
    for (const ExportFormat& format : kExportFormats) {
        if (exportType == QLatin1String(format.type))
            return QString::fromLatin1(format.extension);
    }
    return {};
}

// ---------------------------------------------------------------- download

void GoogleDrive::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    startPacedOwnDownload(item, [this, item] { beginDownload(item); });
}

void GoogleDrive::beginDownload(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    item->setCurrentStartTime(Clock::now());
    if (!item->mimeType().isEmpty()) {
        download(item);
        return;
    }
    // Files queued by a folder walk come without their type: ask for it, so that
    // a Google document is exported rather than refused.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    getFolderInfo(
        item->itemIDOrPath(), false,
        [weak, item](const std::shared_ptr<DriveAPIResponse>& response) {
            auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
            if (!drive)
                return;
            item->setMimeType(GoogleDriveMetadata::fromJson(response ? response->content() : QVariant()).mimeType);
            drive->download(item);
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock()))
                drive->endDownloadFailed(item, QStringLiteral("%1---%2").arg(response ? response->statusCode() : 0)
                                                .arg(response ? response->content().toString() : QString()));
        });
}

void GoogleDrive::download(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    const QString mimeType = item->mimeType();
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(item->itemIDOrPath()));
    QString path;
    if (mimeType == QLatin1String(GoogleDriveMetadata::kFolderType)) {
        endDownloadFailed(item, QStringLiteral("0---A folder has no content of its own."));
        return;
    }
    QString exportType;
    if (isGoogleDocumentType(mimeType)) {
        exportType = googleMimeTypeToMimeType(mimeType);
        if (exportType.isEmpty()) {
            endDownloadFailed(item, QStringLiteral("0---This kind of Google document cannot be exported."));
            return;
        }
        path = QStringLiteral("drive/v3/files/%1/export?mimeType=%2")
                   .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(exportType)));
        // The saved file is of the exported type, and named so.
        const QString suffix = u'.' + exportExtension(exportType);
        if (!item->localPath().isEmpty() && !item->localPath().endsWith(suffix, Qt::CaseInsensitive))
            item->setLocalPath(item->localPath() + suffix);
    } else {
        path = QStringLiteral("download/drive/v3/files/%1?alt=media").arg(id);
    }
    QString host = GoogleDriveBaseAPI::apiHost();
    while (host.endsWith(u'/'))
        host.chop(1);
    const QString url = host + u'/' + path;
    auto loader = downLoader();
    // The downloader adds the bearer token: only ever for the Google API host.
    if (!loader || !GoogleDriveBaseAPI::isApiHostUrl(url)) {
        endDownloadFailed(item, QStringLiteral("0---No access token"));
        return;
    }
    if (exportType.isEmpty()) {
        downloadFrom(item, url, endingDownload(item));
        return;
    }
    // A refused export says why only in its reply, which the downloader does not keep:
    // the reason is asked for once more, so a document over the export limit fails with it.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    const QString fileID = item->itemIDOrPath();
    downloadFrom(item, url, [weak, item, fileID, exportType](const QVariant& response, const std::optional<TransportError>& error) {
        auto self = std::static_pointer_cast<GoogleDrive>(weak.lock());
        if (!self)
            return;
        if (!error || error->domain() != DownLoader::HTTPStatusErrorDomain || error->code() != 403) {
            self->endingDownload(item)(response, error);
            return;
        }
        auto probe = std::make_shared<GoogleDriveExportAPI>();
        probe->initWithItemIDNewParentIDOrPathNameAccessToken(fileID, exportType, QString(), self->accessToken());
        auto finish = [weak, item, error](const Reply& reply) {
            auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
            if (!drive)
                return;
            std::optional<TransportError> reason = error;
            if (GoogleDriveReply::errorDetail(reply.request).reason == QLatin1String("exportSizeLimitExceeded")) {
                reason = TransportError(DownLoader::HTTPStatusErrorDomain, 403,
                                        QStringLiteral("This document is larger than the service exports (10 MB)."));
                item->setError(reason);
            }
            drive->endingDownload(item)(QVariant(), reason);
        };
        self->send(probe, finish, finish);
    });
}

// ---------------------------------------------------------------- upload

void GoogleDrive::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    countRunningUpload(item);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    performGuardedOperation(
        GuardedOperation::StartUpload,
        [weak, item] {
            auto self = std::static_pointer_cast<GoogleDrive>(weak.lock());
            if (!self)
                return;
            const QString path = item->localPath();
            const QFileInfo info(path);
            if (!isReadableFile(path)) {
                self->uploadFailed(item, QStringLiteral("0---The file cannot be read."));
                return;
            }
            item->setFileSize(info.size());
            item->setCurrentStartTime(Clock::now());
            auto request = std::make_shared<GoogleDriveUploadAPI>();
            request->initWithFileName(item->fileName().isEmpty() ? info.fileName() : item->fileName(),
                                      item->uploadParent(), self->accessToken());
            self->send(
                request,
                [weak, item](const Reply& reply) {
                    auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
                    if (!drive)
                        return;
                    if (item->state() == TransferState::UploadCancelled) {
                        drive->finishUploadTask(item);
                        return;
                    }
                    const auto response = reply.request.response();
                    const QString location =
                        response ? QString::fromUtf8(response->valueForHTTPHeaderField("Location")) : QString();
                    if (location.isEmpty() || !GoogleDriveBaseAPI::isApiHostUrl(location)) {
                        spdlog::warn("upload: the session reply named no usable Location");
                        drive->checkResponseTypeWithFailed(reply.request);
                        drive->uploadFailed(item, reply.failureLabel());
                        return;
                    }
                    Dispatch::dispatchGlobal([drive, item, location] { drive->uploadWithSession(item, location); });
                },
                [weak, item](const Reply& reply) {
                    auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
                    if (!drive)
                        return;
                    if (reply.code == DriveResponseCode::StorageQuotaExceeded)
                        drive->responseStorageQuotaExceededWithNotify(*drive);
                    drive->uploadFailed(item, reply.failureLabel());
                });
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<GoogleDrive>(weak.lock()))
                self->uploadFailed(item, QStringLiteral("0---Refresh Token Invalid"));
        });
}

void GoogleDrive::uploadFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text)
{
    auto self = std::static_pointer_cast<GoogleDrive>(shared_from_this());
    Dispatch::dispatchMain([self, item, text] {
        failUploadItem(item);
        self->reportUploadFailure(item, text, true);
        self->finishUploadTask(item);
    });
}

QString GoogleDrive::openUploadSession(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (Dispatch::isMainThread())
        return {};
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    // A second try only for a token a renewal replaced while the first was on its way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto request = std::make_shared<GoogleDriveUploadAPI>();
        request->initWithFileName(
            item->fileName().isEmpty() ? QFileInfo(item->localPath()).fileName() : item->fileName(),
            item->uploadParent(), accessToken());
        prepareRequest(*request);
        auto wait = std::make_shared<ReplyWait>();
        auto location = std::make_shared<QString>();
        auto replaced = std::make_shared<bool>(false);
        Dispatch::dispatchMain([weak, request, wait, location, replaced] {
            request->startWithCompletionBlockWithSuccess(
                [wait, location](const std::shared_ptr<BaseRequest>& done) {
                    if (const auto response = done->response())
                        *location = QString::fromUtf8(response->valueForHTTPHeaderField("Location"));
                    wait->finish();
                },
                [weak, wait, replaced](const std::shared_ptr<BaseRequest>& done) {
                    if (auto self = std::static_pointer_cast<GoogleDrive>(weak.lock()); self && done)
                        *replaced = self->refusedReplacedToken(*done, self->checkResponseTypeWithFailed(*done));
                    wait->finish();
                });
        });
        if (wait->wait(synchronousTimeout()) != ReplyWait::Result::Finished)
            return {};
        if (!*replaced)
            return GoogleDriveBaseAPI::isApiHostUrl(*location) ? *location : QString();
        spdlog::info("upload: the new session's token was replaced on the way; it is asked for again");
    }
    return {};
}

void GoogleDrive::uploadWithSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& firstSession)
{
    auto uploader = upLoader();
    QFile file(item->localPath());
    if (!uploader || !file.open(QIODevice::ReadOnly)) {
        uploadFailed(item, QStringLiteral("0---The file cannot be read."));
        return;
    }
    const qint64 total = item->fileSize();
    // What the recovery (main thread) asks of the loop's next request, which the loop
    // makes on its own thread after its wake-up:
    struct Recovery {
        // After a lost reply or a server error the chunk at this offset is first a
        // status query, after a pause: the session says what it kept before more bytes
        // go. -1 when none is asked for.
        std::atomic<qint64> askAt{-1};
        std::atomic<int> pauses{0};
        // The session is gone (404): a new one is opened once, the file sent from 0.
        std::atomic<bool> newSession{false};
        bool newSessionAsked = false;  // main thread
        int recoveries = 0;            // main thread
        QString failure;               // loop thread: why no request could be made
    };
    auto recovery = std::make_shared<Recovery>();
    QString session = firstSession;  // loop thread
    const auto chunkPolicy = std::make_shared<const ChunkRetryPolicy>();
    // An empty file is one zero-length request ("bytes */0"), which completes the session.
    auto makeRequest = [&](qint64 offset, qint64 length, qint64 size) -> std::shared_ptr<BaseRequest> {
        if (recovery->newSession.exchange(false)) {
            session = openUploadSession(item);
            if (session.isEmpty()) {
                recovery->failure = QStringLiteral("404---The upload session was lost and no new one opened.");
                return nullptr;
            }
            spdlog::info("upload: the session was gone; a new one takes the file from its start");
        }
        auto request = std::make_shared<GoogleDriveUploadAPITwo>();
        request->initWithUploadUrl(session, quint64(size), quint64(offset), quint64(offset + length - 1), QString());
        qint64 asked = offset;
        if (recovery->askAt.compare_exchange_strong(asked, -1)) {
            // The shared back-off before the session is asked again.
            std::this_thread::sleep_for(BaseDriveAPI::backoffPause(recovery->pauses.fetch_add(1)));
            request->statusQuery = true;
        } else if (length > 0) {
            if (!file.seek(offset))
                return nullptr;
            const QByteArray bytes = file.read(length);
            if (bytes.size() != length) {
                spdlog::warn("upload: a chunk could not be read whole");
                return nullptr;
            }
            request->setResumableUploadBodyData(bytes);
        }
        prepareRequest(*request);
        request->setRetryPolicy(chunkPolicy);
        return request;
    };
    // The session's reply decides where the next chunk starts: a 308 names the bytes it
    // holds in "Range", 200 or 201 ends the upload with the new file's record.
    const ChunkAcceptance held = [total](const std::shared_ptr<BaseRequest>& request) -> std::optional<qint64> {
        const int status = request ? request->responseStatusCode() : 0;
        if (isDone(status))
            return total;
        if (status != 308)
            return std::nullopt;
        const qint64 next = nextOffsetOf(*request);
        // A session holding every byte completes instead of asking for more.
        if (next < 0 || next >= total)
            return std::nullopt;
        return next;
    };
    // A chunk whose reply was lost or that a server error refused: the session is asked
    // what it holds, a bounded number of times in one upload. A session that is gone
    // (404) is replaced once.
    const ChunkRecovery recover = [recovery](const std::shared_ptr<BaseRequest>& request) -> std::optional<qint64> {
        const auto* chunk = dynamic_cast<const GoogleDriveUploadAPITwo*>(request.get());
        if (!chunk)
            return std::nullopt;
        const int status = request->responseStatusCode();
        if (status == 404 && !recovery->newSessionAsked) {
            recovery->newSessionAsked = true;
            recovery->newSession.store(true);
            spdlog::info("upload: the session answered 404; a new session starts the file again");
            return 0;
        }
        if ((status != 0 && status < 500) || recovery->recoveries >= kMaxChunkRecoveries)
            return std::nullopt;
        if (const auto& error = request->error(); status == 0 && error && error->isURLError(TransportError::Cancelled))
            return std::nullopt;
        ++recovery->recoveries;
        spdlog::info("upload: a chunk got no answer or a server error ({}); the session is asked what it holds",
                     status);
        const qint64 offset = qint64(chunk->uploadRangeStart);
        recovery->askAt.store(offset);
        return offset;
    };
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The uploader marks the item uploaded as its last byte is taken: the new file's id
    // goes in at that moment, so nobody sees an uploaded item without one.
    const UploadCompletionBlock success = [weak, item](const std::shared_ptr<BaseRequest>& request) {
        auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
        if (drive && request && item->state() == TransferState::Uploaded)
            drive->uploadFinished(item, GoogleDriveReply::object(*request));
    };
    auto reported = std::make_shared<std::atomic<bool>>(false);
    const UploadCompletionBlock fail = [weak, item, reported, recovery](const std::shared_ptr<BaseRequest>& request) {
        reported->store(true);
        auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
        if (!drive || item->state() == TransferState::UploadCancelled)
            return;
        QString text;
        const int status = request ? request->responseStatusCode() : 0;
        if (!request) {
            text = recovery->failure.isEmpty() ? QStringLiteral("0---The file cannot be read.") : recovery->failure;
        } else if (status == 308 || (status >= 200 && status < 300)) {
            text = QStringLiteral("%1---The upload session named an impossible range.").arg(status);
        } else {
            if (drive->checkResponseTypeWithFailed(*request) == DriveResponseCode::StorageQuotaExceeded)
                drive->responseStorageQuotaExceededWithNotify(*drive);
            text = failureText(*request);
        }
        drive->reportUploadFailure(item, text, true);
    };
    const TransferState end = ChunkedUpload::run(uploader, item, kChunkSize, makeRequest, success, fail, recover, held);
    file.close();
    if (end == TransferState::UploadFailed && !reported->load()) {
        // The loop gave up on a session that takes no more bytes.
        uploadFailed(item, QStringLiteral("308---The upload session takes no more bytes."));
        return;
    }
    finishUploadTask(item);
}

void GoogleDrive::uploadFinished(const std::shared_ptr<DownLoadAndUploadItem>& item, const QVariantMap& record)
{
    if (!item->isSync())
        reportUploadSuccess(item);
    const GoogleDriveMetadata uploaded = GoogleDriveMetadata::fromJson(record);
    if (uploaded.id.isEmpty())
        return;
    item->setItemIDOrPath(uploaded.id);
    if (!uploaded.name.isEmpty()) {
        item->setFileName(uploaded.name);
        item->setDisplayName(ProviderNames::deletingPathExtension(uploaded.name));
    }
    getFolderInfo(
        uploaded.id, false,
        [item](const std::shared_ptr<DriveAPIResponse>& response) {
            if (response && response->content().typeId() == QMetaType::QVariantMap)
                item->setThumbnailURL(GoogleDriveMetadata::fromJson(response->content()).thumbnailLink);
        },
        {});
}
