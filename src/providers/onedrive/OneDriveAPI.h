#pragma once
// The Microsoft Graph v1.0 calls the OneDrive drive sends, one class per call, on the
// signed-in user's drive ("me/drive"). The drive's id of the root folder is "0"; paths
// then use Graph's "root" forms and move and copy bodies name the root by its id
// alias "root".
//
// Every id, name and search word that goes into a path is percent-encoded here, so
// that "#", "%", "?" or non-ASCII letters stay inside their segment; a "'" inside the
// search literal is doubled as OData writes it.
//
// Four calls go to addresses the service handed out (a next page, a thumbnail, a copy
// monitor, an upload session). The last three are pre-authenticated: they carry no
// Authorization, and their address is used exactly as given, query included.

#include "CloudAPI/BaseDriveAPI.h"

class OneDriveBaseAPI : public BaseDriveAPI {
public:
    QString baseUrl() const override { return graphHost(); }
    QString className() const override { return QStringLiteral("OneDriveBaseAPI"); }

    // Microsoft Graph, ending in "/v1.0" (from Endpoints).
    static QString graphHost();
    // Whether `url` lies on the Graph host itself (scheme, host and port), so that the
    // bearer token may go there.
    static bool isGraphAddress(const QString& url);
    // One path segment, percent-encoded.
    static QString segment(const QString& text);
    // "root" for "0", else the encoded id.
    static QString itemSegment(const QString& id);
    // The text inside search(q='...'): quotes doubled, then percent-encoded.
    static QString searchLiteral(const QString& words);
};

// Addresses the service handed out, used whole; no Authorization.
class OneDrivePreAuthenticatedAPI : public OneDriveBaseAPI {
public:
    QString baseUrl() const override { return {}; }
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override { return {}; }
    // Only https (or plain http on loopback, for a local emulator) addresses are used.
    static bool isUsableAddress(const QString& url);
};

class OneDUserAccountAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("me/drive"); }
    QString className() const override { return QStringLiteral("OneDUserAccountAPI"); }
};

// First page of a folder: children with "$top".
class OneDGetListAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDGetListAPI"); }
};

// A later page: the "@odata.nextLink" the service gave, exactly (held in searchPageIndex).
class OneDGetListCursorAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override { return searchPageIndex; }
    QString className() const override { return QStringLiteral("OneDGetListCursorAPI"); }
};

// One item; the root item itself for "0".
class OneDGetFolderAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDGetFolderAPI"); }
};

// The first page of a search of the whole drive; later pages use OneDGetListCursorAPI.
class OneDSearchAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDSearchAPI"); }
};

// The thumbnail set of an item with one square crop of thumbnailSize pixels.
class OneDGetFileThumbnailAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDGetFileThumbnailAPI"); }
    // "c<edge>x<edge>_crop", the custom size as Graph spells it.
    static QString cropName(qint32 edge);
};

// The picture at the thumbnail "url" (held in newParentIDOrPath); the reply is the image.
class OneDGetFileThumbnailDataAPI : public OneDrivePreAuthenticatedAPI {
public:
    QString requestUrl() const override { return newParentIDOrPath; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("OneDGetFileThumbnailDataAPI"); }
};

// {"name", "folder": {}[, "@microsoft.graph.conflictBehavior": "rename"]}; the name as given.
class OneDCreateFolderAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("OneDCreateFolderAPI"); }
};

// PATCH {"name"} with the cleaned name.
class OneDReNameAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("OneDReNameAPI"); }
    // Setting the same name twice leaves it as once.
    bool isSafeToRepeat() const override { return true; }
};

// PATCH {"parentReference": {"id"}}: the destination folder by id (newParentIDOrPath).
class OneDMoveToNewParentAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Patch; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("OneDMoveToNewParentAPI"); }
};

// POST {"parentReference": {"driveId"?, "id"}}; the answer is 202 with a monitor "Location".
class OneDCopyItemAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    // The copy's answer has no body.
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("OneDCopyItemAPI"); }
};

// The copy monitor (its whole address in folderOrfileID).
class OneDCopyItemLocationAPI : public OneDrivePreAuthenticatedAPI {
public:
    QString requestUrl() const override { return folderOrfileID(); }
    QString className() const override { return QStringLiteral("OneDCopyItemLocationAPI"); }
};

class OneDDeleteItemAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("OneDDeleteItemAPI"); }
};

// {"item": {"@microsoft.graph.conflictBehavior": "rename", "fileSize": uploadFileSize}}
// at "me/drive/items/{parent}:/{cleaned name}:/createUploadSession".
class OneDCreateSessionAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("OneDCreateSessionAPI"); }
    // A session is a staging place that expires and makes no file by itself; Graph says
    // to retry after any 5xx.
    bool isSafeToRepeat() const override { return true; }
};

// One fragment: PUT the bytes to the uploadUrl with only "Content-Range".
class OneDUploadSessionAPI : public OneDrivePreAuthenticatedAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    QString requestUrl() const override { return uploadUrl; }
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    QString className() const override { return QStringLiteral("OneDUploadSessionAPI"); }
    // After a server error the session is asked which bytes it holds (the drive does),
    // rather than the fragment sent again blindly: the last one may have made the file.
    bool isSafeToRepeat() const override { return false; }
};

// Where an upload session stands: its "nextExpectedRanges" (to resume after a lost reply).
class OneDUploadSessionStatusAPI : public OneDrivePreAuthenticatedAPI {
public:
    QString requestUrl() const override { return uploadUrl; }
    QString className() const override { return QStringLiteral("OneDUploadSessionStatusAPI"); }
};

// Ends an upload session that will not be finished.
class OneDUploadSessionCancelAPI : public OneDrivePreAuthenticatedAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override { return uploadUrl; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("OneDUploadSessionCancelAPI"); }
};

// A whole (empty) file in one PUT to "me/drive/items/{parent}:/{cleaned name}:/content",
// renamed on a clash.
class OneDUploadAPI : public OneDriveBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDUploadAPI"); }
    // It renames on a clash: sent again after the first made the file, it would make a
    // second one. The drive looks at the target instead.
    bool isSafeToRepeat() const override { return false; }
};

// The item named fileName (cleaned) in the folder `parent`: "me/drive/items/{parent}:/{name}".
class OneDGetItemByPathAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDGetItemByPathAPI"); }
};

// "me/drive/items/{id}/content" (the downloader sends it; kept for its address).
class OneDDownloadAPI : public OneDriveBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("OneDDownloadAPI"); }
};

// The Microsoft identity token endpoint's refresh: a form POST of "client_id",
// "refresh_token" and "grant_type" = "refresh_token"; no Authorization header, and the
// client secret, which a public client has not, is never sent.
class OneDriveRefreshTokenAPI : public BaseDriveAPI {
public:
    void initWithClientIDRedirectUriClientSecretRefreshToken(const QString& clientID, const QString& redirectUri,
                                                             const QString& clientSecret, const QString& refreshToken);
    QString baseUrl() const override;
    QString requestUrl() const override { return QStringLiteral("common/oauth2/v2.0/token"); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    QVariant requestArgument() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override { return {}; }
    QString className() const override { return QStringLiteral("OneDriveRefreshTokenAPI"); }

private:
    QString m_clientID;
    QString m_refreshToken;
};
