// The Google Drive drive's file transfers: downloads (Google documents exported)
// through the downloader, uploads through resumable sessions in 10 MiB chunks.
#include "CloudAPI/providers/google/GoogleDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/google/GoogleDriveAPI.h"
#include "CloudAPI/providers/google/GoogleDriveMetadata.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <spdlog/spdlog.h>

#include <future>

namespace {

// Joins the HTTP status and the classifier's message as "status---message", the same shape as the
// literal failure texts in this file (such as "0---..." or "308---...").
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
    // A request with no response object counts as malformed, so the caller stops with an
    // impossible-range failure instead of guessing an offset.
    if (!response)
        return -1;
    const QByteArray range = response->valueForHTTPHeaderField("Range");
    // A 308 without a Range header means the session has kept no bytes yet, so the next chunk
    // starts again at byte 0.
    if (range.isEmpty())
        return 0;
    // Example: "bytes=0-10485759" captures 10485759 and yields 10485760, the start of the second
    // 10 MiB chunk. A range that does not start at 0, or that has any trailing text, fails the
    // match and gives -1.
    static const QRegularExpression pattern(QStringLiteral("^bytes=0-(\\d+)$"));
    const auto match = pattern.match(QString::fromLatin1(range).trimmed());
    return match.hasMatch() ? match.captured(1).toLongLong() + 1 : -1;
}

bool isDone(int status)
{
    // A resumable session answers 200 or 201 only once it has stored the final byte. In
    // uploadWithSession, 308 means it wants more bytes and any other code is a failure.
    return status == 200 || status == 201;
}

} // namespace

// ---------------------------------------------------------------- listing entries

QVariantList GoogleDrive::parseListDic(const QVariantMap& listing)
{
    QVariantList entries;
    // Each file on the parsed page becomes a map holding only id, name, mimeType and size. Keys
    // missing from a record stay missing rather than being filled with empty values. A record with
    // none of these keys still adds an empty map, so the entry count matches the page.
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
    // Returns the new folder's id, or an empty string when the reply has none. The item takes that
    // id only when its own id or path is empty, so a value it already holds is kept.
    const GoogleDriveMetadata folder = GoogleDriveMetadata::fromJson(reply);
    if (folder.id.isEmpty())
        return {};
    if (folderItem.itemIDOrPath().isEmpty())
        folderItem.setItemIDOrPath(folder.id);
    return folder.id;
}

QString GoogleDrive::googleMimeTypeToMimeType(const QString& mimeType)
{
    // Non-Google types and folders return empty, which means there is no export. Matching is by
    // substring in this order, so "application/vnd.google-apps.document" maps to OpenDocument text
    // and a type containing "spreadsheet" maps to the spreadsheet format.
    if (!mimeType.contains(QLatin1String("google")) || mimeType == QLatin1String(GoogleDriveMetadata::kFolderType))
        return {};
    if (mimeType.contains(QLatin1String("document")))
        return QStringLiteral("application/vnd.oasis.opendocument.text");
    if (mimeType.contains(QLatin1String("spreadsheet")))
        return QStringLiteral("application/x-vnd.oasis.opendocument.spreadsheet");
    if (mimeType.contains(QLatin1String("drawing")))
        return QStringLiteral("image/png");
    if (mimeType.contains(QLatin1String("presentation")))
        return QStringLiteral("application/pdf");
    // Forms, sites, maps, shortcuts and the like have no export format.
    return {};
}

// ---------------------------------------------------------------- download

void GoogleDrive::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    // A null item is dropped without any failure report. Otherwise beginDownload runs when the
    // paced start lets it.
    startPacedOwnDownload(item, [this, item] { beginDownload(item); });
}

void GoogleDrive::beginDownload(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // The start time is stamped before the type lookup, so that lookup's round trip counts toward
    // this download's elapsed time.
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
            // If no type can be read from the reply, download treats the file as ordinary media
            // and fetches it with alt=media.
            item->setMimeType(GoogleDriveMetadata::fromJson(response ? response->content() : QVariant()).mimeType);
            drive->download(item);
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>& response) {
            // With no response at all, the failure text becomes "0---" followed by an empty
            // message.
            if (auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock()))
                drive->endDownloadFailed(item, QStringLiteral("%1---%2").arg(response ? response->statusCode() : 0)
                                                .arg(response ? response->content().toString() : QString()));
        });
}

