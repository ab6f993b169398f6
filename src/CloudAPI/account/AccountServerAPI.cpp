/*
 * Builds each account-server request from BaseDriveAPI's fields: the base address (moved to https
 * unless it is loopback), the header set chosen by headerSet(), a path with ids percent-encoded as
 * single segments, and a QVariantMap body. Before a request is built, buildCustomUrlRequest checks
 * the raw values each class lists in pathValues(), so an id that cannot stand as one segment
 * yields an empty request instead of a wrong address. Bodies put optional keys in only when their
 * field is set, and the server-task bodies choose their schedule keys through runsAtOnce.
 */
#include "CloudAPI/account/AccountServerAPI.h"

#include "core/CredentialSafety.h"
#include "core/Endpoints.h"
#include "core/ProviderDescriptor.h"
#include "core/StringExtension.h"

#include <QVariantList>

namespace {

// The value is percent-encoded before it replaces %1, so an id with a slash cannot add a segment:
// driveID "a/b" in "drive/%1/top" gives "drive/a%2Fb/top".
QString withSegment(const QString& format, const QString& value)
{
    return format.arg(AccountServerAPI::pathSegment(value));
}

// The numbers go in unencoded, in order: limit 20 and page 3 in "history?limit=%1&page=%2" give
// "history?limit=20&page=3".
QString pagedPath(const char* format, qint32 limit, qint32 page)
{
    return QString::fromLatin1(format).arg(limit).arg(page);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared shape

QString AccountServerAPI::accountBaseUrl()
{
    // Every account request's base goes through secureBase, so the https move covers all classes
    // here.
    return secureBase(Endpoints::accountApiBase());
}

QString AccountServerAPI::secureBase(const QString& base)
{
    // Only an http scheme on a non-loopback host is changed. Port 80 is cleared so the https
    // default applies, while any other port, such as 8080, is kept with the new scheme. In every
    // other case the caller's string comes back untouched, not rebuilt through QUrl.
    QUrl url(base);
    if (url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host())) {
        url.setScheme(QStringLiteral("https"));
        if (url.port() == 80)
            url.setPort(-1);
        return url.toString();
    }
    return base;
}

bool AccountServerAPI::isLoopbackHost(const QString& host)
{
    return CredentialSafety::isLoopbackHost(host);
}

// An invalid address, or one without a host, is refused. https is accepted for any host, http only
// for loopback, and every other scheme is refused.
bool AccountServerAPI::isOpenableAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

// Non-ASCII text is UTF-8 encoded and then escaped, so the result is pure ASCII and fromLatin1
// loses nothing. For example, "a b/c" becomes "a%20b%2Fc". "." is unreserved and stays unescaped,
// which is why isUsableSegment must catch "." and "..".
QString AccountServerAPI::pathSegment(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// An empty value would leave an empty segment, as in "drive//top".
bool AccountServerAPI::isUsableSegment(const QString& value)
{
    // URL resolution would fold these into the neighbouring segments.
    return !value.isEmpty() && value != QLatin1String(".") && value != QLatin1String("..");
}

// Every instance answers with the same static, https-checked base.
QString AccountServerAPI::baseUrl() const
{
    return accountBaseUrl();
}

// The three common headers go on every request. "Authorization" is added only for the Account set,
// with the token appended to "Bearer " as it stands.
QMap<QString, QString> AccountServerAPI::requestHeaderFieldValueDictionary() const
{
    QMap<QString, QString> headers{
        {QStringLiteral("Client"), QString::fromLatin1(kClientName)},
        {QStringLiteral("Accept-Language"), acceptLanguage()},
        {QStringLiteral("accept"), QStringLiteral("application/json")},
    };
    // Sign-in classes override headerSet() to SignIn, which leaves the token out.
    if (headerSet() == HeaderSet::Account)
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + userLogintoken);
    return headers;
}

// std::nullopt lets the engine build the request normally. Classes that keep the default empty
// pathValues() always take that path.
std::optional<URLRequest> AccountServerAPI::buildCustomUrlRequest() const
{
    // The raw values are checked, not the encoded ones. Because encoding leaves "." and ".."
    // unchanged, either check would catch them. For example, RemoveDriveAPI with driveID ".."
    // returns an empty URLRequest.
    for (const QString& value : pathValues()) {
        if (!isUsableSegment(value))
            return URLRequest{};  // no address: the engine reports the request as failed
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Session

QVariant RegisterAPI::requestArgument() const
{
    // The server keeps the digest sign-up sends; sign-in sends the same digest.
    return QVariantMap{
        {QStringLiteral("email"), userEmail},
        {QStringLiteral("password"), StringExtension::csha1(userPassword)},
        {QStringLiteral("password_confirmation"), StringExtension::csha1(userConfirmPassword)},
    };
}

// The password is sent as the same StringExtension::csha1 digest that RegisterAPI sends. "code" is
// added only when a second-factor code was entered.
QVariant LoginAPI::requestArgument() const
{
    QVariantMap body{
        {QStringLiteral("email"), userEmail},
        {QStringLiteral("password"), StringExtension::csha1(userPassword)},
    };
    if (!userG2FCode.isEmpty())
        body.insert(QStringLiteral("code"), userG2FCode);
    return body;
}

// Carries only the code; being a sign-in class, it sends no Authorization header.
QVariant LoginCodeAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("code"), userLoginCode}};
}

