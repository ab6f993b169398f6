#pragma once
// The Dropbox API v2 calls the Dropbox drive sends, one class per call. Every call
// is a POST. Calls on the API host carry their arguments as a JSON body; calls on
// the content host carry them as JSON text in the header field "Dropbox-API-Arg"
// (written ASCII-only, see HeaderJSON.h) with the file bytes, if any, as the body.
//
// The drive's id of the root folder is "0"; it is never sent as it is: a listing or
// a search names the root "//", a deletion or the source of a copy or move "/", and
// a destination under the root gets a leading "/". A value that contains "id:" is an
// id-based path and is sent unchanged.

#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/providers/common/HeaderJSON.h"

class DropboxBaseAPI : public BaseDriveAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString className() const override { return QStringLiteral("DropboxBaseAPI"); }

    // The Dropbox API host and content host (from Endpoints).
    static QString apiHost();
    static QString contentHost();

    static constexpr const char* kArgHeader = "Dropbox-API-Arg";
};

// Calls whose arguments travel in "Dropbox-API-Arg".
class DropboxContentAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return contentHost(); }
    // Authorization, the argument header and, for calls that carry bytes, the content type.
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    // The argument as it goes into the header.
    virtual HeaderJSONObject headerArgument() const = 0;

protected:
    virtual bool sendsOctetStream() const { return true; }
};

// ---- API host

class DropboxUserAccountAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/users/get_current_account"); }
    QString className() const override { return QStringLiteral("DropboxUserAccountAPI"); }
};

class DropboxUserSpaceUsageAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/users/get_space_usage"); }
    QString className() const override { return QStringLiteral("DropboxUserSpaceUsageAPI"); }
};

// First page of a folder: {"path", "limit"}.
class DropboxGetListAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/list_folder"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxGetListAPI"); }
};

// A later page: {"cursor"}.
class DropboxGetListCursorAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/list_folder/continue"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxGetListCursorAPI"); }
};

// The whole account: {"path": "//", "query", "max_results"[, "start"]}.
class DropboxSearchAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/search"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxSearchAPI"); }
};

// {"path"[, "autorename": true]}.
class DropboxCreateFolderAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/create_folder_v2"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxCreateFolderAPI"); }
};

// {"path"}.
class DropboxDeleteItemAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/delete_v2"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxDeleteItemAPI"); }
};

// {"from_path", "to_path", "autorename": true}.
class DropboxCopyItemAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/copy_v2"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxCopyItemAPI"); }

    QString fromPath() const;
    virtual QString toPath() const;
};

// As a copy, except that one final "." of the destination is dropped.
class DropboxMoveToNewParentAPI : public DropboxCopyItemAPI {
public:
    QString requestUrl() const override { return QStringLiteral("2/files/move_v2"); }
    QString className() const override { return QStringLiteral("DropboxMoveToNewParentAPI"); }
    QString toPath() const override;
};

// ---- Content host

// {"path", "format", "size": "w<N>h<N>", "mode": "strict"}; the reply body is the image.
class DropboxGetFileThumbnailAPI : public DropboxContentAPI {
public:
    QString requestUrl() const override { return QStringLiteral("2/files/get_thumbnail"); }
    HeaderJSONObject headerArgument() const override;
    QString className() const override { return QStringLiteral("DropboxGetFileThumbnailAPI"); }

protected:
    bool sendsOctetStream() const override { return false; }
};

// {"close": false}; no body.
class DropboxUploadSessionStartAPI : public DropboxContentAPI {
public:
    QString requestUrl() const override { return QStringLiteral("2/files/upload_session/start"); }
    HeaderJSONObject headerArgument() const override;
    QString className() const override { return QStringLiteral("DropboxUploadSessionStartAPI"); }
};

// {"cursor": {"session_id", "offset"}, "close": false}; the body is the chunk.
class DropboxUploadSessionAppendAPI : public DropboxContentAPI {
public:
    QString requestUrl() const override { return QStringLiteral("2/files/upload_session/append_v2"); }
    HeaderJSONObject headerArgument() const override;
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("DropboxUploadSessionAppendAPI"); }
};

// {"cursor": {"session_id", "offset"}, "commit": {"path"}} with the cleaned file name;
// the body is the last bytes of the file.
class DropboxUploadSessionFinishAPI : public DropboxContentAPI {
public:
    QString requestUrl() const override { return QStringLiteral("2/files/upload_session/finish"); }
    HeaderJSONObject headerArgument() const override;
    QString className() const override { return QStringLiteral("DropboxUploadSessionFinishAPI"); }

    QString commitPath() const;
};
