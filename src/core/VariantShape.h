#pragma once
// What a value parsed from JSON (or built like it) holds, for code that walks replies
// whose shape the peer decides.

#include <QMetaType>
#include <QVariant>

namespace VariantShape {

// Absent, or JSON null.
inline bool isNull(const QVariant& value)
{
    return !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
}

inline bool isMap(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QVariantMap || id == QMetaType::QVariantHash;
}

inline bool isList(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

} // namespace VariantShape