// ---------------------------------------------------------------------------
// Linked drives

QVariant AutoLoginRedirectAPI::requestArgument() const
{
    // A POST body that carries the address to redirect to.
    return QVariantMap{{QStringLiteral("url"), userAutoLoginRedirectURL}};
}

// A word missing from the provider registry gives a null row and so false. A row that is present
// but not marked bindable also gives false.
bool AdditionalDriveAPI::isBindableService(const QString& serviceWord)
{
    const ProviderDescriptor* row = ProviderRegistry::find(serviceWord);
    return row && row->bindable;
}

// The path carries the service word, not a drive id.
QString AdditionalDriveAPI::requestUrl() const
{
    return withSegment(QStringLiteral("drive/bind/%1"), driveName);
}

// An unknown word becomes an empty value, which isUsableSegment rejects, so buildCustomUrlRequest
// returns an empty request and nothing is sent.
QStringList AdditionalDriveAPI::pathValues() const
{
    // A word outside the known services is not sent at all.
    return {isBindableService(driveName) ? driveName : QString()};
}

// Uses the same segment as RenameDriveAPI; DELETE versus PATCH tells the server which action is
// meant.
QString RemoveDriveAPI::requestUrl() const
{
    return withSegment(QStringLiteral("drive/%1"), driveID);
}

QString RenameDriveAPI::requestUrl() const
{
    return withSegment(QStringLiteral("drive/%1/rename"), driveID);
}

QVariant RenameDriveAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), driveNewName}};
}

QString TopIndexAPI::requestUrl() const
{
    return withSegment(QStringLiteral("drive/%1/top"), driveID);
}

QString RefreshTokenAPI::requestUrl() const
{
    return withSegment(QStringLiteral("drive/%1/refresh"), driveID);
}

// "file" is present only when the file array is not empty; the title and description are always
// sent.
QVariant SendLogAPI::requestArgument() const
{
    QVariantMap body{
        {QStringLiteral("title"), sendLogTitle},
        {QStringLiteral("description"), sendLogDescription},
    };
    if (!sendLogFileArray.isEmpty())
        body.insert(QStringLiteral("file"), QVariant(sendLogFileArray));
    return body;
}

// ---------------------------------------------------------------------------
// History and favourites

QVariant AccountItemBodyAPI::requestArgument() const
{
    // Shared by AdditionalHistoryAPI and AdditionalCollectionAPI. "is_folder" goes as a bool, and
    // "album_id" only when it is set.
    QVariantMap body{
        {QStringLiteral("path_id"), folderOrfileID()},
        {QStringLiteral("is_folder"), isFolder()},
    };
    if (!albumID.isEmpty())
        body.insert(QStringLiteral("album_id"), albumID);
    return body;
}

