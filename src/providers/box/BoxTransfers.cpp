// The Box drive's file transfers: downloads through the downloader (Box answers the
// content call with a redirect to its download host), uploads as one multipart form
// or, for large files, through a chunked upload session whose parts and whole file
// are checked by their SHA-1.
#include "providers/box/Box.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "providers/box/BoxAPI.h"
#include "providers/box/BoxMetadata.h"
#include "providers/common/ProviderNames.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "core/LocalizedText.h"
#include "core/VariantShape.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <spdlog/spdlog.h>

namespace {

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

QString failureText(const BaseRequest& request)
{
    return QStringLiteral("%1---%2").arg(request.responseStatusCode()).arg(DriveResponseClassifier::errorMessage(request));
}

// Box keeps one item of a name in a folder and refuses another with 409
// "item_name_in_use": the failed row then says which name is taken.
void explainTakenName(const ItemPtr& item, const BaseRequest& request)
{
    if (request.responseStatusCode() == 409 && BoxReply::errorCode(request) == QLatin1String("item_name_in_use"))
        item->setFailureReason(
            LocalizedText(QStringLiteral("TransferControl_NameTakenTxt")).replace(QLatin1String("%@"), item->fileName()));
}

// "files/{id}/content" on the API host.
QString contentAddress(const QString& id)
{
    BoxDownloadAPI address;
    address.initWithItemID(id, QString());
    return BoxBaseAPI::apiHost() + QLatin1Char('/') + address.requestUrl();
}

bool repeatedAfterServerError(const BaseRequest& request)
{
    const auto* api = dynamic_cast<const BaseDriveAPI*>(&request);
    return api && api->repeatedAfterServerError();
}

} // namespace

struct Box::Upload {
    ItemPtr item;
    QString token;
    qint64 size = 0;
    QString sessionID;
    qint64 partSize = 0;
    QVariantList parts;  // as Box acknowledged them
    bool renewed = false;  // the token was renewed once for this upload
    std::mutex hashMutex;
    QCryptographicHash fileHash{QCryptographicHash::Sha1};
};

// ---------------------------------------------------------------- listing entries

QVariantList Box::parseListDic(const QVariantMap& listing)
{
    QVariantList entries;
    for (const QVariant& value : BoxPage::fromJson(listing).entries) {
        const QVariantMap element = value.toMap();
        QVariantMap out;
        for (const char* key : {"id", "name", "size"}) {
            if (element.contains(QLatin1String(key)))
                out.insert(QLatin1String(key), element.value(QLatin1String(key)));
        }
        if (element.contains(QStringLiteral("type")))
            out.insert(QStringLiteral("folder"), element.value(QStringLiteral("type")));
        entries.append(out);
    }
    return entries;
}

// ---------------------------------------------------------------- download

void Box::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    startContentDownload(item, [](const DownLoadAndUploadItem& file) { return contentAddress(file.itemIDOrPath()); });
}

void Box::startDownload(const std::shared_ptr<DownLoadAndUploadItem>& item, DownloadCompletionHandler completionHandler)
{
    if (item)
        downloadFrom(item, contentAddress(item->itemIDOrPath()), std::move(completionHandler));
}

// ---------------------------------------------------------------- upload

void Box::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    auto upload = std::make_shared<Upload>();
    upload->item = item;
    startOwnUpload(
        item, "Box",
        [this, upload](qint64 size) {
            const ItemPtr& item = upload->item;
            upload->size = size;
            upload->token = accessToken();
            if (item->uploadParent().isEmpty())
                item->setUploadParent(QStringLiteral("0"));
            item->setFileSize(upload->size);
            item->setCurrentStartTime(Clock::now());
            item->setConstructingDataDriveName(driveType());
            if (upload->size > kSimpleUploadLimit)
                openSession(upload);
            else
                uploadWhole(upload);
        },
        [this, upload](const QString& text) { uploadFailed(upload, text, false); });
}

