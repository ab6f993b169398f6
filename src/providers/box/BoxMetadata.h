#pragma once
// Typed views of Box API 2.0 replies. The request engine parses every reply once; the
// drive, its transfers and its manager read the parsed objects through these records.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class BaseRequest;

// One file or folder record (the mini form plus the fields asked for).
struct BoxMetadata {
    QString type;  // "file", "folder" or "web_link"
    QString id;
    QString name;
    std::optional<qint64> size;
    QString createdAt;
    QString modifiedAt;
    bool hasParent = false;
    QString parentId;
    QString parentType;
    QString sha1;  // of a file's content, hex, when the reply gives it

    bool isValid() const { return !id.isEmpty(); }
    bool isFolder() const { return type.compare(QLatin1String("folder"), Qt::CaseInsensitive) == 0; }

    static BoxMetadata fromJson(const QVariant& object);
};

// A page of a folder's items or of search hits.
struct BoxPage {
    QVariantList entries;
    std::optional<qint64> totalCount;
    qint64 offset = 0;
    std::optional<qint64> limit;
    QString nextMarker;  // of a page asked by marker; empty on the last one

    // The offset of the next page; none on the last one.
    std::optional<qint64> nextOffset() const;
    static BoxPage fromJson(const QVariantMap& reply);
};

// What a new upload session says about itself.
struct BoxUploadSession {
    QString id;
    qint64 partSize = 0;
    qint64 totalParts = 0;

    static BoxUploadSession fromJson(const QVariantMap& reply);
};

namespace BoxReply {
// The request's reply as a JSON object; empty when it is no object.
QVariantMap object(const BaseRequest& request);
// Box's error {"type": "error", "status", "code", "message"}: the code, empty when none.
QString errorCode(const BaseRequest& request);
// The first record of "entries" (an upload's or a commit's reply).
BoxMetadata firstEntry(const QVariantMap& reply);
// Seconds of the reply's "Retry-After"; `fallback` when it names none.
int retryAfterSeconds(const BaseRequest& request, int fallback);
} // namespace BoxReply
