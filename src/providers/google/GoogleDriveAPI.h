#pragma once
// The Google Drive web API calls the Google Drive drive sends, one class per call:
// version 3 of the files resource, version 2 of the about resource. The drive's id of
// the root folder is "0"; wherever an id goes into a path, query or body it becomes
// the service's alias "root". GET and DELETE carry their arguments as the query, the
// others as a JSON body.

#include "CloudAPI/BaseDriveAPI.h"

#include <QUrl>

class GoogleDriveBaseAPI : public BaseDriveAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString className() const override { return QStringLiteral("GoogleDriveBaseAPI"); }

    // The Google API host (from Endpoints).
    static QString apiHost();
    // "root" for "0", any other id unchanged.
    static QString serviceID(const QString& id);
    // Whether an absolute address lies on the configured Google API host (same scheme,
    // host and port), the only place the bearer token may go.
    static bool isApiHostUrl(const QString& url);
    // Whether a thumbnail link may carry the bearer token: https to one of Google's own
    // content hosts (googleusercontent.com and its subdomains, docs.google.com,
    // drive.google.com, www.googleapis.com), or the configured API host itself.
    static bool thumbnailTokenAllowed(const QUrl& link);
    // Text put between single quotes inside "q": "\" and "'" backslash-escaped.
    static QString escapeQueryText(const QString& text);

    static const QString kListFields;
    static const QString kFolderMimeType;
};

class GoogleDriveUserAccountAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("drive/v2/about"); }
    QString className() const override { return QStringLiteral("GoogleDriveUserAccountAPI"); }
};

// First page: "q" = "'<folder>' in parents and trashed != true", "fields".
class GoogleDriveGetListAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GoogleDriveGetListAPI"); }
};

// A later page with the service's page token.
class GoogleDriveGetListCursorAPI : public GoogleDriveGetListAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("GoogleDriveGetListCursorAPI"); }
};

// "q" = "name contains '<escaped text>' and trashed != true".
class GoogleDriveSearchAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GoogleDriveSearchAPI"); }
};

// One item's record: every field ("*"), or the listing fields for the root.
class GoogleDriveGetFolderAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GoogleDriveGetFolderAPI"); }
};

// The image of a thumbnail link (`folderOrfileID` the scheme and host, `newParentIDOrPath`
// the path and query with the size set); the reply is raw bytes. Authorization only
// when `sendsToken` (a private file's link needs a credentialed request).
class GoogleDriveGetFileThumbnailAPI : public GoogleDriveBaseAPI {
public:
    bool sendsToken = false;

    QString baseUrl() const override { return {}; }
    QString requestUrl() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("GoogleDriveGetFileThumbnailAPI"); }
};

// An export's reply when it is refused: GET "drive/v3/files/<id>/export?mimeType=<type>"
// (`folderOrfileID`, `newParentIDOrPath` the export type), read for its error reason.
class GoogleDriveExportAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("GoogleDriveExportAPI"); }
};

// {"name", "mimeType": folder, "parents": [parent]}; the name as given.
class GoogleDriveCreateFolderAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("drive/v3/files"); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GoogleDriveCreateFolderAPI"); }
};

// PATCH {"name": cleaned new name}.
class GoogleDriveReNameAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GoogleDriveReNameAPI"); }
    // Setting the same name twice leaves it as once.
    bool isSafeToRepeat() const override { return true; }
};

class GoogleDriveDeleteItemAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    // The service answers 204 with no body.
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("GoogleDriveDeleteItemAPI"); }
};

// {"parents": [target]}; `parent` names the selected folder a file is copied for and
// stays off the wire.
class GoogleDriveCopyItemAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GoogleDriveCopyItemAPI"); }
};

// PATCH "?addParents=<target>&removeParents=<current parent>", no body.
class GoogleDriveMoveToNewParentAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override;
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString className() const override { return QStringLiteral("GoogleDriveMoveToNewParentAPI"); }
};

// Opens a resumable session: {"name", "parents"}; the reply's "Location" is the session.
class GoogleDriveUploadAPI : public GoogleDriveBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("upload/drive/v3/files?uploadType=resumable"); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("GoogleDriveUploadAPI"); }
    // A resumable session makes no file until its last byte arrives, and expires unused;
    // Drive's upload guide says to start one again after a 5xx.
    bool isSafeToRepeat() const override { return true; }
};

// One chunk of a session (PUT to the session address, the body set by the caller):
// "Content-Range: bytes <first>-<last>/<size>", or "bytes */<size>" without a body to
// ask how much the session holds (also how an empty file completes). No Authorization.
class GoogleDriveUploadAPITwo : public GoogleDriveBaseAPI {
public:
    void initWithUploadURLStr(const QString& url) { uploadURLStr = url; }
    // Asks for the status: no body, "bytes */<size>".
    bool statusQuery = false;
    QString uploadURLStr;

    QString baseUrl() const override { return {}; }
    QString requestUrl() const override { return uploadUrl.isEmpty() ? uploadURLStr : uploadUrl; }
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    QString className() const override { return QStringLiteral("GoogleDriveUploadAPITwo"); }
};
