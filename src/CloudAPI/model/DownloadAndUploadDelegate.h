/*
 * Declares the interface through which other code reads and writes a transfer item's fields. The
 * first block of accessors has inline defaults: getters return a value-initialized result and
 * setters do nothing. The parent, child-list, identifier and remaining accessors are pure virtual,
 * so any concrete item must supply them. Items link to their folder item through `parent`, which
 * is typed by this interface, and to their children through a list of concrete items.
 */
#pragma once
// A transfer item as another object sees it: the getters and setters of its fields.
// `parent` of an item is typed by it. DownLoadAndUploadItem implements all of it.

#include "CloudAPI/TransportError.h"
#include "CloudAPI/model/TransferState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// Only declared here: the interface holds these types through shared_ptr and references, so their
// full definitions are not needed in this header.
class BaseRequest;
class DownLoadAndUploadItem;

// A class that overrides only the pure virtual members still compiles. Reading a field it does not
// override gives zero, empty or Idle, and writing that field is silently dropped.
class DownloadAndUploadDelegate {
public:
    // Virtual so that an item destroyed through a pointer to this interface runs its derived
    // destructor.
    virtual ~DownloadAndUploadDelegate() = default;

    // Optional: an implementer may leave these out.
    virtual double progress() const { return {}; }
    // Default setters discard the value, so a later read of the same field still returns the
    // default rather than what was set.
    virtual void setProgress(double) {}
    virtual double driveTodriveProgress() const { return {}; }
    virtual void setDriveTodriveProgress(double) {}
    virtual QDateTime startTime() const { return {}; }
    virtual void setStartTime(const QDateTime&) {}
    // `{}` value-initializes the enum to 0, which is TransferState::Idle.
    virtual TransferState state() const { return {}; }
    virtual void setState(TransferState) {}
    virtual quint64 speed() const { return {}; }
    virtual void setSpeed(quint64) {}
    virtual QString speedStr() const { return {}; }
    virtual void setSpeedStr(const QString&) {}
    virtual quint64 remainingTime() const { return {}; }
    virtual void setRemainingTime(quint64) {}
    // The default is an empty optional, meaning no error.
    virtual std::optional<TransportError> error() const { return {}; }
    virtual void setError(const std::optional<TransportError>&) {}
    virtual QString urlString() const { return {}; }
    virtual void setUrlString(const QString&) {}
    virtual QVariantMap headerParam() const { return {}; }
    virtual void setHeaderParam(const QVariantMap&) {}
    virtual QString httpMethod() const { return {}; }
    virtual void setHttpMethod(const QString&) {}
    virtual QString parentPath() const { return {}; }
    virtual void setParentPath(const QString&) {}
    virtual bool isParentPath() const { return {}; }
    virtual void setIsParentPath(bool) {}
    // The default is 0, not the -1 that means the server gave no size.
    virtual qint64 fileSize() const { return {}; }
    virtual void setFileSize(qint64) {}
    virtual qint64 currentSize() const { return {}; }
    virtual void setCurrentSize(qint64) {}
    virtual qint64 currentTotalSize() const { return {}; }
    virtual void setCurrentTotalSize(qint64) {}
    virtual qint64 currentTotalUnitSize() const { return {}; }
    virtual void setCurrentTotalUnitSize(qint64) {}
    virtual qint64 currentMaxSpeed() const { return {}; }
    virtual void setCurrentMaxSpeed(qint64) {}
    virtual QDateTime currentStartTime() const { return {}; }
    virtual void setCurrentStartTime(const QDateTime&) {}
    virtual QDateTime currentEndTime() const { return {}; }
    virtual void setCurrentEndTime(const QDateTime&) {}
    // An empty default matches "nothing more to say than that it failed".
    virtual QString failureReason() const { return {}; }
    virtual void setFailureReason(const QString&) {}

    // The folder item this item belongs to; the child does not hold it.
    virtual std::shared_ptr<DownloadAndUploadDelegate> parent() const = 0;
    // The implementer must keep this link non-owning: a folder holds its children in childArray,
    // so a strong link back would form a cycle.
    virtual void setParent(const std::shared_ptr<DownloadAndUploadDelegate>& parent) = 0;
    // The file items of a folder transfer, changed in place (main thread).
    virtual QList<std::shared_ptr<DownLoadAndUploadItem>>& childArray() = 0;
    // Replaces the whole list. The reference-returning getter above is for changing the list in
    // place.
    virtual void setChildArray(const QList<std::shared_ptr<DownLoadAndUploadItem>>& childArray) = 0;

    // Required.
    // "%@_%@" of urlString and itemIDOrPath: the key of an item in the transfer tables.
    virtual QString identifier() const = 0;
    // Every accessor from here down is required. An implementer must store these fields, because
    // identifier and the transfer paths read them.
    virtual QString itemIDOrPath() const = 0;
    virtual void setItemIDOrPath(const QString&) = 0;
    virtual QString itemDownloadURL() const = 0;
    virtual void setItemDownloadURL(const QString&) = 0;
    virtual QString mimeType() const = 0;
    virtual void setMimeType(const QString&) = 0;
    virtual QString docwsID() const = 0;
    virtual void setDocwsID(const QString&) = 0;
    virtual QString currentSizeStr() const = 0;
    virtual void setCurrentSizeStr(const QString&) = 0;
    virtual QString currentProgressStr() const = 0;
    virtual void setCurrentProgressStr(const QString&) = 0;
    virtual bool isFolder() const = 0;
    virtual void setIsFolder(bool) = 0;
    virtual bool isBigFile() const = 0;
    virtual void setIsBigFile(bool) = 0;
    virtual bool isPartUpload() const = 0;
    virtual void setIsPartUpload(bool) = 0;
    virtual bool isConstructingData() const = 0;
    virtual void setIsConstructingData(bool) = 0;
    virtual QString constructingDataDriveName() const = 0;
    virtual void setConstructingDataDriveName(const QString&) = 0;
    virtual std::shared_ptr<BaseRequest> requestAPI() const = 0;
    virtual void setRequestAPI(const std::shared_ptr<BaseRequest>&) = 0;
    virtual QString localPath() const = 0;
    virtual void setLocalPath(const QString&) = 0;
    virtual QString fileName() const = 0;
    virtual void setFileName(const QString&) = 0;
    virtual QString uploadParent() const = 0;
    virtual void setUploadParent(const QString&) = 0;
    virtual QString uploadDocwsID() const = 0;
    virtual void setUploadDocwsID(const QString&) = 0;
    virtual QString thumbnailURL() const = 0;
    virtual void setThumbnailURL(const QString&) = 0;
    virtual QString zone() const = 0;
    virtual void setZone(const QString&) = 0;
    virtual QString etag() const = 0;
    virtual void setEtag(const QString&) = 0;
    virtual QString displayName() const = 0;
    virtual void setDisplayName(const QString&) = 0;
    virtual QString filePath() const = 0;
    virtual void setFilePath(const QString&) = 0;
    virtual QString createdDateString() const = 0;
    virtual void setCreatedDateString(const QString&) = 0;
    virtual QString downloadPath() const = 0;
    virtual void setDownloadPath(const QString&) = 0;
    virtual bool isSync() const = 0;
    virtual void setIsSync(bool) = 0;
    virtual QString syncErrorLabel() const = 0;
    virtual void setSyncErrorLabel(const QString&) = 0;
    virtual QString fileLoadURL() const = 0;
    virtual void setFileLoadURL(const QString&) = 0;
};
