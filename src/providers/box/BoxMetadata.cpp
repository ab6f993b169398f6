#include "providers/box/BoxMetadata.h"

#include "CloudAPI/BaseRequest.h"
#include "providers/common/ProviderReply.h"
#include "core/VariantShape.h"

using ProviderReply::numberOf;
using ProviderReply::textOf;

BoxMetadata BoxMetadata::fromJson(const QVariant& value)
{
    BoxMetadata record;
    if (!VariantShape::isMap(value))
        return record;
    const QVariantMap object = value.toMap();
    record.type = textOf(object, "type");
    record.id = textOf(object, "id");
    record.name = textOf(object, "name");
    record.size = numberOf(object, "size");
    record.createdAt = textOf(object, "created_at");
    record.modifiedAt = textOf(object, "modified_at");
    record.sha1 = textOf(object, "sha1");
    const QVariant parent = object.value(QStringLiteral("parent"));
    if (VariantShape::isMap(parent)) {
        record.hasParent = true;
        record.parentId = textOf(parent.toMap(), "id");
        record.parentType = textOf(parent.toMap(), "type");
    }
    return record;
}

std::optional<qint64> BoxPage::nextOffset() const
{
    if (!totalCount || !limit || *limit <= 0 || offset < 0 || offset >= *totalCount)
        return std::nullopt;
    // Past the last entry there is nothing to ask for: no page that is sure to be empty.
    // Compared before adding, so hostile numbers cannot overflow the sum.
    if (*limit >= *totalCount - offset)
        return std::nullopt;
    return offset + *limit;
}

BoxPage BoxPage::fromJson(const QVariantMap& reply)
{
    BoxPage page;
    const QVariant entries = reply.value(QStringLiteral("entries"));
    if (VariantShape::isList(entries))
        page.entries = entries.toList();
    page.totalCount = numberOf(reply, "total_count");
    page.offset = numberOf(reply, "offset").value_or(0);
    page.limit = numberOf(reply, "limit");
    page.nextMarker = textOf(reply, "next_marker");
    return page;
}

BoxUploadSession BoxUploadSession::fromJson(const QVariantMap& reply)
{
    BoxUploadSession session;
    session.id = textOf(reply, "id");
    session.partSize = numberOf(reply, "part_size").value_or(0);
    session.totalParts = numberOf(reply, "total_parts").value_or(0);
    return session;
}

namespace BoxReply {

QVariantMap object(const BaseRequest& request)
{
    return ProviderReply::object(request);
}

QString errorCode(const BaseRequest& request)
{
    const QVariantMap reply = object(request);
    return reply.value(QStringLiteral("type")).toString() == QLatin1String("error")
               ? reply.value(QStringLiteral("code")).toString()
               : QString();
}

BoxMetadata firstEntry(const QVariantMap& reply)
{
    const QVariant entries = reply.value(QStringLiteral("entries"));
    if (!VariantShape::isList(entries) || entries.toList().isEmpty())
        return {};
    return BoxMetadata::fromJson(entries.toList().first());
}

int retryAfterSeconds(const BaseRequest& request, int fallback)
{
    const auto& response = request.response();
    if (!response)
        return fallback;
    bool ok = false;
    const int seconds = QString::fromLatin1(response->valueForHTTPHeaderField("Retry-After")).trimmed().toInt(&ok);
    return ok && seconds >= 0 ? seconds : fallback;
}

} // namespace BoxReply
