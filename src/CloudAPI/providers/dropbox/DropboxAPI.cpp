/*
 * Builds the arguments of each Dropbox call. API-host calls return a JSON map from
 * requestArgument. Content-host calls build a HeaderJSONObject, which
 * requestHeaderFieldValueDictionary writes as text into the argument header next to the bearer
 * token. The drive's root id "0" is turned into a different form for each call: "//" for a listing
 * or search, "/" for a delete or a copy or move source, and a leading "/" on destinations and
 * upload commits under the root. A move reuses the copy argument and only changes how the
 * destination is built.
 */
#include "CloudAPI/providers/dropbox/DropboxAPI.h"

#include "CloudAPI/providers/common/ProviderNames.h"
#include "core/Endpoints.h"

namespace {

// The drive's root id; kListRoot is the root as listing and search send it, and createFolder also
// takes it as a root parent.
const QString kRoot = QStringLiteral("0");
const QString kListRoot = QStringLiteral("//");
const QString kSlash = QStringLiteral("/");

// Matches "id:" anywhere in the value, not only at the start.
bool isIdPath(const QString& value)
{
    return value.contains(QLatin1String("id:"));
}

// A source path: the root is "/", anything else goes as it is.
QString sourcePath(const QString& value)
{
    // "0" becomes "/"; "/A/b.txt" or "id:..." pass through unchanged.
    return value == kRoot ? kSlash : value;
}

} // namespace

QString DropboxBaseAPI::apiHost()
{
    return Endpoints::dropboxApi();
}

QString DropboxBaseAPI::contentHost()
{
    return Endpoints::dropboxContent();
}

QMap<QString, QString> DropboxContentAPI::requestHeaderFieldValueDictionary() const
{
    QMap<QString, QString> headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accestoken},
                                   {QString::fromLatin1(kArgHeader), headerArgument().toString()}};
    // True unless a subclass overrides it; the thumbnail call returns false, so its request
    // carries no Content-Type.
    if (sendsOctetStream())
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    return headers;
}

// ---------------------------------------------------------------- API host

QVariant DropboxGetListAPI::requestArgument() const
{
    // The limit text goes through toInt, so a non-numeric limit is sent as 0.
    return QVariantMap{{QStringLiteral("path"), folderOrfileID() == kRoot ? kListRoot : folderOrfileID()},
                       {QStringLiteral("limit"), searchPageLimit.toInt()}};
}

QVariant DropboxGetListCursorAPI::requestArgument() const
{
    // The page token is sent as it came, as the cursor of the previous page.
    return QVariantMap{{QStringLiteral("cursor"), searchPageIndex}};
}

QVariant DropboxSearchAPI::requestArgument() const
{
    QVariantMap argument{{QStringLiteral("path"), kListRoot},
                         {QStringLiteral("query"), searchName},
                         {QStringLiteral("max_results"), searchPageLimit.toInt()}};
    // "start" is left out for an empty page index; "20" sends start 20, and non-numeric text sends
    // 0.
    if (!searchPageIndex.isEmpty())
        argument.insert(QStringLiteral("start"), searchPageIndex.toLongLong());
    return argument;
}

QVariant DropboxCreateFolderAPI::requestArgument() const
{
    const QString& parentPath = parent();
    // Parent "/A" with name "B" gives "/A/B"; an empty parent or "//" gives "/B".
    const QString path = parentPath.isEmpty() || parentPath == kListRoot ? kSlash + folderName
                                                                          : parentPath + kSlash + folderName;
    QVariantMap argument{{QStringLiteral("path"), path}};
    // Without the rename flag, "autorename" is left out of the argument altogether.
    if (isRenameFolder)
        argument.insert(QStringLiteral("autorename"), true);
    return argument;
}

QVariant DropboxDeleteItemAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("path"), sourcePath(folderOrfileID())}};
}

QString DropboxCopyItemAPI::fromPath() const
{
    return sourcePath(folderOrfileID());
}

QString DropboxCopyItemAPI::toPath() const
{
    // An id-based target is sent unchanged, whatever parent() holds.
    if (isIdPath(newParentIDOrPath))
        return newParentIDOrPath;
    // When the request's parent is the root "0", target "Docs" becomes "/Docs"; otherwise the
    // target goes as it is.
    return parent() == kRoot ? kSlash + newParentIDOrPath : newParentIDOrPath;
}

QVariant DropboxCopyItemAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("from_path"), fromPath()},
                       {QStringLiteral("to_path"), toPath()},
                       {QStringLiteral("autorename"), true}};
}

QString DropboxMoveToNewParentAPI::toPath() const
{
    // Only one trailing dot is removed: "/A/b." becomes "/A/b", and "/A/b.." becomes "/A/b.".
    QString path = DropboxCopyItemAPI::toPath();
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    return path;
}

// ---------------------------------------------------------------- content host

HeaderJSONObject DropboxGetFileThumbnailAPI::headerArgument() const
{
    // Only "jpg" is renamed to "jpeg"; every other extension is sent as the format unchanged.
    const QString format = fileExtension == QLatin1String("jpg") ? QStringLiteral("jpeg") : fileExtension;
    HeaderJSONObject argument;
    argument.add(QStringLiteral("path"), folderOrfileID())
        .add(QStringLiteral("format"), format)
        .add(QStringLiteral("size"), QStringLiteral("w%1h%1").arg(thumbnailSize))
        .add(QStringLiteral("mode"), QStringLiteral("strict"));
    return argument;
}

HeaderJSONObject DropboxUploadSessionStartAPI::headerArgument() const
{
    HeaderJSONObject argument;
    // "close" false keeps the session open for the appends that follow.
    argument.add(QStringLiteral("close"), false);
    return argument;
}

HeaderJSONObject DropboxUploadSessionAppendAPI::headerArgument() const
{
    HeaderJSONObject cursor;
    // The offset is uploadFileSize, the number of bytes the session already holds before this
    // chunk.
    cursor.add(QStringLiteral("session_id"), uploadSessionID).add(QStringLiteral("offset"), uploadFileSize);
    HeaderJSONObject argument;
    argument.add(QStringLiteral("cursor"), cursor).add(QStringLiteral("close"), false);
    return argument;
}

QString DropboxUploadSessionFinishAPI::commitPath() const
{
    // The file name is cleaned first; under the root "0" the path is "/name", otherwise it is
    // parent + "/" + name.
    const QString name = ProviderNames::cleanFileName(fileName);
    return parent() == kRoot ? kSlash + name : parent() + kSlash + name;
}

HeaderJSONObject DropboxUploadSessionFinishAPI::headerArgument() const
{
    HeaderJSONObject cursor;
    cursor.add(QStringLiteral("session_id"), uploadSessionID).add(QStringLiteral("offset"), uploadFileSize);
    HeaderJSONObject commit;
    commit.add(QStringLiteral("path"), commitPath());
    HeaderJSONObject argument;
    argument.add(QStringLiteral("cursor"), cursor).add(QStringLiteral("commit"), commit);
    return argument;
}
