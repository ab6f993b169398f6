/*
 * Builds the Graph addresses and bodies for each call class declared in OneDriveAPI.h and the rule
 * for which addresses may carry the token. Every path comes from graphHost plus a relative
 * address; ids, names and page sizes pass through segment, and the "0"/empty root id becomes
 * Graph's "root" form through itemSegment or an equivalent inline test. Bodies are QVariantMaps
 * that the base class serializes, and the conflict key is shared between folder creation, upload
 * sessions and single PUT uploads.
 */
#include "providers/onedrive/OneDriveAPI.h"

#include "providers/common/ProviderNames.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "core/Endpoints.h"

#include <QUrl>

namespace {

const QString kRoot = QStringLiteral("0");
const QString kConflict = QStringLiteral("@microsoft.graph.conflictBehavior");

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// A destination folder by its id, the form Graph documents ("0" is the root, whose real
// id the drive looks up first).
QVariantMap parentReference(const QString& target)
{
    if (target.isEmpty() || target == kRoot)
        return {{QStringLiteral("id"), QStringLiteral("root")}};
    return {{QStringLiteral("id"), target}};
}

} // namespace

QString OneDriveBaseAPI::graphHost()
{
    return Endpoints::graphApi();
}

bool OneDriveBaseAPI::isGraphAddress(const QString& url)
{
    // StrictMode rejects malformed text instead of repairing it, so an address that cannot be
    // parsed as given is never treated as Graph.
    const QUrl address(url, QUrl::StrictMode);
    const QUrl graph(graphHost());
    // Scheme and host compare case-insensitively, ports compare after defaulting, and the path
    // must begin with the Graph path (for example "/v1.0").
    return address.isValid() && address.scheme().compare(graph.scheme(), Qt::CaseInsensitive) == 0 &&
           address.host().compare(graph.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(address) == defaultPort(graph) && address.path().startsWith(graph.path());
}

QString OneDriveBaseAPI::segment(const QString& text)
{
    // toPercentEncoding leaves only unreserved ASCII letters, digits and "-._~", so "/" is encoded
    // too and an id cannot add a path level; "a b#" becomes "a%20b%23". The result is pure ASCII,
    // so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString OneDriveBaseAPI::itemSegment(const QString& id)
{
    return id.isEmpty() || id == kRoot ? QStringLiteral("root") : segment(id);
}

QString OneDriveBaseAPI::searchLiteral(const QString& words)
{
    // Quotes are doubled before encoding, since afterwards no "'" is left to find: "it's" becomes
    // "it''s", then "it%27%27s".
    QString doubled = words;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return segment(doubled);
}

bool OneDrivePreAuthenticatedAPI::isUsableAddress(const QString& url)
{
    const QUrl address(url, QUrl::StrictMode);
    // A host is required, and the rest of the decision is left to
    // TransferPaths::bearerTokenAllowedFor.
    return address.isValid() && !address.host().isEmpty() && TransferPaths::bearerTokenAllowedFor(address);
}

QString OneDGetListAPI::requestUrl() const
{
    const QString folder = folderOrfileID();
    const QString base = folder.isEmpty() || folder == kRoot ? QStringLiteral("me/drive/root/children")
                                                             : QStringLiteral("me/drive/items/%1/children").arg(segment(folder));
    // With folder "0" and limit "50" this gives "me/drive/root/children?$top=50".
    return base + QStringLiteral("?$top=") + segment(searchPageLimit);
}

QString OneDGetFolderAPI::requestUrl() const
{
    const QString item = folderOrfileID();
    return item.isEmpty() || item == kRoot ? QStringLiteral("me/drive/root")
                                           : QStringLiteral("me/drive/items/") + segment(item);
}

QString OneDSearchAPI::requestUrl() const
{
    // With "it's" and limit "20": "me/drive/root/search(q='it%27%27s')?$top=20".
    return QStringLiteral("me/drive/root/search(q='%1')?$top=%2").arg(searchLiteral(searchName), segment(searchPageLimit));
}

QString OneDGetFileThumbnailAPI::cropName(qint32 edge)
{
    // An edge of 176 gives "c176x176_crop".
    return QStringLiteral("c%1x%1_crop").arg(edge);
}

QString OneDGetFileThumbnailAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/%1/thumbnails?select=%2").arg(segment(folderOrfileID()), cropName(thumbnailSize));
}

QString OneDCreateFolderAPI::requestUrl() const
{
    // Parent "0" or empty gives "me/drive/root/children"; any other id gives
    // "me/drive/items/<encoded id>/children".
    return QStringLiteral("me/drive/%1/children")
        .arg(parent().isEmpty() || parent() == kRoot ? QStringLiteral("root") : QStringLiteral("items/") + segment(parent()));
}

QVariant OneDCreateFolderAPI::requestArgument() const
{
    QVariantMap body{{QStringLiteral("name"), folderName}, {QStringLiteral("folder"), QVariantMap()}};
    // The conflict key is only added on request; without it the body leaves clash handling to the
    // service.
    if (isRenameFolder)
        body.insert(kConflict, QStringLiteral("rename"));
    return body;
}

QString OneDReNameAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/") + segment(folderOrfileID());
}

