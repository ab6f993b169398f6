#pragma once
// The base of every endpoint class: one bag of parameter fields filled by the
// initialisers, a default "Authorization: Bearer <token>" header, and the interface
// language stored in `acceptLanguage` each time a request starts. Endpoint classes
// answer baseUrl (from Endpoints), requestUrl, method, argument and headers.

#include "CloudAPI/CachedRequest.h"
#include "CloudAPI/RetryPolicy.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>

class BaseDriveAPI : public CachedRequest {
public:
    BaseDriveAPI();
    ~BaseDriveAPI() override;

    // ---- Fields with accessors
    const QString& acceptLanguage() const { return m_acceptLanguage; }
    void setAcceptLanguage(const QString& value) { m_acceptLanguage = value; }
    bool isFolder() const { return m_isFolder; }
    void setIsFolder(bool value) { m_isFolder = value; }
    const QString& parent() const { return m_parent; }
    void setParent(const QString& value) { m_parent = value; }
    const QString& folderOrfileID() const { return m_folderOrfileID; }
    void setFolderOrfileID(const QString& value) { m_folderOrfileID = value; }
    const QString& collectionID() const { return m_collectionID; }
    void setCollectionID(const QString& value) { m_collectionID = value; }
    const QString& shareID() const { return m_shareID; }
    void setShareID(const QString& value) { m_shareID = value; }
    const QString& collectionShareID() const { return m_collectionShareID; }
    void setCollectionShareID(const QString& value) { m_collectionShareID = value; }

    // ---- Fields the endpoint classes read directly
    QString userEmail;
    QString userPassword;
    QString userConfirmPassword;
    QString userG2FCode;
    QString userLoginCode;
    QString userAutoLoginRedirectURL;
    QString driveID;
    QString driveName;
    QString driveNewName;
    QString userLogintoken;
    QString accestoken;
    QString userAccountID;
    QString albumID;
    QString folderName;
    QString fileName;
    QString newName;
    QString fileExtension;
    QString newParentDriveIDOrPath;
    QString newParentIDOrPath;
    QString uploadSessionID;
    QString uploadUrl;
    QString searchName;
    QString searchPageLimit;
    QString searchPageIndex;
    bool isRenameFolder = false;
    qint32 thumbnailSize = 0;
    QString sendLogTitle;
    QString sendLogDescription;
    QStringList sendLogFileArray;
    qint32 maxDownload = 0;
    QString shareExpireAt;
    bool isPublicShare = false;
    bool isResetPassword = false;
    QStringList emailArray;
    QString offlineTaskID;
    QString offlineName;
    QString targetDriveID;
    QVariantList sourceFolderOrFileID;
    QString targetFolderOrFileID;
    QString offlineType;
    QString offlineMode;
    QString offlineScope;
    QString offlineConflict;
    QString offlineFrequency;
    QString offlineExecuteTime;
    bool isCustomOfflineTask = false;
    QString channel;
    bool notice = false;
    qint32 pageLimit = 0;
    qint32 pageIndex = 0;
    quint64 uploadFileSize = 0;
    quint64 uploadRangeStart = 0;
    quint64 uploadRangeEnd = 0;
    QString clientID;
    QString redirect_uri;
    QString clientSecret;
    QString refreshToken;
    QVariantMap cookie;
    QString dsid;
    QString iCloudDriveUrl;
    QStringList multipleFilesOrFolder;
    QStringList multipleNewFilesOrFolder;
    QString multipleFilesOrFolderAsyncJobID;
    QString nextPageToken;

