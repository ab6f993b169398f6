// The OneDrive drive's file transfers: downloads through the downloader (the Graph
// answer redirects to a pre-authenticated address), uploads through an upload session
// whose fragments follow the session's own account of the bytes it holds.
#include "providers/onedrive/OneDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "providers/common/ProviderNames.h"
#include "providers/onedrive/OneDriveAPI.h"
#include "providers/onedrive/OneDriveMetadata.h"
#include "providers/onedrive/QuickXorHash.h"
#include "CloudAPI/transfer/TransferText.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <spdlog/spdlog.h>

namespace {

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

QString failureText(const BaseRequest& request)
{
    return QStringLiteral("%1---%2").arg(request.responseStatusCode()).arg(DriveResponseClassifier::errorMessage(request));
}

// "me/drive/items/{id}/content" on the Graph host.
QString contentAddress(const QString& id)
{
    OneDDownloadAPI address;
    address.initWithItemID(id, QString());
    return OneDriveBaseAPI::graphHost() + QLatin1Char('/') + address.requestUrl();
}

} // namespace

bool OneDrive::mayHaveActed(const BaseRequest& request, int status)
{
    return isLostReply(request) || (status >= 500 && status != 507);
}

struct OneDrive::Upload {
    ItemPtr item;
    QString token;
    QString uploadUrl;
    qint64 size = 0;
    int resumes = 0;
    bool lastFragmentInDoubt = false;  // its answer was not had: it may have made the file
};

// ---------------------------------------------------------------- listing entries

QVariantList OneDrive::parseListDic(const QVariantMap& listing)
{
    QVariantList entries;
    for (const QVariant& value : OneDriveListPage::fromJson(listing).value) {
        const OneDriveMetadata record = OneDriveMetadata::fromJson(value);
        QVariantMap out;
        if (!record.id.isEmpty())
            out.insert(QStringLiteral("id"), record.id);
        if (!record.name.isEmpty())
            out.insert(QStringLiteral("name"), record.name);
        if (record.isFolder)
            out.insert(QStringLiteral("folder"), 1);
        if (record.hasParentReference && !record.parentPath.isEmpty())
            out.insert(QStringLiteral("parent"), record.parentPathBelowRoot());
        if (record.size)
            out.insert(QStringLiteral("size"), *record.size);
        entries.append(out);
    }
    return entries;
}

// ---------------------------------------------------------------- download

void OneDrive::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    startContentDownload(item, [](const DownLoadAndUploadItem& file) { return contentAddress(file.itemIDOrPath()); });
}

void OneDrive::startDownload(const std::shared_ptr<DownLoadAndUploadItem>& item,
                             DownloadCompletionHandler completionHandler)
{
    if (item)
        downloadFrom(item, contentAddress(item->itemIDOrPath()), std::move(completionHandler));
}

// ---------------------------------------------------------------- upload

void OneDrive::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    auto upload = std::make_shared<Upload>();
    upload->item = item;
    startOwnUpload(
        item, "OneDrive",
        [this, upload](qint64 size) {
            const ItemPtr& item = upload->item;
            upload->size = size;
            upload->token = accessToken();
            item->setFileSize(upload->size);
            item->setIsPartUpload(true);
            item->setCurrentStartTime(Clock::now());
            item->setConstructingDataDriveName(driveType());
            if (upload->size == 0) {
                uploadEmptyFile(upload);
                return;
            }
            auto request = std::make_shared<OneDCreateSessionAPI>();
            request->initWithFileName(item->fileName(), item->uploadParent(), upload->token);
            request->uploadFileSize = quint64(upload->size);
            std::weak_ptr<BaseDrive> inner = weak_from_this();
            send(
                request,
                [inner, upload](const Reply& reply) {
                    auto drive = std::static_pointer_cast<OneDrive>(inner.lock());
                    if (!drive)
                        return;
                    const OneDriveUploadSession session =
                        OneDriveUploadSession::fromJson(OneDriveReply::object(reply.request));
                    if (!OneDrivePreAuthenticatedAPI::isUsableAddress(session.uploadUrl)) {
                        spdlog::warn("OneDrive upload: the session gave no usable uploadUrl");
                        drive->uploadFailed(upload, QStringLiteral("%1---no uploadUrl").arg(reply.status()), false);
                        return;
                    }
                    upload->uploadUrl = session.uploadUrl;
                    if (upload->item->state() == TransferState::UploadCancelled) {
                        drive->uploadFailed(upload, QString(), false);
                        return;
                    }
                    drive->sendFragment(upload, session.nextOffset().value_or(0));
                },
                [inner, upload](const Reply& reply) {
                    if (auto drive = std::static_pointer_cast<OneDrive>(inner.lock()))
                        drive->uploadFailed(upload, reply.failureLabel(),
                                            reply.code == DriveResponseCode::StorageQuotaExceeded);
                });
        },
        [this, upload](const QString& text) { uploadFailed(upload, text, false); });
}

