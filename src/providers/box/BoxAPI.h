#pragma once
// The Box API 2.0 calls the Box drive sends, one class per call. Calls go to the API
// host (Endpoints::boxApi(), ending in "/2.0") or to the upload host
// (Endpoints::boxUpload(), ending in "/api/2.0"). The drive's id of the root folder is
// "0", which is also Box's own. Every id that goes into a path is percent-encoded.

#include "CloudAPI/BaseDriveAPI.h"

#include <optional>

class BoxBaseAPI : public BaseDriveAPI {
public:
    QString baseUrl() const override { return apiHost(); }
    QString className() const override { return QStringLiteral("BoxBaseAPI"); }

    static QString apiHost();
    static QString uploadHost();
    // One path segment, percent-encoded.
    static QString segment(const QString& text);
    // "folders/<id>" or "files/<id>".
    static QString itemPath(const QString& id, bool isFolder);
    // The fields every listing, search and item read asks for.
    static QString fieldList();
};

class BoxUploadHostAPI : public BoxBaseAPI {
public:
    QString baseUrl() const override { return uploadHost(); }
};

class BoxUserAccountAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("users/me"); }
    QString className() const override { return QStringLiteral("BoxUserAccountAPI"); }
};

// The first page of a folder's items, paged by marker ("usemarker=true"): "limit"
// (searchPageLimit, 500 when it is no number, at most 1000) and the field list.
class BoxGetListAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxGetListAPI"); }
};

// A later page: the "marker" a page gave as its "next_marker" (searchPageIndex).
class BoxGetListCursorAPI : public BoxGetListAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("BoxGetListCursorAPI"); }
};

// A page of a folder's items with each file's SHA-1 besides the usual fields: the first
// page, or the one at the marker in searchPageIndex. Where a finished upload is looked for.
class BoxFolderDigestsAPI : public BoxGetListAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxFolderDigestsAPI"); }
};

// One file's record.
class BoxGetListItemAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("BoxGetListItemAPI"); }
};

// One item's record with the field list: the folder form or the file form by isFolder;
// "0" reads the root folder itself.
class BoxGetFolderAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxGetFolderAPI"); }
};

// A thumbnail picture ("png" or "jpg" in fileExtension, the edge in thumbnailSize, at
// most 256 for png and 320 for jpg); the reply is the image, or 202 while Box is still
// making it.
class BoxGetFileThumbnailAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override;
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("BoxGetFileThumbnailAPI"); }

    // The thumbnail format Box makes for a file of that name: "png" for PNG files, else "jpg".
    static QString formatFor(const QString& fileName);
    // The edge asked for a size word: 64, 128, or Box's largest (320).
    static qint32 edgeFor(const QString& sizeWord);
    static constexpr qint32 kMaxEdge = 320;
    static constexpr qint32 kMaxPngEdge = 256;
};

// One page of hits: "limit" (at most kMaxLimit) and "offset", "query" and the field list.
class BoxSearchAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxSearchAPI"); }
    static constexpr int kMaxLimit = 200;
};

// {"name", "parent": {"id"}}; the name as given, the root for an empty parent.
class BoxCreateFolderAPI : public BoxBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("folders"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxCreateFolderAPI"); }
};

// PUT {"name"} with the cleaned name.
class BoxReNameAPI : public BoxBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    QString requestUrl() const override { return itemPath(folderOrfileID(), isFolder()); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxReNameAPI"); }
};

// PUT {"name": current name, "parent": {"id"}}.
class BoxMoveToNewParentAPI : public BoxBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    QString requestUrl() const override { return itemPath(folderOrfileID(), isFolder()); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxMoveToNewParentAPI"); }
};

// POST {"parent": {"id"}}; the reply is the new item.
class BoxCopyItemAPI : public BoxBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return itemPath(folderOrfileID(), isFolder()) + QStringLiteral("/copy"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxCopyItemAPI"); }
};

// A folder goes with everything inside it ("recursive=true").
class BoxDeleteItemAPI : public BoxBaseAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("BoxDeleteItemAPI"); }
};

// A whole file as a multipart form: "attributes" ({"name", "parent": {"id"}}) first,
// then "file" (the uploader builds the body). The form's length and type are the
// multipart writer's own.
class BoxUploadAPI : public BoxUploadHostAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("files/content"); }
    QString className() const override { return QStringLiteral("BoxUploadAPI"); }
};

// {"folder_id", "file_size", "file_name"}: a chunked upload session.
class BoxCreateSessionAPI : public BoxUploadHostAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override { return QStringLiteral("files/upload_sessions"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("BoxCreateSessionAPI"); }
    // A session makes no file until it is committed and expires unused.
    bool isSafeToRepeat() const override { return true; }
};

// One part of a session (uploadSessionID): its bytes as the body, "Content-Range" from
// uploadRangeStart, uploadRangeEnd and uploadFileSize, and "Digest" with the part's SHA-1.
class BoxUploadPartAPI : public BoxUploadHostAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    QString requestUrl() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    QString className() const override { return QStringLiteral("BoxUploadPartAPI"); }
    // Parts are immutable: one the service stored before its gateway failed would be
    // refused if sent again. The drive asks the session's parts instead.
    bool isSafeToRepeat() const override { return false; }

    QByteArray sha1;  // of this part's bytes
};

// Ends a session: the parts Box acknowledged and the whole file's SHA-1 in "Digest".
class BoxCommitSessionAPI : public BoxUploadHostAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QString requestUrl() const override;
    QVariant requestArgument() const override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() const override;
    QString className() const override { return QStringLiteral("BoxCommitSessionAPI"); }
    // Box keeps one item of a name in a folder: a second commit cannot make a second file.
    bool isSafeToRepeat() const override { return true; }

    QVariantList parts;  // {"part_id", "offset", "size", "sha1"} as Box acknowledged them
    QByteArray sha1;     // of the whole file
};

// The parts a session (uploadSessionID) holds, in the order of their offsets: a page of
// up to 1000 from the part numbered searchPageIndex (0 when it is no number).
class BoxListPartsAPI : public BoxUploadHostAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("BoxListPartsAPI"); }
};

// Gives a session up, with the parts it holds.
class BoxAbortSessionAPI : public BoxUploadHostAPI {
public:
    RequestMethod requestMethod() const override { return RequestMethod::Delete; }
    QString requestUrl() const override;
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    QString className() const override { return QStringLiteral("BoxAbortSessionAPI"); }
};

// "files/<id>/content" (the downloader sends it; kept for its address).
class BoxDownloadAPI : public BoxBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("BoxDownloadAPI"); }
};

// Where the parts of a chunked upload lie: part `index` of a file of `fileSize` bytes
// cut in parts of `partSize`; 64-bit throughout, so files over 2 GiB are cut right.
namespace BoxParts {
struct Range {
    qint64 first = 0;
    qint64 last = 0;  // inclusive
    qint64 length() const { return last - first + 1; }
};
// None for an index past the end or sizes that cannot be cut.
std::optional<Range> range(qint64 fileSize, qint64 partSize, qint64 index);
qint64 count(qint64 fileSize, qint64 partSize);
// "bytes <first>-<last>/<size>".
QString contentRange(const Range& range, qint64 fileSize);
// "sha=<base64 of the SHA-1>".
QString digest(const QByteArray& sha1);
} // namespace BoxParts
