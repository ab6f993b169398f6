// The add-cloud catalogue of the hub: built from the server's drive categories at
// each sign-in, or the built-in default when that list fails or admits nothing.

#include "hub/CLXCloudManager.h"
#include "hub/DriveCategoryRecord.h"

#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "platform/Bundle.h"

#include <QRegularExpression>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

// Builds the hub's add-cloud catalogue in two members: m_contentCloudDicM maps a category key to
// its entities, and m_categroyAryM lists the category keys in display order.
// getDriveCategorySeccussed fills them from the server's reply, a map from category key to a list
// of drive records. It drops records whose service the provider registry does not know or does not
// admit, and it skips categories that end up empty. When no category survives, or the request
// fails, addDefultCloud fills the same members from the registry's default placements. Both paths
// end the category list with "mycloud", and neither clears what the members already hold.
const QString kMyCloud = QStringLiteral("mycloud");

// The text's one integer conversion ("%d", "%ld", "%i", "%@") replaced by the number.
QString formatWithNumber(const QString& format, qint64 number)
{
    // Matches an optional one or two "l" before d or i, or "%@". Only the first match is replaced,
    // so "%d of %d" with 5 gives "5 of %d". A text with no conversion comes back unchanged.
    static const QRegularExpression conversion(QStringLiteral("%(?:l{0,2}[di]|@)"));
    QString text = format;
    const QRegularExpressionMatch match = conversion.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), QString::number(number));
    return text;
}

} // namespace

// The image, category enum and localized name come from the registry row for the entity's service.
// A service the registry lacks leaves the entity as it was.
void CLXCloudManager::setNewCloudEntity(CLXCloudEntity& entity) const
{
    const ProviderDescriptor* row = ProviderRegistry::findCatalogueWord(entity.service());
    if (!row)
        return;
    entity.setImage(Bundle::imageNamed(row->icon));
    entity.setCategoryCloudEnum(row->category);
    entity.setName(LocalizedText(row->catalogueKey));
}

void CLXCloudManager::getDriveCategorySeccussed(const QVariant& reply)
{
    // A reply that is not a map adds no category, so it ends in the default catalogue below.
    if (reply.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap categories = reply.toMap();
        // QVariantMap iterates in key order, so categories are listed sorted by key, not in the
        // order the server sent them.
        for (auto it = categories.begin(); it != categories.end(); ++it) {
            if (it.value().metaType().id() != QMetaType::QVariantList)
                continue;
            const QVariantList records = it.value().toList();
            if (records.isEmpty())
                continue;
            QList<CLXCloudEntityPtr> entries;
            for (const QVariant& value : records) {
                if (value.metaType().id() != QMetaType::QVariantMap)
                    continue;
                const DriveCategoryRecord record = DriveCategoryRecord::fromVariant(value.toMap());
                const ProviderDescriptor* row = ProviderRegistry::findCatalogueWord(record.service);
                if (!row) {
                    spdlog::info("Catalogue entry skipped: the service \"{}\" is unknown",
                                 record.service.left(40).toStdString());
                    continue;
                }
                // A known service that the registry does not admit to the catalogue is dropped
                // without a log line.
                if (!row->catalogueAdmits)
                    continue;
                auto entity = std::make_shared<CLXCloudEntity>();
                entity->setName(record.name);
                entity->setUsersNumber(record.users);
                // The localized "AddCloud_people" text has its first conversion replaced by the
                // user count, so 12 users puts "12" where the "%d" stood.
                entity->setUsersNumberStr(formatWithNumber(LocalizedText(QStringLiteral("AddCloud_people")), record.users));
                entity->setService(record.service);
                entity->setCategory(record.category);
                entity->setPopular(record.popular);
                setNewCloudEntity(*entity);
                entries.append(entity);
            }
            if (entries.isEmpty())
                continue;
            m_contentCloudDicM.insert(it.key(), entries);
            m_categroyAryM.append(it.key());
        }
    }
    // "mycloud" follows the server's categories only when at least one was kept. Otherwise the
    // default catalogue supplies both the categories and its own "mycloud".
    if (!m_categroyAryM.isEmpty())
        m_categroyAryM.append(kMyCloud);
    else
        addDefultCloud();
}

void CLXCloudManager::getDriveCategoryErrored()
{
    addDefultCloud();
}

void CLXCloudManager::addDefultCloud()
{
    // "personal" is built and listed before "popular". A registry row with placements in both
    // appears in both.
    const QStringList categories{QStringLiteral("personal"), QStringLiteral("popular")};
    for (const QString& category : categories) {
        // The rows placed in this category, by their rank there.
        std::vector<std::pair<int, const ProviderDescriptor*>> placed;
        for (const ProviderDescriptor& row : ProviderRegistry::rows()) {
            for (const ProviderDescriptor::Placement& placement : row.defaultPlacements) {
                if (placement.category == category)
                    placed.emplace_back(placement.rank, &row);
            }
        }
        // Rows are ordered by rank within the category. The stable sort keeps registry order among
        // equal ranks.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [rank, row] : placed) {
            auto entity = std::make_shared<CLXCloudEntity>();
            entity->setName(LocalizedText(row->addCloudKey));
            entity->setImage(Bundle::imageNamed(row->icon));
            // Default entries have a user count of 0 and no user-count text.
            entity->setUsersNumber(0);
            entity->setCategory(category);
            entity->setPopular(row->popular);
            entity->setService(row->catalogueName());
            entity->setCategoryCloudEnum(row->category);
            m_contentCloudDicM[category].append(entity);
        }
    }
    // Both keys are listed even when no row was placed in one of them. Such a key then has no
    // entry in m_contentCloudDicM.
    m_categroyAryM.append(categories);
    m_categroyAryM.append(kMyCloud);
}
