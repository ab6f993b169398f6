/*
 * Builds the application's folder paths and answers lookups for file types, icons, cloud
 * providers, images, JSON and language. Every folder path is composed from getAppSupportPath and
 * passed through AppPaths::ensureFolder on each call, so folders are recreated when missing.
 * Extensions map to a FileTypeCode, and a code indexes kFileIcons for its two bundled icon names.
 * Cloud icons and names come from ProviderRegistry rows, with fixed fallbacks. Image work draws
 * with QPainter: suchAsScalingImage returns PNG bytes, which scalingImage passes on and
 * scaleCutImageForSize decodes again before cropping.
 */
#include "core/TempHelper.h"

#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "platform/AppPaths.h"
#include "platform/Bundle.h"
#include "platform/SystemInfo.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Calls getAppSupportPath each time, so the base folder is ensured before the child.
QString childFolder(const QString& name)
{
    return AppPaths::ensureFolder(TempHelper::getAppSupportPath() + "/" + name);
}


// Two bundled image names for one file type: one for lists and one, with the 40 suffix, for
// transfer views.
struct FileIcons {
    const char* list;
    const char* transfer;
};

// Indexed by FileTypeCode 0..15.
constexpr FileIcons kFileIcons[] = {
    {"def_defult", "def_defult40"},           {"def_image", "def_image40"},
    {"def_muisc", "def_music40"},             {"def_video", "def_video40"},
    {"def_word", "def_word40"},               {"def_txtfiles", "def_txtfiles40"},
    {"def_bookfiles", "def_bookfiles40"},     {"def_compress", "def_compress40"},
    {"def_ppt", "def_ppt40"},                 {"def_excel", "def_excel40"},
    {"def_contactfile", "def_contactfile40"}, {"def_dmg", "def_dmg40"},
    {"def_folder_mac", "def_folder_mac40"},   {"def_compress", "def_compress40"},
    {"def_m4a", "def_m4a40"},                 {"def_wav", "def_wav40"},
};

const FileIcons& fileIcons(FileTypeCode code)
{
    const int index = static_cast<int>(code);
    // A code outside the table, negative or past its 16 rows, falls back to row 0 instead of
    // indexing out of bounds.
    if (index < 0 || index >= int(std::size(kFileIcons)))
        return kFileIcons[0];
    return kFileIcons[index];
}

QByteArray pngData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into data. When PNG encoding fails, the result is empty, which
    // the scaling methods pass on as no image.
    if (!image.save(&buffer, "PNG"))
        return {};
    return data;
}

} // namespace

QString TempHelper::getAppSupportPath()
{
    // Every folder getter in this file builds on this three-level path.
    return AppPaths::ensureFolder(AppPaths::applicationSupportDirectory() + "/" + Bundle::bundleIdentifier() + "/" +
                                  Bundle::bundleName());
}

QString TempHelper::getAppTempPath()
{
    return childFolder(QStringLiteral("tmp"));
}

QString TempHelper::getAppDownloadDefaultPath()
{
    return childFolder(QStringLiteral("DownloadDefaultPath"));
}

QString TempHelper::getAppDownloadCachePath()
{
    return childFolder(QStringLiteral("DownloadCache"));
}

QString TempHelper::getAppOrvaneConfigPath()
{
    return childFolder(QStringLiteral("OrvaneConfig"));
}

QString TempHelper::getAppIpswPath()
{
    return childFolder(QStringLiteral("ipsw"));
}

QString TempHelper::getAppSkinPath()
{
    return childFolder(QStringLiteral("Skin"));
}

QString TempHelper::getPhotoSqliteConfigPath(const QString& name)
{
    const QString config = getAppSupportPath() + "/OrvaneConfig";
    // Appending an empty component names the configuration folder itself.
    if (name.isEmpty())
        return AppPaths::ensureFolder(config);
    return AppPaths::ensureFolder(config + "/" + AppPaths::safeComponent(name));
}

QString TempHelper::getSoftwareBackupFolderPath(const QString& folder, const QString& uuid)
{
    return AppPaths::ensureFolder(getAppSupportPath() + "/iTunesBackup/" + AppPaths::safeComponent(folder) + "/" +
                                  AppPaths::safeComponent(uuid));
}

QString TempHelper::resourcePathOfAppDir(const QString& name, const QString& type)
{
    // An empty type adds no extension, so the name is used as it stands.
    const QString target = getAppSupportPath() + "/" + name + (type.isEmpty() ? QString() : "." + type);
    // Once a copy exists, it is returned without looking at the bundle again, so a changed bundle
    // resource never replaces an earlier copy.
    if (QFileInfo::exists(target))
        return target;
    const QString source = Bundle::pathForResource(name, type);
    // The copy may fail (another thread got there first, a full disk); the caller then
    // meets the failure when it reads.
    if (!source.isEmpty() && QFile::copy(source, target)) {
        // Bundle resources are read-only; the copy is ours to rewrite.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                          QFile::ReadGroup | QFile::ReadOther);
    }
    // The target path is returned even when nothing exists there, whether the bundle has no such
    // resource or the copy failed.
    return target;
}

