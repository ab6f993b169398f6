#pragma once
// One cloud item in motion: a file or folder being downloaded, uploaded, synced or
// copied between clouds. A folder transfer is one item whose childArray holds an
// item per file inside it; each child points back through `parent` without holding it.
//
// Items are owned through std::shared_ptr. Every accessor is safe from any thread;
// the transfer engine changes items on the main thread. Changes of the observable
// fields (ItemKey) are reported synchronously, on the thread that made them, to
// every observer registered for that key.

#include "CloudAPI/model/DownloadAndUploadDelegate.h"

#include <QVariant>

#include <compare>
#include <functional>
#include <mutex>
#include <vector>

// Key paths whose changes an item reports to its observers.
namespace ItemKey {
inline const QString state = QStringLiteral("state");
inline const QString progress = QStringLiteral("progress");
inline const QString currentSize = QStringLiteral("currentSize");
inline const QString speed = QStringLiteral("speed");
inline const QString currentProgressStr = QStringLiteral("currentProgressStr");
} // namespace ItemKey

class DownLoadAndUploadItem : public DownloadAndUploadDelegate,
                              public std::enable_shared_from_this<DownLoadAndUploadItem> {
public:
    using ObservationToken = quint64; // 0 is never a valid token
    // newValue: state as quint64, progress as double, currentSize as qint64, speed as
    // quint64, currentProgressStr as QString.
    using ObserverBlock =
        std::function<void(DownLoadAndUploadItem& item, const QString& keyPath, const QVariant& newValue)>;

    DownLoadAndUploadItem();
    ~DownLoadAndUploadItem() override;
    DownLoadAndUploadItem(const DownLoadAndUploadItem&) = delete;
    DownLoadAndUploadItem& operator=(const DownLoadAndUploadItem&) = delete;

    QString identifier() const override;
    // By the length of parentPath in UTF-16 units: shorter first. Folder transfers
    // start their children in this order, so shallower folders come first.
    std::weak_ordering compare(const DownLoadAndUploadItem& other) const;

    // Observation. A token of 0 means the key is not observable. Removing an observer
    // is safe at any time, from inside a delivery too: a removed observer is not
    // called again, and the item stays alive until a delivery in progress is over
    // even when an observer drops the last reference to it.
    static bool isObservableKey(const QString& keyPath);
    ObservationToken addObserver(const QString& keyPath, ObserverBlock block);
    void removeObserver(ObservationToken token);
    int observerCount(const QString& keyPath) const;

    // Transfer progress in percent, 0 to 100
    double progress() const override;
    void setProgress(double value) override;
    // Progress of a drive-to-drive copy in percent
    double driveTodriveProgress() const override;
    void setDriveTodriveProgress(double value) override;
    // Time of the last progress sample
    QDateTime startTime() const override;
    void setStartTime(const QDateTime& value) override;
    TransferState state() const override;
    void setState(TransferState value) override;
    // Bytes per second
    quint64 speed() const override;
    void setSpeed(quint64 value) override;
    QString speedStr() const override;
    void setSpeedStr(const QString& value) override;
    // Seconds left of a download
    quint64 remainingTime() const override;
    void setRemainingTime(quint64 value) override;
    // Error of a failed transfer
    std::optional<TransportError> error() const override;
    void setError(const std::optional<TransportError>& value) override;
    // Download address; first half of `identifier`
    QString urlString() const override;
    void setUrlString(const QString& value) override;
    // Extra header fields of the download request
    QVariantMap headerParam() const override;
    void setHeaderParam(const QVariantMap& value) override;
    QString httpMethod() const override;
    void setHttpMethod(const QString& value) override;
    // Folder path relative to the folder being transferred
    QString parentPath() const override;
    void setParentPath(const QString& value) override;
    // `parentPath` is joined to downloadPath for the target
    bool isParentPath() const override;
    void setIsParentPath(bool value) override;
    // Bytes; -1 when the server gave none; a folder sums its files
    qint64 fileSize() const override;
    void setFileSize(qint64 value) override;
    // Bytes transferred so far
    qint64 currentSize() const override;
    void setCurrentSize(qint64 value) override;
    // Bytes confirmed by finished chunks
    qint64 currentTotalSize() const override;
    void setCurrentTotalSize(qint64 value) override;
    // Bytes confirmed when the running chunk finishes
    qint64 currentTotalUnitSize() const override;
    void setCurrentTotalUnitSize(qint64 value) override;
    // Highest speed seen
    qint64 currentMaxSpeed() const override;
    void setCurrentMaxSpeed(qint64 value) override;
    QDateTime currentStartTime() const override;
    void setCurrentStartTime(const QDateTime& value) override;
    QDateTime currentEndTime() const override;
    void setCurrentEndTime(const QDateTime& value) override;
    // Provider id or path; second half of `identifier`
    QString itemIDOrPath() const override;
    void setItemIDOrPath(const QString& value) override;
    QString itemDownloadURL() const override;
    void setItemDownloadURL(const QString& value) override;
    QString mimeType() const override;
    void setMimeType(const QString& value) override;
    QString docwsID() const override;
    void setDocwsID(const QString& value) override;
    QString currentSizeStr() const override;
    void setCurrentSizeStr(const QString& value) override;
    QString currentProgressStr() const override;
    void setCurrentProgressStr(const QString& value) override;
    bool isFolder() const override;
    void setIsFolder(bool value) override;
    // A chunked upload waits for its running chunk
    bool isBigFile() const override;
    void setIsBigFile(bool value) override;
    bool isPartUpload() const override;
    void setIsPartUpload(bool value) override;
    // The upload is a multipart body
    bool isConstructingData() const override;
    void setIsConstructingData(bool value) override;
    QString constructingDataDriveName() const override;
    void setConstructingDataDriveName(const QString& value) override;
    // The request that performs the upload
    std::shared_ptr<BaseRequest> requestAPI() const override;
    void setRequestAPI(const std::shared_ptr<BaseRequest>& value) override;
    QString localPath() const override;
    void setLocalPath(const QString& value) override;
    QString fileName() const override;
    void setFileName(const QString& value) override;
    QString uploadParent() const override;
    void setUploadParent(const QString& value) override;
    QString uploadDocwsID() const override;
    void setUploadDocwsID(const QString& value) override;
    QString thumbnailURL() const override;
    void setThumbnailURL(const QString& value) override;
    QString zone() const override;
    void setZone(const QString& value) override;
    QString etag() const override;
    void setEtag(const QString& value) override;
    QString displayName() const override;
    void setDisplayName(const QString& value) override;
    QString filePath() const override;
    void setFilePath(const QString& value) override;
    QString createdDateString() const override;
    void setCreatedDateString(const QString& value) override;
    QString downloadPath() const override;
    void setDownloadPath(const QString& value) override;
    // Uses the drive's sync queues and limits
    bool isSync() const override;
    void setIsSync(bool value) override;
    QString syncErrorLabel() const override;
    void setSyncErrorLabel(const QString& value) override;
    QString fileLoadURL() const override;
    void setFileLoadURL(const QString& value) override;

    // The folder item this item belongs to; held weakly.
    std::shared_ptr<DownloadAndUploadDelegate> parent() const override;
    void setParent(const std::shared_ptr<DownloadAndUploadDelegate>& parent) override;
    // The file items of a folder transfer; changed in place on the main thread.
    QList<std::shared_ptr<DownLoadAndUploadItem>>& childArray() override;
    void setChildArray(const QList<std::shared_ptr<DownLoadAndUploadItem>>& childArray) override;

    // False for a file its cloud lists but will not hand out as it is (it must be
    // exported): its download fails at once, without a request.
    bool isDownloadable() const;
    void setIsDownloadable(bool value);
    // The address carries its own permission: the download sends no access token.
    bool isPreSignedAddress() const;
    void setIsPreSignedAddress(bool value);
    // Where a download reply names the file's version besides ETag and Last-Modified:
    // a header, and the member of its JSON object that holds the version (empty: the
    // header's whole value). A resumed download whose reply names another version
    // starts again from the first byte. Empty header: none.
    QString versionHeader() const;
    QString versionMember() const;
    void setVersionSource(const QString& header, const QString& member);
    // Where no reply header names it: the file's version as the cloud named it before the
    // download (its listing, or the reply that gave the address), kept with the partial
    // file in the same way. Empty: none.
    QString knownVersion() const;
    void setKnownVersion(const QString& version);
    // Why the transfer failed, in the user's words (e.g. the name is taken), for the
    // failed row; empty when there is nothing more to say than that it failed. Any
    // state other than a failure clears it.
    QString failureReason() const override;
    void setFailureReason(const QString& value) override;

protected:
    // Guards the fields of this item and of its subclasses.
    mutable std::mutex m_fieldLock;

private:
    struct Observer;
    void didChangeValueForKey(const QString& keyPath, const QVariant& newValue);

    mutable std::mutex m_observerLock;
    std::vector<std::shared_ptr<Observer>> m_observers;

    double m_progress = 0;
    double m_driveTodriveProgress = 0;
    QDateTime m_startTime;
    TransferState m_state = TransferState::Idle;
    quint64 m_speed = 0;
    QString m_speedStr;
    quint64 m_remainingTime = 0;
    std::optional<TransportError> m_error;
    QString m_urlString;
    QVariantMap m_headerParam;
    QString m_httpMethod;
    QString m_parentPath;
    bool m_isParentPath = false;
    qint64 m_fileSize = 0;
    qint64 m_currentSize = 0;
    qint64 m_currentTotalSize = 0;
    qint64 m_currentTotalUnitSize = 0;
    qint64 m_currentMaxSpeed = 0;
    QDateTime m_currentStartTime;
    QDateTime m_currentEndTime;
    QString m_itemIDOrPath;
    QString m_itemDownloadURL;
    QString m_mimeType;
    QString m_docwsID;
    QString m_currentSizeStr;
    QString m_currentProgressStr;
    bool m_isFolder = false;
    bool m_isBigFile = false;
    bool m_isPartUpload = false;
    bool m_isConstructingData = false;
    QString m_constructingDataDriveName;
    std::shared_ptr<BaseRequest> m_requestAPI;
    QString m_localPath;
    QString m_fileName;
    QString m_uploadParent;
    QString m_uploadDocwsID;
    QString m_thumbnailURL = QString("");
    QString m_zone;
    QString m_etag;
    QString m_displayName;
    QString m_filePath;
    QString m_createdDateString;
    QString m_downloadPath;
    bool m_isSync = false;
    QString m_syncErrorLabel;
    QString m_fileLoadURL = QString("");
    QString m_failureReason;
    std::weak_ptr<DownloadAndUploadDelegate> m_parent;
    QList<std::shared_ptr<DownLoadAndUploadItem>> m_childArray;
    bool m_isDownloadable = true;
    bool m_isPreSignedAddress = false;
    QString m_versionHeader;
    QString m_versionMember;
    QString m_knownVersion;
};