void OneDrive::uploadEmptyFile(const std::shared_ptr<Upload>& upload)
{
    auto request = std::make_shared<OneDUploadAPI>();
    request->initWithFileName(upload->item->fileName(), upload->item->uploadParent(), upload->token);
    request->setResumableUploadBodyData(QByteArray(""));
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, upload](const Reply& reply) {
            if (auto self = std::static_pointer_cast<OneDrive>(weak.lock()))
                self->uploadFinished(upload, OneDriveReply::object(reply.request));
        },
        [weak, upload](const Reply& reply) {
            auto self = std::static_pointer_cast<OneDrive>(weak.lock());
            if (!self)
                return;
            const int status = reply.status();
            // The request renames on a clash, so it is never sent blindly again: when it
            // may have made the file, the target says; only a file not there goes again.
            if (mayHaveActed(reply.request, status) && upload->resumes < kMaxResumes &&
                upload->item->state() != TransferState::UploadCancelled) {
                ++upload->resumes;
                std::weak_ptr<BaseDrive> inner = weak;
                self->findUploadedFile(upload, reply.failureLabel(), [inner, upload] {
                    if (auto drive = std::static_pointer_cast<OneDrive>(inner.lock()))
                        drive->uploadEmptyFile(upload);
                });
                return;
            }
            self->uploadFailed(upload, reply.failureLabel(), reply.code == DriveResponseCode::StorageQuotaExceeded);
        });
}

