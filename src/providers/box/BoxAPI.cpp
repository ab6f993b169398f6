#include "providers/box/BoxAPI.h"

#include "providers/common/ProviderNames.h"
#include "core/Endpoints.h"

#include <QUrl>

#include <algorithm>

namespace {

const QString kRoot = QStringLiteral("0");

QString orRoot(const QString& id)
{
    return id.isEmpty() ? kRoot : id;
}

// A page number as Box wants it: a decimal number, 0 for anything else.
qint64 number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

QString BoxBaseAPI::apiHost()
{
    return Endpoints::boxApi();
}

QString BoxBaseAPI::uploadHost()
{
    return Endpoints::boxUpload();
}

QString BoxBaseAPI::segment(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString BoxBaseAPI::itemPath(const QString& id, bool isFolder)
{
    return (isFolder ? QStringLiteral("folders/") : QStringLiteral("files/")) + segment(orRoot(id));
}

QString BoxBaseAPI::fieldList()
{
    return QStringLiteral("size,id,name,type,parent,created_at,modified_at");
}

QString BoxGetListAPI::requestUrl() const
{
    // Box pages hold at most 1000 items.
    const qint64 limit = number(searchPageLimit);
    // Pages by marker: Box refuses offsets past 10,000, markers go on to the end.
    return itemPath(folderOrfileID(), true) + QStringLiteral("/items?limit=") +
           QString::number(limit > 0 ? std::min<qint64>(limit, 1000) : 500) + QStringLiteral("&usemarker=true");
}

QVariant BoxGetListAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("fields"), fieldList()}};
}

QString BoxGetListCursorAPI::requestUrl() const
{
    return BoxGetListAPI::requestUrl() + QStringLiteral("&marker=") + segment(searchPageIndex);
}

QString BoxFolderDigestsAPI::requestUrl() const
{
    const QString first = BoxGetListAPI::requestUrl();
    return searchPageIndex.isEmpty() ? first : first + QStringLiteral("&marker=") + segment(searchPageIndex);
}

QVariant BoxFolderDigestsAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("fields"), fieldList() + QStringLiteral(",sha1")}};
}

QString BoxGetListItemAPI::requestUrl() const
{
    return itemPath(folderOrfileID(), false);
}

QString BoxGetFolderAPI::requestUrl() const
{
    const QString id = orRoot(folderOrfileID());
    return itemPath(id, isFolder() || id == kRoot);
}

QVariant BoxGetFolderAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("fields"), fieldList()}};
}

QString BoxGetFileThumbnailAPI::requestUrl() const
{
    const bool png = fileExtension == QLatin1String("png");
    // Box makes png thumbnails up to 256 pixels and refuses larger ones; jpg up to 320.
    const qint32 edge = std::clamp(thumbnailSize, 32, png ? kMaxPngEdge : kMaxEdge);
    return QStringLiteral("files/%1/thumbnail.%2?min_height=%3&min_width=%3")
        .arg(segment(folderOrfileID()), png ? QStringLiteral("png") : QStringLiteral("jpg"))
        .arg(edge);
}

QString BoxGetFileThumbnailAPI::formatFor(const QString& fileName)
{
    return ProviderNames::pathExtension(fileName).compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("png")
               : QStringLiteral("jpg");
}

qint32 BoxGetFileThumbnailAPI::edgeFor(const QString& sizeWord)
{
    if (sizeWord == QLatin1String("small"))
        return 64;
    if (sizeWord == QLatin1String("medium"))
        return 128;
    return kMaxEdge;
}

QString BoxSearchAPI::requestUrl() const
{
    const qint64 limit = number(searchPageLimit);
    return QStringLiteral("search?limit=%1&offset=%2")
        .arg(limit > 0 ? std::min<qint64>(limit, kMaxLimit) : kMaxLimit)
        .arg(number(searchPageIndex));
}

