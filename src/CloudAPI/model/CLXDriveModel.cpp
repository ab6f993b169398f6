/*
 * Implements the row model's behaviour. Every scalar, string and image field sits behind a
 * getter/setter pair that takes m_fieldLock only for its own read or write. The child list is the
 * exception: it is reached without that lock. setCheckState is the one setter that changes more
 * than its own field, since it also derives isHidden and respects isForbiddden.
 * reconstructingModel builds a row from another transfer item by calling the source's getters one
 * by one and then this row's setters.
 */
#include "CloudAPI/model/CLXDriveModel.h"

// The other date texts get the same empty start from their member initializers in the header, so
// only the inherited created-date text needs setting here.
CLXDriveModel::CLXDriveModel()
{
    // Date texts start empty, never absent.
    setCreatedDateString(QString(""));
}

// Defined out of line. Because the header declares it override, the base destructor is virtual, so
// deleting a row through a DownLoadAndUploadItem pointer runs this destructor.
CLXDriveModel::~CLXDriveModel() = default;

void CLXDriveModel::reconstructingModel(const DownLoadAndUploadItem& item, const QString& exportPath, bool isSync)
{
    // dynamic_cast yields null when the source is a plain DownLoadAndUploadItem rather than a row.
    // In that case transferImage, driveType and driveID keep whatever this row already held, and
    // only the base-class fields below are copied.
    if (const auto* row = dynamic_cast<const CLXDriveModel*>(&item)) {
        // Each getter locks the source's lock and releases it before the setter locks this row's
        // lock. The copy is therefore a series of separate reads, not one snapshot: another thread
        // changing the source meanwhile can leave a mix of old and new values.
        setTransferImage(row->transferImage());
        setDriveType(row->driveType());
        setDriveID(row->driveID());
    }
    // These accessors belong to DownLoadAndUploadItem and copy the source's identity and
    // addressing fields, such as name, URL, item id or path, docws id and zone.
    setFileName(item.fileName());
    setUrlString(item.urlString());
    setItemIDOrPath(item.itemIDOrPath());
    setFileSize(item.fileSize());
    setIsFolder(item.isFolder());
    setDocwsID(item.docwsID());
    setZone(item.zone());
    setFilePath(item.filePath());
    // Taken from the argument, not from the source, so one source item can become both a sync row
    // and an export row.
    setIsSync(isSync);
    // The caller's exportPath replaces any download path the source had; the source's own download
    // path is not read.
    setDownloadPath(exportPath);
    setMimeType(item.mimeType());
    setItemDownloadURL(item.fileLoadURL());
    setIsDownloadable(item.isDownloadable());
}

// Returns a live reference and takes no lock, unlike every field accessor below. The reference
// stays valid for as long as this row lives, and edits through it change the row's own list.
QList<std::shared_ptr<CLXDriveModel>>& CLXDriveModel::children()
{
    return m_children;
}

void CLXDriveModel::setChildren(const QList<std::shared_ptr<CLXDriveModel>>& children)
{
    // Copies the list of shared pointers, so the child rows themselves are shared with the
    // caller's list, not duplicated.
    m_children = children;
}

qsizetype CLXDriveModel::numberOfChildren() const
{
    // 0 for a row that was never given children, the same as for a folder whose children were
    // cleared.
    return m_children.size();
}

