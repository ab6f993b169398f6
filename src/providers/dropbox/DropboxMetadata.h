#pragma once
// Typed views of Dropbox API v2 replies. The request engine parses every reply once;
// the drive, its transfers and its manager read the parsed objects through these
// records instead of looking keys up by hand.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

class BaseRequest;

// One file or folder record ("Metadata" of the API): a listing entry, a search match's
// "metadata", the "metadata" of a create, copy, move or delete reply, or the reply of
// an upload that finished.
struct DropboxMetadata {
    QString tag;  // ".tag": "file", "folder" or "deleted" (absent in some replies)
    QString id;
    QString name;
    QString pathDisplay;
    QString pathLower;
    std::optional<qint64> size;
    QString clientModified;
    QString serverModified;
    QString rev;
    QString contentHash;  // "content_hash" of a file (DropboxContentHash)
    // False for a file that must be exported rather than downloaded.
    bool isDownloadable = true;

    bool isFolder() const { return tag == QLatin1String("folder"); }
    // A record that names an item at all (an id or a path).
    bool isValid() const { return !id.isEmpty() || !pathDisplay.isEmpty(); }

    // Reads one record; anything that is not an object gives an empty record.
    static DropboxMetadata fromJson(const QVariant& object);
    // The "metadata" record of a create, copy, move or delete reply.
    static DropboxMetadata fromReply(const QVariantMap& reply);
    // The records of a copy or move reply: its "entries"[]."metadata" when it has
    // entries, else its one "metadata".
    static std::vector<DropboxMetadata> recordsOfRelocation(const QVariantMap& reply);
};

// One page of "list_folder" or "list_folder/continue".
struct DropboxListPage {
    QVariantList entries;  // the records as they came
    QString cursor;
    bool hasMore = false;

    static DropboxListPage fromJson(const QVariantMap& reply);
};

// One page of "search_v2" or "search/continue_v2": the records of its matches
// ("matches"[]."metadata"."metadata"), and the cursor of the next page while
// "has_more" is true.
struct DropboxSearchPage {
    QVariantList records;
    QString cursor;
    bool hasMore = false;

    static DropboxSearchPage fromJson(const QVariantMap& reply);
};

// "get_space_usage" as the member of the account sees it: an individual account's
// "allocated"; on a team, the member's own cap ("user_within_team_space_allocated",
// when the team sets one; 0 means none) rather than the team's shared pool, which is
// the member's total only when no cap is set. "used" is the member's own.
struct DropboxSpaceUsage {
    qint64 used = 0;
    std::optional<qint64> allocated;

    static DropboxSpaceUsage fromJson(const QVariantMap& reply);
};

namespace DropboxReply {
// The request's reply as a JSON object, parsed once by the engine (a reply the engine
// did not read as JSON is read here); empty when it is no object.
QVariantMap object(const BaseRequest& request);
} // namespace DropboxReply