void Box::uploadWhole(const std::shared_ptr<Upload>& upload)
{
    const ItemPtr& item = upload->item;
    auto uploader = upLoader();
    if (!uploader) {
        Dispatch::dispatchMain([self = std::static_pointer_cast<Box>(shared_from_this()), upload] {
            self->uploadFailed(upload, QStringLiteral("0---No access token."), false);
        });
        return;
    }
    auto request = std::make_shared<BoxUploadAPI>();
    request->initWithFileSize(quint64(upload->size), 0, quint64(std::max<qint64>(upload->size - 1, 0)), upload->token);
    // A busy service (429, 503) is asked again as for every other call.
    prepareRequest(*request);
    item->setRequestAPI(request);
    item->setIsConstructingData(true);
    item->setIsPartUpload(false);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // A token refused (expired, or replaced by a renewal while the file was on its way)
    // is renewed once, unless a renewal came meanwhile, and the file goes again: the
    // uploader does not count that refusal as the upload's end.
    const ChunkRecovery renew = [weak, upload](const std::shared_ptr<BaseRequest>& request) -> std::optional<qint64> {
        auto self = std::static_pointer_cast<Box>(weak.lock());
        if (!self || !request || request->responseStatusCode() != 401 || upload->renewed)
            return std::nullopt;
        upload->item->setRequestAPI(nullptr);
        self->renewForUpload(upload, failureText(*request));
        return 0;
    };
    // The uploader builds the form ("attributes", then "file"), sets the final state and
    // settles the folder item; what is left here is the report and the new file's id.
    uploader->uploadItem(
        item,
        [weak, upload](const std::shared_ptr<BaseRequest>& request) {
            auto self = std::static_pointer_cast<Box>(weak.lock());
            if (!self || !request)
                return;
            const ItemPtr& item = upload->item;
            item->setRequestAPI(nullptr);
            if (self->checkResponseTypeWithSuccess(*request) != DriveResponseCode::Success) {
                failUploadItem(item);
                self->reportUploadFailure(item, failureText(*request), true);
            } else {
                self->reportUploadSuccess(item);
                const BoxMetadata uploaded = BoxReply::firstEntry(BoxReply::object(*request));
                if (uploaded.isValid())
                    item->setItemIDOrPath(uploaded.id);
            }
            self->finishUploadTask(item);
        },
        [weak, upload](const std::shared_ptr<BaseRequest>& request) {
            auto self = std::static_pointer_cast<Box>(weak.lock());
            if (!self)
                return;
            const ItemPtr& item = upload->item;
            item->setRequestAPI(nullptr);
            const bool cancelled = item->state() == TransferState::UploadCancelled;
            QString text = QStringLiteral("0---The file cannot be read.");
            // Refused once more after the renewal: the cloud must be signed in again.
            if (request && request->responseStatusCode() == 401 && !cancelled)
                self->responseTokenInvalidWithNotify();
            if (request) {
                explainTakenName(item, *request);
                if (self->checkResponseTypeWithFailed(*request) == DriveResponseCode::StorageQuotaExceeded)
                    self->responseStorageQuotaExceededWithNotify(*self);
                text = failureText(*request);
            }
            if (!cancelled)
                self->reportUploadFailure(item, text, true);
            self->finishUploadTask(item);
        },
        renew);
}

void Box::renewForUpload(const std::shared_ptr<Upload>& upload, const QString& refusal)
{
    upload->renewed = true;
    spdlog::info("Box upload refused the access token: renewing it once");
    // A renewal since the refused request went counts as this one.
    const QString refusedToken = upload->token;
    renewTokenThen(
        [upload, refusal](ProviderDrive& drive, TokenRefreshOutcome outcome) {
            auto& self = static_cast<Box&>(drive);
            const ItemPtr& item = upload->item;
            if (outcome == TokenRefreshOutcome::Refreshed && item->state() != TransferState::UploadCancelled) {
                upload->token = self.accessToken();
                self.uploadWhole(upload);
                return;
            }
            if (outcome == TokenRefreshOutcome::TokenRefused)
                self.responseTokenInvalidWithNotify();
            const bool cancelled = item->state() == TransferState::UploadCancelled;
            failUploadItem(item);
            if (!cancelled)
                self.reportUploadFailure(item, refusal, true);
            self.finishUploadTask(item);
        },
        refusedToken);
}

