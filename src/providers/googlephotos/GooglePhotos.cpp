#include "providers/googlephotos/GooglePhotos.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "providers/google/GoogleDriveAPI.h"
#include "providers/googlephotos/GooglePhotosAPI.h"
#include "providers/googlephotos/GooglePhotosMetadata.h"
#include "providers/googlephotos/GooglePhotosRetryPolicy.h"
#include "providers/common/ProviderReply.h"
#include "platform/Dispatch.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "core/Endpoints.h"
#include "core/VariantShape.h"
#include "platform/Clock.h"

#include <QUrl>

namespace {

const QString kRoot = QStringLiteral("0");
const QString kAlbums = QStringLiteral("albums");
const QString kPhotos = QStringLiteral("photos");

template <typename Self>
std::shared_ptr<Self> lockAs(const std::weak_ptr<BaseDrive>& weak)
{
    return std::static_pointer_cast<Self>(weak.lock());
}

// What a caller hears of an operation this read-only drive does not offer.
void refuse(const DriveAPICallback& fail)
{
    if (fail)
        fail(DriveAPIResponse::initWithResponseData(QByteArray("errorUnknown"), DriveResponseCode::Failed, 0));
}

} // namespace

GooglePhotos::GooglePhotos() : ProviderDrive(ProviderKind::GooglePhotos) {}

GooglePhotos::~GooglePhotos() = default;

std::shared_ptr<const ProviderRetryPolicy> GooglePhotos::retryPolicy() const
{
    return GooglePhotosRetryPolicy::shared();
}

DriveResponseCode GooglePhotos::checkResponseTypeWithSuccess(BaseRequest& request)
{
    const int status = request.responseStatusCode();
    if (status >= 200 && status <= 299)
        return DriveResponseCode::Success;
    if (status == 401 || status == 462 || status == 403)
        return DriveResponseCode::TokenInvalid;
    if (status == 400)
        return DriveResponseCode::FieldErrors;
    return DriveResponseCode::Failed;
}

// ---------------------------------------------------------------- account and listings

void GooglePhotos::getAccount(const QString&, DriveAPICallback success, DriveAPICallback)
{
    // The Library API has no account call (the old photo feed is retired): the linked
    // record's name stands, and the caller hears at once that there is nothing to read.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    Dispatch::dispatchMain([weak, success] {
        if (weak.lock() && success)
            success(nullptr);
    });
}

DriveResponseCode GooglePhotos::checkResponseTypeWithFailed(BaseRequest& request)
{
    const DriveResponseCode code = ProviderDrive::checkResponseTypeWithFailed(request);
    // The Library API's errors: {"error": {"code", "message", "status"}}.
    const QVariantMap error = ProviderReply::object(request).value(QStringLiteral("error")).toMap();
    const QString message = error.value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        ProviderReply::setErrorMessage(request, message);
    return code;
}

void GooglePhotos::pageRequest(const std::shared_ptr<BaseDriveAPI>& request, DriveAPICallback success,
                               DriveAPICallback fail)
{
    send(
        request,
        [success](const Reply& reply) {
            QVariantMap page = VariantShape::isMap(reply.json) ? reply.json.toMap() : QVariantMap();
            // The shared page walks follow "cursor".
            const QString token = page.value(QStringLiteral("nextPageToken")).toString();
            if (!token.isEmpty())
                page.insert(QStringLiteral("cursor"), token);
            if (success)
                success(DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success, reply.status()));
        },
        [fail](const Reply& reply) {
            if (fail)
                fail(failureResponse(reply));
        });
}

void GooglePhotos::getList(const QString& folder, const QString& limit, const QString& pageIndex,
                           DriveAPICallback success, DriveAPICallback fail)
{
    if (folder == kAlbums) {
        getAllAlbums(std::move(success), std::move(fail), kAlbumPageSize, pageIndex == kRoot ? QString() : pageIndex);
        return;
    }
    // The service takes at most 100 a page.
    const qint32 asked = limit.toInt();
    const qint32 size = asked > 0 ? std::min(asked, kMediaPageSize) : kMediaPageSize;
    const QString token = pageIndex == kRoot ? QString() : pageIndex;
    performGuarded<GooglePhotos>(GuardedOperation::GetList, fail, [folder, size, token, success, fail](GooglePhotos& self) {
        if (!folder.isEmpty() && folder != kRoot && folder != kPhotos) {
            auto request = std::make_shared<GooglePhotoGetAlbumsPhotoListAPI>();
            request->initWithFolderID(folder, self.accessToken(), size, token);
            self.pageRequest(request, success, fail);
        } else {
            auto request = std::make_shared<GooglePhotoGetAllPhotoListAPI>();
            request->initWithaccesstoken(self.accessToken(), size, token);
            self.pageRequest(request, success, fail);
        }
    });
}

void GooglePhotos::getAllAlbums(DriveAPICallback success, DriveAPICallback fail, qint32, const QString& nextPageToken)
{
    performGuarded<GooglePhotos>(GuardedOperation::GetAllAlbums, fail, [nextPageToken, success, fail](GooglePhotos& self) {
        auto request = std::make_shared<GooglePhotoGetAlbumsListAPI>();
        request->initWithaccesstoken(self.accessToken(), kAlbumPageSize, nextPageToken);
        self.pageRequest(request, success, fail);
    });
}

