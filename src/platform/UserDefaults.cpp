#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"
#include "platform/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace {

// Stored as one JSON object so types survive: INI would read a boolean back as text.
bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject obj;
    for (auto it = map.begin(); it != map.end(); ++it)
        obj.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(obj).toJson(QJsonDocument::Indented)) >= 0;
}

} // namespace

struct UserDefaults::Impl {
    mutable std::mutex mutex;
    std::unique_ptr<QSettings> settings;
};

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults() : d(new Impl)
{
#ifdef Q_OS_MACOS
    d->settings = std::make_unique<QSettings>(Bundle::bundleIdentifier(), Bundle::bundleName());
#else
    static const QSettings::Format format = QSettings::registerFormat("json", readJson, writeJson);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" + Bundle::bundleIdentifier();
    QDir().mkpath(folder);
    d->settings = std::make_unique<QSettings>(folder + "/defaults.json", format);
#endif
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    return d->settings->value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    return d->settings->contains(key);
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    std::lock_guard lock(d->mutex);
    if (!value.isValid())
        d->settings->remove(key);
    else
        d->settings->setValue(key, value);
    d->settings->sync();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    std::lock_guard lock(d->mutex);
    d->settings->remove(key);
    d->settings->sync();
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return objectForKey(key).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return objectForKey(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return objectForKey(key).toDouble();
}

void UserDefaults::synchronize()
{
    std::lock_guard lock(d->mutex);
    d->settings->sync();
}

QString UserDefaults::fileName() const
{
    std::lock_guard lock(d->mutex);
    return d->settings->fileName();
}
