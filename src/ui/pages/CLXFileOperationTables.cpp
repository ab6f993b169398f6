#include "ui/pages/CLXFileOperationTables.h"

#include "core/TempHelper.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace CLXFileOperations {

namespace {

const QString kRoot = QStringLiteral("0");

QString cloudName(ProviderKind kind)
{
    switch (kind) {
    case ProviderKind::GoogleDrive: return QStringLiteral("GoogleDrive");
    case ProviderKind::OneDrive: return QStringLiteral("OneDrive");
    case ProviderKind::Dropbox: return QStringLiteral("Dropbox");
    case ProviderKind::Box: return QStringLiteral("Box");
    case ProviderKind::PCloud: return QStringLiteral("PCloud");
    case ProviderKind::ICloudDrive: return QStringLiteral("iCloudDrive");
    case ProviderKind::GooglePhotos:
    case ProviderKind::Facebook:
    case ProviderKind::Instagram:
    case ProviderKind::Twitter:
    case ProviderKind::Yandex:
    case ProviderKind::None: break;
    }
    return {};
}

QString orRoot(const QString& id)
{
    return id.isEmpty() ? kRoot : id;
}

// An item of a path-addressed cloud is known by its path, any other by its id.
QString keyIdOf(const CLXDriveModel& item)
{
    return kindOf(item.driveType()) == ProviderKind::Dropbox ? item.filePath() : item.itemIDOrPath();
}

} // namespace

ProviderKind kindOf(const QString& driveType)
{
    const ProviderDescriptor* row = ProviderRegistry::find(driveType);
    return row ? row->kind : ProviderKind::None;
}

QString logLine(ProviderKind kind, FileOp operation)
{
    const QString name = cloudName(kind);
    if (name.isEmpty())
        return {};
    const bool iCloud = kind == ProviderKind::ICloudDrive;
    QString verb;
    switch (operation) {
    case FileOp::Share: verb = QStringLiteral("share"); break;
    case FileOp::Star: verb = QStringLiteral("star"); break;
    case FileOp::CancelStar: verb = QStringLiteral("cancelStar"); break;
    case FileOp::Download: verb = QStringLiteral("download"); break;
    case FileOp::Delete: verb = QStringLiteral("delete"); break;
    case FileOp::Rename: verb = QStringLiteral("reName"); break;
    case FileOp::Move: verb = QStringLiteral("moveTo"); break;
    case FileOp::Copy: verb = QStringLiteral("copy"); break;
    }
    // Sharing, favourites and downloads log the five account-linked clouds only.
    const bool iCloudLogged = operation == FileOp::Delete || operation == FileOp::Rename
                              || operation == FileOp::Move || operation == FileOp::Copy;
    if (iCloud && !iCloudLogged)
        return {};
    return QStringLiteral("start %1 %2").arg(verb, name);
}

QVariantMap deleteRecord(ProviderKind kind, const CLXDriveModel& item)
{
    if (kind == ProviderKind::ICloudDrive)
        return {{QStringLiteral("etag"), item.etag()}, {QStringLiteral("drivewsid"), item.itemIDOrPath()}};
    return {{QStringLiteral("itemIDOrPath"), item.itemIDOrPath()}, {QStringLiteral("isFolder"), item.isFolder()}};
}

QVariantMap renameRecord(ProviderKind kind, const CLXDriveModel& item, const QString& finalName)
{
    switch (kind) {
    case ProviderKind::Dropbox:
        return {{QStringLiteral("itemIDOrPath"), item.filePath()},
                {QStringLiteral("itemID"), item.itemIDOrPath()},
                {QStringLiteral("isFolder"), item.isFolder()}};
    case ProviderKind::ICloudDrive:
        return {{QStringLiteral("drivewsid"), item.itemIDOrPath()},
                {QStringLiteral("etag"), item.etag()},
                {QStringLiteral("name"), finalName}};
    default:
        return {{QStringLiteral("itemIDOrPath"), item.itemIDOrPath()}, {QStringLiteral("isFolder"), item.isFolder()}};
    }
}

QVariantMap moveRecord(ProviderKind kind, const CLXDriveModel& item, const QString& currentFolderID)
{
    const QString from = QStringLiteral("fromItemIDOrPath");
    const QString folder = QStringLiteral("isFolder");
    switch (kind) {
    case ProviderKind::Dropbox: return {{from, item.filePath()}, {folder, item.isFolder()}};
    case ProviderKind::ICloudDrive:
        return {{QStringLiteral("drivewsid"), item.itemIDOrPath()},
                {QStringLiteral("etag"), item.etag()},
                {QStringLiteral("clientId"), item.itemIDOrPath()}};
    case ProviderKind::GoogleDrive:
        return {{from, item.itemIDOrPath()}, {QStringLiteral("fromItemParentID"), currentFolderID}, {folder, item.isFolder()}};
    case ProviderKind::Box:
        return {{from, item.itemIDOrPath()}, {QStringLiteral("fromName"), item.fileName()}, {folder, item.isFolder()}};
    default: return {{from, item.itemIDOrPath()}, {folder, item.isFolder()}};
    }
}

