#include "platform/Bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

#ifndef NUBELINK_VERSION
#define NUBELINK_VERSION "1.0.0"
#endif

namespace Bundle {

QString bundleIdentifier()
{
    return QStringLiteral("com.nubelink.desktop");
}

QString bundleName()
{
    return QStringLiteral("Nubelink");
}

QString bundleVersion()
{
    return QStringLiteral(NUBELINK_VERSION);
}

QVariantMap infoDictionary()
{
    return {
        {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
        {QStringLiteral("CFBundleIdentifier"), bundleIdentifier()},
        {QStringLiteral("CFBundleName"), bundleName()},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(NUBELINK_VERSION)},
        {QStringLiteral("CFBundleVersion"), bundleVersion()},
    };
}

QString pathForResource(const QString& name, const QString& type)
{
    if (name.isEmpty())
        return {};
    const QString path = ":/" + name + (type.isEmpty() ? QString() : "." + type);
    return QFileInfo::exists(path) ? path : QString();
}

std::optional<QByteArray> dataForResource(const QString& name, const QString& type)
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QHash<QString, QString>> stringTable(const QString& language)
{
    // Resources never change while running, so a parsed table is kept.
    static std::mutex mutex;
    static QHash<QString, std::optional<QHash<QString, QString>>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(language);
    if (it != cache.end())
        return *it;

    std::optional<QHash<QString, QString>> table;
    if (!language.isEmpty() && QFileInfo(":/" + language + ".lproj").isDir()) {
        QHash<QString, QString> entries;
        if (auto data = dataForResource(language + ".lproj/Localizable", "json")) {
            const QJsonObject obj = QJsonDocument::fromJson(*data).object();
            for (auto e = obj.begin(); e != obj.end(); ++e)
                entries.insert(e.key(), e.value().toString());
        }
        table = std::move(entries);
    }
    cache.insert(language, table);
    return table;
}

QImage imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Decoding is slow and rows ask for the same few icons again and again; an image
    // is shared on copy, so a kept one costs nothing to hand out.
    static std::mutex mutex;
    static QHash<QString, QImage> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end())
        return *it;
    QImage image;
    for (const char* ext : {"png", "svg"}) {
        const QString path = pathForResource("images/" + name, ext);
        if (!path.isEmpty()) {
            image = QImage(path);
            break;
        }
    }
    cache.insert(name, image);
    return image;
}

} // namespace Bundle