QVariantMap GooglePhotos::getList(const QString& folder)
{
    const bool albums = folder == kAlbums;
    const QVariantMap merged = ProviderDrive::getList(folder == kPhotos ? kRoot : folder);
    QVariantList items;
    if (albums) {
        for (const QVariant& value : merged.value(kAlbums).toList()) {
            const GooglePhotosAlbum album = GooglePhotosAlbum::fromJson(value.toMap());
            items.append(QVariantMap{{QStringLiteral("id"), album.id},
                                     {QStringLiteral("mimeType"), QStringLiteral("folder")},
                                     {QStringLiteral("filename"), album.title},
                                     {QStringLiteral("mediaItemsCount"), album.mediaItemsCount}});
        }
    } else {
        items = merged.value(QStringLiteral("mediaItems")).toList();
    }
    return {{QStringLiteral("GooglePhotoitems"), items}};
}

void GooglePhotos::getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    if (items.isEmpty())
        return;
    const QVariantMap first = items.first().toMap();
    const QUrl link(first.value(QStringLiteral("fileID")).toString());
    if (!isFetchableLink(link, Endpoints::googlePhotos())) {
        refuse(fail);
        return;
    }
    const QString size = first.value(QStringLiteral("size")).toString();
    const int edge = thumbnailEdge(size);
    // A base address is no image by itself: the service wants the size asked for.
    const QString path = link.path(QUrl::FullyEncoded) + QStringLiteral("=w%1-h%1").arg(edge);
    const QString origin = originOf(link);
    performGuarded<GooglePhotos>(GuardedOperation::GetFileThumbnail, fail, [origin, path, success, fail](GooglePhotos& self) {
        std::weak_ptr<BaseDrive> weak = self.weak_from_this();
        // Google Drive's thumbnail request: no token, raw bytes.
        auto request = std::make_shared<GoogleDriveGetFileThumbnailAPI>();
        request->initWithItemIDNewParentIDOrPathNameAccessToken(origin, path, QString(), QString());
        self.send(
            request,
            [success](const Reply& reply) {
                auto response = DriveAPIResponse::initWithResponseData(reply.request.responseData(),
                                                                       DriveResponseCode::Success, reply.status());
                response->setContent(reply.request.responseData());
                if (success)
                    success(response);
            },
            [weak, fail](const Reply& reply) {
                auto drive = lockAs<GooglePhotos>(weak);
                if (drive && drive->checkResponseTypeWithFailed(reply.request) == DriveResponseCode::TokenInvalid) {
                    drive->responseTokenInvalidWithNotify();
                    return;
                }
                if (fail)
                    fail(failureResponse(reply));
            });
    });
}

// ---------------------------------------------------------------- what a library does not do

void GooglePhotos::searchContent(const QString&, const QString&, const QString&, DriveAPICallback,
                                 DriveAPICallback fail)
{
    refuse(fail);
}

void GooglePhotos::createFolder(const QString&, const QString&, bool, DriveAPICallback, DriveAPICallback fail)
{
    refuse(fail);
}

void GooglePhotos::reName(const QString&, const QVariantList&, DriveAPICallback, DriveAPICallback fail)
{
    refuse(fail);
}

void GooglePhotos::deleteFilesOrFolders(const QVariantList&, DriveAPICallback, DriveAPICallback fail)
{
    refuse(fail);
}

void GooglePhotos::moveToNewParentIDOrPath(const QString&, const QVariantList&, DriveAPICallback,
                                           DriveAPICallback fail)
{
    refuse(fail);
}

void GooglePhotos::copyToNewParentIDOrPath(const QString&, const QVariantList&, DriveAPICallback,
                                           DriveAPICallback fail)
{
    refuse(fail);
}

void GooglePhotos::uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    item->setState(TransferState::UploadFailed);
    failUploadItem(item);
}

// ---------------------------------------------------------------- downloads

void GooglePhotos::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    startPacedOwnDownload(item, [this, item] { beginDownload(item); });
}

void GooglePhotos::beginDownload(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    item->setCurrentStartTime(Clock::now());
    const QString id = item->itemIDOrPath();
    if (id.isEmpty()) {
        // Only an address from a listing: it may have expired, but there is nothing to renew it from.
        download(item, item->itemDownloadURL());
        return;
    }
    // Base addresses live an hour: the item is asked for a fresh one right before its download.
    auto request = std::make_shared<GooglePhotoGetPhotoInfo>();
    request->initWithItemID(id, accessToken());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, item](const Reply& reply) {
            auto self = lockAs<GooglePhotos>(weak);
            if (!self)
                return;
            const GooglePhotosMediaItem media =
                GooglePhotosMediaItem::fromJson(VariantShape::isMap(reply.json) ? reply.json.toMap() : QVariantMap());
            if (media.baseUrl.isEmpty()) {
                self->endDownloadFailed(item, QStringLiteral("0---The item has no content address."));
                return;
            }
            self->download(item, GooglePhotosMediaItem::downloadUrl(media.baseUrl, media.isVideo()));
        },
        [weak, item](const Reply& reply) {
            if (auto self = lockAs<GooglePhotos>(weak))
                self->endDownloadFailed(item, reply.failureLabel());
        });
}

void GooglePhotos::download(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& url)
{
    auto loader = downLoader();
    if (!loader || url.isEmpty()) {
        endDownloadFailed(item, QStringLiteral("0---No content address"));
        return;
    }
    item->setUrlString(url);
    item->setHttpMethod(QStringLiteral("GET"));
    // The content host takes pre-signed addresses: the token stays with the API host.
    item->setIsPreSignedAddress(true);
    loader->setRetryPolicy(retryPolicy());
    loader->downloadItem(item, endingDownload(item));
}
