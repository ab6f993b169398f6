/*
 * Holds the shared base for cloud drive requests. The many init overloads only copy their
 * arguments into member fields, so a request is set up by calling one of them and then start().
 * start() picks an Accept-Language value and clears the per-run server-error flag before handing
 * over to CachedRequest::start. When a reply arrives, retryDelayForReply decides whether and how
 * long to wait before sending again, using m_retryPolicy, the method's repeatability and one
 * back-off setting shared by the whole process. settleReply then fixes up a delete that was
 * repeated after a server error. Free helpers parse Retry-After values and escape or classify
 * text.
 */
#include "CloudAPI/BaseDriveAPI.h"

#include "CloudAPI/RetryAfter.h"
#include "core/TempHelper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <mutex>

#include <spdlog/spdlog.h>

namespace {

// A function-local static is built on first use, so the lock exists before any caller needs it,
// whatever order statics are initialised in.
std::mutex& policyMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Holds the single back-off setting shared by every BaseDriveAPI in the process. It is read and
// written only while policyMutex() is held, through retryBackoff() and setRetryBackoff().
BaseDriveAPI::RetryBackoff& policyStorage()
{
    static BaseDriveAPI::RetryBackoff backoff;
    return backoff;
}

} // namespace

BaseDriveAPI::BaseDriveAPI() = default;
BaseDriveAPI::~BaseDriveAPI() = default;

// ---------------------------------------------------------------------------
// Initialisers

void BaseDriveAPI::initWithEmailWithPasswordWithConfirmPassword(const QString& email, const QString& password,
                                                                const QString& confirmPassword)
{
    // Each initialiser assigns only the fields it names. Fields left over from an earlier call on
    // the same object keep their values, because nothing here clears them.
    userEmail = email;
    userPassword = password;
    userConfirmPassword = confirmPassword;
}

void BaseDriveAPI::initWithEmail(const QString& email, const QString& password)
{
    userEmail = email;
    userPassword = password;
}

void BaseDriveAPI::initWithEmailWithPasswordWithGoogle2FCode(const QString& email, const QString& password,
                                                             const QString& google2FCode)
{
    userEmail = email;
    userPassword = password;
    userG2FCode = google2FCode;
}

// Overloads that take only a code or token leave the email and password fields as they were.
void BaseDriveAPI::initWithUserLoginCode(const QString& loginCode)
{
    userLoginCode = loginCode;
}

