/*
 * Converts between transfer items and the account server's history. saveOperationRecords copies an
 * item's fields into a CLXFilesHistoryEntity and hands it to the hub's addHistory.
 * analysisHistoryRecords turns each server record into a CLXDriveModel through setSingleRecord,
 * which ends with finishRow. Each hub function is checked before it is called, and record keys are
 * read through present(), which treats a missing key and a null value alike.
 */
#include "CloudAPI/model/CLXUserHistoryTable.h"

#include "core/DateHelper.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"
#include "platform/Bundle.h"
#include "core/VariantShape.h"

#include <QHash>

#include <mutex>

namespace {

using VariantShape::isMap;
using VariantShape::isNull;

// The record's value under `key` when it is there and not null.
std::optional<QVariant> present(const QVariantMap& record, const char* key)
{
    // An absent key and a key holding null both give nullopt, so callers set a field only when the
    // record really carries a value.
    const auto it = record.constFind(QLatin1String(key));
    if (it == record.constEnd() || isNull(*it))
        return std::nullopt;
    return *it;
}

} // namespace

QImage CLXUserHistoryTable::cloudImageForType(const QString& driveType)
{
    return TempHelper::getCloudRowImage(driveType);
}

QString HistoryNames::pathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot <= 0 covers a name with no dot (-1) and one whose last dot is its first character (0),
    // so ".hidden" has no extension. "a.tar.gz" gives "gz" and "report." gives an empty text.
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString HistoryNames::deletingPathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Mirrors pathExtension: "a.tar.gz" becomes "a.tar", "report." becomes "report", and a name
    // with no dot or only a leading one comes back whole.
    return dot <= 0 ? name : name.left(dot);
}

CLXUserHistoryTable::CLXUserHistoryTable(const QString& path, HubAccess hub) : m_hub(std::move(hub))
{
    if (!path.isEmpty()) {
        m_databasePath = path;
        return;
    }
    // Without a currentEmail function the e-mail passed on is empty; the per-user folder path
    // comes from TempHelper for whatever e-mail it gets.
    const QString email = m_hub.currentEmail ? m_hub.currentEmail() : QString();
    m_databasePath = TempHelper::getPhotoSqliteConfigPath(email) + QStringLiteral("/cloudHistory");
}

void CLXUserHistoryTable::saveOperationRecords(const std::shared_ptr<CLXDriveModel>& item)
{
    if (!item)
        return;
    // Every field is filled before the check below; albumID stays empty, and serverName is empty
    // when the hub has no driveTypeOf.
    CLXFilesHistoryEntity entity;
    entity.cloudID = item->driveID();
    entity.pathID = item->itemIDOrPath();
    entity.itemName = item->fileName();
    entity.isFolder = item->isFolder();
    entity.serverName = m_hub.driveTypeOf ? m_hub.driveTypeOf(item->driveID()) : QString();
    entity.path = item->filePath();
    entity.size = item->fileSize();
    entity.createTime = DateHelper::toDayDateString();
    entity.userID = m_hub.currentEmail ? m_hub.currentEmail() : QString();
    entity.isSync = false;
    // Without its drive or id the record has no address on the server.
    if (entity.pathID.isEmpty() || entity.cloudID.isEmpty() || !m_hub.addHistory)
        return;
    // One entry per call, sent under the item's own drive id.
    m_hub.addHistory({entity}, item->driveID());
}

void CLXUserHistoryTable::analysisHistoryRecords(const std::optional<QVariantList>& records)
{
    // Cleared first, so an absent list, or one holding only nulls, leaves the array empty rather
    // than holding the previous rows.
    m_fileHisArray.clear();
    if (!records)
        return;
    for (const QVariant& record : *records) {
        if (isNull(record))
            continue;
        auto model = std::make_shared<CLXDriveModel>();
        // A record that is not a map converts to an empty map, which still yields a row with
        // default fields passed through finishRow.
        setSingleRecord(record.toMap(), *model);
        m_fileHisArray.append(model);
    }
}

