#pragma once
// The account server's request classes. They share one shape: the account server's
// base address (ending in "/api"), a path without a leading slash, one of two header
// sets, a JSON body unless said otherwise, and a JSON reply. Each named class only
// says its method, its path and its body; the values come from BaseDriveAPI's fields.
//
// Ids go into a path percent-encoded as one segment; an id that cannot be one
// segment (empty, "." or "..") makes the request fail without being sent.

#include "CloudAPI/BaseDriveAPI.h"

#include <QUrl>

class AccountServerAPI : public BaseDriveAPI {
public:
    enum class HeaderSet { SignIn, Account };

    // The product name the account server knows the client by.
    static constexpr const char* kClientName = "Vazud Iduvi Rev/1.0.0";

    QString baseUrl() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    std::optional<URLRequest> buildCustomUrlRequest() const override;

    virtual HeaderSet headerSet() const { return HeaderSet::Account; }

    // ---- Shared helpers
    // The account server's base address; a plain-http address that is not loopback is
    // moved to https, so that passwords and tokens never cross a network in clear.
    static QString accountBaseUrl();
    static QString secureBase(const QString& base);
    static bool isLoopbackHost(const QString& host);
    // Addresses the program hands to the browser: https, or http on loopback (an emulator).
    static bool isOpenableAddress(const QUrl& url);
    // One path segment: every byte outside A-Z a-z 0-9 "-._~" percent-escaped.
    static QString pathSegment(const QString& value);
    static bool isUsableSegment(const QString& value);

protected:
    // The values that the class puts into its path (checked before sending).
    virtual QStringList pathValues() const { return {}; }
};

// Sign-in header set ("Client", "Accept-Language", "accept"; no "Authorization").
class AccountSignInAPI : public AccountServerAPI {
public:
    HeaderSet headerSet() const override { return HeaderSet::SignIn; }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
};

// ---- Session: sign-up, sign-in, profile

class RegisterAPI : public AccountSignInAPI {
public:
    QString requestUrl() const override { return QStringLiteral("auth/register"); }
    QVariant requestArgument() const override;
};

class LoginAPI : public AccountSignInAPI {
public:
    QString requestUrl() const override { return QStringLiteral("auth/login"); }
    QVariant requestArgument() const override;
};

class LoginCodeAPI : public AccountSignInAPI {
public:
    QString requestUrl() const override { return QStringLiteral("auth/login/code"); }
    QVariant requestArgument() const override;
};

class SendActiveEmailAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("auth/active"); }
};

class UserInfoAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("user"); }
};

// ---- Linked drives

class AutoLoginRedirectAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("auth/auto_login"); }
    QVariant requestArgument() const override;
};

class GetDriveIDAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("drive"); }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
};

class GetDriveCategoryAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("drive/category"); }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
};

class AdditionalDriveAPI : public AccountServerAPI {
public:
    // The provider table's row of the word is bindable.
    static bool isBindableService(const QString& serviceWord);
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override;
};

class RemoveDriveAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

class RenameDriveAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

class TopIndexAPI : public AccountServerAPI {
public:
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

class RefreshTokenAPI : public AccountServerAPI {
public:
    QString requestUrl() const override;
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }

protected:
    QStringList pathValues() const override { return {driveID}; }
};

// The multipart body (part "file" and field "type") is added by the caller's
// body-building callback when it starts the request.
class SendLogWithUploadFileAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("common/file"); }
};

class SendLogAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("feedback"); }
    QVariant requestArgument() const override;
};

// ---- History and favourites

// "path_id", "is_folder" and, when not empty, "album_id".
class AccountItemBodyAPI : public AccountServerAPI {
public:
    QVariant requestArgument() const override;
};

class AdditionalHistoryAPI : public AccountItemBodyAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

class GetHistoryListsAPI : public AccountServerAPI {
public:
    QString requestUrl() const override;
};

class GetHistoryDriveListAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("history/drive_list"); }
};

class RemoveHistoryAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {collectionID()}; }
};

class AdditionalCollectionAPI : public AccountItemBodyAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

class GetCollectionListsAPI : public AccountServerAPI {
public:
    QString requestUrl() const override;
};

class RemoveCollectionAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {collectionID()}; }
};

// ---- Share links and starred shares

class AdditionalShareAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

// The share id travels in `folderOrfileID`.
class ModifyShareAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;

    // The record named no validity: "expire_at" stays out, so the server keeps the expiry
    // (an empty validity would mean "max", the longest one).
    bool keepsExpiry = false;

protected:
    QStringList pathValues() const override { return {folderOrfileID()}; }
};

class RemoveShareAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {shareID()}; }
};

class GetShareListAPI : public AccountServerAPI {
public:
    QString requestUrl() const override;
};

class SendEmailShareAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    // At most ten addresses, joined by single commas.
    static QString joinedEmails(const QStringList& emails);

protected:
    QStringList pathValues() const override { return {shareID()}; }
};

class AdditionalCollectionShareAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {shareID()}; }
};

class RemoveCollectionShareAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {collectionShareID()}; }
};

class GetCollectionShareListAPI : public AccountServerAPI {
public:
    QString requestUrl() const override;
};

// ---- File-change reports

class FileSyncDataAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;

protected:
    QStringList pathValues() const override { return {driveID}; }
};

class FileSyncDataCheckAPI : public FileSyncDataAPI {
public:
    QString requestUrl() const override;
};

// ---- Server sync tasks

class CreateOfflineTaskAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("task"); }
    QVariant requestArgument() const override;
};

class ModifyOfflineTaskAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;

protected:
    QStringList pathValues() const override { return {offlineTaskID}; }
};

class CancelOfflineTaskAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {offlineTaskID}; }
};

class RemoveOfflineTaskAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;

protected:
    QStringList pathValues() const override { return {offlineTaskID}; }
};

class ClearOfflineTaskAPI : public AccountServerAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override { return QStringLiteral("task/completed"); }
};

class GetOfflineTaskWaitingListAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("task/waiting"); }
};

class GetOfflineTaskRunningListAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("task/running"); }
};

class GetOfflineTaskCompletedListAPI : public AccountServerAPI {
public:
    QString requestUrl() const override { return QStringLiteral("task/completed"); }
};
