#pragma once
// The Dropbox API v2 calls the Dropbox drive sends, one class per call. Every call
// is a POST. Calls on the API host carry their arguments as a JSON body; calls on
// the content host carry them as JSON text in the header field "Dropbox-API-Arg"
// (written ASCII-only, see HeaderJSON.h) with the file bytes, if any, as the body.
//
// The drive's id of the root folder is "0"; it is never sent as it is. The service
// names its root with the empty text where an argument may name the root at all (a
// listing, a search scope) and refuses "/", "//" and any path ending in "/"; a path
// below the root starts with one "/". A value that contains "id:" is an id-based path
// and is sent unchanged; a new folder's path is always a path.

#include "CloudAPI/BaseDriveAPI.h"
#include "providers/common/HeaderJSON.h"

namespace DropboxPaths {
// "0", "", "/" and "//": what callers use for the root.
bool isRoot(const QString& value);
// An item named by its id ("id:..."), possibly with a path below it.
bool isIdReference(const QString& value);
// A folder as a listing or search argument: "" for the root, else the value without
// trailing "/".
QString folderArgument(const QString& folder);
// A path below a folder: "/name" under the root, else "<parent>/name" with one "/".
QString join(const QString& parent, const QString& name);
} // namespace DropboxPaths

class DropboxBaseAPI : public BaseDriveAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString className() const override { return QStringLiteral("DropboxBaseAPI"); }
    // Every call is a POST: the reads, and the upload-session calls (whose offsets
    // settle a repeat), may go again; the other changes may not.
    bool isSafeToRepeat() const override;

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

// The whole account: {"query", "options": {"path": "", "max_results"}}.
class DropboxSearchAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/search_v2"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxSearchAPI"); }
};

// A later page of a search: {"cursor"} (the page token).
class DropboxSearchContinueAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/search/continue_v2"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxSearchContinueAPI"); }
};

// The record of one item named by path or id: {"path"}.
class DropboxGetMetadataAPI : public DropboxBaseAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString requestUrl() const override { return QStringLiteral("2/files/get_metadata"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("DropboxGetMetadataAPI"); }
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
// The format is the thumbnail's own: "png" for PNG pictures (they may be transparent),
// "jpeg" for every other picture (GIF, BMP, TIFF, PPM, ...).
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
