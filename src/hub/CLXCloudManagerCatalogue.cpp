// The add-cloud catalogue of the hub: built from the server's drive categories at
// each sign-in, or the built-in default when that list fails or admits nothing.

#include "hub/CLXCloudManager.h"
#include "hub/DriveCategoryRecord.h"

#include "core/LocalizedText.h"
#include "platform/Bundle.h"

#include <QRegularExpression>

namespace {

struct ServiceLook {
    const char* service;
    const char* image;
    CloudCategory category;
    const char* nameKey;
};

// Tested in this order; Yandex shares the Google Photos image.
constexpr ServiceLook kServices[] = {
    {"onedrive", "add_onedrive", CloudCategory::OneDrive, "Cloud_DisplayName_OneDrive"},
    {"google", "add_google", CloudCategory::GoogleDrive, "Cloud_DisplayName_Google"},
    {"dropbox", "add_dropbox", CloudCategory::Dropbox, "Cloud_DisplayName_DropBox"},
    {"box", "add_box", CloudCategory::Box, "Cloud_DisplayName_Box"},
    {"pcloud", "add_pcloud", CloudCategory::PCloud, "Cloud_DisplayName_PCloud"},
    {"facebook", "add_facebook", CloudCategory::Facebook, "Cloud_DisplayName_Facebook"},
    {"twitter", "add_twitter", CloudCategory::Twitter, "Cloud_DisplayName_Twitter"},
    {"instagram", "add_ins", CloudCategory::Instagram, "Cloud_DisplayName_Instagram"},
    {"googlephoto", "add_googlephoto", CloudCategory::GooglePhotos, "Cloud_DisplayName_GooglePhotos"},
    {"sumsung", "add_sumsung", CloudCategory::Samsung, "Cloud_DisplayName_Samsung"},
    {"icloud", "add_icloud", CloudCategory::ICloudDrive, "AddCloud_iCloudDrive"},
    {"yandex", "add_googlephoto", CloudCategory::Yandex, "Cloud_DisplayName_Yandex"},
};

// The services a catalogue reply may list.
const QStringList& admittedServices()
{
    static const QStringList words = {"google", "googlephoto", "onedrive", "dropbox", "box", "pcloud", "icloud"};
    return words;
}

struct DefaultEntry {
    const char* category;
    const char* nameKey;
    const char* image;
    qint32 popular;
    const char* service;
    CloudCategory cloud;
};

constexpr DefaultEntry kDefaults[] = {
    {"personal", "AddCloud_pCloud", "add_pcloud", 0, "pcloud", CloudCategory::PCloud},
    {"personal", "AddCloud_box", "add_box", 0, "box", CloudCategory::Box},
    {"personal", "AddCloud_dropBox", "add_dropbox", 1, "dropbox", CloudCategory::Dropbox},
    {"personal", "AddCloud_google", "add_google", 1, "google", CloudCategory::GoogleDrive},
    {"personal", "AddCloud_oneDrive", "add_onedrive", 1, "onedrive", CloudCategory::OneDrive},
    {"personal", "AddCloud_iCloudDrive", "add_icloud", 1, "icloud", CloudCategory::ICloudDrive},
    {"popular", "AddCloud_dropBox", "add_dropbox", 1, "dropbox", CloudCategory::Dropbox},
    {"popular", "AddCloud_google", "add_google", 1, "google", CloudCategory::GoogleDrive},
    {"popular", "AddCloud_oneDrive", "add_onedrive", 1, "onedrive", CloudCategory::OneDrive},
};

const QString kMyCloud = QStringLiteral("mycloud");

// The text's one integer conversion ("%d", "%ld", "%i", "%@") replaced by the number.
QString formatWithNumber(const QString& format, qint64 number)
{
    static const QRegularExpression conversion(QStringLiteral("%(?:l{0,2}[di]|@)"));
    QString text = format;
    const QRegularExpressionMatch match = conversion.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), QString::number(number));
    return text;
}

} // namespace

void CLXCloudManager::setNewCloudEntity(CLXCloudEntity& entity) const
{
    const QString service = entity.service();
    for (const ServiceLook& look : kServices) {
        if (service != QLatin1String(look.service))
            continue;
        entity.setImage(Bundle::imageNamed(QLatin1String(look.image)));
        entity.setCategoryCloudEnum(look.category);
        entity.setName(LocalizedText(QLatin1String(look.nameKey)));
        return;
    }
}

void CLXCloudManager::getDriveCategorySeccussed(const QVariant& reply)
{
    if (reply.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap categories = reply.toMap();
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
                if (!admittedServices().contains(record.service))
                    continue;
                auto entity = std::make_shared<CLXCloudEntity>();
                entity->setName(record.name);
                entity->setUsersNumber(record.users);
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
    for (const DefaultEntry& row : kDefaults) {
        auto entity = std::make_shared<CLXCloudEntity>();
        entity->setName(LocalizedText(QLatin1String(row.nameKey)));
        entity->setImage(Bundle::imageNamed(QLatin1String(row.image)));
        entity->setUsersNumber(0);
        entity->setCategory(QLatin1String(row.category));
        entity->setPopular(row.popular);
        entity->setService(QLatin1String(row.service));
        entity->setCategoryCloudEnum(row.cloud);
        m_contentCloudDicM[QLatin1String(row.category)].append(entity);
    }
    m_categroyAryM.append(QStringLiteral("personal"));
    m_categroyAryM.append(QStringLiteral("popular"));
    m_categroyAryM.append(kMyCloud);
}
