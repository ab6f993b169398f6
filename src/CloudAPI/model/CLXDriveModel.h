/*
 * Declares CLXDriveModel, which extends the transfer item with display, selection, history, share
 * and album fields, each reached through a getter/setter pair. The lock-free child list lets
 * folder rows hold nested rows shared by pointer. The clipboard, child lists and the history table
 * all hold rows through shared_ptr. The history table also uses a row's address to track queued
 * writes, until it has written fileHistoryID back. Two couplings matter here: setCheckState keeps
 * isHidden in step with the check state and the forbidden flag, and reconstructingModel fills
 * transfer fields from another item.
 */
#pragma once
// The row model of the whole interface: every listing entry, search hit, history
// entry, favourite, share and transfer-list row. Being a transfer item, a row the
// user picks goes to a drive's transfer operations without conversion.

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "core/FileTypeCode.h"

#include <QByteArray>
#include <QImage>
#include <QVariant>

// Public inheritance lets a row be passed wherever a DownLoadAndUploadItem is expected, and
// reconstructingModel accepts any such item as its source.
class CLXDriveModel : public DownLoadAndUploadItem {
public:
    CLXDriveModel();
    ~CLXDriveModel() override;

    // Fills this row from a transfer item for an export download or a sync task:
    // the row's cloud (transferImage, driveType, driveID) when the source is a row,
    // then its name, addresses, ids, size and folder flag; nothing of its state,
    // sizes, dates or history ids. itemDownloadURL becomes the source's fileLoadURL.
    void reconstructingModel(const DownLoadAndUploadItem& item, const QString& exportPath, bool isSync);

    // Loaded children of a folder row (outline views); changed in place on the main thread.
    QList<std::shared_ptr<CLXDriveModel>>& children();
    // Replaces the whole list; rows in the old list survive only if something else still holds
    // them.
    void setChildren(const QList<std::shared_ptr<CLXDriveModel>>& children);
    qsizetype numberOfChildren() const;
    // Null for an index outside the list.
    std::shared_ptr<CLXDriveModel> childAtIndex(qsizetype index) const;