void GoogleDrive::download(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    const QString mimeType = item->mimeType();
    // The id is percent-encoded so that characters such as '/' or '?' cannot change the request
    // path or query.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(item->itemIDOrPath()));
    QString path;
    if (mimeType == QLatin1String(GoogleDriveMetadata::kFolderType)) {
        endDownloadFailed(item, QStringLiteral("0---A folder has no content of its own."));
        return;
    }
    // Any type containing "google" is a native document and must go through the export endpoint
    // with a concrete target type. All other files are fetched raw.
    if (mimeType.contains(QLatin1String("google"))) {
        const QString exportType = googleMimeTypeToMimeType(mimeType);
        if (exportType.isEmpty()) {
            endDownloadFailed(item, QStringLiteral("0---This kind of Google document cannot be exported."));
            return;
        }
        path = QStringLiteral("drive/v3/files/%1/export?mimeType=%2")
                   .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(exportType)));
    } else {
        path = QStringLiteral("download/drive/v3/files/%1?alt=media").arg(id);
    }
    QString host = GoogleDriveBaseAPI::apiHost();
    // Trailing slashes are stripped so that the join puts exactly one '/' between host and path,
    // even if apiHost ends in "/" or "//".
    while (host.endsWith(u'/'))
        host.chop(1);
    const QString url = host + u'/' + path;
    auto loader = downLoader();
    // The downloader adds the bearer token: only ever for the Google API host.
    if (!loader || !GoogleDriveBaseAPI::isApiHostUrl(url)) {
        endDownloadFailed(item, QStringLiteral("0---No access token"));
        return;
    }
    item->setUrlString(url);
    item->setHttpMethod(QStringLiteral("GET"));
    // The downloader gets the finished URL and method on the item. endingDownload(item) supplies
    // the handler that it calls when the transfer ends.
    loader->downloadItem(item, endingDownload(item));
}

// ---------------------------------------------------------------- upload