void OneDrive::sendFragment(const std::shared_ptr<Upload>& upload, qint64 offset)
{
    const ItemPtr& item = upload->item;
    if (item->state() == TransferState::UploadCancelled) {
        uploadFailed(upload, QString(), false);
        return;
    }
    if (offset < 0 || offset >= upload->size) {
        uploadFailed(upload, QStringLiteral("0---The upload session asks for bytes the file does not have."), false);
        return;
    }
    auto self = std::static_pointer_cast<OneDrive>(shared_from_this());
    // One fragment of at most 10 MiB is read, off the main thread, just before it is sent.
    Dispatch::dispatchGlobal([self, upload, offset] {
        const qint64 length = std::min(kChunkSize, upload->size - offset);
        QFile file(upload->item->localPath());
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly) && file.seek(offset))
            bytes = file.read(length);
        if (bytes.size() != length) {
            Dispatch::dispatchMain([self, upload] {
                self->uploadFailed(upload, QStringLiteral("0---The file cannot be read."), false);
            });
            return;
        }
        auto request = std::make_shared<OneDUploadSessionAPI>();
        request->initWithUploadUrl(upload->uploadUrl, quint64(upload->size), quint64(offset),
                                   quint64(offset + length - 1), QString());
        request->setResumableUploadBodyData(bytes);
        Dispatch::dispatchMain([self, upload, request, offset, length] {
            const ItemPtr& item = upload->item;
            if (item->state() == TransferState::UploadCancelled) {
                self->uploadFailed(upload, QString(), false);
                return;
            }
            item->setRequestAPI(request);  // a cancel stops the fragment in flight
            std::weak_ptr<BaseDrive> weak = self;
            self->send(
                request,
                [weak, upload, offset, length](const Reply& reply) {
                    auto drive = std::static_pointer_cast<OneDrive>(weak.lock());
                    if (!drive)
                        return;
                    const QVariantMap body = OneDriveReply::object(reply.request);
                    if (reply.status() == 200 || reply.status() == 201) {
                        drive->uploadFinished(upload, body);
                        return;
                    }
                    const qint64 accepted = offset + length;
                    UpLoader::notifyUploadItemWithUploadcurrentSize(upload->item, accepted);
                    UpLoader::notifyUploadItemWithUploadProgress(upload->item,
                                                                 double(accepted) / double(upload->size) * 100.0);
                    const qint64 next = OneDriveUploadSession::fromJson(body).nextOffset().value_or(accepted);
                    if (next <= offset && ++upload->resumes > kMaxResumes) {
                        drive->uploadFailed(upload, QStringLiteral("%1---The upload makes no progress.").arg(reply.status()),
                                            false);
                        return;
                    }
                    drive->sendFragment(upload, next);
                },
                [weak, upload, offset, length](const Reply& reply) {
                    auto drive = std::static_pointer_cast<OneDrive>(weak.lock());
                    if (!drive)
                        return;
                    if (upload->item->state() == TransferState::UploadCancelled) {
                        drive->uploadFailed(upload, QString(), false);
                        return;
                    }
                    const int status = reply.status();
                    // A lost reply, a busy service or a range the session says it already
                    // has (the transport sent the fragment twice) may hide a fragment taken:
                    // the session knows which bytes it holds, so ask it and go on from
                    // there. The last one may have made the file and closed the session.
                    const bool inDoubt = mayHaveActed(reply.request, status) || status == 416;
                    if (inDoubt && upload->resumes < kMaxResumes) {
                        ++upload->resumes;
                        upload->lastFragmentInDoubt = offset + length == upload->size;
                        drive->resumeUpload(upload);
                        return;
                    }
                    // The session is gone under the last fragment: an earlier send of it
                    // (resent by the transport) may have made the file.
                    if (status == 404 && offset + length == upload->size) {
                        drive->findUploadedFile(upload, failureText(reply.request));
                        return;
                    }
                    drive->uploadFailed(upload, failureText(reply.request),
                                        reply.code == DriveResponseCode::StorageQuotaExceeded);
                });
        });
    });
}

void OneDrive::resumeUpload(const std::shared_ptr<Upload>& upload)
{
    auto request = std::make_shared<OneDUploadSessionStatusAPI>();
    request->initWithUploadUrl(upload->uploadUrl, quint64(upload->size), 0, 0, QString());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, upload](const Reply& reply) {
            auto self = std::static_pointer_cast<OneDrive>(weak.lock());
            if (!self)
                return;
            const auto next = OneDriveUploadSession::fromJson(OneDriveReply::object(reply.request)).nextOffset();
            if (!next) {
                self->uploadFailed(upload, QStringLiteral("%1---The upload session names no next range.").arg(reply.status()),
                                   false);
                return;
            }
            // The session still takes bytes: the last fragment made no file.
            upload->lastFragmentInDoubt = false;
            spdlog::info("OneDrive upload: resuming at byte {}", *next);
            self->sendFragment(upload, *next);
        },
        [weak, upload](const Reply& reply) {
            auto self = std::static_pointer_cast<OneDrive>(weak.lock());
            if (!self)
                return;
            const int status = reply.status();
            if ((isLostReply(reply.request) || status >= 500) && upload->resumes < kMaxResumes) {
                ++upload->resumes;
                self->resumeUpload(upload);
                return;
            }
            if (status == 404 && upload->lastFragmentInDoubt) {
                self->findUploadedFile(upload, failureText(reply.request));
                return;
            }
            self->uploadFailed(upload, failureText(reply.request), false);
        });
}

