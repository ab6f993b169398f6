/*
 * Turns Graph JSON replies into typed records: a drive item, a listing page with its next link,
 * and an upload session with the byte ranges it still expects. Fields are read with
 * ProviderReply's textOf and numberOf, and every nested object is checked to be a map before it is
 * read, so a reply of the wrong shape yields empty fields instead of failing. The OneDriveReply
 * and OneDriveThumbnailSet helpers pull an error code and one named size out of already parsed
 * replies.
 */
#include "providers/onedrive/OneDriveMetadata.h"

#include "CloudAPI/BaseRequest.h"
#include "providers/common/ProviderReply.h"
#include "core/VariantShape.h"

#include <QUrl>

using ProviderReply::numberOf;
using ProviderReply::textOf;

QString OneDriveMetadata::parentPathBelowRoot() const
{
    // Graph writes parent paths as "/drive/root:/My%20Docs"; removing the prefix and decoding
    // gives "/My Docs", and a child of the root gives "".
    QString path = parentPath;
    path.replace(QLatin1String("/drive/root:"), QString());
    return QUrl::fromPercentEncoding(path.toUtf8());
}

OneDriveMetadata OneDriveMetadata::fromJson(const QVariant& value)
{
    OneDriveMetadata record;
    if (!VariantShape::isMap(value))
        return record;
    const QVariantMap object = value.toMap();
    record.id = textOf(object, "id");
    record.name = textOf(object, "name");
    record.size = numberOf(object, "size");
    record.createdDateTime = textOf(object, "createdDateTime");
    record.lastModifiedDateTime = textOf(object, "lastModifiedDateTime");
    // The key alone marks a folder, even when its value is no object; childCount is only read from
    // an object.
    record.isFolder = object.contains(QStringLiteral("folder"));
    if (record.isFolder && VariantShape::isMap(object.value(QStringLiteral("folder"))))
        record.childCount = numberOf(object.value(QStringLiteral("folder")).toMap(), "childCount");
    const QVariant file = object.value(QStringLiteral("file"));
    if (VariantShape::isMap(file)) {
        const QVariant hashes = file.toMap().value(QStringLiteral("hashes"));
        if (VariantShape::isMap(hashes)) {
            record.quickXorHash = textOf(hashes.toMap(), "quickXorHash");
            record.sha1Hash = textOf(hashes.toMap(), "sha1Hash");
        }
    }
    const QVariant reference = object.value(QStringLiteral("parentReference"));
    if (VariantShape::isMap(reference)) {
        const QVariantMap parent = reference.toMap();
        record.hasParentReference = true;
        record.parentId = textOf(parent, "id");
        record.parentDriveId = textOf(parent, "driveId");
        record.parentPath = textOf(parent, "path");
        // parentName is only set when the key is present, so a missing name leaves the field at
        // its default.
        if (parent.contains(QStringLiteral("name")))
            record.parentName = textOf(parent, "name");
    }
    return record;
}

OneDriveListPage OneDriveListPage::fromJson(const QVariantMap& reply)
{
    OneDriveListPage page;
    const QVariant value = reply.value(QStringLiteral("value"));
    // A missing or non-list "value" leaves the page empty.
    if (VariantShape::isList(value))
        page.value = value.toList();
    page.nextLink = textOf(reply, "@odata.nextLink");
    return page;
}

std::optional<qint64> OneDriveUploadSession::nextOffset() const
{
    if (nextExpectedRanges.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Only the first range counts, and only the text before its first "-": ["26214400-"] gives
    // 26214400, ["0-99", "200-"] gives 0. A leading "-" leaves nothing to parse, so no offset is
    // returned.
    const qint64 first = nextExpectedRanges.first().section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok && first >= 0 ? std::optional(first) : std::nullopt;
}

OneDriveUploadSession OneDriveUploadSession::fromJson(const QVariantMap& reply)
{
    OneDriveUploadSession session;
    session.uploadUrl = textOf(reply, "uploadUrl");
    const QVariant ranges = reply.value(QStringLiteral("nextExpectedRanges"));
    if (VariantShape::isList(ranges))
        for (const QVariant& range : ranges.toList())
            session.nextExpectedRanges.append(range.toString());
    return session;
}

namespace OneDriveReply {

QVariantMap object(const BaseRequest& request)
{
    return ProviderReply::object(request);
}

QString errorCode(const BaseRequest& request)
{
    const QVariant error = object(request).value(QStringLiteral("error"));
    // {"error": {"code": "quotaLimitReached"}} gives "quotaLimitReached"; a reply without an error
    // object gives "".
    return VariantShape::isMap(error) ? error.toMap().value(QStringLiteral("code")).toString() : QString();
}

} // namespace OneDriveReply

namespace OneDriveThumbnailSet {

QVariantMap sizeNamed(const QVariantMap& set, const QString& name)
{
    // Keys match case-insensitively and in QMap's sorted order, so the first matching key whose
    // value is an object wins; no match gives an empty map.
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && VariantShape::isMap(it.value()))
            return it.value().toMap();
    }
    return {};
}

} // namespace OneDriveThumbnailSet
