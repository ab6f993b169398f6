#include "core/SkinPalette.h"

#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <plist/Dictionary.h>
#include <plist/String.h>
#include <plist/Structure.h>

#include <memory>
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

QString colourText(const QString& key)
{
    const auto data = Bundle::dataForResource(skinName(), QStringLiteral("plist"));
    if (!data || data->isEmpty())
        return {};
    std::unique_ptr<PList::Structure> root;
    try {
        root.reset(PList::Structure::FromXml(data->toStdString()));
    } catch (...) {
        return {};
    }
    auto* dict = dynamic_cast<PList::Dictionary*>(root.get());
    if (!dict)
        return {};
    const auto it = dict->Find(key.toStdString());
    if (it == dict->End())
        return {};
    auto* value = dynamic_cast<PList::String*>(it->second);
    return value ? QString::fromStdString(value->GetValue()) : QString();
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