void OneDrive::findUploadedFile(const std::shared_ptr<Upload>& upload, const QString& failure,
                                std::function<void()> absent)
{
    auto request = std::make_shared<OneDGetItemByPathAPI>();
    request->initWithFileName(upload->item->fileName(), upload->item->uploadParent(), accessToken());
    const QString name = ProviderNames::cleanFileName(upload->item->fileName());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, upload, failure, name](const Reply& reply) {
            const QVariantMap object = OneDriveReply::object(reply.request);
            const OneDriveMetadata found = OneDriveMetadata::fromJson(object);
            if (!found.isValid() || found.isFolder || found.name.compare(name, Qt::CaseInsensitive) != 0 ||
                found.size.value_or(-1) != upload->size || (found.quickXorHash.isEmpty() && found.sha1Hash.isEmpty())) {
                if (auto self = std::static_pointer_cast<OneDrive>(weak.lock()))
                    self->uploadFailed(upload, failure, false);
                return;
            }
            // The local file's digest, read off the main thread.
            Dispatch::dispatchGlobal([weak, upload, failure, found, object] {
                QuickXorHash quickXor;
                QCryptographicHash sha1(QCryptographicHash::Sha1);
                const bool useQuickXor = !found.quickXorHash.isEmpty();
                const bool read = readFileInPieces(upload->item->localPath(), [&](QByteArrayView piece) {
                    if (useQuickXor)
                        quickXor.addData(piece);
                    else
                        sha1.addData(piece);
                });
                const bool same = read && (useQuickXor ? quickXor.base64() == found.quickXorHash.toLatin1()
                                                       : found.sha1Hash.compare(QString::fromLatin1(sha1.result().toHex()),
                                                                                Qt::CaseInsensitive) == 0);
                Dispatch::dispatchMain([weak, upload, failure, object, same] {
                    auto self = std::static_pointer_cast<OneDrive>(weak.lock());
                    if (!self)
                        return;
                    if (upload->item->state() == TransferState::UploadCancelled) {
                        self->uploadFailed(upload, QString(), false);
                        return;
                    }
                    if (!same) {
                        spdlog::warn("OneDrive upload: the last answer was not had and the file is not there");
                        self->uploadFailed(upload, failure, false);
                        return;
                    }
                    spdlog::info("OneDrive upload: the last answer was not had, but the file stands at its target");
                    self->uploadFinished(upload, object);
                });
            });
        },
        [weak, upload, failure, absent](const Reply& reply) {
            auto self = std::static_pointer_cast<OneDrive>(weak.lock());
            if (!self)
                return;
            if (absent && reply.status() == 404 && upload->item->state() != TransferState::UploadCancelled) {
                absent();
                return;
            }
            self->uploadFailed(upload, failure, false);
        });
}

void OneDrive::uploadFinished(const std::shared_ptr<Upload>& upload, const QVariantMap& record)
{
    const ItemPtr& item = upload->item;
    const OneDriveMetadata uploaded = OneDriveMetadata::fromJson(record);
    if (uploaded.isValid()) {
        item->setItemIDOrPath(uploaded.id);
        item->setFileName(uploaded.name);
        item->setDisplayName(ProviderNames::deletingPathExtension(uploaded.name));
    }
    endUploadSucceeded(item, upload->size);
}

void OneDrive::uploadFailed(const std::shared_ptr<Upload>& upload, const QString& text, bool quota)
{
    if (!upload->uploadUrl.isEmpty()) {
        // The service keeps the bytes of an open session: give them up.
        auto cancel = std::make_shared<OneDUploadSessionCancelAPI>();
        cancel->initWithUploadUrl(upload->uploadUrl, 0, 0, 0, QString());
        send(cancel, nullptr, nullptr);
        upload->uploadUrl.clear();
    }
    endUploadFailed(upload->item, text, quota);
}