QVariant BoxSearchAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("query"), searchName}, {QStringLiteral("fields"), fieldList()}};
}

QVariant BoxCreateFolderAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), folderName},
                       {QStringLiteral("parent"), QVariantMap{{QStringLiteral("id"), orRoot(parent())}}}};
}

QVariant BoxReNameAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), ProviderNames::cleanFileName(newName)}};
}

QVariant BoxMoveToNewParentAPI::requestArgument() const
{
    QVariantMap body{{QStringLiteral("parent"), QVariantMap{{QStringLiteral("id"), orRoot(newParentIDOrPath)}}}};
    if (!newName.isEmpty())
        body.insert(QStringLiteral("name"), newName);
    return body;
}

QVariant BoxCopyItemAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("parent"), QVariantMap{{QStringLiteral("id"), orRoot(newParentIDOrPath)}}}};
}

QString BoxDeleteItemAPI::requestUrl() const
{
    const QString path = itemPath(folderOrfileID(), isFolder());
    return isFolder() ? path + QStringLiteral("?recursive=true") : path;
}

QMap<QString, QString> BoxDeleteItemAPI::requestHeaderFieldValueDictionary() const
{
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(accestoken)},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("If-Matchg"), QStringLiteral("a_unique_value")}};
}

QVariant BoxCreateSessionAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("folder_id"), orRoot(parent())},
                       {QStringLiteral("file_size"), qint64(uploadFileSize)},
                       {QStringLiteral("file_name"), ProviderNames::cleanFileName(fileName)}};
}

QString BoxUploadPartAPI::requestUrl() const
{
    return QStringLiteral("files/upload_sessions/") + segment(uploadSessionID);
}

QMap<QString, QString> BoxUploadPartAPI::requestHeaderFieldValueDictionary() const
{
    const BoxParts::Range range{qint64(uploadRangeStart), qint64(uploadRangeEnd)};
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(accestoken)},
            {QStringLiteral("Content-Range"), BoxParts::contentRange(range, qint64(uploadFileSize))},
            {QStringLiteral("Digest"), BoxParts::digest(sha1)},
            {QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}};
}

QString BoxCommitSessionAPI::requestUrl() const
{
    return QStringLiteral("files/upload_sessions/%1/commit").arg(segment(uploadSessionID));
}

QVariant BoxCommitSessionAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("parts"), parts}};
}

QMap<QString, QString> BoxCommitSessionAPI::requestHeaderFieldValueDictionary() const
{
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(accestoken)},
            {QStringLiteral("Digest"), BoxParts::digest(sha1)}};
}

QString BoxListPartsAPI::requestUrl() const
{
    return QStringLiteral("files/upload_sessions/%1/parts?limit=1000&offset=%2")
        .arg(segment(uploadSessionID))
        .arg(number(searchPageIndex));
}

QString BoxAbortSessionAPI::requestUrl() const
{
    return QStringLiteral("files/upload_sessions/") + segment(uploadSessionID);
}

QString BoxDownloadAPI::requestUrl() const
{
    return itemPath(folderOrfileID(), false) + QStringLiteral("/content");
}

namespace BoxParts {

qint64 count(qint64 fileSize, qint64 partSize)
{
    if (fileSize <= 0 || partSize <= 0)
        return 0;
    return (fileSize + partSize - 1) / partSize;
}

std::optional<Range> range(qint64 fileSize, qint64 partSize, qint64 index)
{
    if (index < 0 || index >= count(fileSize, partSize))
        return std::nullopt;
    const qint64 first = index * partSize;
    return Range{first, std::min(first + partSize, fileSize) - 1};
}

QString contentRange(const Range& range, qint64 fileSize)
{
    return QStringLiteral("bytes %1-%2/%3").arg(range.first).arg(range.last).arg(fileSize);
}

QString digest(const QByteArray& sha1)
{
    return QStringLiteral("sha=") + QString::fromLatin1(sha1.toBase64());
}

} // namespace BoxParts
