#include "providers/dropbox/DropboxMetadata.h"

#include "CloudAPI/BaseRequest.h"
#include "providers/common/ProviderReply.h"
#include "core/VariantShape.h"

using ProviderReply::textOf;

DropboxMetadata DropboxMetadata::fromJson(const QVariant& value)
{
    DropboxMetadata record;
    if (!VariantShape::isMap(value))
        return record;
    const QVariantMap object = value.toMap();
    record.tag = textOf(object, ".tag");
    record.id = textOf(object, "id");
    record.name = textOf(object, "name");
    record.pathDisplay = textOf(object, "path_display");
    record.pathLower = textOf(object, "path_lower");
    const QVariant size = object.value(QStringLiteral("size"));
    if (!VariantShape::isNull(size))
        record.size = size.toLongLong();
    record.clientModified = textOf(object, "client_modified");
    record.serverModified = textOf(object, "server_modified");
    record.rev = textOf(object, "rev");
    record.contentHash = textOf(object, "content_hash");
    const QVariant downloadable = object.value(QStringLiteral("is_downloadable"));
    record.isDownloadable = VariantShape::isNull(downloadable) || downloadable.toBool();
    return record;
}

DropboxMetadata DropboxMetadata::fromReply(const QVariantMap& reply)
{
    return fromJson(reply.value(QStringLiteral("metadata")));
}

std::vector<DropboxMetadata> DropboxMetadata::recordsOfRelocation(const QVariantMap& reply)
{
    std::vector<DropboxMetadata> records;
    const QVariantList entries = reply.value(QStringLiteral("entries")).toList();
    if (entries.isEmpty()) {
        records.push_back(fromReply(reply));
        return records;
    }
    for (const QVariant& entry : entries)
        records.push_back(fromReply(entry.toMap()));
    return records;
}

DropboxListPage DropboxListPage::fromJson(const QVariantMap& reply)
{
    DropboxListPage page;
    page.entries = reply.value(QStringLiteral("entries")).toList();
    page.cursor = textOf(reply, "cursor");
    const QVariant more = reply.value(QStringLiteral("has_more"));
    page.hasMore = !VariantShape::isNull(more) && more.toBool();
    return page;
}

DropboxSearchPage DropboxSearchPage::fromJson(const QVariantMap& reply)
{
    DropboxSearchPage page;
    for (const QVariant& match : reply.value(QStringLiteral("matches")).toList()) {
        // A match's "metadata" is a union whose one member, "metadata", is the record.
        const QVariant record = match.toMap().value(QStringLiteral("metadata")).toMap().value(QStringLiteral("metadata"));
        if (VariantShape::isMap(record))
            page.records.append(record);
    }
    const QVariant more = reply.value(QStringLiteral("has_more"));
    page.hasMore = !VariantShape::isNull(more) && more.toBool();
    page.cursor = textOf(reply, "cursor");
    return page;
}

DropboxSpaceUsage DropboxSpaceUsage::fromJson(const QVariantMap& reply)
{
    DropboxSpaceUsage usage;
    usage.used = reply.value(QStringLiteral("used")).toLongLong();
    const QVariant allocationValue = reply.value(QStringLiteral("allocation"));
    if (!VariantShape::isMap(allocationValue))
        return usage;
    const QVariantMap allocation = allocationValue.toMap();
    const QVariant allocated = allocation.value(QStringLiteral("allocated"));
    if (textOf(allocation, ".tag") == QLatin1String("team")) {
        const qint64 cap = allocation.value(QStringLiteral("user_within_team_space_allocated")).toLongLong();
        if (cap > 0) {
            usage.allocated = cap;
            return usage;
        }
    }
    if (!VariantShape::isNull(allocated))
        usage.allocated = allocated.toLongLong();
    return usage;
}

namespace DropboxReply {

QVariantMap object(const BaseRequest& request)
{
    return ProviderReply::object(request);
}

} // namespace DropboxReply