void Box::openSession(const std::shared_ptr<Upload>& upload)
{
    const ItemPtr& item = upload->item;
    item->setIsPartUpload(true);
    auto request = std::make_shared<BoxCreateSessionAPI>();
    request->initWithFileName(item->fileName(), quint64(upload->size), item->uploadParent(), upload->token);
    item->setRequestAPI(request);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    Dispatch::dispatchMain([self = std::static_pointer_cast<Box>(shared_from_this()), request, upload, weak] {
        self->send(
            request,
            [weak, upload](const Reply& reply) {
                auto drive = std::static_pointer_cast<Box>(weak.lock());
                if (!drive)
                    return;
                const BoxUploadSession session = BoxUploadSession::fromJson(BoxReply::object(reply.request));
                if (session.id.isEmpty() || session.partSize <= 0) {
                    spdlog::warn("Box upload: the session gave no id or part size");
                    drive->uploadFailed(upload, QStringLiteral("%1---no upload session").arg(reply.status()), false);
                    return;
                }
                upload->sessionID = session.id;
                upload->partSize = session.partSize;
                if (BoxParts::count(upload->size, upload->partSize) != session.totalParts)
                    spdlog::warn("Box upload: the session counts {} parts, the file cuts into {}", session.totalParts,
                                 BoxParts::count(upload->size, upload->partSize));
                drive->sendPart(upload, 0);
            },
            [weak, upload](const Reply& reply) {
                explainTakenName(upload->item, reply.request);
                if (auto drive = std::static_pointer_cast<Box>(weak.lock()))
                    drive->uploadFailed(upload, reply.failureLabel(),
                                        reply.code == DriveResponseCode::StorageQuotaExceeded);
            });
    });
}

void Box::sendPart(const std::shared_ptr<Upload>& upload, qint64 index, int attempt)
{
    if (upload->item->state() == TransferState::UploadCancelled) {
        uploadFailed(upload, QString(), false);
        return;
    }
    const auto range = BoxParts::range(upload->size, upload->partSize, index);
    if (!range) {
        commitSession(upload, 1, false);
        return;
    }
    auto self = std::static_pointer_cast<Box>(shared_from_this());
    // One part is read, off the main thread, just before it is sent.
    Dispatch::dispatchGlobal([self, upload, index, attempt, range = *range] {
        QFile file(upload->item->localPath());
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly) && file.seek(range.first))
            bytes = file.read(range.length());
        if (bytes.size() != range.length()) {
            Dispatch::dispatchMain(
                [self, upload] { self->uploadFailed(upload, QStringLiteral("0---The file cannot be read."), false); });
            return;
        }
        if (attempt == 1) {
            // The whole file's digest takes each part once, in order.
            std::lock_guard guard(upload->hashMutex);
            upload->fileHash.addData(bytes);
        }
        auto request = std::make_shared<BoxUploadPartAPI>();
        request->initWithFileSize(quint64(upload->size), quint64(range.first), quint64(range.last), upload->token);
        request->uploadSessionID = upload->sessionID;
        request->sha1 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        request->setResumableUploadBodyData(bytes);
        Dispatch::dispatchMain([self, upload, request, index, attempt] {
            const ItemPtr& item = upload->item;
            if (item->state() == TransferState::UploadCancelled) {
                self->uploadFailed(upload, QString(), false);
                return;
            }
            item->setRequestAPI(request);  // a cancel stops the part in flight
            std::weak_ptr<BaseDrive> weak = self;
            const QByteArray sha1 = request->sha1;
            self->send(
                request,
                [weak, upload, index](const Reply& reply) {
                    auto drive = std::static_pointer_cast<Box>(weak.lock());
                    if (!drive)
                        return;
                    const QVariant part = BoxReply::object(reply.request).value(QStringLiteral("part"));
                    if (!VariantShape::isMap(part)) {
                        drive->uploadFailed(upload, QStringLiteral("%1---no part record").arg(reply.status()), false);
                        return;
                    }
                    drive->partStored(upload, index, part.toMap());
                },
                [weak, upload, index, attempt, sha1](const Reply& reply) {
                    auto drive = std::static_pointer_cast<Box>(weak.lock());
                    if (!drive)
                        return;
                    // A lost reply or a server error says nothing against the part, which
                    // may be stored: the session's parts say whether it must go again (a
                    // stored range is never taken twice).
                    const int status = reply.status();
                    const bool overlap = status == 416 &&
                                         BoxReply::errorCode(reply.request) == QLatin1String("range_overlaps_existing_part");
                    if ((isLostReply(reply.request) || status >= 500 || overlap) && attempt < kMaxPartTries &&
                        upload->item->state() != TransferState::UploadCancelled) {
                        spdlog::info("Box upload: part {} got status {}; the session is asked for its parts", index,
                                     status);
                        drive->findStoredPart(upload, index, attempt, sha1);
                        return;
                    }
                    drive->uploadFailed(upload, failureText(reply.request),
                                        reply.code == DriveResponseCode::StorageQuotaExceeded);
                });
        });
    });
}