std::shared_ptr<CLXDriveModel> CLXDriveModel::childAtIndex(qsizetype index) const
{
    // Bounds are checked on both ends. With three children, indices 0 to 2 return rows, while -1
    // or 3 return null instead of failing inside QList::at.
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

qint32 CLXDriveModel::checkState() const
{
    // Read under the lock so it pairs with the combined update in setCheckState.
    std::lock_guard guard(m_fieldLock);
    return m_checkState;
}

void CLXDriveModel::setCheckState(qint32 checkState)
{
    std::lock_guard guard(m_fieldLock);
    // The forbidden flag is read at call time, so setIsForbiddden must come first for it to take
    // effect. For example, on a forbidden row setCheckState(2) stores 0; on an allowed row it
    // stores 2.
    m_checkState = m_isForbiddden ? 0 : checkState;
    // isHidden is recomputed on every call from the argument and the forbidden flag, which
    // overwrites any earlier setIsHidden. For example, allowed with 1 gives visible, allowed with
    // 0 gives hidden, and forbidden with any value gives hidden.
    m_isHidden = m_isForbiddden || checkState == 0;
}

// Every accessor from here on follows one pattern: lock, copy the field in or out, unlock. Values
// are returned by value, so a caller's copy is unaffected by later setters, and reading two fields
// is never atomic as a pair.
QString CLXDriveModel::guid() const { std::lock_guard guard(m_fieldLock); return m_guid; }
void CLXDriveModel::setGuid(const QString& value) { std::lock_guard guard(m_fieldLock); m_guid = value; }
// QByteArray, QString and QImage are implicitly shared in Qt, so returning them by value under the
// lock copies a reference, not the bytes.
QByteArray CLXDriveModel::thumbnilData() const { std::lock_guard guard(m_fieldLock); return m_thumbnilData; }
void CLXDriveModel::setThumbnilData(const QByteArray& value) { std::lock_guard guard(m_fieldLock); m_thumbnilData = value; }
QString CLXDriveModel::thumbnilPath() const { std::lock_guard guard(m_fieldLock); return m_thumbnilPath; }
void CLXDriveModel::setThumbnilPath(const QString& value) { std::lock_guard guard(m_fieldLock); m_thumbnilPath = value; }
qint32 CLXDriveModel::loadingImage() const { std::lock_guard guard(m_fieldLock); return m_loadingImage; }
void CLXDriveModel::setLoadingImage(qint32 value) { std::lock_guard guard(m_fieldLock); m_loadingImage = value; }
bool CLXDriveModel::isLoad() const { std::lock_guard guard(m_fieldLock); return m_isLoad; }
void CLXDriveModel::setIsLoad(bool value) { std::lock_guard guard(m_fieldLock); m_isLoad = value; }
// Held as a QVariant, so callers must convert it themselves; a default-constructed row returns an
// invalid QVariant.
QVariant CLXDriveModel::clickNumber() const { std::lock_guard guard(m_fieldLock); return m_clickNumber; }
void CLXDriveModel::setClickNumber(const QVariant& value) { std::lock_guard guard(m_fieldLock); m_clickNumber = value; }
// Starts at 0 from the member initializer; nothing in this file derives it.
qint64 CLXDriveModel::sreachSize() const { std::lock_guard guard(m_fieldLock); return m_sreachSize; }
void CLXDriveModel::setSreachSize(qint64 value) { std::lock_guard guard(m_fieldLock); m_sreachSize = value; }
QString CLXDriveModel::extension() const { std::lock_guard guard(m_fieldLock); return m_extension; }
void CLXDriveModel::setExtension(const QString& value) { std::lock_guard guard(m_fieldLock); m_extension = value; }
QString CLXDriveModel::lastModifiedDateString() const { std::lock_guard guard(m_fieldLock); return m_lastModifiedDateString; }
void CLXDriveModel::setLastModifiedDateString(const QString& value) { std::lock_guard guard(m_fieldLock); m_lastModifiedDateString = value; }
QString CLXDriveModel::fileSystemCreatedDate() const { std::lock_guard guard(m_fieldLock); return m_fileSystemCreatedDate; }
void CLXDriveModel::setFileSystemCreatedDate(const QString& value) { std::lock_guard guard(m_fieldLock); m_fileSystemCreatedDate = value; }
QString CLXDriveModel::fileSystemLastDate() const { std::lock_guard guard(m_fieldLock); return m_fileSystemLastDate; }
void CLXDriveModel::setFileSystemLastDate(const QString& value) { std::lock_guard guard(m_fieldLock); m_fileSystemLastDate = value; }
FileTypeCode CLXDriveModel::fileTypeEnum() const { std::lock_guard guard(m_fieldLock); return m_fileTypeEnum; }
void CLXDriveModel::setFileTypeEnum(FileTypeCode value) { std::lock_guard guard(m_fieldLock); m_fileTypeEnum = value; }
QImage CLXDriveModel::iConimage() const { std::lock_guard guard(m_fieldLock); return m_iConimage; }
void CLXDriveModel::setIConimage(const QImage& value) { std::lock_guard guard(m_fieldLock); m_iConimage = value; }
QImage CLXDriveModel::transferImage() const { std::lock_guard guard(m_fieldLock); return m_transferImage; }
void CLXDriveModel::setTransferImage(const QImage& value) { std::lock_guard guard(m_fieldLock); m_transferImage = value; }
bool CLXDriveModel::isTrashed() const { std::lock_guard guard(m_fieldLock); return m_isTrashed; }
void CLXDriveModel::setIsTrashed(bool value) { std::lock_guard guard(m_fieldLock); m_isTrashed = value; }
// Defaults to 1, not 0, through the member initializer.
qint32 CLXDriveModel::showType() const { std::lock_guard guard(m_fieldLock); return m_showType; }
void CLXDriveModel::setShowType(qint32 value) { std::lock_guard guard(m_fieldLock); m_showType = value; }
bool CLXDriveModel::hasLoadchid() const { std::lock_guard guard(m_fieldLock); return m_hasLoadchid; }
void CLXDriveModel::setHasLoadchid(bool value) { std::lock_guard guard(m_fieldLock); m_hasLoadchid = value; }
bool CLXDriveModel::isDownLoad() const { std::lock_guard guard(m_fieldLock); return m_isDownLoad; }
void CLXDriveModel::setIsDownLoad(bool value) { std::lock_guard guard(m_fieldLock); m_isDownLoad = value; }
QString CLXDriveModel::folderFileCountStr() const { std::lock_guard guard(m_fieldLock); return m_folderFileCountStr; }
void CLXDriveModel::setFolderFileCountStr(const QString& value) { std::lock_guard guard(m_fieldLock); m_folderFileCountStr = value; }
QString CLXDriveModel::driveID() const { std::lock_guard guard(m_fieldLock); return m_driveID; }
void CLXDriveModel::setDriveID(const QString& value) { std::lock_guard guard(m_fieldLock); m_driveID = value; }
// Changing this flag alone leaves checkState and isHidden as they are; they follow only on the
// next setCheckState.
bool CLXDriveModel::isForbiddden() const { std::lock_guard guard(m_fieldLock); return m_isForbiddden; }
void CLXDriveModel::setIsForbiddden(bool value) { std::lock_guard guard(m_fieldLock); m_isForbiddden = value; }
// The history table writes seconds since 1970, rounded down, here when it saves a row, and stores
// it as transfer_time.
qint64 CLXDriveModel::completeInterval() const { std::lock_guard guard(m_fieldLock); return m_completeInterval; }
void CLXDriveModel::setCompleteInterval(qint64 value) { std::lock_guard guard(m_fieldLock); m_completeInterval = value; }
QString CLXDriveModel::parentID() const { std::lock_guard guard(m_fieldLock); return m_parentID; }
void CLXDriveModel::setParentID(const QString& value) { std::lock_guard guard(m_fieldLock); m_parentID = value; }
bool CLXDriveModel::parentIsFolder() const { std::lock_guard guard(m_fieldLock); return m_parentIsFolder; }
void CLXDriveModel::setParentIsFolder(bool value) { std::lock_guard guard(m_fieldLock); m_parentIsFolder = value; }
QImage CLXDriveModel::cloudImage() const { std::lock_guard guard(m_fieldLock); return m_cloudImage; }
void CLXDriveModel::setCloudImage(const QImage& value) { std::lock_guard guard(m_fieldLock); m_cloudImage = value; }
QImage CLXDriveModel::cloudBgImage() const { std::lock_guard guard(m_fieldLock); return m_cloudBgImage; }
void CLXDriveModel::setCloudBgImage(const QImage& value) { std::lock_guard guard(m_fieldLock); m_cloudBgImage = value; }
// The history table's row id; 0 means the row has no saved history entry yet, because SQLite
// AUTOINCREMENT ids start at 1. The history writer sets it on the main thread after a queued
// insert.
qint32 CLXDriveModel::fileHistoryID() const { std::lock_guard guard(m_fieldLock); return m_fileHistoryID; }
void CLXDriveModel::setFileHistoryID(qint32 value) { std::lock_guard guard(m_fieldLock); m_fileHistoryID = value; }
qint32 CLXDriveModel::curViewCount() const { std::lock_guard guard(m_fieldLock); return m_curViewCount; }
void CLXDriveModel::setCurViewCount(qint32 value) { std::lock_guard guard(m_fieldLock); m_curViewCount = value; }
QString CLXDriveModel::historyID() const { std::lock_guard guard(m_fieldLock); return m_historyID; }
void CLXDriveModel::setHistoryID(const QString& value) { std::lock_guard guard(m_fieldLock); m_historyID = value; }
QString CLXDriveModel::userID() const { std::lock_guard guard(m_fieldLock); return m_userID; }
void CLXDriveModel::setUserID(const QString& value) { std::lock_guard guard(m_fieldLock); m_userID = value; }
QString CLXDriveModel::albumID() const { std::lock_guard guard(m_fieldLock); return m_albumID; }
void CLXDriveModel::setAlbumID(const QString& value) { std::lock_guard guard(m_fieldLock); m_albumID = value; }
bool CLXDriveModel::active() const { std::lock_guard guard(m_fieldLock); return m_active; }
void CLXDriveModel::setActive(bool value) { std::lock_guard guard(m_fieldLock); m_active = value; }
QString CLXDriveModel::deletedAT() const { std::lock_guard guard(m_fieldLock); return m_deletedAT; }
void CLXDriveModel::setDeletedAT(const QString& value) { std::lock_guard guard(m_fieldLock); m_deletedAT = value; }
qint32 CLXDriveModel::downloadNumber() const { std::lock_guard guard(m_fieldLock); return m_downloadNumber; }
void CLXDriveModel::setDownloadNumber(qint32 value) { std::lock_guard guard(m_fieldLock); m_downloadNumber = value; }
QString CLXDriveModel::expireAT() const { std::lock_guard guard(m_fieldLock); return m_expireAT; }
void CLXDriveModel::setExpireAT(const QString& value) { std::lock_guard guard(m_fieldLock); m_expireAT = value; }
QString CLXDriveModel::shareLink() const { std::lock_guard guard(m_fieldLock); return m_shareLink; }
void CLXDriveModel::setShareLink(const QString& value) { std::lock_guard guard(m_fieldLock); m_shareLink = value; }
qint32 CLXDriveModel::maxDownload() const { std::lock_guard guard(m_fieldLock); return m_maxDownload; }
void CLXDriveModel::setMaxDownload(qint32 value) { std::lock_guard guard(m_fieldLock); m_maxDownload = value; }
QString CLXDriveModel::password() const { std::lock_guard guard(m_fieldLock); return m_password; }
// Stored and returned like any other text field, under the same lock.
void CLXDriveModel::setPassword(const QString& value) { std::lock_guard guard(m_fieldLock); m_password = value; }
QString CLXDriveModel::largeLink() const { std::lock_guard guard(m_fieldLock); return m_largeLink; }
void CLXDriveModel::setLargeLink(const QString& value) { std::lock_guard guard(m_fieldLock); m_largeLink = value; }
QString CLXDriveModel::middleLink() const { std::lock_guard guard(m_fieldLock); return m_middleLink; }
void CLXDriveModel::setMiddleLink(const QString& value) { std::lock_guard guard(m_fieldLock); m_middleLink = value; }
QString CLXDriveModel::smallLink() const { std::lock_guard guard(m_fieldLock); return m_smallLink; }
void CLXDriveModel::setSmallLink(const QString& value) { std::lock_guard guard(m_fieldLock); m_smallLink = value; }
QString CLXDriveModel::updateAT() const { std::lock_guard guard(m_fieldLock); return m_updateAT; }
void CLXDriveModel::setUpdateAT(const QString& value) { std::lock_guard guard(m_fieldLock); m_updateAT = value; }
qint32 CLXDriveModel::visit() const { std::lock_guard guard(m_fieldLock); return m_visit; }
void CLXDriveModel::setVisit(qint32 value) { std::lock_guard guard(m_fieldLock); m_visit = value; }
// Copied by reconstructingModel only when the source is itself a row, and saved to the history
// table's drive_type column.
QString CLXDriveModel::driveType() const { std::lock_guard guard(m_fieldLock); return m_driveType; }
void CLXDriveModel::setDriveType(const QString& value) { std::lock_guard guard(m_fieldLock); m_driveType = value; }
qint32 CLXDriveModel::imageSizeEnum() const { std::lock_guard guard(m_fieldLock); return m_imageSizeEnum; }
void CLXDriveModel::setImageSizeEnum(qint32 value) { std::lock_guard guard(m_fieldLock); m_imageSizeEnum = value; }
QByteArray CLXDriveModel::firstImageData() const { std::lock_guard guard(m_fieldLock); return m_firstImageData; }
void CLXDriveModel::setFirstImageData(const QByteArray& value) { std::lock_guard guard(m_fieldLock); m_firstImageData = value; }
QString CLXDriveModel::otherImageDataPath() const { std::lock_guard guard(m_fieldLock); return m_otherImageDataPath; }
void CLXDriveModel::setOtherImageDataPath(const QString& value) { std::lock_guard guard(m_fieldLock); m_otherImageDataPath = value; }
bool CLXDriveModel::isStar() const { std::lock_guard guard(m_fieldLock); return m_isStar; }
void CLXDriveModel::setIsStar(bool value) { std::lock_guard guard(m_fieldLock); m_isStar = value; }
bool CLXDriveModel::isHaveOriginalImage() const { std::lock_guard guard(m_fieldLock); return m_isHaveOriginalImage; }
void CLXDriveModel::setIsHaveOriginalImage(bool value) { std::lock_guard guard(m_fieldLock); m_isHaveOriginalImage = value; }
// setCheckState overwrites this, so a value set here lasts only until the next check-state change.
bool CLXDriveModel::isHidden() const { std::lock_guard guard(m_fieldLock); return m_isHidden; }
void CLXDriveModel::setIsHidden(bool value) { std::lock_guard guard(m_fieldLock); m_isHidden = value; }
QString CLXDriveModel::shareCollectionName() const { std::lock_guard guard(m_fieldLock); return m_shareCollectionName; }
void CLXDriveModel::setShareCollectionName(const QString& value) { std::lock_guard guard(m_fieldLock); m_shareCollectionName = value; }
QString CLXDriveModel::shareCollectionSerVice() const { std::lock_guard guard(m_fieldLock); return m_shareCollectionSerVice; }
void CLXDriveModel::setShareCollectionSerVice(const QString& value) { std::lock_guard guard(m_fieldLock); m_shareCollectionSerVice = value; }
QString CLXDriveModel::expireSelectTime() const { std::lock_guard guard(m_fieldLock); return m_expireSelectTime; }
// Last of the locked pairs; none of these setters validates or transforms its value.
void CLXDriveModel::setExpireSelectTime(const QString& value) { std::lock_guard guard(m_fieldLock); m_expireSelectTime = value; }
