// The pCloud drive's file transfers: a download asks for a link and fetches the file
// over https from the content host the link names, without the token; an upload is
// one multipart POST of the whole file, judged by the service's in-band verdict.
#include "providers/pcloud/pCloud.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/TransferDirection.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "providers/common/ProviderNames.h"
#include "providers/pcloud/PCloudAPI.h"
#include "providers/pcloud/PCloudMetadata.h"
#include "CloudAPI/transfer/TransferText.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "core/VariantShape.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

// Entries come from the top-level "contents" list or, only when that key is absent, from the
// contents of the "metadata" record; each entry is cut down to name, isfolder and size, with its
// numeric id turned into text under "id".
QVariantList pCloud::parseListDic(const QVariantMap& listing)
{
    QVariantList contents = listing.value(QStringLiteral("contents")).toList();
    // A present but empty "contents" is taken as it is, so the result is then empty and "metadata"
    // is not consulted.
    if (!listing.contains(QStringLiteral("contents")))
        contents = PCloudMetadata::fromJson(listing.value(QStringLiteral("metadata"))).contents;
    QVariantList entries;
    for (const QVariant& value : contents) {
        const QVariantMap entry = value.toMap();
        QVariantMap out;
        // QVariantMap iterates in key order, so for an entry carrying both ids "folderid" is
        // written after "fileid" and overwrites it; every other key is dropped.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() == QLatin1String("fileid") || it.key() == QLatin1String("folderid"))
                out.insert(QStringLiteral("id"), PCloudMetadata::idText(it.value()));
            else if (it.key() == QLatin1String("name") || it.key() == QLatin1String("isfolder") ||
                     it.key() == QLatin1String("size"))
                out.insert(it.key(), it.value());
        }
        // A folder's own id wins over a file id it might also carry.
        if (entry.value(QStringLiteral("isfolder")).toBool() && entry.contains(QStringLiteral("folderid")))
            out.insert(QStringLiteral("id"), PCloudMetadata::idText(entry.value(QStringLiteral("folderid"))));
        // Each listed entry is appended, even one that had no id, so the result holds one map per
        // entry in the service's order.
        entries.append(out);
    }
    return entries;
}

// ---------------------------------------------------------------- download

void pCloud::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item is ignored before any running count is taken.
    if (!item)
        return;
    // The running count is taken before anything can fail; every failure path below ends in
    // finishDownloadTask through linkFailed.
    countRunningDownload(item);
    // Callbacks hold the drive weakly: if it is gone when a reply arrives they return without
    // touching the item.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // Shared ending for every way the link can fail: the item is failed, a sync item gets the text
    // as its error label instead of a download report, and the task is finished in both cases; the
    // text follows the "status---message" form.
    auto linkFailed = [weak, item](const QString& text) {
        auto self = std::static_pointer_cast<pCloud>(weak.lock());
        if (!self)
            return;
        failDownloadItem(item);
        const TransportError error(DownLoader::HTTPStatusErrorDomain, 0, text);
        if (item->isSync())
            item->setSyncErrorLabel(text);
        else
            self->reportDownloadEnd(item, error);
        self->finishDownloadTask(item);
    };
    // The first callback sends the link request; the second ends the download when the guarded
    // operation cannot run.
    performGuardedOperation(
        GuardedOperation::StartDownload,
        [weak, item, linkFailed] {
            auto self = std::static_pointer_cast<pCloud>(weak.lock());
            if (!self)
                return;
            item->setCurrentStartTime(Clock::now());
            // Asks the service for a link to the item's id; prepare gives the request this drive's
            // API host and token.
            auto request = std::make_shared<pCloudgetFileLinkAPI>();
            request->initWithItemID(item->itemIDOrPath(), QString());
            self->prepare(*request);
            std::weak_ptr<BaseDrive> inner = self;
            self->sendChecked(
                request,
                [inner, item, linkFailed](const Reply& reply) {
                    auto drive = std::static_pointer_cast<pCloud>(inner.lock());
                    if (!drive)
                        return;
                    // A reply that is not a JSON object is read as an empty map, which leaves no
                    // host and so no address.
                    const QVariantMap link = VariantShape::isMap(reply.json) ? reply.json.toMap() : QVariantMap();
                    const QVariantList hosts = link.value(QStringLiteral("hosts")).toList();
                    // Only the first host is used; for example hosts ["h1","h2"] and path "/x"
                    // give the address pCloudContentAddress builds from "h1" and "/x".
                    const QString address =
                        hosts.isEmpty() ? QString()
                                        : pCloudContentAddress(hosts.first().toString(),
                                                               link.value(QStringLiteral("path")).toString());
                    if (address.isEmpty()) {
                        // pCloud answers 200 here, so the label reads like "200---The download
                        // link names no usable host.".
                        linkFailed(QStringLiteral("%1---The download link names no usable host.").arg(reply.status()));
                        return;
                    }
                    item->setUrlString(address);
                    item->setHttpMethod(QStringLiteral("GET"));
                    item->setIsPreSignedAddress(true);
                    auto loader = drive->downLoader();
                    if (!loader) {
                        linkFailed(QStringLiteral("0---No downloader"));
                        return;
                    }
                    // The drive's current retry policy is set on the shared downloader before each
                    // download.
                    loader->setRetryPolicy(drive->retryPolicy());
                    loader->downloadItem(item, drive->endingDownload(item));
                },
                [linkFailed](const Reply& reply) { linkFailed(reply.failureLabel()); });
        },
        [linkFailed](const std::shared_ptr<DriveAPIResponse>&) {
            // No HTTP reply exists on this path, hence the status 0.
            linkFailed(QStringLiteral("0---The access token could not be renewed."));
        });
}