    QString guid() const;
    void setGuid(const QString& value);
    QByteArray thumbnilData() const;
    void setThumbnilData(const QByteArray& value);
    QString thumbnilPath() const;
    void setThumbnilPath(const QString& value);
    qint32 loadingImage() const;
    void setLoadingImage(qint32 value);
    bool isLoad() const;
    void setIsLoad(bool value);
    QVariant clickNumber() const;
    void setClickNumber(const QVariant& value);
    qint64 sreachSize() const;
    void setSreachSize(qint64 value);
    // 0 is unchecked. A forbidden row always stays 0; isHidden follows: hidden when
    // forbidden or unchecked.
    qint32 checkState() const;
    // The one setter that also writes another field, isHidden.
    void setCheckState(qint32 checkState);
    QString extension() const;
    void setExtension(const QString& value);
    QString lastModifiedDateString() const;
    void setLastModifiedDateString(const QString& value);
    QString fileSystemCreatedDate() const;
    void setFileSystemCreatedDate(const QString& value);
    QString fileSystemLastDate() const;
    void setFileSystemLastDate(const QString& value);
    FileTypeCode fileTypeEnum() const;
    void setFileTypeEnum(FileTypeCode value);
    QImage iConimage() const;
    void setIConimage(const QImage& value);
    QImage transferImage() const;
    void setTransferImage(const QImage& value);
    bool isTrashed() const;
    void setIsTrashed(bool value);
    qint32 showType() const;
    void setShowType(qint32 value);
    bool hasLoadchid() const;
    void setHasLoadchid(bool value);
    bool isDownLoad() const;
    void setIsDownLoad(bool value);
    QString folderFileCountStr() const;
    void setFolderFileCountStr(const QString& value);
    QString driveID() const;
    void setDriveID(const QString& value);
    bool isForbiddden() const;
    void setIsForbiddden(bool value);
    qint64 completeInterval() const;
    void setCompleteInterval(qint64 value);
    QString parentID() const;
    void setParentID(const QString& value);
    bool parentIsFolder() const;
    void setParentIsFolder(bool value);
    QImage cloudImage() const;
    void setCloudImage(const QImage& value);
    QImage cloudBgImage() const;
    void setCloudBgImage(const QImage& value);
    qint32 fileHistoryID() const;
    void setFileHistoryID(qint32 value);
    qint32 curViewCount() const;
    void setCurViewCount(qint32 value);
    QString historyID() const;
    void setHistoryID(const QString& value);
    QString userID() const;
    void setUserID(const QString& value);
    QString albumID() const;
    void setAlbumID(const QString& value);
    bool active() const;
    void setActive(bool value);
    QString deletedAT() const;
    void setDeletedAT(const QString& value);
    qint32 downloadNumber() const;
    void setDownloadNumber(qint32 value);
    QString expireAT() const;
    void setExpireAT(const QString& value);
    QString shareLink() const;
    void setShareLink(const QString& value);
    qint32 maxDownload() const;
    void setMaxDownload(qint32 value);
    QString password() const;
    void setPassword(const QString& value);
    QString largeLink() const;
    void setLargeLink(const QString& value);
    QString middleLink() const;
    void setMiddleLink(const QString& value);
    QString smallLink() const;
    void setSmallLink(const QString& value);
    QString updateAT() const;
    void setUpdateAT(const QString& value);
    qint32 visit() const;
    void setVisit(qint32 value);
    QString driveType() const;
    void setDriveType(const QString& value);
    qint32 imageSizeEnum() const;
    void setImageSizeEnum(qint32 value);
    QByteArray firstImageData() const;
    void setFirstImageData(const QByteArray& value);
    QString otherImageDataPath() const;
    void setOtherImageDataPath(const QString& value);
    bool isStar() const;
    void setIsStar(bool value);
    bool isHaveOriginalImage() const;
    void setIsHaveOriginalImage(bool value);
    bool isHidden() const;
    void setIsHidden(bool value);
    QString shareCollectionName() const;
    void setShareCollectionName(const QString& value);
    QString shareCollectionSerVice() const;
    void setShareCollectionSerVice(const QString& value);
    QString expireSelectTime() const;
    void setExpireSelectTime(const QString& value);

private:
    QString m_guid;
    QByteArray m_thumbnilData;
    QString m_thumbnilPath;
    qint32 m_loadingImage = 0;
    bool m_isLoad = false;
    QVariant m_clickNumber;
    qint64 m_sreachSize = 0;
    // 0 at construction, matching the hidden start of m_isHidden.
    qint32 m_checkState = 0;
    QString m_extension;
    // These start as empty text rather than a default QString.
    QString m_lastModifiedDateString = QString("");
    QString m_fileSystemCreatedDate = QString("");
    QString m_fileSystemLastDate = QString("");
    // Rows whose type is never set report Other.
    FileTypeCode m_fileTypeEnum = FileTypeCode::Other;
    QImage m_iConimage;
    QImage m_transferImage;
    bool m_isTrashed = false;
    // Starts at 1, the only non-zero numeric default here apart from the hidden flag.
    qint32 m_showType = 1;
    bool m_hasLoadchid = false;
    bool m_isDownLoad = false;
    QString m_folderFileCountStr;
    QString m_driveID;
    bool m_isForbiddden = false;
    qint64 m_completeInterval = 0;
    QString m_parentID;
    bool m_parentIsFolder = false;
    QImage m_cloudImage;
    QImage m_cloudBgImage;
    // 0 until a history insert assigns a row id.
    qint32 m_fileHistoryID = 0;
    qint32 m_curViewCount = 0;
    QString m_historyID = QString("");
    QString m_userID;
    QString m_albumID;
    bool m_active = false;
    QString m_deletedAT;
    qint32 m_downloadNumber = 0;
    QString m_expireAT;
    QString m_shareLink;
    qint32 m_maxDownload = 0;
    QString m_password;
    QString m_largeLink;
    QString m_middleLink;
    QString m_smallLink;
    QString m_updateAT;
    qint32 m_visit = 0;
    QString m_driveType;
    qint32 m_imageSizeEnum = 0;
    QByteArray m_firstImageData;
    QString m_otherImageDataPath;
    bool m_isStar = false;
    bool m_isHaveOriginalImage = false;
    // Starts true, so a new row is hidden until setCheckState is called with a non-zero state.
    bool m_isHidden = true;
    QString m_shareCollectionName;
    QString m_shareCollectionSerVice;
    QString m_expireSelectTime;
    // Not protected by the field lock; see children().
    QList<std::shared_ptr<CLXDriveModel>> m_children;
};