void BaseDriveAPI::initWithUserLoginToken(const QString& loginToken)
{
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithUserLoginTokenWithAutoLoginRedirectURL(const QString& loginToken,
                                                                  const QString& redirectURL)
{
    userLogintoken = loginToken;
    userAutoLoginRedirectURL = redirectURL;
}

void BaseDriveAPI::initWithUserLoginTokenWithDriveID(const QString& loginToken, const QString& id)
{
    userLogintoken = loginToken;
    driveID = id;
}

void BaseDriveAPI::initWithUserLoginTokenWithDriveName(const QString& loginToken, const QString& name)
{
    userLogintoken = loginToken;
    driveName = name;
}

// This overload fills driveNewName, not newName, which initWithNewName and the move-and-rename
// initialiser use.
void BaseDriveAPI::initWithUserLoginToken(const QString& loginToken, const QString& id, const QString& newName_)
{
    userLogintoken = loginToken;
    driveID = id;
    driveNewName = newName_;
}

// The page limit and index stay strings here, while initWithItemLimit stores its page values as
// qint32 in pageLimit/pageIndex.
void BaseDriveAPI::initWithUserLoginToken(const QString& loginToken, const QString& id, const QString& name,
                                          const QString& limit, const QString& index)
{
    userLogintoken = loginToken;
    driveID = id;
    searchName = name;
    searchPageLimit = limit;
    searchPageIndex = index;
}

void BaseDriveAPI::initWithSearchName(const QString& name, const QString& limit, const QString& index,
                                      const QString& accessToken)
{
    searchName = name;
    searchPageLimit = limit;
    searchPageIndex = index;
    // Every access-token initialiser writes the same accestoken field that
    // requestHeaderFieldValueDictionary puts into the Authorization header.
    accestoken = accessToken;
}

void BaseDriveAPI::initWithUserAccountID(const QString& accountID, const QString& accessToken)
{
    userAccountID = accountID;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemID(const QString& itemID, const QString& accessToken)
{
    m_folderOrfileID = itemID;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(const QString& itemID,
                                                                               const QString& extension,
                                                                               qint32 size,
                                                                               const QString& accessToken)
{
    m_folderOrfileID = itemID;
    fileExtension = extension;
    thumbnailSize = size;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(const QString& itemID,
                                                                               const QString& limit,
                                                                               const QString& index,
                                                                               const QString& accessToken)
{
    m_folderOrfileID = itemID;
    searchPageLimit = limit;
    searchPageIndex = index;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithTitle(const QString& title, const QString& description, const QStringList& fileArray,
                                 const QString& loginToken)
{
    sendLogTitle = title;
    sendLogDescription = description;
    sendLogFileArray = fileArray;
    userLogintoken = loginToken;
}

// The three initWithDriveID overloads share a prefix. The shorter ones leave maxDownload,
// shareExpireAt, isPublicShare and isResetPassword at their earlier values.
void BaseDriveAPI::initWithDriveID(const QString& id, const QString& fileOrFolderID, bool folder,
                                   const QString& album, const QString& loginToken)
{
    driveID = id;
    m_folderOrfileID = fileOrFolderID;
    m_isFolder = folder;
    albumID = album;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithDriveID(const QString& id, const QString& fileOrFolderID, bool folder, qint32 maximum,
                                   const QString& expireAt, bool publicShare, const QString& album,
                                   const QString& loginToken)
{
    driveID = id;
    m_folderOrfileID = fileOrFolderID;
    m_isFolder = folder;
    maxDownload = maximum;
    shareExpireAt = expireAt;
    isPublicShare = publicShare;
    albumID = album;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithDriveID(const QString& id, const QString& fileOrFolderID, bool folder, qint32 maximum,
                                   const QString& expireAt, bool publicShare, bool resetPassword,
                                   const QString& album, const QString& loginToken)
{
    driveID = id;
    m_folderOrfileID = fileOrFolderID;
    m_isFolder = folder;
    maxDownload = maximum;
    shareExpireAt = expireAt;
    isPublicShare = publicShare;
    isResetPassword = resetPassword;
    albumID = album;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithItemLimit(qint32 itemLimit, qint32 index, const QString& loginToken)
{
    pageLimit = itemLimit;
    pageIndex = index;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithCollectionID(const QString& id, const QString& fileOrFolderID, const QString& loginToken)
{
    m_collectionID = id;
    m_folderOrfileID = fileOrFolderID;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithShareID(const QString& id, const QString& loginToken)
{
    m_shareID = id;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithShareID(const QString& id, const QStringList& emails, const QString& loginToken)
{
    m_shareID = id;
    emailArray = emails;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithCollectionShareID(const QString& id, const QString& loginToken)
{
    m_collectionShareID = id;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithOfflineTaskID(const QString& id, const QString& loginToken)
{
    offlineTaskID = id;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithOfflineTaskName(const QString& name, const QString& sourceDriveID,
                                           const QString& targetDrive, const QVariantList& sources,
                                           const QString& target, const QString& type, const QString& mode,
                                           const QString& scope, const QString& conflict, const QString& frequency,
                                           const QString& executeTime, bool custom, const QString& channel_,
                                           bool notice_, const QString& loginToken)
{
    offlineName = name;
    driveID = sourceDriveID;
    targetDriveID = targetDrive;
    // Source items come as a QVariantList, so more than one source can be given for one offline
    // task.
    sourceFolderOrFileID = sources;
    targetFolderOrFileID = target;
    offlineType = type;
    offlineMode = mode;
    offlineScope = scope;
    offlineConflict = conflict;
    offlineFrequency = frequency;
    offlineExecuteTime = executeTime;
    isCustomOfflineTask = custom;
    channel = channel_;
    notice = notice_;
    userLogintoken = loginToken;
}

// This overload identifies an existing task by offlineTaskID, whereas the longer one sets source
// and target drives and items instead.
void BaseDriveAPI::initWithOfflineTaskName(const QString& name, const QString& id, const QString& type,
                                           const QString& mode, const QString& scope, const QString& conflict,
                                           const QString& frequency, const QString& executeTime, bool custom,
                                           const QString& channel_, bool notice_, const QString& loginToken)
{
    offlineName = name;
    offlineTaskID = id;
    offlineType = type;
    offlineMode = mode;
    offlineScope = scope;
    offlineConflict = conflict;
    offlineFrequency = frequency;
    offlineExecuteTime = executeTime;
    isCustomOfflineTask = custom;
    channel = channel_;
    notice = notice_;
    userLogintoken = loginToken;
}

void BaseDriveAPI::initWithItemIDCookieICloudDriveURL(const QString& itemID, const QVariantMap& cookies,
                                                      const QString& driveURL)
{
    m_folderOrfileID = itemID;
    cookie = cookies;
    iCloudDriveUrl = driveURL;
}

void BaseDriveAPI::initWithItemIDCookieICloudPhotoURL(const QString& accountID, const QVariantMap& cookies,
                                                      const QString& photoURL)
{
    dsid = accountID;
    cookie = cookies;
    // The photo service's address travels in the one service-address field.
    iCloudDriveUrl = photoURL;
}

void BaseDriveAPI::initWithDsid(const QString& accountID, const QVariantMap& cookies)
{
    dsid = accountID;
    cookie = cookies;
}

// The page token is kept as given, so an empty string is stored as an empty nextPageToken.
void BaseDriveAPI::initWithaccesstoken(const QString& accessToken, qint32 limit, const QString& pageToken)
{
    accestoken = accessToken;
    pageLimit = limit;
    nextPageToken = pageToken;
}

void BaseDriveAPI::initWithItemIDAccessTokenWithIsFolder(const QString& itemID, const QString& accessToken,
                                                         bool folder)
{
    m_folderOrfileID = itemID;
    accestoken = accessToken;
    m_isFolder = folder;
}

void BaseDriveAPI::initWithNewName(const QString& name, const QString& idOrPath, const QString& accessToken)
{
    newName = name;
    m_folderOrfileID = idOrPath;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemIDNewParentIDOrPathParentAccessToken(const QString& itemID,
                                                                    const QString& newParent,
                                                                    const QString& parent_,
                                                                    const QString& accessToken)
{
    m_folderOrfileID = itemID;
    newParentIDOrPath = newParent;
    m_parent = parent_;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemIDNewParentIDOrPathNewParentDriveIDAccessToken(const QString& itemID,
                                                                              const QString& newParent,
                                                                              const QString& newParentDrive,
                                                                              const QString& accessToken)
{
    m_folderOrfileID = itemID;
    newParentIDOrPath = newParent;
    newParentDriveIDOrPath = newParentDrive;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemIDNewParentIDOrPathNameAccessToken(const QString& itemID, const QString& newParent,
                                                                  const QString& name, const QString& accessToken)
{
    m_folderOrfileID = itemID;
    newParentIDOrPath = newParent;
    newName = name;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithFolderName(const QString& name, const QString& parent_, bool renameFolder,
                                      const QString& accessToken)
{
    folderName = name;
    m_parent = parent_;
    isRenameFolder = renameFolder;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithFileName(const QString& name, const QString& parent_, const QString& accessToken)
{
    fileName = name;
    m_parent = parent_;
    accestoken = accessToken;
}

// The offset argument is stored in uploadFileSize, the same field the other upload initialisers
// use for the total size.
void BaseDriveAPI::initWithFileNameParentUploadFileOffsetSessionIDAccessToken(const QString& name,
                                                                              const QString& parent_,
                                                                              const QString& uploadFile,
                                                                              quint64 offset,
                                                                              const QString& sessionID,
                                                                              const QString& accessToken)
{
    fileName = name;
    m_parent = parent_;
    uploadUrl = uploadFile;
    uploadFileSize = offset;
    uploadSessionID = sessionID;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithFileName(const QString& name, quint64 fileSize, const QString& parent_,
                                    const QString& accessToken)
{
    fileName = name;
    uploadFileSize = fileSize;
    m_parent = parent_;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithFileNameParentFileSizeFileStartFileEndAccessToken(const QString& name,
                                                                             const QString& parent_,
                                                                             quint64 fileSize, quint64 fileStart,
                                                                             quint64 fileEnd,
                                                                             const QString& accessToken)
{
    fileName = name;
    m_parent = parent_;
    uploadFileSize = fileSize;
    uploadRangeStart = fileStart;
    uploadRangeEnd = fileEnd;
    accestoken = accessToken;
}

// As in the overload above, the resume offset goes into uploadFileSize next to the session ID.
void BaseDriveAPI::initWithFileName(const QString& name, const QString& parent_, quint64 offset,
                                    const QString& sessionID, const QString& accessToken)
{
    fileName = name;
    m_parent = parent_;
    uploadFileSize = offset;
    uploadSessionID = sessionID;
    accestoken = accessToken;
}

// The range bounds are stored exactly as given; no check here ties fileStart, fileEnd and fileSize
// together.
void BaseDriveAPI::initWithFileSize(quint64 fileSize, quint64 fileStart, quint64 fileEnd,
                                    const QString& accessToken)
{
    uploadFileSize = fileSize;
    uploadRangeStart = fileStart;
    uploadRangeEnd = fileEnd;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithUploadUrl(const QString& url, quint64 fileSize, quint64 fileStart, quint64 fileEnd,
                                     const QString& accessToken)
{
    uploadUrl = url;
    uploadFileSize = fileSize;
    uploadRangeStart = fileStart;
    uploadRangeEnd = fileEnd;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithClientID(const QString& id, const QString& redirectUri, const QString& secret,
                                    const QString& token)
{
    clientID = id;
    redirect_uri = redirectUri;
    clientSecret = secret;
    refreshToken = token;
}

void BaseDriveAPI::initWithItemsID(const QStringList& itemsID, const QString& accessToken)
{
    multipleFilesOrFolder = itemsID;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemsAsyncJobID(const QString& asyncJobID, const QString& accessToken)
{
    multipleFilesOrFolderAsyncJobID = asyncJobID;
    accestoken = accessToken;
}

void BaseDriveAPI::initWithItemsID(const QStringList& itemsID, const QStringList& newParents, const QString& parent_,
                                   const QString& accessToken)
{
    multipleFilesOrFolder = itemsID;
    multipleNewFilesOrFolder = newParents;
    m_parent = parent_;
    accestoken = accessToken;
}

// ---------------------------------------------------------------------------
// Request contract

QMap<QString, QString> BaseDriveAPI::requestHeaderFieldValueDictionary() const
{
    // Sends the Authorization header as "Bearer " followed by the stored token. With no token set,
    // the value is just "Bearer ".
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accestoken}};
}

// Maps an app language code to an Accept-Language value. "en" and "es" both map to the en-US
// value, and any code not listed returns an empty string.
QString BaseDriveAPI::acceptLanguageForLanguageCode(const QString& code)
{
    if (code == QLatin1String("en") || code == QLatin1String("es"))
        return QStringLiteral("en-US,en;q=0.9");
    if (code == QLatin1String("ja"))
        return QStringLiteral("ja-JP,ja;q=0.9");
    if (code == QLatin1String("fr"))
        return QStringLiteral("fr-FR,fr;q=0.9");
    if (code == QLatin1String("de"))
        return QStringLiteral("de-DE,de;q=0.9");
    if (code == QLatin1String("ar"))
        return QStringLiteral("ar-AR,ar;q=0.9");
    return {};
}

void BaseDriveAPI::start()
{
    // An empty mapping leaves m_acceptLanguage unchanged, so it keeps its earlier or default value
    // rather than being blanked.
    const QString value = acceptLanguageForLanguageCode(TempHelper::currentSelectionLanguage());
    if (!value.isEmpty())
        m_acceptLanguage = value;
    // Cleared before every send, so a flag set during one run cannot turn a later run's genuine
    // 404 into a success in settleReply.
    m_repeatedAfterServerError = false;
    CachedRequest::start();
}

BaseDriveAPI::RetryBackoff BaseDriveAPI::retryBackoff()
{
    // Returns a copy taken under the lock, so callers work on a consistent snapshot even if
    // setRetryBackoff runs at the same time.
    std::lock_guard lock(policyMutex());
    return policyStorage();
}

void BaseDriveAPI::setRetryBackoff(const RetryBackoff& backoff)
{
    std::lock_guard lock(policyMutex());
    policyStorage() = backoff;
}

std::chrono::milliseconds BaseDriveAPI::backoffPause(int retry)
{
    const RetryBackoff backoff = retryBackoff();
    // Doubles firstDelay for each retry, with the shift held to 0..20, then clamps to [0,
    // maxDelay]. For example, firstDelay 500 ms and retry 3 gives 500 << 3 = 4000 ms, which
    // becomes 3000 ms if maxDelay is 3000 ms. A negative maxDelay acts as 0, and a negative retry
    // counts as 0.
    return std::clamp(std::chrono::milliseconds(backoff.firstDelay.count() << std::clamp(retry, 0, 20)),
                      std::chrono::milliseconds(0), std::max(backoff.maxDelay, std::chrono::milliseconds(0)));
}

// GET, HEAD, PUT and DELETE count as repeatable, and POST and PATCH do not. Any other method value
// falls through to false.
bool BaseDriveAPI::isSafeToRepeat() const
{
    switch (requestMethod()) {
    case RequestMethod::Get:
    case RequestMethod::Head:
    case RequestMethod::Put:
    case RequestMethod::Delete:
        return true;
    case RequestMethod::Post:
    case RequestMethod::Patch:
        return false;
    }
    return false;
}

std::optional<std::chrono::milliseconds> BaseDriveAPI::retryDelayForReply(const HTTPURLResponse& response,
                                                                         const QByteArray& body,
                                                                         int retryCount) const
{
    // Without a policy, or when the policy does not call this reply transient, no retry is
    // offered.
    if (!m_retryPolicy || !m_retryPolicy->isTransient(response, body))
        return std::nullopt;
    // The service may have acted before its gateway failed: a change is not made twice.
    const int status = response.statusCode;
    // These three statuses come only from the method check, so a POST that got 502 is never sent
    // again. A 503 or 429 that the policy calls transient can still be retried for any method.
    if ((status == 500 || status == 502 || status == 504) && !isSafeToRepeat())
        return std::nullopt;
    const RetryBackoff backoff = retryBackoff();
    // retryCount starts at the caller's count. Once it reaches maxRetries, with a maxRetries of 0
    // or less that is at once, no more sends are offered.
    if (retryCount >= backoff.maxRetries)
        return std::nullopt;
    // Recorded only after every refusal is past, so the flag means a repeat will really happen
    // after a server error.
    if (status == 500 || status == 502 || status == 504)
        m_repeatedAfterServerError = true;
    const std::chrono::milliseconds delay =
        m_retryPolicy->requestedDelay(response, body).value_or(backoffPause(retryCount));
    // The result is clamped to [0, maxDelay] again, since a policy's requested delay may exceed
    // the shared ceiling.
    return std::clamp(delay, std::chrono::milliseconds(0), std::max(backoff.maxDelay, std::chrono::milliseconds(0)));
}

void BaseDriveAPI::settleReply(HTTPURLResponse& response, QByteArray& body) const
{
    // All three conditions must hold: a DELETE, a 404, and an earlier repeat after a 500/502/504
    // in this run.
    if (requestMethod() != RequestMethod::Delete || response.statusCode != 404 || !m_repeatedAfterServerError)
        return;
    spdlog::info("{}: the item was gone when the delete went again; the first send had deleted it",
                 className().toStdString());
    // Rewritten as 204 with an empty body, so callers see the delete succeed, not a missing item.
    response.statusCode = 204;
    body.clear();
}

// The header's pause, at most the shared back-off's longest.
std::optional<std::chrono::milliseconds> ProviderRetryPolicy::requestedDelay(const HTTPURLResponse& response,
                                                                             const QByteArray&) const
{
    return retryAfterDelay(response.valueForHTTPHeaderField("Retry-After"), BaseDriveAPI::retryBackoff().maxDelay);
}

std::optional<std::chrono::milliseconds> retryAfterDelay(const QByteArray& value, std::chrono::milliseconds ceiling,
                                                         const QDateTime& now)
{
    using std::chrono::milliseconds;
    // Surrounding whitespace is dropped, and a blank header gives no delay, so the caller falls
    // back to its own back-off.
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A negative ceiling is raised to 0, so every result returned is at least 0.
    ceiling = std::max(ceiling, milliseconds(0));

    // Matches plain seconds with an optional fraction, such as "120" or "1.5". Signs, exponents
    // and letters do not match and go on to date parsing.
    static const QRegularExpression seconds(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch number = seconds.match(QString::fromLatin1(text));
    if (number.hasMatch()) {
        QString whole = number.captured(1);
        // Leading zeros are removed so the digit count reflects the size. "0.5" leaves an empty
        // whole part, which toLongLong reads as 0.
        whole.remove(QRegularExpression(QStringLiteral("^0+")));
        // Nine digits are below 32 years: more is past any ceiling, and never multiplied.
        if (whole.size() > 9)
            return ceiling;
        // With at most nine digits, the whole seconds times 1000 stays well inside qint64.
        qint64 ms = whole.toLongLong() * 1000;
        const QString fraction = number.captured(2);
        if (!fraction.isEmpty()) {
            // Only the first three fraction digits count, right-padded to milliseconds: ".5" gives
            // 500 and ".25" gives 250.
            ms += fraction.left(3).leftJustified(3, QLatin1Char('0')).toLongLong();
            // Rounded up: a pause shorter than asked for would only be refused again.
            if (fraction.mid(3).contains(QRegularExpression(QStringLiteral("[1-9]"))))
                ms += 1;
        }
        // For example, "1.2345" gives 1000 + 234 + 1 = 1235 ms, capped at the ceiling.
        return std::min(milliseconds(ms), ceiling);
    }

    // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT" (or the older forms Qt reads as RFC 2822).
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The parsed date carries no zone of its own, so it is marked UTC to match the literal GMT.
    if (when.isValid())
        when.setTimeZone(QTimeZone::utc());
    else
        when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    // A date that neither format can read, or an invalid now, yields no delay instead of a guess.
    if (!when.isValid() || !now.isValid())
        return std::nullopt;
    const qint64 left = now.msecsTo(when);
    // A date already in the past clamps to 0 ms, meaning retry at once. A far-future date clamps
    // to the ceiling.
    return std::clamp(milliseconds(left), milliseconds(0), ceiling);
}

// ---------------------------------------------------------------------------
// Class operations

QString BaseDriveAPI::createGUID()
{
    // Produces the 36-character hyphenated form in upper case, with no braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString BaseDriveAPI::zhAndJpToUnicode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar unit : text) {
        // 0x7F itself is escaped too, since the test is >= 0x7F.
        if (unit.unicode() >= 0x7F)
            out += QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += unit;
    }
    return out;
}

// Returns true in two cases: every unit lies in 0x4E00–0x9FA5, or the text is a single unit in
// 0x0800–0x4E00. An empty string returns false.
bool BaseDriveAPI::iscontainCharSet(const QString& text)
{
    if (text.isEmpty())
        return false;
    // all_of needs every unit in range, so "中a" fails here because of the Latin letter.
    const bool allHan = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
    });
    if (allHan)
        return true;
    // The second range is accepted only for a single unit. "あ" (0x3042) returns true, while "あい"
    // returns false.
    return text.size() == 1 && text.at(0).unicode() >= 0x0800 && text.at(0).unicode() <= 0x4E00;
}
