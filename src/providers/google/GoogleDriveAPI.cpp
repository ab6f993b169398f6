/*
 * Builds the request paths, query arguments, JSON bodies and headers for each Google Drive API
 * call, along with shared helpers on the base class. The helpers map the drive's root id "0" to
 * the service alias "root", escape text placed inside a quoted "q" expression, and decide which
 * absolute addresses may receive the bearer token. Listing, search and item calls give paths
 * relative to the API host. Thumbnail and session-chunk calls return absolute addresses supplied
 * by their caller, since their base URL is empty.
 */
#include "providers/google/GoogleDriveAPI.h"

#include "providers/common/ProviderNames.h"
#include "core/Endpoints.h"

#include <QUrl>

// The field mask every listing and search reply is limited to; nextPageToken must stay in it or
// paging stops after the first page.
const QString GoogleDriveBaseAPI::kListFields = QStringLiteral(
    "kind,nextPageToken,files(mimeType,id,kind,name,webViewLink,thumbnailLink,trashed,size,parents,modifiedTime,"
    "createdTime)");
const QString GoogleDriveBaseAPI::kFolderMimeType = QStringLiteral("application/vnd.google-apps.folder");

QString GoogleDriveBaseAPI::apiHost()
{
    return Endpoints::googleApi();
}

QString GoogleDriveBaseAPI::serviceID(const QString& id)
{
    return id == QLatin1String("0") ? QStringLiteral("root") : id;
}

bool GoogleDriveBaseAPI::thumbnailTokenAllowed(const QUrl& link)
{
    // A link that is invalid, has no host, or carries user info in its authority is refused before
    // any host is compared.
    if (!link.isValid() || link.host().isEmpty() || !link.userInfo().isEmpty())
        return false;
    // The configured API host is checked first, so a plain-http local emulator configured as that
    // host still passes the https-only rule below.
    if (isApiHostUrl(link.toString()))
        return true;
    if (link.scheme() != QLatin1String("https") || link.port(443) != 443)
        return false;
    const QString host = link.host().toLower();
    // The subdomain test needs the leading dot: "notgoogleusercontent.com" neither equals nor ends
    // with ".googleusercontent.com", so it is refused.
    return host == QLatin1String("googleusercontent.com") || host.endsWith(QLatin1String(".googleusercontent.com")) ||
           host == QLatin1String("docs.google.com") || host == QLatin1String("drive.google.com") ||
           host == QLatin1String("www.googleapis.com");
}

bool GoogleDriveBaseAPI::isApiHostUrl(const QString& url)
{
    const QUrl candidate(url);
    const QUrl api(apiHost());
    if (!candidate.isValid() || candidate.host().isEmpty())
        return false;
    // Over https, except when the API host itself is a plain local emulator.
    if (candidate.scheme() != QLatin1String("https") &&
        !(candidate.scheme() == QLatin1String("http") && api.scheme() == QLatin1String("http")))
        return false;
    return candidate.scheme() == api.scheme() && candidate.host().compare(api.host(), Qt::CaseInsensitive) == 0 &&
           candidate.port(candidate.scheme() == QLatin1String("https") ? 443 : 80) ==
               api.port(api.scheme() == QLatin1String("https") ? 443 : 80);
}