QString TempHelper::getDocumentDirectoryPath()
{
    return AppPaths::documentsDirectory();
}

QString TempHelper::getSystemLastNumberString()
{
    return getSystemLastNumberString(SystemInfo::operatingSystemVersionString());
}

QString TempHelper::getSystemLastNumberString(const QString& versionText)
{
    // Splits the whole text on dots: "Version 10.14.6 (Build 18G103)" becomes "Version 10", "14"
    // and "6 (Build 18G103)", so element 1 is "14". A text with no dot gives "0".
    const QStringList parts = versionText.split(QLatin1Char('.'));
    return parts.size() < 2 ? QStringLiteral("0") : parts.at(1);
}

FileTypeCode TempHelper::getFileFormatWithExtension(const QString& extension)
{
    static const QStringList images = {"png", "jpg", "gif", "bmp", "jpeg", "tiff"};
    static const QStringList audio = {"mp3", "m4a", "wma", "wav", "rm", "mdi", "m4r", "m4b", "m4p",
                                      "flac", "amr", "ogg", "ac3", "ape", "aac", "mka", "wv"};
    static const QStringList video = {"mp4", "m4v", "mov", "wmv", "rmvb", "mkv", "avi", "flv", "3gp", "mpg", "webm"};

    // Lower-casing makes the match case-insensitive. The extension is expected without its dot, so
    // ".png" and an empty text both end as Other.
    const QString ext = extension.toLower();
    // The three lists are checked before the single names, and the first match wins.
    if (images.contains(ext))
        return FileTypeCode::Image;
    if (audio.contains(ext))
        return FileTypeCode::Audio;
    if (video.contains(ext))
        return FileTypeCode::Video;
    if (ext == "txt")
        return FileTypeCode::Text;
    if (ext == "doc" || ext == "docx")
        return FileTypeCode::Document;
    if (ext == "zip")
        return FileTypeCode::Zip;
    if (ext == "dmg")
        return FileTypeCode::DiskImage;
    if (ext == "epub" || ext == "pdf")
        return FileTypeCode::Book;
    if (ext == "ppt" || ext == "pptx")
        return FileTypeCode::Presentation;
    if (ext == "xlsx")
        return FileTypeCode::Spreadsheet;
    if (ext == "vcf")
        return FileTypeCode::Contact;
    if (ext == "mav")
        return FileTypeCode::Mav;
    return FileTypeCode::Other;
}

QImage TempHelper::loadFileImage(FileTypeCode code)
{
    // The code's list icon; an unknown code gets row 0's icon through fileIcons.
    return Bundle::imageNamed(QLatin1String(fileIcons(code).list));
}

QImage TempHelper::loadFileTransferImage(FileTypeCode code)
{
    return Bundle::imageNamed(QLatin1String(fileIcons(code).transfer));
}

QImage TempHelper::getCloudImage(const QString& driveType)
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(driveType);
    // A drive type the registry does not know shows the "add_onedrive" image.
    return Bundle::imageNamed(row ? row->icon : QStringLiteral("add_onedrive"));
}

QImage TempHelper::getCloudRowImage(const QString& driveType)
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(driveType);
    // Falls back to the general cloud image both when no row exists and when the row names no
    // separate row icon.
    if (row && !row->rowIcon.isEmpty())
        return Bundle::imageNamed(row->rowIcon);
    return getCloudImage(driveType);
}

QImage TempHelper::getAuthorizateCloudImage(CloudCategory category)
{
    // Categories the switch does not name keep this default.
    const char* name = "allow_onedrive";
    switch (category) {
    case CloudCategory::GoogleDrive: name = "allow_google"; break;
    case CloudCategory::Dropbox: name = "allow_dropbox"; break;
    case CloudCategory::OneDrive: name = "allow_onedrive"; break;
    case CloudCategory::Box: name = "allow_box"; break;
    case CloudCategory::PCloud: name = "allow_pcloud"; break;
    case CloudCategory::Facebook: name = "allow_facebook"; break;
    case CloudCategory::Twitter: name = "allow_twitter"; break;
    case CloudCategory::Instagram: name = "allow_instagram"; break;
    case CloudCategory::ICloudDrive: name = "allow_icloud"; break;
    case CloudCategory::GooglePhotos: name = "allow_googlephoto"; break;
    case CloudCategory::Samsung: name = "allow_sumsung"; break;
    case CloudCategory::Yandex: name = "allow_googlephoto"; break;
    default: break;
    }
    return Bundle::imageNamed(QLatin1String(name));
}