// Adding names the drive in the path and the item in the body, while removing puts the collection
// id in the same "history/%1" shape.
QString AdditionalHistoryAPI::requestUrl() const
{
    return withSegment(QStringLiteral("history/%1"), driveID);
}

QString GetHistoryListsAPI::requestUrl() const
{
    // Listing sends no id, so pathValues() stays empty and nothing is checked before sending.
    return pagedPath("history?limit=%1&page=%2", pageLimit, pageIndex);
}

QString RemoveHistoryAPI::requestUrl() const
{
    return withSegment(QStringLiteral("history/%1"), collectionID());
}

QString AdditionalCollectionAPI::requestUrl() const
{
    return withSegment(QStringLiteral("favorite/%1"), driveID);
}

QString GetCollectionListsAPI::requestUrl() const
{
    return pagedPath("favorite?limit=%1&page=%2", pageLimit, pageIndex);
}

QString RemoveCollectionAPI::requestUrl() const
{
    return withSegment(QStringLiteral("favorite/%1"), collectionID());
}

// ---------------------------------------------------------------------------
// Share links and starred shares

QString AdditionalShareAPI::requestUrl() const
{
    return withSegment(QStringLiteral("share_file/%1"), driveID);
}

// "public" is always sent. A maxDownload of 0 leaves "max_download" out, and an empty expiry or
// album id leaves its key out.
QVariant AdditionalShareAPI::requestArgument() const
{
    QVariantMap body{
        {QStringLiteral("path_id"), folderOrfileID()},
        {QStringLiteral("is_folder"), isFolder()},
        {QStringLiteral("public"), isPublicShare},
    };
    if (maxDownload != 0)
        body.insert(QStringLiteral("max_download"), maxDownload);
    if (!shareExpireAt.isEmpty())
        body.insert(QStringLiteral("expire_at"), shareExpireAt);
    if (!albumID.isEmpty())
        body.insert(QStringLiteral("album_id"), albumID);
    return body;
}

// The segment is the share id, taken from folderOrfileID().
QString ModifyShareAPI::requestUrl() const
{
    return withSegment(QStringLiteral("share_file/%1"), folderOrfileID());
}

// The expiry has three cases. When keepsExpiry is true, the key is left out. When it is false and
// the expiry is empty, "max" is sent. When it is false and the expiry is set, such as "7", that
// value is sent.
QVariant ModifyShareAPI::requestArgument() const
{
    QVariantMap body{{QStringLiteral("public"), isPublicShare}};
    if (!keepsExpiry)
        body.insert(QStringLiteral("expire_at"), shareExpireAt.isEmpty() ? QStringLiteral("max") : shareExpireAt);
    if (maxDownload != 0)
        body.insert(QStringLiteral("max_download"), maxDownload);
    if (!albumID.isEmpty())
        body.insert(QStringLiteral("album_id"), albumID);
    return body;
}

QString RemoveShareAPI::requestUrl() const
{
    return withSegment(QStringLiteral("share_file/%1"), shareID());
}

QString GetShareListAPI::requestUrl() const
{
    return pagedPath("share_file/list?limit=%1&page=%2", pageLimit, pageIndex);
}

QString SendEmailShareAPI::requestUrl() const
{
    return withSegment(QStringLiteral("share_file/email/%1"), shareID());
}

// Only the first ten entries are kept. Twelve addresses give the first ten joined with ',', an
// empty list gives an empty string, and there is no trimming or de-duplication.
QString SendEmailShareAPI::joinedEmails(const QStringList& emails)
{
    return QStringList(emails.mid(0, 10)).join(QLatin1Char(','));
}

QVariant SendEmailShareAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("email"), joinedEmails(emailArray)}};
}

QString AdditionalCollectionShareAPI::requestUrl() const
{
    return withSegment(QStringLiteral("share_favorite/%1"), shareID());
}

