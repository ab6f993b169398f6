#include "core/LocalizedText.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QVariant>

namespace {

QString currentLanguage()
{
    const QVariant value = UserDefaults::standard().objectForKey(QStringLiteral("AppleLanguages"));
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // A list (QStringList or QVariantList): its first entry.
    const QVariantList list = value.toList();
    if (!list.isEmpty())
        return list.first().toString();
    const QStringList strings = value.toStringList();
    return strings.isEmpty() ? QString() : strings.first();
}

} // namespace

QString LocalizedText(const QString& key)
{
    const auto table = Bundle::stringTable(currentLanguage());
    if (!table)
        return {};
    return table->value(key, key);
}