QString TempHelper::getCloudName(const QString& driveType, const QString& driveName)
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(driveType);
    // Without a row or display key, a fixed localisation key is used. A driveName of "Work" gives
    // "Work", a space and the localised name.
    const QString key = row && !row->displayKey.isEmpty() ? row->displayKey : QStringLiteral("Cloud_DisplayName_Google");
    const QString cloudName = LocalizedText(key);
    if (driveName.isEmpty())
        return cloudName;
    return driveName + QLatin1Char(' ') + cloudName;
}

QByteArray TempHelper::scalingImage(const QImage& image, double length)
{
    if (image.isNull())
        return {};
    const double w = std::floor(double(image.width()));
    const double h = std::floor(double(image.height()));
    // The longer side becomes length and the other keeps the aspect ratio, truncated and at least
    // 1. So 400x200 with length 100 gives 100x50, and 1000x1 gives 100x1. Square images take this
    // branch.
    if (w >= h && h > 0)
        return suchAsScalingImage(image, length, std::trunc(std::max(1.0, length * (h / w))));
    if (h > w && w > 0)
        return suchAsScalingImage(image, std::trunc(std::max(1.0, length * (w / h))), length);
    // An image with either side zero gives empty data.
    return {};
}

QByteArray TempHelper::suchAsScalingImage(const QImage& image, double width, double height)
{
    // Sizes are truncated to whole pixels; anything that truncates to 0 or below gives empty data.
    const int w = int(width);
    const int h = int(height);
    if (image.isNull() || w <= 0 || h <= 0)
        return {};
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    // A fresh drawing context starts with opaque black; transparent pixels show it.
    canvas.fill(Qt::black);
    {
        // The painter lives in its own block so it has finished before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(QRectF(0, 0, w, h), image);
    }
    return pngData(canvas);
}

QImage TempHelper::scaleCutImageForSize(const QImage& image, double width, double height, const QVariant& type)
{
    Q_UNUSED(type);
    const int targetW = int(width);
    const int targetH = int(height);
    if (image.isNull() || targetW <= 0 || targetH <= 0)
        return {};
    const double w = image.width();
    const double h = image.height();
    double scaledW = 0;
    double scaledH = 0;
    // Picks the scale that makes the result cover the target. For 400x200 into 100x100, 4 is
    // greater than 2, so the height becomes 100 and the width 200.
    if (w / width > h / height) {
        scaledH = height;
        scaledW = w / (h / height);
    } else {
        scaledW = width;
        scaledH = h / (w / width);
    }
    QImage scaled;
    // The scaled image makes a round trip through the PNG bytes from suchAsScalingImage; a failed
    // decode gives a null image.
    scaled.loadFromData(suchAsScalingImage(image, scaledW, scaledH), "PNG");
    if (scaled.isNull())
        return {};

    QImage canvas(targetW, targetH, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    // The offsets centre the crop. For the 200x100 scaled image and a 100x100 target, dx is 50 and
    // dy is 0, keeping columns 50 to 149.
    const int dx = int((scaled.width() - targetW) / 2.0);
    const int dy = int((scaled.height() - targetH) / 2.0);
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(QPoint(0, 0), scaled, QRect(dx, dy, targetW, targetH));
    }
    return canvas;
}

QImage TempHelper::cutImageWithImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting transparent leaves everything outside the clip ellipse clear.
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        // Antialiasing softens the edge of the elliptical clip.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter.setClipPath(ellipse);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(QPoint(0, 0), image);
    }
    return canvas;
}

std::optional<QVariantMap> TempHelper::dictionaryWithJsonString(const QString& json)
{
    // Only a null text is rejected here; an empty but non-null text reaches the parser, fails and
    // is logged.
    if (json.isNull())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "json parse failed:" << error.errorString() << "at" << error.offset;
        return std::nullopt;
    }
    // A valid array or scalar document is not a map and gives nothing.
    if (!doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

QString TempHelper::dictionaryToJson(const QVariantMap& dictionary)
{
    const QJsonObject object = QJsonObject::fromVariantMap(dictionary);
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    // Indented output ends with a newline, which is removed so the text ends at the closing brace.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    qDebug().noquote() << "jsonStr:" + text;
    return text;
}

QString TempHelper::currentSelectionLanguage()
{
    // The chosen language is read as its number: 1, 2, 3, 6 and 8 have codes, and every other
    // value, 0 included, gives "en".
    switch (static_cast<int>(CLXSoftWareInfo::singleton().chooseLanguageType())) {
    case 1: return QStringLiteral("ja");
    case 2: return QStringLiteral("fr");
    case 3: return QStringLiteral("de");
    case 6: return QStringLiteral("es");
    case 8: return QStringLiteral("ar");
    default: return QStringLiteral("en");
    }
}
