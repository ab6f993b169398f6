#pragma once
// The pCloud API calls the pCloud drive sends, one class per method. Each method is a
// path on the account's API host with its arguments as query parameters (the upload:
// form fields of a multipart POST ahead of its file part). The access token goes only
// in the Authorization header. The drive's root folder "0" is pCloud's folder 0.

#include "CloudAPI/BaseDriveAPI.h"

class PCloudBaseAPI : public BaseDriveAPI {
public:
    PCloudBaseAPI();
    QString baseUrl() const override { return apiHost; }
    QString className() const override { return QStringLiteral("PCloudBaseAPI"); }

    // The account's API host ("https://api.pcloud.com" or the EU host), set by the drive.
    QString apiHost;

    // `text` read as a 32-bit integer: leading blanks and a sign allowed, reading stops
    // at the first non-digit; 0 for text that is no number.
    static qint32 leadingInteger(const QString& text);
};

class pCloudGetUserInfoAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("userinfo"); }
    QString className() const override { return QStringLiteral("pCloudGetUserInfoAPI"); }
};

// {"folderid"}: the whole folder in one reply.
class pCloudGetListAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("listfolder"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudGetListAPI"); }

    // "recursive=1": every folder below with its own contents.
    bool recursive = false;
};

// {"fileid"} or {"folderid"} by isFolder: the item's metadata.
class pCloudStatAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("stat"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudStatAPI"); }
};

// {"name", "folderid": parent}; the name as given.
class pCloudCreateFolderAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("createfolder"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudCreateFolderAPI"); }
};

// renamefolder / renamefile with the cleaned "toname".
class pCloudReNameAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudReNameAPI"); }
};

// renamefolder / renamefile with "tofolderid" (newParentIDOrPath) and no name.
class pCloudMoveToNewParentAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudMoveToNewParentAPI"); }
};

// copyfile {"fileid", "tofolderid", "noover": 1}: a file of the same name in the
// destination is never replaced (the service answers 2004 instead).
class pCloudCopyItemAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("copyfile"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudCopyItemAPI"); }
};

// deletefolderrecursive / deletefile.
class pCloudDeleteItemAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudDeleteItemAPI"); }
};

// getthumblink {"fileid", "size": "<edge>x<edge>"}; the picture comes in the service's
// default format (its "type" takes only "png").
class pCloudGetFileThumbnailLinkAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("getthumblink"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudGetFileThumbnailLinkAPI"); }
    static QString sizeText(qint32 edge);
};

// The picture at the address the link named (held in newParentIDOrPath, https); no
// Authorization: the link itself is the permission. The reply is the image.
class pCloudGetFileThumbnailAPI : public PCloudBaseAPI {
public:
    QString baseUrl() const override { return {}; }
    QString requestUrl() const override { return newParentIDOrPath; }
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override { return {}; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("pCloudGetFileThumbnailAPI"); }
};

// search {"query", "limit"[, "offset"]}.
class pCloudSearchAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("search"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudSearchAPI"); }
};

// getfilelink {"fileid"}.
class pCloudgetFileLinkAPI : public PCloudBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("getfilelink"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("pCloudgetFileLinkAPI"); }
};

// uploadfile: POST multipart {"filename", "folderid", "renameifexists": 1, "nopartial": 1} and the file
// part "files", whose own filename is the same cleaned name (it is what names the file).
class pCloudUploadAPI : public PCloudBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("uploadfile"); }
    QVariant requestArgument() const override;
    QString multipartFileName() const override;
    QString className() const override { return QStringLiteral("pCloudUploadAPI"); }
};

// An https address on a content host: "https://" + host + path. Empty when the host
// is no plain host name (with an optional port) or the path does not start with "/".
QString pCloudContentAddress(const QString& host, const QString& path);