QString CLXUserHistoryTable::dateForm2001DateSting(const QString& text)
{
    // The 19 characters are a seconds-precision yyyy-MM-ddTHH:mm:ss text; anything after them,
    // such as fractions or a zone, is dropped.
    if (text.size() < 19)
        return QStringLiteral("--");
    return text.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

void CLXUserHistoryTable::setSingleRecord(const QVariantMap& record, CLXDriveModel& model)
{
    if (auto v = present(record, "id"))
        model.setHistoryID(v->toString());
    if (auto v = present(record, "created_at"))
        model.setCreatedDateString(dateForm2001DateSting(v->toString()));
    if (auto v = present(record, "updated_at")) {
        model.setLastModifiedDateString(dateForm2001DateSting(v->toString()));
        model.setUpdateAT(v->toString());
    }
    if (auto v = present(record, "drive_id"))
        model.setDriveID(v->toString());
    if (auto v = present(record, "is_folder"))
        model.setIsFolder(v->toBool());
    if (auto v = present(record, "path"))
        model.setFilePath(v->toString());
    if (auto v = present(record, "path_id"))
        model.setItemIDOrPath(v->toString());
    // contains() rather than present(): a size_byte key holding null still resets the size to 0,
    // while a missing key leaves the size as it was.
    if (record.contains(QStringLiteral("size_byte")))
        model.setSreachSize(present(record, "size_byte") ? present(record, "size_byte")->toLongLong() : 0);
    if (auto v = present(record, "user_id"))
        model.setUserID(v->toString());
    if (auto v = present(record, "album_id"))
        model.setAlbumID(v->toString());
    if (auto v = present(record, "active"))
        model.setActive(v->toBool());
    if (auto v = present(record, "deleted_at"))
        model.setDeletedAT(v->toString());
    if (auto v = present(record, "download_number"))
        model.setDownloadNumber(v->toInt());
    if (auto v = present(record, "expire_at"))
        model.setExpireAT(v->toString());
    if (auto v = present(record, "url"))
        model.setShareLink(v->toString());
    if (auto v = present(record, "max_download"))
        model.setMaxDownload(v->toInt());
    if (auto v = present(record, "password"))
        model.setPassword(v->toString());
    if (auto v = present(record, "visit"))
        model.setVisit(v->toInt());
    // Thumb and drive count only when they are maps; a size link missing inside thumb gives an
    // empty text.
    if (auto v = present(record, "thumb"); v && isMap(*v)) {
        const QVariantMap thumb = v->toMap();
        model.setLargeLink(thumb.value(QStringLiteral("large")).toString());
        model.setMiddleLink(thumb.value(QStringLiteral("middle")).toString());
        model.setSmallLink(thumb.value(QStringLiteral("small")).toString());
    }
    // A null service leaves any drive type set earlier.
    if (auto v = present(record, "drive"); v && isMap(*v)) {
        const QVariant service = v->toMap().value(QStringLiteral("service"));
        if (!isNull(service))
            model.setDriveType(service.toString());
    }
    if (auto v = present(record, "file_extension"))
        model.setExtension(v->toString());
    const auto name = present(record, "name");
    if (name)
        model.setFileName(name->toString());

    // An album is addressed through its drive id.
    const ProviderDescriptor* row = ProviderRegistry::find(model.driveType());
    // A folder from a provider with albums gets its drive id as album id, replacing any album_id
    // the record carried.
    if (row && row->hasAlbums && model.isFolder())
        model.setAlbumID(model.driveID());
    // The name's extension fills in only when file_extension was absent or empty.
    if (name && model.extension().isEmpty())
        model.setExtension(HistoryNames::pathExtension(name->toString()));
    // Runs last because it needs the final drive type, folder flag, name and extension.
    finishRow(model);
}

void CLXUserHistoryTable::finishRow(CLXDriveModel& model)
{
    model.setCloudImage(cloudImageForType(model.driveType()));
    if (model.isFolder()) {
        model.setFileTypeEnum(FileTypeCode::Folder);
        // A folder's extension is replaced by the localised folder word, even when one was taken
        // from the name above.
        model.setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
        model.setDisplayName(model.fileName());
    } else {
        model.setDisplayName(HistoryNames::deletingPathExtension(model.fileName()));
        model.setFileTypeEnum(TempHelper::getFileFormatWithExtension(model.extension()));
    }
    const FileTypeCode code = model.fileTypeEnum();
    // Both icons are chosen from the type code, so they must be loaded after setFileTypeEnum.
    model.setIConimage(TempHelper::loadFileImage(code));
    model.setTransferImage(TempHelper::loadFileTransferImage(code));
}