QVariantMap copyRecord(ProviderKind kind, const CLXDriveModel& item)
{
    const QString from = QStringLiteral("fromItemIDOrPath");
    const QString folder = QStringLiteral("isFolder");
    switch (kind) {
    case ProviderKind::ICloudDrive: return {};
    case ProviderKind::Dropbox: return {{from, item.filePath()}, {folder, item.isFolder()}};
    case ProviderKind::PCloud:
        return {{from, item.itemIDOrPath()}, {QStringLiteral("fromFolderName"), item.displayName()}, {folder, item.isFolder()}};
    case ProviderKind::GoogleDrive:
        // Drive names a copy sent without its name "Copy of <name>": the whole name goes too.
        return {{from, item.itemIDOrPath()},
                {QStringLiteral("fromFolderName"), item.displayName()},
                {QStringLiteral("fromName"), item.fileName()},
                {folder, item.isFolder()}};
    default: return {{from, item.itemIDOrPath()}, {folder, item.isFolder()}};
    }
}

bool copiesByTransfer(ProviderKind kind)
{
    return kind == ProviderKind::ICloudDrive;
}

QString joinPath(const QString& base, const QString& name)
{
    if (base.isEmpty())
        return name;
    if (name.isEmpty())
        return base;
    QString left = base;
    while (left.size() > 1 && left.endsWith(u'/'))
        left.chop(1);
    return left.endsWith(u'/') ? left + name : left + u'/' + name;
}

QString destinationTarget(ProviderKind kind, const CLXDriveModel& folder)
{
    switch (kind) {
    case ProviderKind::Dropbox: return orRoot(folder.filePath());
    // OneDrive too by id: a path built from a listing's percent-encoded parent path and a
    // raw name can name another folder.
    default: return orRoot(folder.itemIDOrPath());
    }
}

QString promptTargetFileID(ProviderKind kind, const CLXDriveModel& folder)
{
    return kind == ProviderKind::Dropbox ? orRoot(folder.filePath()) : folder.itemIDOrPath();
}

QString promptTargetPath(ProviderKind kind, const CLXDriveModel& folder)
{
    return kind == ProviderKind::OneDrive ? joinPath(folder.filePath(), folder.fileName()) : folder.filePath();
}

QString starBatchKey(const QList<CLXDriveModelPtr>& items, bool cancel)
{
    const QString suffix = cancel ? QStringLiteral("_cancelStar") : QStringLiteral("_star");
    QString key;
    for (const auto& item : items) {
        if (item)
            key += item->itemIDOrPath() + suffix;
    }
    return key;
}

QString deleteBatchKey(const QList<CLXDriveModelPtr>& items, bool oneItemSender)
{
    QString key;
    if (oneItemSender) {
        if (!items.isEmpty() && items.first())
            key = items.first()->itemIDOrPath();
    } else {
        for (const auto& item : items) {
            if (item)
                key += item->itemIDOrPath() + u'_';
        }
    }
    return key + QStringLiteral("_delete");
}

QString moveCopyBatchKey(const QList<CLXDriveModelPtr>& items, bool isMove)
{
    QString key;
    for (const auto& item : items) {
        if (!item)
            continue;
        key += keyIdOf(*item);
        if (isMove)
            key += u'_';
    }
    return key + (isMove ? QStringLiteral("_move") : QStringLiteral("_copy"));
}

QString batchItemKey(const CLXDriveModel& item, bool moveOrCopy)
{
    return moveOrCopy ? keyIdOf(item) : item.itemIDOrPath();
}

} // namespace CLXFileOperations

int CLXBatchEntry::indexOfReportedItem(const QString& id, bool moveOrCopy) const
{
    if (!reportIDs) {
        auto ids = std::make_shared<QHash<QString, int>>();
        ids->reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            // The first of equal ids wins.
            if (!array.at(i))
                continue;
            const QString key = CLXFileOperations::batchItemKey(*array.at(i), moveOrCopy);
            if (!ids->contains(key))
                ids->insert(key, int(i));
        }
        reportIDs = ids;
    }
    return reportIDs->value(id, -1);
}

namespace CLXFileOperations {

QString renameFinalName(const CLXDriveModel& item, const QString& typed)
{
    if (item.isFolder() || item.extension().isEmpty())
        return typed;
    const QString ownExtension = QFileInfo(typed).suffix();
    if (!ownExtension.isEmpty() && TempHelper::getFileFormatWithExtension(ownExtension.toLower()) != FileTypeCode::Other)
        return typed;
    return typed + u'.' + item.extension();
}

QString freeFolderName(const QString& base, const QList<CLXDriveModelPtr>& rows, const CLXDriveModel* placeholder)
{
    auto taken = [&](const QString& name) {
        for (const auto& row : rows) {
            if (row && row.get() != placeholder && row->isFolder() && row->fileName() == name)
                return true;
        }
        return false;
    };
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + u' ' + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

QString cleanedName(const QString& typed)
{
    qsizetype first = 0;
    qsizetype last = typed.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(typed.at(first)))
        ++first;
    while (last > first && blank(typed.at(last - 1)))
        --last;
    QString name;
    name.reserve(last - first);
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = typed.at(i);
        const char16_t u = c.unicode();
        const bool control = u == 0 || u == 7 || (u >= 8 && u <= 13);
        if (!control && !QStringView(u"\\?/*|<>:\"").contains(c))
            name += c;
    }
    while (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

const QRegularExpression& forbiddenNameCharacters()
{
    static const QRegularExpression re(QStringLiteral(R"([\\/|<>*:?"])"));
    return re;
}

bool dropForbiddenCharacters(QLineEdit* field, const QString& text)
{
    if (!field || !text.contains(forbiddenNameCharacters()))
        return false;
    const int cursor = field->cursorPosition();
    const int before = int(text.left(cursor).count(forbiddenNameCharacters()));
    QString clean = text;
    clean.remove(forbiddenNameCharacters());
    field->setText(clean);
    field->setCursorPosition(cursor - before);
    return true;
}

} // namespace CLXFileOperations
