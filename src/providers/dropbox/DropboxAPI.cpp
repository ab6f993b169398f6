/*
 * Turns the drive's folder and item references into Dropbox request arguments. The helpers read
 * "", "0", "/" and "//" as the root, and keep "id:" references as they are. API-host requests send
 * their argument as a JSON body. Content-host requests send it in the kArgHeader header with the
 * bearer token, adding an octet-stream content type when they carry bytes. An upload session has
 * three steps: start opens the session, each append names the session and its offset, and finish
 * also names the commit path.
 */
#include "providers/dropbox/DropboxAPI.h"

#include "providers/common/ProviderNames.h"
#include "core/Endpoints.h"

namespace {

// The drive's own name for the root; Dropbox never receives it as it is.
const QString kRoot = QStringLiteral("0");
const QString kSlash = QStringLiteral("/");

// A source path: the root is "/", anything else goes as it is.
QString sourcePath(const QString& value)
{
    return value == kRoot ? kSlash : value;
}

QString withoutTrailingSlashes(QString path)
{
    // The size check keeps a lone "/". For example, "/A//" becomes "/A", while "/" stays "/".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

bool DropboxPaths::isRoot(const QString& value)
{
    // Accepts all four spellings of the root, so callers may pass any of them.
    return value.isEmpty() || value == kRoot || value == kSlash || value == QLatin1String("//");
}

bool DropboxPaths::isIdReference(const QString& value)
{
    return value.startsWith(QLatin1String("id:"));
}

QString DropboxPaths::folderArgument(const QString& folder)
{
    // Dropbox's list arguments name the root with an empty path. For example, "0" gives "", and
    // "/A/" gives "/A".
    return isRoot(folder) ? QString(QLatin1String("")) : withoutTrailingSlashes(folder);
}

QString DropboxPaths::join(const QString& parent, const QString& name)
{
    // Examples: join("0", "b.txt") gives "/b.txt", and join("/A/", "b.txt") gives "/A/b.txt".
    return isRoot(parent) ? kSlash + name : withoutTrailingSlashes(parent) + kSlash + name;
}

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
    // Content-host calls carry their JSON argument in this header rather than in the body.
    QMap<QString, QString> headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accestoken},
                                   {QString::fromLatin1(kArgHeader), headerArgument().toString()}};
    // Only requests that send file bytes, such as upload chunks, add this type.
    if (sendsOctetStream())
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    return headers;
}

// ---------------------------------------------------------------- API host

QVariant DropboxGetListAPI::requestArgument() const
{
    // The page limit is sent as a number; a limit that is not numeric becomes 0 through toInt.
    return QVariantMap{{QStringLiteral("path"), DropboxPaths::folderArgument(folderOrfileID())},
                       {QStringLiteral("limit"), searchPageLimit.toInt()}};
}

QVariant DropboxGetListCursorAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("cursor"), searchPageIndex}};
}

QVariant DropboxSearchAPI::requestArgument() const
{
    // The scope is always the root (an empty path), so a search covers the whole account.
    const QVariantMap options{{QStringLiteral("path"), DropboxPaths::folderArgument(kRoot)},
                              {QStringLiteral("max_results"), searchPageLimit.toInt()}};
    return QVariantMap{{QStringLiteral("query"), searchName}, {QStringLiteral("options"), options}};
}

QVariant DropboxSearchContinueAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("cursor"), searchPageIndex}};
}

bool DropboxBaseAPI::isSafeToRepeat() const
{
    static const QStringList repeatable = {
        QStringLiteral("2/users/get_current_account"),     QStringLiteral("2/users/get_space_usage"),
        QStringLiteral("2/files/list_folder"),             QStringLiteral("2/files/list_folder/continue"),
        QStringLiteral("2/files/search_v2"),               QStringLiteral("2/files/search/continue_v2"),
        QStringLiteral("2/files/get_metadata"),            QStringLiteral("2/files/get_thumbnail"),
        QStringLiteral("2/files/get_thumbnail_v2"),        QStringLiteral("2/files/get_temporary_link"),
        QStringLiteral("2/files/download"),                QStringLiteral("2/files/upload_session/start"),
        QStringLiteral("2/files/upload_session/append_v2"), QStringLiteral("2/files/upload_session/finish"),
    };
    // Matching is on the exact endpoint. Create-folder, delete, copy and move are absent from the
    // list, so they are never sent twice.
    return repeatable.contains(requestUrl());
}

QVariant DropboxGetMetadataAPI::requestArgument() const
{
    // The reference is sent unchanged, so this request works with either a path or an "id:"
    // reference.
    return QVariantMap{{QStringLiteral("path"), folderOrfileID()}};
}

QVariant DropboxCreateFolderAPI::requestArgument() const
{
    QVariantMap argument{{QStringLiteral("path"), DropboxPaths::join(parent(), folderName)}};
    // With autorename set, the service picks a free name instead of refusing a name that is taken.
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
    // Only an id reference itself, never a name that merely holds "id:".
    if (DropboxPaths::isIdReference(newParentIDOrPath))
        return newParentIDOrPath;
    // A target under the root gets a leading slash. For example, parent "0" with "A/b" gives
    // "/A/b"; any other parent keeps the value unchanged.
    return parent() == kRoot ? kSlash + newParentIDOrPath : newParentIDOrPath;
}

QVariant DropboxCopyItemAPI::requestArgument() const
{
    // Autorename makes an item that arrives on an existing name take a new name instead of
    // failing.
    return QVariantMap{{QStringLiteral("from_path"), fromPath()},
                       {QStringLiteral("to_path"), toPath()},
                       {QStringLiteral("autorename"), true}};
}

QString DropboxMoveToNewParentAPI::toPath() const
{
    QString path = DropboxCopyItemAPI::toPath();
    // A single trailing dot is dropped from the destination. For example, "/A/b." becomes "/A/b".
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    return path;
}

// ---------------------------------------------------------------- content host

HeaderJSONObject DropboxGetFileThumbnailAPI::headerArgument() const
{
    // The thumbnail is PNG only for a "png" extension; every other extension gets JPEG.
    const QString format = fileExtension == QLatin1String("png") ? QStringLiteral("png") : QStringLiteral("jpeg");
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
    // The session stays open so that appends can follow.
    argument.add(QStringLiteral("close"), false);
    return argument;
}

HeaderJSONObject DropboxUploadSessionAppendAPI::headerArgument() const
{
    HeaderJSONObject cursor;
    // The offset is the count of bytes already sent. The service checks it against its own count.
    cursor.add(QStringLiteral("session_id"), uploadSessionID).add(QStringLiteral("offset"), uploadFileSize);
    HeaderJSONObject argument;
    argument.add(QStringLiteral("cursor"), cursor).add(QStringLiteral("close"), false);
    return argument;
}

QString DropboxUploadSessionFinishAPI::commitPath() const
{
    // Example: parent "0" and name "b.txt" commit to "/b.txt", after the name has been cleaned.
    return DropboxPaths::join(parent(), ProviderNames::cleanFileName(fileName));
}

HeaderJSONObject DropboxUploadSessionFinishAPI::headerArgument() const
{
    HeaderJSONObject cursor;
    // The offset names the bytes already appended, so the service can place this last piece.
    cursor.add(QStringLiteral("session_id"), uploadSessionID).add(QStringLiteral("offset"), uploadFileSize);
    HeaderJSONObject commit;
    commit.add(QStringLiteral("path"), commitPath());
    HeaderJSONObject argument;
    argument.add(QStringLiteral("cursor"), cursor).add(QStringLiteral("commit"), commit);
    return argument;
}
