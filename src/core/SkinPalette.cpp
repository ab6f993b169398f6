#include "core/SkinPalette.h"

#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <plist/Dictionary.h>
#include <plist/String.h>
#include <plist/Structure.h>

#include <QHash>

#include <memory>
#include <mutex>
#include <string>

namespace {

QString skinName()
{
    const UserDefaults& defaults = UserDefaults::standard();
    const QString key = QStringLiteral("customColor");
    if (!defaults.contains(key))
        return QStringLiteral("whiteSkin");
    return defaults.stringForKey(key);
}

QHash<QString, QString> parseSkin(const QString& skin)
{
    QHash<QString, QString> colours;
    const auto data = Bundle::dataForResource(skin, QStringLiteral("plist"));
    if (!data || data->isEmpty())
        return colours;
    std::unique_ptr<PList::Structure> root;
    try {
        root.reset(PList::Structure::FromXml(data->toStdString()));
    } catch (...) {
        return colours;
    }
    auto* dict = dynamic_cast<PList::Dictionary*>(root.get());
    if (!dict)
        return colours;
    for (auto it = dict->Begin(); it != dict->End(); ++it) {
        if (auto* value = dynamic_cast<PList::String*>(it->second))
            colours.insert(QString::fromStdString(it->first), QString::fromStdString(value->GetValue()));
    }
    return colours;
}

QString colourText(const QString& key)
{
    // The skin is chosen afresh at every call; its table is a resource, which never
    // changes while running, so each skin is parsed once (lists draw many rows).
    static std::mutex mutex;
    static QHash<QString, QHash<QString, QString>> skins;
    const QString skin = skinName();
    std::lock_guard lock(mutex);
    auto it = skins.find(skin);
    if (it == skins.end())
        it = skins.insert(skin, parseSkin(skin));
    return it->value(key);
}

} // namespace

QColor SkinPalette(const QString& key)
{
    return StringHelper::getColorFromString(colourText(key));
}

QString SkinPaletteValue(const QString& key)
{
    return colourText(key);
}