void Box::partStored(const std::shared_ptr<Upload>& upload, qint64 index, const QVariantMap& part)
{
    upload->parts.append(part);
    upload->token = accessToken();  // renewed on the way, perhaps
    const qint64 sent = std::min(upload->size, (index + 1) * upload->partSize);
    UpLoader::notifyUploadItemWithUploadcurrentSize(upload->item, sent);
    UpLoader::notifyUploadItemWithUploadProgress(upload->item, double(sent) / double(upload->size) * 100.0);
    sendPart(upload, index + 1);
}

void Box::findStoredPart(const std::shared_ptr<Upload>& upload, qint64 index, int attempt, const QByteArray& sha1)
{
    const auto range = BoxParts::range(upload->size, upload->partSize, index);
    auto request = std::make_shared<BoxListPartsAPI>();
    request->initWithFileSize(0, 0, 0, accessToken());
    request->uploadSessionID = upload->sessionID;
    // The parts before this one are all stored: the page starts at its number.
    request->searchPageIndex = QString::number(index);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    const auto sendAgain = [weak, upload, index, attempt] {
        Dispatch::dispatchAfter(BaseDriveAPI::backoffPause(attempt - 1), [weak, upload, index, attempt] {
            if (auto drive = std::static_pointer_cast<Box>(weak.lock()))
                drive->sendPart(upload, index, attempt + 1);
        });
    };
    send(
        request,
        [weak, upload, index, range, sha1, sendAgain](const Reply& reply) {
            auto drive = std::static_pointer_cast<Box>(weak.lock());
            if (!drive || !range)
                return;
            for (const QVariant& value : BoxPage::fromJson(BoxReply::object(reply.request)).entries) {
                const QVariantMap part = value.toMap();
                if (part.value(QStringLiteral("offset")).toLongLong() != range->first)
                    continue;
                if (part.value(QStringLiteral("size")).toLongLong() == range->length() &&
                    part.value(QStringLiteral("sha1")).toString().compare(QString::fromLatin1(sha1.toHex()),
                                                                          Qt::CaseInsensitive) == 0) {
                    spdlog::info("Box upload: part {} was stored although its reply was not had", index);
                    drive->partStored(upload, index, part);
                    return;
                }
            }
            sendAgain();
        },
        [sendAgain](const Reply&) { sendAgain(); });
}

void Box::commitSession(const std::shared_ptr<Upload>& upload, int tries, bool inDoubt)
{
    if (upload->item->state() == TransferState::UploadCancelled) {
        uploadFailed(upload, QString(), false);
        return;
    }
    auto request = std::make_shared<BoxCommitSessionAPI>();
    request->initWithFileSize(quint64(upload->size), 0, 0, upload->token);
    request->uploadSessionID = upload->sessionID;
    request->parts = upload->parts;
    {
        std::lock_guard guard(upload->hashMutex);
        request->sha1 = upload->fileHash.result();
    }
    upload->item->setRequestAPI(request);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, upload, tries, inDoubt](const Reply& reply) {
            auto drive = std::static_pointer_cast<Box>(weak.lock());
            if (!drive)
                return;
            if (reply.status() == 202) {
                // Box is still putting the parts together: ask again when it says.
                if (tries >= kMaxCommitTries) {
                    drive->uploadFailed(upload, QStringLiteral("202---The upload session was not finished in time."),
                                        false);
                    return;
                }
                const auto pause = retryPause(BoxReply::retryAfterSeconds(reply.request, 1));
                Dispatch::dispatchAfter(pause, [weak, upload, tries, inDoubt] {
                    if (auto inner = std::static_pointer_cast<Box>(weak.lock()))
                        inner->commitSession(upload, tries + 1, inDoubt);
                });
                return;
            }
            drive->uploadFinished(upload, BoxReply::object(reply.request));
        },
        [weak, upload, tries, inDoubt](const Reply& reply) {
            auto drive = std::static_pointer_cast<Box>(weak.lock());
            if (!drive || upload->item->state() == TransferState::UploadCancelled) {
                if (drive)
                    drive->uploadFailed(upload, QString(), false);
                return;
            }
            const int status = reply.status();
            const bool lost = isLostReply(reply.request);
            // A lost answer is asked again: a commit cannot make a second file.
            if (lost && tries < kMaxCommitTries) {
                spdlog::info("Box upload: the commit's reply was lost; it goes again");
                Dispatch::dispatchAfter(BaseDriveAPI::backoffPause(tries - 1), [weak, upload, tries] {
                    if (auto inner = std::static_pointer_cast<Box>(weak.lock()))
                        inner->commitSession(upload, tries + 1, true);
                });
                return;
            }
            // A commit the service may have made: its answer lost, a server error, a
            // session gone (an earlier send made the file and closed it), or the name
            // taken after such a send. The folder says whether the file is there.
            const bool nameTaken =
                status == 409 && BoxReply::errorCode(reply.request) == QLatin1String("item_name_in_use");
            const bool mayHaveActed = lost || status >= 500 || status == 404 ||
                                      (nameTaken && (inDoubt || repeatedAfterServerError(reply.request)));
            const QString text = failureText(reply.request);
            // The name may have been taken while the parts went up.
            explainTakenName(upload->item, reply.request);
            if (mayHaveActed) {
                drive->findCommittedFile(upload, text);
                return;
            }
            drive->uploadFailed(upload, text, reply.code == DriveResponseCode::StorageQuotaExceeded);
        });
}