// ---------------------------------------------------------------- upload

void pCloud::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    // The upload slot is taken before the guarded operation, and both of its branches release it
    // through finishUploadTask.
    kUploadDirection.takeSlot(*this, item);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    performGuardedOperation(
        GuardedOperation::StartUpload,
        [weak, item] {
            auto self = std::static_pointer_cast<pCloud>(weak.lock());
            if (!self)
                return;
            item->setState(TransferState::Uploading);
            if (auto parent = item->parent())
                parent->setState(TransferState::Uploading);
            item->setCurrentStartTime(Clock::now());
            // The first send passes resent false, which allows exactly one resend after a replaced
            // token.
            self->sendUpload(item, false);
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>&) {
            // Not sent: the upload ends instead of holding its place.
            auto self = std::static_pointer_cast<pCloud>(weak.lock());
            if (!self)
                return;
            failUploadItem(item);
            self->finishUploadTask(item);
        });
}

void pCloud::sendUpload(const std::shared_ptr<DownLoadAndUploadItem>& item, bool resent)
{
    auto request = std::make_shared<pCloudUploadAPI>();
    // The file goes by name into the item's upload parent; prepare adds host and token,
    // prepareRequest the drive's common request setup.
    request->initWithFileName(item->fileName(), item->uploadParent(), QString());
    prepare(*request);
    prepareRequest(*request);
    // The request is kept on the item while the data is built and sent, and is cleared again when
    // either callback ends it.
    item->setRequestAPI(request);
    item->setIsConstructingData(true);
    auto loader = upLoader();
    // Without an uploader the item fails at once and its slot is released.
    if (!loader) {
        failUploadItem(item);
        finishUploadTask(item);
        return;
    }
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The first callback gets every finished reply, whose in-band verdict is still judged in
    // uploadFinished; the second gets failures.
    loader->uploadmutilPartItem(
        item,
        [weak, item, resent](const std::shared_ptr<BaseRequest>& finished) {
            if (auto drive = std::static_pointer_cast<pCloud>(weak.lock()))
                drive->uploadFinished(item, finished, resent);
        },
        [weak, item](const std::shared_ptr<BaseRequest>& finished) {
            auto drive = std::static_pointer_cast<pCloud>(weak.lock());
            if (!drive)
                return;
            // Read before any state change, so a cancelled upload keeps its cancelled state and
            // raises no failure report.
            const bool cancelled = item->state() == TransferState::UploadCancelled;
            // A full storage is noticed on this path too, so the user is told even when the status
            // was not 200.
            if (finished && classify(*finished) == DriveResponseCode::StorageQuotaExceeded)
                drive->responseStorageQuotaExceededWithNotify(*drive);
            if (finished && item->state() != TransferState::UploadFailed && !cancelled)
                item->setState(TransferState::UploadFailed);
            checkUploadParent(item);
            // Used when no request came back at all; otherwise replaced by "status---message" from
            // the reply.
            QString text = QStringLiteral("0---The upload did not reach the service.");
            if (finished) {
                drive->checkResponseTypeWithFailed(*finished);
                text = QStringLiteral("%1---%2")
                           .arg(finished->responseStatusCode())
                           .arg(DriveResponseClassifier::errorMessage(*finished));
            }
            if (!cancelled)
                drive->reportUploadFailure(item, text, true);
            item->setRequestAPI(nullptr);
            drive->finishUploadTask(item);
        });
}