QVariant OneDReNameAPI::requestArgument() const
{
    // Unlike folder creation, a rename sends the name through ProviderNames::cleanFileName first.
    return QVariantMap{{QStringLiteral("name"), ProviderNames::cleanFileName(newName)}};
}

QString OneDMoveToNewParentAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/") + segment(folderOrfileID());
}

QVariant OneDMoveToNewParentAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("parentReference"), parentReference(newParentIDOrPath)}};
}

QString OneDCopyItemAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/%1/copy").arg(segment(folderOrfileID()));
}

QVariant OneDCopyItemAPI::requestArgument() const
{
    QVariantMap reference = parentReference(newParentIDOrPath);
    // A driveId is only added when a target drive was given; otherwise the reference names just
    // the folder.
    if (!newParentDriveIDOrPath.isEmpty())
        reference.insert(QStringLiteral("driveId"), newParentDriveIDOrPath);
    return QVariantMap{{QStringLiteral("parentReference"), reference}};
}

QString OneDDeleteItemAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/") + segment(folderOrfileID());
}

QString OneDCreateSessionAPI::requestUrl() const
{
    // Parent and file name form a path below the parent item; the name is cleaned and then encoded
    // as one segment.
    return QStringLiteral("me/drive/items/%1:/%2:/createUploadSession")
        .arg(itemSegment(parent()), segment(ProviderNames::cleanFileName(fileName)));
}

QVariant OneDCreateSessionAPI::requestArgument() const
{
    QVariantMap item{{kConflict, QStringLiteral("rename")}};
    // The size lets a drive without room refuse the session (507) before any byte goes.
    if (uploadFileSize > 0)
        item.insert(QStringLiteral("fileSize"), qint64(uploadFileSize));
    return QVariantMap{{QStringLiteral("item"), item}};
}

QMap<QString, QString> OneDUploadSessionAPI::requestHeaderFieldValueDictionary() const
{
    // Content-Range ends are inclusive, so the first 10 MiB fragment of a 25 MiB file reads "bytes
    // 0-10485759/26214400".
    return {{QStringLiteral("Content-Range"),
             QStringLiteral("bytes %1-%2/%3").arg(uploadRangeStart).arg(uploadRangeEnd).arg(uploadFileSize)}};
}

QString OneDUploadAPI::requestUrl() const
{
    // The conflict behaviour travels as a query parameter here because the body is the raw file
    // bytes.
    return QStringLiteral("me/drive/items/%1:/%2:/content?%3=rename")
        .arg(itemSegment(parent()), segment(ProviderNames::cleanFileName(fileName)), kConflict);
}

QString OneDGetItemByPathAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/%1:/%2")
        .arg(itemSegment(parent()), segment(ProviderNames::cleanFileName(fileName)));
}

QString OneDDownloadAPI::requestUrl() const
{
    return QStringLiteral("me/drive/items/%1/content").arg(segment(folderOrfileID()));
}

void OneDriveRefreshTokenAPI::initWithClientIDRedirectUriClientSecretRefreshToken(const QString& clientID,
                                                                                  const QString&, const QString&,
                                                                                  const QString& refreshToken)
{
    // The redirect address is no refresh parameter of the endpoint, and the secret stays home.
    m_clientID = clientID;
    m_refreshToken = refreshToken;
}

QString OneDriveRefreshTokenAPI::baseUrl() const
{
    return Endpoints::microsoftLogin();
}

QVariant OneDriveRefreshTokenAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("client_id"), m_clientID},
                       {QStringLiteral("refresh_token"), m_refreshToken},
                       {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}};
}