void Box::findCommittedFile(const std::shared_ptr<Upload>& upload, const QString& failure, const QString& marker,
                            int pages)
{
    QString sha1;
    {
        std::lock_guard guard(upload->hashMutex);
        sha1 = QString::fromLatin1(upload->fileHash.result().toHex());
    }
    auto request = std::make_shared<BoxFolderDigestsAPI>();
    request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(upload->item->uploadParent(),
                                                                         QStringLiteral("1000"), marker, accessToken());
    const QString name = ProviderNames::cleanFileName(upload->item->fileName());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, upload, failure, name, sha1, pages](const Reply& reply) {
            auto drive = std::static_pointer_cast<Box>(weak.lock());
            if (!drive)
                return;
            if (upload->item->state() == TransferState::UploadCancelled) {
                drive->uploadFailed(upload, QString(), false);
                return;
            }
            const BoxPage page = BoxPage::fromJson(BoxReply::object(reply.request));
            for (const QVariant& value : page.entries) {
                const BoxMetadata entry = BoxMetadata::fromJson(value);
                if (entry.isFolder() || entry.name.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                // Box names are unique in a folder: this is the upload, or another file.
                if (entry.size.value_or(-1) == upload->size && entry.sha1.compare(sha1, Qt::CaseInsensitive) == 0) {
                    spdlog::info("Box upload: the commit's answer was not had, but the file stands in its folder");
                    upload->item->setFailureReason(QString());
                    drive->uploadFinished(upload, QVariantMap{{QStringLiteral("entries"), QVariantList{value}}});
                    return;
                }
                break;
            }
            if (!page.nextMarker.isEmpty() && pages < kMaxLookupPages) {
                drive->findCommittedFile(upload, failure, page.nextMarker, pages + 1);
                return;
            }
            spdlog::warn("Box upload: the commit failed and its file is not in the folder");
            drive->uploadFailed(upload, failure, false);
        },
        [weak, upload, failure](const Reply&) {
            if (auto drive = std::static_pointer_cast<Box>(weak.lock()))
                drive->uploadFailed(upload, failure, false);
        });
}

void Box::uploadFinished(const std::shared_ptr<Upload>& upload, const QVariantMap& reply)
{
    const BoxMetadata uploaded = BoxReply::firstEntry(reply);
    if (uploaded.isValid())
        upload->item->setItemIDOrPath(uploaded.id);
    endUploadSucceeded(upload->item, upload->size);
}

void Box::uploadFailed(const std::shared_ptr<Upload>& upload, const QString& text, bool quota)
{
    if (!upload->sessionID.isEmpty()) {
        // The service keeps the parts of an open session: give them up.
        auto abort = std::make_shared<BoxAbortSessionAPI>();
        abort->initWithFileSize(0, 0, 0, upload->token);
        abort->uploadSessionID = upload->sessionID;
        send(abort, nullptr, nullptr);
        upload->sessionID.clear();
    }
    endUploadFailed(upload->item, text, quota);
}