void pCloud::uploadFinished(const std::shared_ptr<DownLoadAndUploadItem>& item,
                            const std::shared_ptr<BaseRequest>& request, bool resent)
{
    item->setRequestAPI(nullptr);
    // No request counts as a plain failure, so it can never be mistaken for success.
    const DriveResponseCode code = request ? classify(*request) : DriveResponseCode::Failed;
    // Refused in band for a token a renewal replaced while the file was on its way: the
    // file goes once more with the current one, and the user is not asked to sign in.
    if (!resent && request && item->state() != TransferState::UploadCancelled &&
        refusedReplacedToken(*request, code)) {
        spdlog::info("pCloud upload: the token was replaced on the way; the file goes again");
        sendUpload(item, true);
        return;
    }
    // For example HTTP 200 with {"result": 2008} classifies as StorageQuotaExceeded: the user is
    // notified and the item still fails.
    if (code != DriveResponseCode::Success) {
        // Refused in band: the file is not there, whatever the status said.
        if (code == DriveResponseCode::StorageQuotaExceeded)
            responseStorageQuotaExceededWithNotify(*this);
        else if (code == DriveResponseCode::TokenInvalid)
            responseTokenInvalidWithNotify();
        item->setState(TransferState::UploadFailed);
        checkUploadParent(item);
        reportUploadFailure(item,
                            QStringLiteral("%1---%2")
                                .arg(request ? request->responseStatusCode() : 0)
                                .arg(request ? DriveResponseClassifier::errorMessage(*request) : QString()),
                            true);
        finishUploadTask(item);
        return;
    }
    // Success is known from the verdict, so the reply is only read for the new file's id and final
    // name; a reply that is not an object leaves both unchanged.
    const QVariantMap reply = VariantShape::isMap(request->responseJSONObject())
                                  ? request->responseJSONObject().toMap()
                                  : QVariantMap();
    // Only the first id is taken, as one upload carries one file.
    const QVariantList ids = reply.value(QStringLiteral("fileids")).toList();
    if (!ids.isEmpty())
        item->setItemIDOrPath(PCloudMetadata::idText(ids.first()));
    const QVariantList records = reply.value(QStringLiteral("metadata")).toList();
    if (!records.isEmpty()) {
        // The service may have picked a free name for a taken one.
        const QString name = PCloudMetadata::fromJson(records.first()).name;
        if (!name.isEmpty()) {
            item->setFileName(name);
            item->setDisplayName(ProviderNames::deletingPathExtension(name));
        }
    }
    // Progress is pushed to 100 before the Uploaded state, so a bar left short by the last chunk
    // still ends full.
    UpLoader::notifyUploadItemWithUploadProgress(item, 100.0);
    item->setState(TransferState::Uploaded);
    checkUploadParent(item);
    reportUploadSuccess(item);
    finishUploadTask(item);
}
