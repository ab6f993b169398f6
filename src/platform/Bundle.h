#pragma once
// The application bundle: identity, version and the read-only resources compiled
// in with Qt resources (string tables, colour tables, images, interface files).

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Bundle {

QString bundleIdentifier();   // CFBundleIdentifier
QString bundleName();         // CFBundleName
QString bundleVersion();      // CFBundleVersion
// The information dictionary: CFBundleDevelopmentRegion, CFBundleIdentifier,
// CFBundleName, CFBundleShortVersionString and CFBundleVersion.
QVariantMap infoDictionary();

// Path of a resource "name.type" (type may be empty), or empty when absent.
QString pathForResource(const QString& name, const QString& type);
std::optional<QByteArray> dataForResource(const QString& name, const QString& type);
// The string table of a language folder ("en" for en.lproj); nothing when the
// bundle has no folder for that language.
std::optional<QHash<QString, QString>> stringTable(const QString& language);
// An image by name (PNG or SVG under images/); a null image when absent.
QImage imageNamed(const QString& name);

} // namespace Bundle