QString GoogleDriveBaseAPI::escapeQueryText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Each backslash or quote gets a backslash before it, e.g. O'Brien becomes O\'Brien, so the
    // text cannot close the quoted literal early.
    for (const QChar c : text) {
        if (c == u'\\' || c == u'\'')
            out += u'\\';
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------- listing and search

QString GoogleDriveGetListAPI::requestUrl() const
{
    return QStringLiteral("drive/v3/files?pageSize=%1").arg(searchPageLimit);
}

QVariant GoogleDriveGetListAPI::requestArgument() const
{
    return QVariantMap{
        {QStringLiteral("q"), QStringLiteral("'%1' in parents and trashed != true")
                                  .arg(escapeQueryText(serviceID(folderOrfileID())))},
        {QStringLiteral("fields"), kListFields}};
}

QString GoogleDriveGetListCursorAPI::requestUrl() const
{
    // The page token is percent-encoded so any reserved characters it holds stay inside the
    // pageToken value.
    return QStringLiteral("drive/v3/files?pageSize=%1&pageToken=%2")
        .arg(searchPageLimit, QString::fromLatin1(QUrl::toPercentEncoding(searchPageIndex)));
}

QString GoogleDriveSearchAPI::requestUrl() const
{
    // One class serves both the first search page and later ones, choosing the URL by whether a
    // page token was given.
    if (!searchPageIndex.isEmpty())
        return QStringLiteral("drive/v3/files?pageSize=%1&pageToken=%2")
            .arg(searchPageLimit, QString::fromLatin1(QUrl::toPercentEncoding(searchPageIndex)));
    return QStringLiteral("drive/v3/files?pageSize=%1").arg(searchPageLimit);
}

QVariant GoogleDriveSearchAPI::requestArgument() const
{
    return QVariantMap{
        {QStringLiteral("q"),
         QStringLiteral("name contains '%1' and trashed != true").arg(escapeQueryText(searchName))},
        {QStringLiteral("fields"), kListFields}};
}

QString GoogleDriveGetFolderAPI::requestUrl() const
{
    // The root's record is fetched under the "root" alias.
    return QStringLiteral("drive/v3/files/%1").arg(serviceID(folderOrfileID()));
}

QString GoogleDriveExportAPI::requestUrl() const
{
    // Both parts are percent-encoded; an export type such as "application/pdf" becomes
    // "application%2Fpdf".
    return QStringLiteral("drive/v3/files/%1/export?mimeType=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(folderOrfileID())),
             QString::fromLatin1(QUrl::toPercentEncoding(newParentIDOrPath)));
}

QVariant GoogleDriveGetFolderAPI::requestArgument() const
{
    return QVariantMap{
        {QStringLiteral("fields"), folderOrfileID() == QLatin1String("0") ? kListFields : QStringLiteral("*")}};
}

QString GoogleDriveGetFileThumbnailAPI::requestUrl() const
{
    // The absolute thumbnail address is the caller's scheme-and-host part followed by its
    // path-and-query part.
    return folderOrfileID() + newParentIDOrPath;
}

QMap<QString, QString> GoogleDriveGetFileThumbnailAPI::requestHeaderFieldValueDictionary() const
{
    // No Authorization header is sent unless the caller set sendsToken and a token exists.
    if (!sendsToken || accestoken.isEmpty())
        return {};
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accestoken}};
}

// ---------------------------------------------------------------- item operations

QVariant GoogleDriveCreateFolderAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), folderName},
                       {QStringLiteral("mimeType"), kFolderMimeType},
                       {QStringLiteral("parents"), QVariantList{serviceID(parent())}}};
}

QString GoogleDriveReNameAPI::requestUrl() const
{
    return QStringLiteral("drive/v3/files/%1").arg(folderOrfileID());
}

QVariant GoogleDriveReNameAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), ProviderNames::cleanFileName(newName)}};
}

QString GoogleDriveDeleteItemAPI::requestUrl() const
{
    return QStringLiteral("drive/v3/files/%1").arg(folderOrfileID());
}

QString GoogleDriveCopyItemAPI::requestUrl() const
{
    return QStringLiteral("drive/v3/files/%1/copy").arg(folderOrfileID());
}

QVariant GoogleDriveCopyItemAPI::requestArgument() const
{
    // A target of "0" copies into the root, and without a fileName the service picks the copy's
    // name.
    QVariantMap argument{{QStringLiteral("parents"), QVariantList{serviceID(newParentIDOrPath)}}};
    if (!fileName.isEmpty())
        argument.insert(QStringLiteral("name"), fileName);
    return argument;
}

QString GoogleDriveMoveToNewParentAPI::requestUrl() const
{
    // The new and the current parent both pass through serviceID, so moves into or out of the root
    // use "root".
    return QStringLiteral("drive/v3/files/%1?addParents=%2&removeParents=%3")
        .arg(folderOrfileID(), serviceID(newParentIDOrPath), serviceID(parent()));
}

// ---------------------------------------------------------------- upload

QVariant GoogleDriveUploadAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), fileName},
                       {QStringLiteral("parents"), QVariantList{serviceID(parent())}}};
}

QMap<QString, QString> GoogleDriveUploadAPITwo::requestHeaderFieldValueDictionary() const
{
    if (statusQuery || uploadFileSize == 0)
        return {{QStringLiteral("Content-Range"), QStringLiteral("bytes */%1").arg(uploadFileSize)}};
    return {{QStringLiteral("Content-Range"),
             QStringLiteral("bytes %1-%2/%3").arg(uploadRangeStart).arg(uploadRangeEnd).arg(uploadFileSize)}};
}