QString RemoveCollectionShareAPI::requestUrl() const
{
    return withSegment(QStringLiteral("share_favorite/%1"), collectionShareID());
}

QString GetCollectionShareListAPI::requestUrl() const
{
    return pagedPath("share_favorite/list?limit=%1&page=%2", pageLimit, pageIndex);
}

// ---------------------------------------------------------------------------
// File-change reports

QString FileSyncDataAPI::requestUrl() const
{
    return withSegment(QStringLiteral("synchronize/%1"), driveID);
}

// FileSyncDataCheckAPI inherits this body, the PATCH method and the driveID check, and changes
// only the path.
QVariant FileSyncDataAPI::requestArgument() const
{
    return QVariantMap{
        {QStringLiteral("path_id"), folderOrfileID()},
        {QStringLiteral("is_folder"), isFolder()},
    };
}

QString FileSyncDataCheckAPI::requestUrl() const
{
    return withSegment(QStringLiteral("check/%1"), driveID);
}

// ---------------------------------------------------------------------------
// Server sync tasks

namespace {

// A one-way task that runs at once carries no schedule.
bool runsAtOnce(const BaseDriveAPI& request)
{
    // All three conditions must hold, so a custom task or any other frequency keeps its schedule.
    return request.offlineType == QLatin1String("one-way") && request.offlineFrequency == QLatin1String("once") &&
           !request.isCustomOfflineTask;
}

} // namespace

// Name, drives, paths, type, channel and notice are always sent. Mode, scope and conflict are sent
// only for "one-way". A one-way, non-custom, "once" task is sent without "frequency" and
// "execute_time".
QVariant CreateOfflineTaskAPI::requestArgument() const
{
    QVariantMap body{
        {QStringLiteral("name"), offlineName},
        {QStringLiteral("source_drive_id"), driveID},
        {QStringLiteral("target_drive_id"), targetDriveID},
        {QStringLiteral("source_path"), sourceFolderOrFileID},
        {QStringLiteral("target_path"), targetFolderOrFileID},
        {QStringLiteral("type"), offlineType},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("notice"), notice},
    };
    const bool oneWay = offlineType == QLatin1String("one-way");
    if (oneWay) {
        body.insert(QStringLiteral("mode"), offlineMode);
        body.insert(QStringLiteral("scope"), offlineScope);
        body.insert(QStringLiteral("conflict"), offlineConflict);
    }
    // runsAtOnce already requires "one-way", so this condition is the same as !runsAtOnce(*this).
    if (!oneWay || !runsAtOnce(*this)) {
        body.insert(QStringLiteral("frequency"), offlineFrequency);
        body.insert(QStringLiteral("execute_time"), offlineExecuteTime);
    }
    return body;
}

QString ModifyOfflineTaskAPI::requestUrl() const
{
    return withSegment(QStringLiteral("task/%1"), offlineTaskID);
}

// Unlike creation, mode, scope and conflict are sent whatever the type; only the schedule keys
// depend on runsAtOnce.
QVariant ModifyOfflineTaskAPI::requestArgument() const
{
    QVariantMap body{
        {QStringLiteral("name"), offlineName},
        {QStringLiteral("type"), offlineType},
        {QStringLiteral("mode"), offlineMode},
        {QStringLiteral("scope"), offlineScope},
        {QStringLiteral("conflict"), offlineConflict},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("notice"), notice},
    };
    if (!runsAtOnce(*this)) {
        body.insert(QStringLiteral("frequency"), offlineFrequency);
        body.insert(QStringLiteral("execute_time"), offlineExecuteTime);
    }
    return body;
}

// Cancelling is a PATCH on a sub-path, while removal is a DELETE on the task itself.
QString CancelOfflineTaskAPI::requestUrl() const
{
    return withSegment(QStringLiteral("task/%1/cancel"), offlineTaskID);
}

QString RemoveOfflineTaskAPI::requestUrl() const
{
    return withSegment(QStringLiteral("task/%1"), offlineTaskID);
}