    // ---- Initialisers: each stores its arguments in the fields named after them
    void initWithEmailWithPasswordWithConfirmPassword(const QString& email, const QString& password,
                                                      const QString& confirmPassword);
    void initWithEmail(const QString& email, const QString& password);
    void initWithEmailWithPasswordWithGoogle2FCode(const QString& email, const QString& password,
                                                   const QString& google2FCode);
    void initWithUserLoginCode(const QString& loginCode);
    void initWithUserLoginToken(const QString& loginToken);
    void initWithUserLoginTokenWithAutoLoginRedirectURL(const QString& loginToken, const QString& redirectURL);
    void initWithUserLoginTokenWithDriveID(const QString& loginToken, const QString& driveID);
    void initWithUserLoginTokenWithDriveName(const QString& loginToken, const QString& driveName);
    void initWithUserLoginToken(const QString& loginToken, const QString& driveID, const QString& driveNewName);
    void initWithUserLoginToken(const QString& loginToken, const QString& driveID, const QString& searchName,
                                const QString& searchLimit, const QString& searchPageIndex);
    void initWithSearchName(const QString& searchName, const QString& searchLimit, const QString& searchPageIndex,
                            const QString& accessToken);
    void initWithUserAccountID(const QString& userAccountID, const QString& accessToken);
    void initWithItemID(const QString& itemID, const QString& accessToken);
    void initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(const QString& itemID,
                                                                     const QString& fileExtension,
                                                                     qint32 thumbnailSize,
                                                                     const QString& accessToken);
    void initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(const QString& itemID,
                                                                     const QString& searchLimit,
                                                                     const QString& searchPageIndex,
                                                                     const QString& accessToken);
    void initWithTitle(const QString& title, const QString& description, const QStringList& fileArray,
                       const QString& loginToken);
    void initWithDriveID(const QString& driveID, const QString& fileOrFolderID, bool isFolder, const QString& albumID,
                         const QString& loginToken);
    void initWithDriveID(const QString& driveID, const QString& fileOrFolderID, bool isFolder, qint32 maxDownload,
                         const QString& shareExpireAt, bool isPublicShare, const QString& albumID,
                         const QString& loginToken);
    void initWithDriveID(const QString& driveID, const QString& fileOrFolderID, bool isFolder, qint32 maxDownload,
                         const QString& shareExpireAt, bool isPublicShare, bool isResetPassword,
                         const QString& albumID, const QString& loginToken);
    void initWithItemLimit(qint32 itemLimit, qint32 pageIndex, const QString& loginToken);
    void initWithCollectionID(const QString& collectionID, const QString& fileOrFolderID, const QString& loginToken);
    void initWithShareID(const QString& shareID, const QString& loginToken);
    void initWithShareID(const QString& shareID, const QStringList& emailArray, const QString& loginToken);
    void initWithCollectionShareID(const QString& collectionShareID, const QString& loginToken);
    void initWithOfflineTaskID(const QString& offlineTaskID, const QString& loginToken);
    void initWithOfflineTaskName(const QString& name, const QString& sourceDriveID, const QString& targetDriveID,
                                 const QVariantList& sourceFolderOrFileID, const QString& targetFolderOrFileID,
                                 const QString& type, const QString& mode, const QString& scope,
                                 const QString& conflict, const QString& frequency, const QString& executeTime,
                                 bool isCustomOfflineTask, const QString& channel, bool notice,
                                 const QString& loginToken);
    void initWithOfflineTaskName(const QString& name, const QString& offlineTaskID, const QString& type,
                                 const QString& mode, const QString& scope, const QString& conflict,
                                 const QString& frequency, const QString& executeTime, bool isCustomOfflineTask,
                                 const QString& channel, bool notice, const QString& loginToken);
    void initWithItemIDCookieICloudDriveURL(const QString& itemID, const QVariantMap& cookie,
                                            const QString& iCloudDriveURL);
    void initWithItemIDCookieICloudPhotoURL(const QString& dsid, const QVariantMap& cookie,
                                            const QString& iCloudPhotoURL);
    void initWithDsid(const QString& dsid, const QVariantMap& cookie);
    void initWithaccesstoken(const QString& accessToken, qint32 limit, const QString& nextPageToken);
    void initWithItemIDAccessTokenWithIsFolder(const QString& itemID, const QString& accessToken, bool isFolder);
    void initWithNewName(const QString& newName, const QString& idOrPath, const QString& accessToken);
    void initWithItemIDNewParentIDOrPathParentAccessToken(const QString& itemID, const QString& newParentIDOrPath,
                                                          const QString& parent, const QString& accessToken);
    void initWithItemIDNewParentIDOrPathNewParentDriveIDAccessToken(const QString& itemID,
                                                                    const QString& newParentIDOrPath,
                                                                    const QString& newParentDriveID,
                                                                    const QString& accessToken);
    void initWithItemIDNewParentIDOrPathNameAccessToken(const QString& itemID, const QString& newParentIDOrPath,
                                                        const QString& name, const QString& accessToken);
    void initWithFolderName(const QString& folderName, const QString& parent, bool isRenameFolder,
                            const QString& accessToken);
    void initWithFileName(const QString& fileName, const QString& parent, const QString& accessToken);
    void initWithFileNameParentUploadFileOffsetSessionIDAccessToken(const QString& fileName, const QString& parent,
                                                                    const QString& uploadFile, quint64 offset,
                                                                    const QString& sessionID,
                                                                    const QString& accessToken);
    void initWithFileName(const QString& fileName, quint64 fileSize, const QString& parent,
                          const QString& accessToken);
    void initWithFileNameParentFileSizeFileStartFileEndAccessToken(const QString& fileName, const QString& parent,
                                                                   quint64 fileSize, quint64 fileStart,
                                                                   quint64 fileEnd, const QString& accessToken);
    void initWithFileName(const QString& fileName, const QString& parent, quint64 offset, const QString& sessionID,
                          const QString& accessToken);
    void initWithFileSize(quint64 fileSize, quint64 fileStart, quint64 fileEnd, const QString& accessToken);
    void initWithUploadUrl(const QString& uploadUrl, quint64 fileSize, quint64 fileStart, quint64 fileEnd,
                           const QString& accessToken);
    void initWithClientID(const QString& clientID, const QString& redirectUri, const QString& clientSecret,
                          const QString& refreshToken);
    void initWithItemsID(const QStringList& itemsID, const QString& accessToken);
    void initWithItemsAsyncJobID(const QString& asyncJobID, const QString& accessToken);
    void initWithItemsID(const QStringList& itemsID, const QStringList& newParentIDOrPath, const QString& parent,
                         const QString& accessToken);

