#pragma once
// Typed views of Microsoft Graph driveItem replies. The request engine parses every
// reply once; the drive, its transfers and its manager read the parsed objects through
// these records instead of looking keys up by hand.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class BaseRequest;

// One driveItem: a listing or search entry, the reply of a create, rename, move or
// finished upload, or an item read by id.
struct OneDriveMetadata {
    QString id;
    QString name;
    std::optional<qint64> size;
    QString createdDateTime;
    QString lastModifiedDateTime;
    bool isFolder = false;     // the record holds "folder"
    std::optional<qint64> childCount;
    bool hasParentReference = false;
    QString parentId;          // "parentReference" "id"
    QString parentDriveId;     // "parentReference" "driveId"
    QString parentPath;        // "parentReference" "path" ("/drive/root:/A", percent-encoded)
    std::optional<QString> parentName;  // "parentReference" "name", when given
    // A file's "file" "hashes" as the service gives them (empty when it gives none):
    // QuickXorHash in Base64, SHA-1 in hex.
    QString quickXorHash;
    QString sha1Hash;

    bool isValid() const { return !id.isEmpty(); }
    // The folder path below the root, decoded: "" for an item in the root, "/A/B" in B under A.
    QString parentPathBelowRoot() const;

    // Reads one record; anything that is not an object gives an empty record.
    static OneDriveMetadata fromJson(const QVariant& object);
};

// One page of children or of search hits.
struct OneDriveListPage {
    QVariantList value;  // the records as they came
    QString nextLink;    // "@odata.nextLink", empty on the last page

    static OneDriveListPage fromJson(const QVariantMap& reply);
};

// One thumbnail set ("value" of a thumbnails reply): its sizes by name.
namespace OneDriveThumbnailSet {
// The size of that name ("url", "width", "height"), its name matched without regard to
// case (the service may spell "_crop" as it likes); empty when the set has none.
QVariantMap sizeNamed(const QVariantMap& set, const QString& name);
} // namespace OneDriveThumbnailSet

// An upload session's state: where the service wants the next bytes.
struct OneDriveUploadSession {
    QString uploadUrl;
    QStringList nextExpectedRanges;

    // The first byte of the first expected range; none when the reply names none.
    std::optional<qint64> nextOffset() const;
    static OneDriveUploadSession fromJson(const QVariantMap& reply);
};

namespace OneDriveReply {
// The request's reply as a JSON object (parsed by the engine, or read here when the
// engine kept the bytes); empty when it is no object.
QVariantMap object(const BaseRequest& request);
// Graph's {"error": {"code", "message"}}: the code, empty when the reply has none.
QString errorCode(const BaseRequest& request);
} // namespace OneDriveReply
