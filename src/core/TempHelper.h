#pragma once
// Folders under the application folder, file types, cloud icons and names,
// thumbnail scaling and a few JSON helpers. Stateless: every answer is recomputed.

#include "core/CloudCategory.h"
#include "core/FileTypeCode.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstddef>
#include <iterator>
#include <optional>

namespace TempHelperDetail {

// Rows may be held by value or through a pointer (std::shared_ptr<CLXDriveModel>).
template <class Row>
decltype(auto) rowOf(const Row& row)
{
    if constexpr (requires { *row; })
        return *row;
    else
        return row;
}

// Model rows expose getters; plain records expose fields.
template <class Row>
QString rowFileName(const Row& row)
{
    if constexpr (requires { row.fileName(); })
        return row.fileName();
    else
        return row.fileName;
}

template <class Row>
bool rowIsFolder(const Row& row)
{
    if constexpr (requires { row.isFolder(); })
        return row.isFolder();
    else
        return bool(row.isFolder);
}

} // namespace TempHelperDetail

class TempHelper {
public:
    // {Application Support}/{bundle identifier}/{bundle name}, created when missing.
    static QString getAppSupportPath();
    static QString getAppTempPath();            // .../tmp, deleted by the shell at quit
    static QString getAppDownloadDefaultPath(); // .../DownloadDefaultPath
    static QString getAppDownloadCachePath();   // .../DownloadCache
    static QString getAppOrvaneConfigPath();    // .../OrvaneConfig
    static QString getAppIpswPath();            // .../ipsw
    static QString getAppSkinPath();            // .../Skin
    // .../OrvaneConfig/{name}; name is outside text (an e-mail address, a drive id)
    // and always becomes one path component.
    static QString getPhotoSqliteConfigPath(const QString& name);
    // .../iTunesBackup/{folder}/{uuid}, each one path component.
    static QString getSoftwareBackupFolderPath(const QString& folder, const QString& uuid);
    // {application folder}/{name}.{type}, copied from the bundle the first time.
    static QString resourcePathOfAppDir(const QString& name, const QString& type);
    // The user's Documents folder, or empty when the system names none.
    static QString getDocumentDirectoryPath();

    // Minor number of the system version text ("Version 10.14.6 (Build 18G103)" -> "14"), "0" when absent.
    static QString getSystemLastNumberString();
    static QString getSystemLastNumberString(const QString& versionText);

    static FileTypeCode getFileFormatWithExtension(const QString& extension);
    static QImage loadFileImage(FileTypeCode code);
    static QImage loadFileTransferImage(FileTypeCode code);
    static QImage getCloudImage(const QString& driveType);
    // The image of a cloud on its item rows (some clouds show another one there).
    static QImage getCloudRowImage(const QString& driveType);
    static QImage getAuthorizateCloudImage(CloudCategory category);
    // The cloud's localised display name, after the account name when one is given.
    static QString getCloudName(const QString& driveType, const QString& driveName = QString());

    // Thumbnail of the image with its longer side = length, as PNG data; empty for no image
    // or a zero-sized one.
    static QByteArray scalingImage(const QImage& image, double length);
    // The image drawn over a width x height opaque canvas, as PNG data.
    static QByteArray suchAsScalingImage(const QImage& image, double width, double height);
    // The image scaled to cover width x height and cut to it around its centre.
    static QImage scaleCutImageForSize(const QImage& image, double width, double height, const QVariant& type = {});
    // The image inside the ellipse inscribed in it; the corners are transparent.
    static QImage cutImageWithImage(const QImage& image);

    // A name that no row from index 1 on has with the same folder flag: the name itself,
    // else "name 2", "name 3", ... Row 0 is the row being named and is skipped.
    // Rows are anything with `fileName` and `isFolder` members, or pointers to such.
    template <class Rows>
    static QString getFilePathAlias(const QString& name, const Rows& rows, bool isFolder)
    {
        if (!filePathExists(rows, name, 1, isFolder))
            return name;
        for (int n = 2;; ++n) {
            const QString candidate = name + QLatin1Char(' ') + QString::number(n);
            if (!filePathExists(rows, candidate, 1, isFolder))
                return candidate;
        }
    }

    // Whether a row at or after index has exactly this fileName and folder flag.
    template <class Rows>
    static bool filePathExists(const Rows& rows, const QString& fileName, std::ptrdiff_t index, bool isFolder)
    {
        const auto count = static_cast<std::ptrdiff_t>(std::size(rows));
        if (index < 0)
            index = 0;
        if (index >= count)
            return false;
        for (auto it = std::next(std::begin(rows), index); it != std::end(rows); ++it) {
            const auto& row = TempHelperDetail::rowOf(*it);
            if (TempHelperDetail::rowIsFolder(row) == isFolder && TempHelperDetail::rowFileName(row) == fileName)
                return true;
        }
        return false;
    }

    // Parsed JSON object; nothing for absent text, a parse error (logged) or a non-object.
    static std::optional<QVariantMap> dictionaryWithJsonString(const QString& json);
    // Indented JSON text of the map, also logged as "jsonStr:..."; values JSON cannot hold become null.
    static QString dictionaryToJson(const QVariantMap& dictionary);

    // Two-letter code of the chosen interface language.
    static QString currentSelectionLanguage();
};