    // ---- Request contract
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    // The file name the file part of a multipart upload carries; empty: the local file's own.
    virtual QString multipartFileName() const { return {}; }
    // Sets `acceptLanguage` from the interface language, then starts.
    void start() override;

    // A reply that the request's retry policy calls transient is sent again after the
    // pause the service asked for or else a growing one, a few times; the last such
    // reply is reported as it is. Without a policy nothing is sent again.
    std::optional<std::chrono::milliseconds> retryDelayForReply(const HTTPURLResponse& response,
                                                               const QByteArray& body,
                                                               int retryCount) const override;
    // Whether the request may go again after the service failed behind its gateway
    // (500, 502, 504), when it may already have acted: reads, and writes whose repeat
    // changes nothing more. By method unless a provider knows better (GET, HEAD, PUT and
    // DELETE may; POST and PATCH may not). 429 and 503 say the service did not act.
    virtual bool isSafeToRepeat() const;
    // Whether the request went again after such a failure (since its last start): its
    // reply may answer a change the service had already made.
    bool repeatedAfterServerError() const { return m_repeatedAfterServerError.load(); }
    // A DELETE that went again after a server error and then found nothing (404) was
    // done by its first send: it is reported as the service's 204 with no body.
    void settleReply(HTTPURLResponse& response, QByteArray& body) const override;
    // Set before the request starts (the drive that sends it sets its provider's).
    void setRetryPolicy(std::shared_ptr<const ProviderRetryPolicy> policy) { m_retryPolicy = std::move(policy); }
    const std::shared_ptr<const ProviderRetryPolicy>& retryPolicy() const { return m_retryPolicy; }
    // The shared back-off: first pause, doubled per retry up to the longest, at most
    // maxRetries sends again.
    struct RetryBackoff {
        std::chrono::milliseconds firstDelay{1000};
        std::chrono::milliseconds maxDelay{60000};
        int maxRetries = 3;
    };
    static RetryBackoff retryBackoff();
    static void setRetryBackoff(const RetryBackoff& backoff);
    // The shared back-off's pause before send `retry` + 2: the first pause doubled `retry`
    // times, at most the longest.
    static std::chrono::milliseconds backoffPause(int retry);

    // "en-US,en;q=0.9" and the like for a two-letter interface language; empty for others.
    static QString acceptLanguageForLanguageCode(const QString& code);

    // ---- Class operations
    // A new UUID, 36 characters, upper-case hexadecimal.
    static QString createGUID();
    // Writes every UTF-16 unit at or above U+007F as \uXXXX (lower-case hex), so a JSON
    // argument carried in a header stays ASCII and still reads back as the same value.
    static QString zhAndJpToUnicode(const QString& text);
    // One or more characters U+4E00..U+9FA5, or exactly one character U+0800..U+4E00.
    static bool iscontainCharSet(const QString& text);

private:
    std::shared_ptr<const ProviderRetryPolicy> m_retryPolicy;
    mutable std::atomic<bool> m_repeatedAfterServerError{false};
    QString m_acceptLanguage;
    bool m_isFolder = false;
    QString m_parent;
    QString m_folderOrfileID;
    QString m_collectionID;
    QString m_shareID;
    QString m_collectionShareID;
};
