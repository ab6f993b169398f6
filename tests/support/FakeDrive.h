#pragma once
// A provider drive for tests, speaking the emulator's FakeDriveService: paged
// listings, folder creation, delete / copy / move in paced batches, rename, and a
// token refresh through the account side. It plays the part the real providers play
// (token check before each operation, its own success classifier, per-item reports
// to the delegate) so that code above the drive can be tested before they exist.
//
// Item lists are {"itemIDOrPath": id, "isFolder": flag} maps.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/BaseDriveAPI.h"

#include <QString>

#include <memory>

// ---- Requests of the fake provider's API
class FakeDriveAPI : public BaseDriveAPI {
public:
    FakeDriveAPI(QString serviceBaseUrl, QString driveID, QString accessToken);
    QString baseUrl() const override { return m_serviceBaseUrl; }

protected:
    // "drives/<drive id>/<rest>"
    QString drivePath(const QString& rest) const;
    // "drives/<drive id>/items/<item id>/<action>" (no trailing part for an empty action)
    QString itemPath(const QString& action) const;

private:
    QString m_serviceBaseUrl;
};

class FakeListAPI : public FakeDriveAPI {
public:
    FakeListAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& folder,
                const QString& limit, const QString& cursor);
    QString requestUrl() const override { return drivePath(QStringLiteral("list")); }
    QVariant requestArgument() const override;
};

class FakeCreateFolderAPI : public FakeDriveAPI {
public:
    FakeCreateFolderAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& name,
                        const QString& parent, bool isRenameFolder);
    QString requestUrl() const override { return drivePath(QStringLiteral("folders")); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
};

class FakeDeleteAPI : public FakeDriveAPI {
public:
    FakeDeleteAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID, bool isFolder);
    QString requestUrl() const override { return itemPath(QString()); }
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
};

class FakeRenameAPI : public FakeDriveAPI {
public:
    FakeRenameAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID,
                  const QString& newName);
    QString requestUrl() const override { return itemPath(QStringLiteral("rename")); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
};

class FakeCopyAPI : public FakeDriveAPI {
public:
    FakeCopyAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID, bool isFolder,
                const QString& newParent);
    QString requestUrl() const override { return itemPath(QStringLiteral("copy")); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
};

class FakeMoveAPI : public FakeDriveAPI {
public:
    FakeMoveAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID, bool isFolder,
                const QString& newParent);
    QString requestUrl() const override { return itemPath(QStringLiteral("move")); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
};

// Signed with the account server's sign-in token, not the provider's.
class FakeRefreshTokenAPI : public FakeDriveAPI {
public:
    FakeRefreshTokenAPI(QString serviceBaseUrl, QString driveID, QString userLoginToken);
    QString requestUrl() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
};

// ---- The drive
class FakeDrive : public BaseDrive {
public:
    // Requests go to `serviceBaseUrl` (FakeDriveService::baseUrl()).
    explicit FakeDrive(QString serviceBaseUrl);

    const QString& serviceBaseUrl() const { return m_serviceBaseUrl; }

    using BaseDrive::createFolder;
    using BaseDrive::getList;

    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // Renames the first item of the list.
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;

    // Through the account side with the sign-in token; never on the main thread.
    RefreshTokenResult refreshTokenWithDrive() override;
    // A 2xx reply carrying {"result": non-zero} is an in-band error: 2008 is a full quota.
    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;

    // Per-item reports to the delegate ("deleteItem", "type", and "targetID" for copies).
    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;

private:
    // Runs `operation` once the token is fresh; reports a refresh that failed to `fail`.
    void withFreshToken(const DriveAPICallback& fail, std::function<void()> operation);
    // One request per item, in paced batches.
    void runPerItem(const QVariantList& items,
                    std::function<std::shared_ptr<BaseRequest>(const QString& id, bool isFolder)> make,
                    DriveAPICallback success, DriveAPICallback fail);
    static QVariantMap report(const std::shared_ptr<BaseRequest>& request, bool succeeded);

    QString m_serviceBaseUrl;
};