void GoogleDrive::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    // The item is counted as running before the guarded step. Every later failure path, including
    // the "Refresh Token Invalid" path run by the guard's second closure, ends in finishUploadTask
    // through uploadFailed.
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
            // The size is read once here. uploadWithSession uses it as the total in every chunk
            // and status request, so later changes to the local file are not picked up.
            item->setFileSize(info.size());
            item->setCurrentStartTime(Clock::now());
            auto request = std::make_shared<GoogleDriveUploadAPI>();
            // A caller-given file name wins over the local file's name. This first request only
            // opens a resumable session in uploadParent; no file bytes go out yet.
            request->initWithFileName(item->fileName().isEmpty() ? info.fileName() : item->fileName(),
                                      item->uploadParent(), self->accessToken());
            self->send(
                request,
                [weak, item](const Reply& reply) {
                    auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
                    if (!drive)
                        return;
                    // A cancel that arrives while the session is being opened ends the task
                    // without a failure report.
                    if (item->state() == TransferState::UploadCancelled) {
                        drive->finishUploadTask(item);
                        return;
                    }
                    const auto response = reply.request.response();
                    const QString location =
                        response ? QString::fromUtf8(response->valueForHTTPHeaderField("Location")) : QString();
                    // Only a Location on the API host is accepted as the session URL. An empty or
                    // foreign Location fails the upload with the reply's own label.
                    if (location.isEmpty() || !GoogleDriveBaseAPI::isApiHostUrl(location)) {
                        spdlog::warn("upload: the session reply named no usable Location");
                        drive->checkResponseTypeWithFailed(reply.request);
                        drive->uploadFailed(item, reply.failureLabel());
                        return;
                    }
                    // uploadWithSession blocks while each chunk goes out and itself calls
                    // dispatchMainSync. For that reason it runs on the global queue, not on the
                    // thread that delivered this reply.
                    Dispatch::dispatchGlobal([drive, item, location] { drive->uploadWithSession(item, location); });
                },
                [weak, item](const Reply& reply) {
                    auto drive = std::static_pointer_cast<GoogleDrive>(weak.lock());
                    if (!drive)
                        return;
                    // A quota rejection triggers the quota notice before the ordinary failure is
                    // reported.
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
    // All failure bookkeeping runs on the main thread in a fixed order: mark the item failed,
    // report the text, then release the task. Capturing self keeps the drive alive until that
    // block has run.
    Dispatch::dispatchMain([self, item, text] {
        failUploadItem(item);
        self->reportUploadFailure(item, text, true);
        self->finishUploadTask(item);
    });
}

void GoogleDrive::uploadWithSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& session)
{
    auto uploader = upLoader();
    QFile file(item->localPath());
    if (!uploader || !file.open(QIODevice::ReadOnly)) {
        uploadFailed(item, QStringLiteral("0---The file cannot be read."));
        return;
    }
    const qint64 total = item->fileSize();
    // Capturing by reference works here only because dispatchMainSync waits for the block to
    // finish before this frame continues.
    Dispatch::dispatchMainSync([&] {
        item->setIsPartUpload(true);
        item->setCurrentTotalSize(0);
    });
    // Builds the request for bytes offset through offset+length-1 out of total, and loads exactly
    // those bytes from the file. A failed seek or a short read returns null. Example: offset 0
    // with length 10485760 declares bytes 0-10485759. A zero length attaches no body.
    auto makeChunk = [&](qint64 offset, qint64 length) -> std::shared_ptr<GoogleDriveUploadAPITwo> {
        auto request = std::make_shared<GoogleDriveUploadAPITwo>();
        request->initWithUploadUrl(session, quint64(total), quint64(offset), quint64(offset + length - 1),
                                   QString());
        if (length > 0) {
            if (!file.seek(offset))
                return nullptr;
            const QByteArray bytes = file.read(length);
            if (bytes.size() != length)
                return nullptr;
            request->setResumableUploadBodyData(bytes);
        }
        prepareRequest(*request);
        return request;
    };
    // Asks the session how much it holds (after a lost reply); the reply, or none.
    auto askStatus = [&]() -> std::shared_ptr<BaseRequest> {
        auto query = std::make_shared<GoogleDriveUploadAPITwo>();
        query->initWithUploadUrl(session, quint64(total), 0, 0, QString());
        query->statusQuery = true;
        // The query is sent on the main thread while this worker waits on a promise, which either
        // outcome fulfils. If nothing answers within synchronousTimeout, null is returned and the
        // chunk's own status 0 stands.
        auto answered = std::make_shared<std::promise<bool>>();
        auto future = answered->get_future();
        Dispatch::dispatchMain([this, query, answered] {
            send(query, [answered](const Reply&) { answered->set_value(true); },
                 [answered](const Reply&) { answered->set_value(true); });
        });
        if (future.wait_for(synchronousTimeout()) != std::future_status::ready)
            return nullptr;
        // The query object carries its own response, so the loop reads its status and Range
        // exactly as it would a chunk's.
        return query;
    };

    const UploadCompletionBlock noop = [](const std::shared_ptr<BaseRequest>&) {};
    // The uploader marks the item uploaded as its last byte is taken: the new file's id
    // goes in at that moment, so nobody sees an uploaded item without one.
    const UploadCompletionBlock taken = [item](const std::shared_ptr<BaseRequest>& request) {
        // Acts only once the uploader has marked the item Uploaded. A chunk answered with 308
        // leaves the item's id untouched.
        if (!request || item->state() != TransferState::Uploaded)
            return;
        const GoogleDriveMetadata uploaded = GoogleDriveMetadata::fromJson(GoogleDriveReply::object(*request));
        if (!uploaded.id.isEmpty())
            item->setItemIDOrPath(uploaded.id);
    };
    // offset is the next byte to send. stalls counts consecutive 308 replies that did not move it
    // forward. queries caps lost-reply status checks at three for the whole upload, not three per
    // chunk. last keeps the reply that ended the loop.
    qint64 offset = 0;
    int stalls = 0;
    int queries = 0;
    std::shared_ptr<BaseRequest> last;
    QString failure;
    bool completed = false;
    for (;;) {
        // Each piece is at most kChunkSize bytes. Example: a 25 MiB file goes out as 10, 10 and 5
        // MiB when every 308 confirms the full chunk.
        const qint64 length = std::min(kChunkSize, total - offset);
        auto request = makeChunk(offset, length);
        if (!request) {
            failure = QStringLiteral("0---The file cannot be read.");
            break;
        }
        bool cancelled = false;
        // The cancel check and the handover of the new request happen together on the main thread,
        // so a cancel cannot slip in between them.
        Dispatch::dispatchMainSync([&] {
            cancelled = item->state() == TransferState::UploadCancelled;
            if (cancelled)
                return;
            item->setIsBigFile(true);
            item->setRequestAPI(request);
            item->setCurrentTotalUnitSize(offset + length);
        });
        if (cancelled)
            break;
        uploader->uploadItem(item, taken, noop);
        UpLoader::waitForChunk(item);
        if (item->state() == TransferState::UploadCancelled)
            break;
        std::shared_ptr<BaseRequest> reply = request;
        int status = request->responseStatusCode();
        // Status 0 means the chunk's reply was lost. Asking the session shows how much it actually
        // kept, so the loop can go on from there instead of failing.
        if (status == 0 && queries < 3) {
            // The reply was lost: the session says what it kept.
            ++queries;
            if (auto answer = askStatus()) {
                reply = answer;
                status = answer->responseStatusCode();
            }
        }
        last = reply;
        if (isDone(status)) {
            completed = true;
            break;
        }
        // Any status other than 200, 201 or 308 ends the upload. The classifier's code decides
        // whether the quota notice is also shown.
        if (status != 308) {
            if (checkResponseTypeWithFailed(*reply) == DriveResponseCode::StorageQuotaExceeded)
                Dispatch::dispatchMain([this] { responseStorageQuotaExceededWithNotify(*this); });
            failure = failureText(*reply);
            break;
        }
        const qint64 next = nextOffsetOf(*reply);
        // A Range that cannot be parsed, or that claims more bytes than the file has, stops the
        // loop rather than sending from a wrong offset.
        if (next < 0 || next > total) {
            failure = QStringLiteral("308---The upload session named an impossible range.");
            break;
        }
        // A next offset at or below the current one counts as a stall. Example: three replies in a
        // row with no progress set stalls to 1, 2 and 3, and a fourth makes 4 and fails. Any
        // forward move resets the count to 0.
        stalls = next > offset ? 0 : stalls + 1;
        if (stalls > 3) {
            failure = QStringLiteral("308---The upload session takes no more bytes.");
            break;
        }
        offset = next;
        // The session's range decides where the next chunk starts.
        Dispatch::dispatchMainSync([&] {
            item->setCurrentSize(offset);
            item->setCurrentTotalSize(offset);
            // A 308 means the session is not finished. An item the uploader already marked
            // Uploaded or UploadFailed is set back to Uploading before the next chunk.
            if (item->state() == TransferState::Uploaded || item->state() == TransferState::UploadFailed)
                item->setState(TransferState::Uploading);
        });
    }
    file.close();
    if (completed) {
        // The record comes from the final 200 or 201 reply. The Uploaded state, the completion
        // work and the task release then run on the main thread.
        const QVariantMap record = GoogleDriveReply::object(*last);
        auto self = std::static_pointer_cast<GoogleDrive>(shared_from_this());
        Dispatch::dispatchMain([self, item, record] {
            item->setState(TransferState::Uploaded);
            self->uploadFinished(item, record);
            self->finishUploadTask(item);
        });
        return;
    }
    // A cancelled upload is released here without a failure report.
    if (item->state() == TransferState::UploadCancelled) {
        finishUploadTask(item);
        return;
    }
    // "0---errorUnknown" covers any loop exit that set no failure text.
    uploadFailed(item, failure.isEmpty() ? QStringLiteral("0---errorUnknown") : failure);
}

void GoogleDrive::uploadFinished(const std::shared_ptr<DownLoadAndUploadItem>& item, const QVariantMap& record)
{
    // Sync uploads skip the success report but still receive their id, name and thumbnail below.
    if (!item->isSync())
        reportUploadSuccess(item);
    const GoogleDriveMetadata uploaded = GoogleDriveMetadata::fromJson(record);
    if (uploaded.id.isEmpty())
        return;
    item->setItemIDOrPath(uploaded.id);
    if (!uploaded.name.isEmpty()) {
        item->setFileName(uploaded.name);
        // The display name drops the extension, so "report.pdf" shows as "report".
        item->setDisplayName(ProviderNames::deletingPathExtension(uploaded.name));
    }
    // A second lookup fetches the thumbnail link. Only an object reply sets it, and an empty
    // failure handler ignores any error.
    getFolderInfo(
        uploaded.id, false,
        [item](const std::shared_ptr<DriveAPIResponse>& response) {
            if (response && response->content().typeId() == QMetaType::QVariantMap)
                item->setThumbnailURL(GoogleDriveMetadata::fromJson(response->content()).thumbnailLink);
        },
        {});
}
