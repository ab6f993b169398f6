/*
 * Checks the TempHelper utility functions with GoogleTest, covering lookups by type, cloud and
 * language, version-text parsing, free-name search over rows, PNG thumbnail and crop helpers, and
 * folder and resource handling. Several tests change shared state: they write the language
 * preference into UserDefaults and set the chosen language in the CLXSoftWareInfo singleton. They
 * also create real folders and files under the application support folder, and later calls reuse
 * those. The helpers in the unnamed namespace build solid test images, read PNG sizes back and
 * check that a path resolves inside a folder.
 */
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "platform/AppPaths.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Minimal row holding only the two fields the name helpers read; the tests pass it both by value
// in a vector and through shared pointers.
struct Row {
    QString fileName;
    bool isFolder = false;
};

// Decodes PNG bytes and returns the image size; a decode failure leaves a null image whose size is
// 0x0, so a bad PNG fails any comparison with a real size.
QSize pngSize(const QByteArray& data)
{
    QImage image;
    image.loadFromData(data, "PNG");
    return image.size();
}

// Uses ARGB32 so a transparent fill keeps its zero alpha, which the opacity test depends on.
QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// canonicalFilePath resolves symbolic links and . or .. parts and is empty for a path that does
// not exist, so both paths must exist for a true result. Appending '/' keeps a sibling whose name
// merely begins with the root's last component from counting, and the root is not below itself.
bool isBelow(const QString& path, const QString& folder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && !root.isEmpty() && canonical.startsWith(root + "/");
}

} // namespace

// Lookup ignores letter case (JPG, WAV, WebM, PDF), treats a multi-part suffix such as tar.gz as
// Other, and gives Other for empty text; xls and xlsx land in different types.
TEST(TempHelperFileTypes, ExtensionTable)
{
    const struct {
        const char* ext;
        FileTypeCode code;
    } cases[] = {
        {"png", FileTypeCode::Image},      {"JPG", FileTypeCode::Image},       {"tiff", FileTypeCode::Image},
        {"mp3", FileTypeCode::Audio},      {"m4a", FileTypeCode::Audio},       {"WAV", FileTypeCode::Audio},
        {"wv", FileTypeCode::Audio},       {"mp4", FileTypeCode::Video},       {"WebM", FileTypeCode::Video},
        {"txt", FileTypeCode::Text},       {"docx", FileTypeCode::Document},   {"zip", FileTypeCode::Zip},
        {"dmg", FileTypeCode::DiskImage},  {"PDF", FileTypeCode::Book},        {"epub", FileTypeCode::Book},
        {"pptx", FileTypeCode::Presentation}, {"xlsx", FileTypeCode::Spreadsheet}, {"xls", FileTypeCode::Other},
        {"vcf", FileTypeCode::Contact},    {"mav", FileTypeCode::Mav},         {"", FileTypeCode::Other},
        {"rar", FileTypeCode::Other},      {"tar.gz", FileTypeCode::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TempHelper::getFileFormatWithExtension(QString::fromLatin1(c.ext)), c.code) << c.ext;
    // A null QString is checked apart from the empty literal in the table, since Qt tells the two
    // apart.
    EXPECT_EQ(TempHelper::getFileFormatWithExtension(QString()), FileTypeCode::Other);
}

TEST(TempHelperFileTypes, IconsComeFromTheBundleForEveryCode)
{
    // SVG images load through the Qt SVG image-format plugin.
    const QImage listIcon = Bundle::imageNamed("def_image");
    ASSERT_FALSE(listIcon.isNull());
    EXPECT_EQ(listIcon.size(), QSize(32, 32));
    EXPECT_EQ(Bundle::imageNamed("def_image40").size(), QSize(40, 40));

    // Every code from 0 to 16 must yield both a list icon and a transfer icon, so a code without
    // bundle images fails here.
    for (int code = 0; code <= 16; ++code) {
        EXPECT_FALSE(TempHelper::loadFileImage(FileTypeCode(code)).isNull()) << code;
        EXPECT_FALSE(TempHelper::loadFileTransferImage(FileTypeCode(code)).isNull()) << code;
    }
    // Archives share the zip icon; anything out of range gets the default icons.
    EXPECT_EQ(TempHelper::loadFileImage(FileTypeCode::Archive), Bundle::imageNamed("def_compress"));
    EXPECT_EQ(TempHelper::loadFileImage(FileTypeCode::Audio), Bundle::imageNamed("def_muisc"));
    EXPECT_EQ(TempHelper::loadFileTransferImage(FileTypeCode::Audio), Bundle::imageNamed("def_music40"));
    // Values outside the enum, above or below, fall back to the default images; the asset names
    // are used exactly as the bundle spells them.
    EXPECT_EQ(TempHelper::loadFileImage(FileTypeCode(99)), Bundle::imageNamed("def_defult"));
    EXPECT_EQ(TempHelper::loadFileTransferImage(FileTypeCode(-1)), Bundle::imageNamed("def_defult40"));
    // Guards against two distinct types quietly sharing one fallback icon.
    EXPECT_NE(TempHelper::loadFileImage(FileTypeCode::Image), TempHelper::loadFileImage(FileTypeCode::Video));
}

TEST(TempHelperClouds, ImagesByDriveTypeAndCategory)
{
    // Each listed drive type string must map to a bundle image.
    for (const char* type : {"google", "dropbox", "onedrive", "box", "pcloud", "facebook", "twitter", "instagram",
                             "iclouddrive", "googlephoto", "yandex"})
        EXPECT_FALSE(TempHelper::getCloudImage(type).isNull()) << type;
    // yandex reuses the googlephoto image, and an unknown type gets the same image as onedrive.
    EXPECT_EQ(TempHelper::getCloudImage("yandex"), TempHelper::getCloudImage("googlephoto"));
    EXPECT_EQ(TempHelper::getCloudImage("instagram"), Bundle::imageNamed("add_ins"));
    EXPECT_EQ(TempHelper::getCloudImage("nosuchcloud"), TempHelper::getCloudImage("onedrive"));
    EXPECT_NE(TempHelper::getCloudImage("google"), TempHelper::getCloudImage("dropbox"));

    // Categories 8 through 19 must each have an authorization image; Yandex shares GooglePhotos'
    // image and Home shares OneDrive's.
    for (int category = 8; category <= 19; ++category)
        EXPECT_FALSE(TempHelper::getAuthorizateCloudImage(CloudCategory(category)).isNull()) << category;
    EXPECT_EQ(TempHelper::getAuthorizateCloudImage(CloudCategory::Samsung), Bundle::imageNamed("allow_sumsung"));
    EXPECT_EQ(TempHelper::getAuthorizateCloudImage(CloudCategory::Yandex),
              TempHelper::getAuthorizateCloudImage(CloudCategory::GooglePhotos));
    EXPECT_EQ(TempHelper::getAuthorizateCloudImage(CloudCategory::Home),
              TempHelper::getAuthorizateCloudImage(CloudCategory::OneDrive));
}

TEST(TempHelperClouds, CloudNames)
{
    // Puts English first so the expected names come from one known table, whatever earlier tests
    // stored.
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
    const QString dropbox = LocalizedText("Cloud_DisplayName_DropBox");
    const QString google = LocalizedText("Cloud_DisplayName_Google");
    ASSERT_FALSE(dropbox.isEmpty());

    // A non-empty account goes before the display name with one space between; an empty account
    // gives the name alone.
    EXPECT_EQ(TempHelper::getCloudName("dropbox", "me@example.com"), "me@example.com " + dropbox);
    EXPECT_EQ(TempHelper::getCloudName("dropbox", ""), dropbox);
    // twitter, instagram and any unrecognized type all fall back to the Google display name, with
    // or without an account argument.
    EXPECT_EQ(TempHelper::getCloudName("twitter"), google);
    EXPECT_EQ(TempHelper::getCloudName("instagram", QString()), google);
    EXPECT_EQ(TempHelper::getCloudName("unknown"), google);
    EXPECT_EQ(TempHelper::getCloudName("yandex"), LocalizedText("Cloud_DisplayName_Yandex"));
    EXPECT_EQ(TempHelper::getCloudName("iclouddrive"), LocalizedText("Cloud_DisplayName_iCloud"));
}

TEST(TempHelperSystem, MinorVersionOfTheVersionText)
{
    // The minor part is the text between the first and second dot, so 10.14.6 gives 14. With only
    // one dot everything after it is returned, and text with no dot, or empty text, gives 0.
    const struct {
        const char* text;
        const char* minor;
    } cases[] = {
        {"Version 10.14.6 (Build 18G103)", "14"},
        {"Version 10.9.5 (Build 13F34)", "9"},
        {"Version 11.0 (Build 20A5343i)", "0 (Build 20A5343i)"}, // callers compare the leading number
        {"Version 12 (Build abc)", "0"},
        {"", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TempHelper::getSystemLastNumberString(QString::fromLatin1(c.text)), QLatin1String(c.minor)) << c.text;
    // The no-argument form reads the running system's version text, so only non-emptiness can be
    // checked.
    EXPECT_FALSE(TempHelper::getSystemLastNumberString().isEmpty());
}

TEST(TempHelperNames, FreeNameInRows)
{
    // Row 0 is the row being named: it never counts.
    const std::vector<Row> onlyFirst = {{"a", false}};
    // With only row 0 present nothing competes, so the name comes back unchanged.
    EXPECT_EQ(TempHelper::getFilePathAlias("a", onlyFirst, false), "a");

    const std::vector<Row> taken = {{"new", false}, {"a", false}, {"a 2", false}, {"a 4", false}};
    // Rows 1 to 3 hold a, a 2 and a 4. The name a is taken and so is a 2, so a 3 is the first free
    // suffix: suffixes start at 2 and a gap is filled before going higher.
    EXPECT_EQ(TempHelper::getFilePathAlias("a", taken, false), "a 3");

    const std::vector<Row> otherFlag = {{"x", false}, {"a", true}};
    // Only rows whose isFolder flag matches the request count, so the folder named a blocks a
    // folder but not a file.
    EXPECT_EQ(TempHelper::getFilePathAlias("a", otherFlag, false), "a");
    EXPECT_EQ(TempHelper::getFilePathAlias("a", otherFlag, true), "a 2");

    // An empty row list leaves the name as given.
    EXPECT_EQ(TempHelper::getFilePathAlias("Photos", std::vector<Row>{}, true), "Photos");

    // Rows held through shared pointers, as the item model keeps them.
    const std::vector<std::shared_ptr<Row>> shared = {std::make_shared<Row>(Row{"", true}),
                                                      std::make_shared<Row>(Row{"Photos", true})};
    // Row 0 is skipped even though its name is empty, and row 1 is a folder named Photos, so the
    // folder request gets Photos 2.
    EXPECT_EQ(TempHelper::getFilePathAlias("Photos", shared, true), "Photos 2");

    // These results match a search starting at the row given by the third argument: from row 0 the
    // rows include a, from row 2 only a 2 and a 4 remain, and 4 and 100 lie past the end. The
    // match is case-sensitive, as A shows.
    EXPECT_TRUE(TempHelper::filePathExists(taken, "a", 0, false));
    EXPECT_FALSE(TempHelper::filePathExists(taken, "a", 2, false));
    EXPECT_FALSE(TempHelper::filePathExists(taken, "a", 4, false));
    EXPECT_FALSE(TempHelper::filePathExists(taken, "a", 100, false));
    EXPECT_FALSE(TempHelper::filePathExists(taken, "A", 0, false));
}

TEST(TempHelperImages, ThumbnailSizes)
{
    // The longer side becomes 126 and the other side scales by the same factor with the fraction
    // dropped, at least 1, even when that enlarges the image. So 400x300 gives 94.5, hence 94;
    // 50x20 gives 50.4, hence 50; 1000x1 gives 0.126, kept at 1.
    const struct {
        int w, h;
        QSize expected;
    } cases[] = {
        {400, 300, {126, 94}}, {300, 400, {94, 126}}, {200, 200, {126, 126}},
        {50, 20, {126, 50}},   {1000, 1, {126, 1}},   {1, 1000, {1, 126}},
    };
    for (const auto& c : cases) {
        const QByteArray png = TempHelper::scalingImage(solid(c.w, c.h, Qt::red), 126);
        EXPECT_EQ(pngSize(png), c.expected) << c.w << "x" << c.h;
    }
    // A null image and a 0x0 image both produce no bytes rather than an empty PNG.
    EXPECT_TRUE(TempHelper::scalingImage(QImage(), 126).isEmpty());
    EXPECT_TRUE(TempHelper::scalingImage(QImage(0, 0, QImage::Format_ARGB32), 126).isEmpty());
}

TEST(TempHelperImages, ScaledThumbnailIsOpaque)
{
    // Transparent areas show the opaque canvas below.
    QByteArray png = TempHelper::suchAsScalingImage(solid(10, 10, Qt::transparent), 20, 10);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // The 20x10 target differs in shape from the square source, yet the output takes the requested
    // size exactly.
    EXPECT_EQ(image.size(), QSize(20, 10));
    // Full alpha at the centre shows the transparent source was drawn over an opaque fill.
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 255);

    png = TempHelper::suchAsScalingImage(solid(10, 10, Qt::green), 4, 4);
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // An opaque source covers the canvas entirely, so its colour survives unchanged.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::green));
}

TEST(TempHelperImages, CoverAndCropKeepsTheCentre)
{
    // Left quarter red, middle half green, right quarter blue: cropping a 200x100 image
    // into 50x50 keeps the green middle.
    QImage source(200, 100, QImage::Format_ARGB32);
    source.fill(Qt::green);
    {
        QPainter p(&source);
        p.fillRect(0, 0, 50, 100, Qt::red);
        p.fillRect(150, 0, 50, 100, Qt::blue);
    }
    // Covering 50x50 from 200x100 scales by 0.5 to 100x50 and keeps the middle 50 columns, which
    // come from source columns 50 to 150, the green band. Pixels at x=2 and x=47 confirm neither
    // outer band leaks in. The fourth argument is given as QVariant() here and omitted in the next
    // call.
    const QImage cut = TempHelper::scaleCutImageForSize(source, 50, 50, QVariant());
    ASSERT_EQ(cut.size(), QSize(50, 50));
    EXPECT_EQ(cut.pixelColor(2, 25), QColor(Qt::green));
    EXPECT_EQ(cut.pixelColor(47, 25), QColor(Qt::green));

    // A tall image is cut around its vertical centre.
    QImage tall(100, 300, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    {
        QPainter p(&tall);
        p.fillRect(0, 100, 100, 100, Qt::blue);
    }
    // Scaling 100x300 by 0.3 gives 30x90; the middle 30 rows come from source rows 100 to 200, the
    // blue band.
    const QImage tallCut = TempHelper::scaleCutImageForSize(tall, 30, 30);
    ASSERT_EQ(tallCut.size(), QSize(30, 30));
    EXPECT_EQ(tallCut.pixelColor(15, 15), QColor(Qt::blue));
    EXPECT_TRUE(TempHelper::scaleCutImageForSize(QImage(), 30, 30).isNull());
}

TEST(TempHelperImages, CircularAvatar)
{
    const QImage round = TempHelper::cutImageWithImage(solid(40, 40, Qt::red));
    ASSERT_EQ(round.size(), QSize(40, 40));
    // Corners lie outside the inscribed circle and become fully transparent, while the centre
    // keeps its colour.
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(round.pixelColor(39, 39).alpha(), 0);
    EXPECT_EQ(round.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_TRUE(TempHelper::cutImageWithImage(QImage()).isNull());
}

TEST(TempHelperFolders, FoldersLieBelowTheApplicationFolder)
{
    // The support root is the bundle identifier and then the bundle name, under the platform
    // application support folder.
    const QString root = TempHelper::getAppSupportPath();
    EXPECT_EQ(root, AppPaths::applicationSupportDirectory() + "/" + Bundle::bundleIdentifier() + "/" + Bundle::bundleName());
    const struct {
        QString path;
        const char* name;
    } cases[] = {
        {TempHelper::getAppTempPath(), "tmp"},
        {TempHelper::getAppDownloadDefaultPath(), "DownloadDefaultPath"},
        {TempHelper::getAppDownloadCachePath(), "DownloadCache"},
        {TempHelper::getAppOrvaneConfigPath(), "OrvaneConfig"},
        {TempHelper::getAppIpswPath(), "ipsw"},
        {TempHelper::getAppSkinPath(), "Skin"},
    };
    // Each path is a direct child of the root and exists as a folder once its getter returns, so
    // each getter creates what it names.
    for (const auto& c : cases) {
        EXPECT_EQ(c.path, root + "/" + c.name);
        EXPECT_TRUE(QFileInfo(c.path).isDir()) << c.name;
    }
    // Both the device part and the backup part become nested folders, created by the call itself.
    EXPECT_EQ(TempHelper::getSoftwareBackupFolderPath("dev", "uuid-1"), root + "/iTunesBackup/dev/uuid-1");
    EXPECT_TRUE(QFileInfo(root + "/iTunesBackup/dev/uuid-1").isDir());
}

TEST(TempHelperFolders, ConfigSubfolderIsCreatedOnce)
{
    const QString config = TempHelper::getAppSupportPath() + "/OrvaneConfig";
    // The account text becomes a subfolder of OrvaneConfig, created on the first call.
    const QString first = TempHelper::getPhotoSqliteConfigPath("me@example.com");
    EXPECT_EQ(first, config + "/me@example.com");
    ASSERT_TRUE(QFileInfo(first).isDir());

    // Something written there survives the second call, which creates nothing new.
    QFile marker(first + "/filehistory");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // A snapshot of the config folder's entries lets the second call be shown to add nothing.
    const QStringList before = QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(TempHelper::getPhotoSqliteConfigPath("me@example.com"), first);
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QFileInfo::exists(first + "/filehistory"));
}

TEST(TempHelperFolders, OutsideNamesStayOneComponentOfTheConfigFolder)
{
    const QString config = TempHelper::getAppSupportPath() + "/OrvaneConfig";
    const QString root = TempHelper::getAppSupportPath();
    const QString names[] = {"..", ".", "../../escape", "a/b", "a\\b", "/etc", QString("x") + QChar(0) + "y",
                             "drive/../../../up"};
    // Whatever dots, slashes, backslashes or NUL a name holds, it must resolve to exactly one
    // existing folder directly inside the configuration folder.
    for (const QString& name : names) {
        const QString path = TempHelper::getPhotoSqliteConfigPath(name);
        EXPECT_TRUE(isBelow(path, config)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), config) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    }
    // Nothing was created beside the configuration folder or above the application folder.
    EXPECT_FALSE(QFileInfo::exists(root + "/escape"));
    // The parent of the application folder is checked too, for names that climb two levels.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(root).absolutePath() + "/escape"));
    EXPECT_FALSE(QFileInfo::exists(root + "/up"));

    // Both the device part and the backup part are dot-dot names, yet the result must stay under
    // iTunesBackup.
    const QString backup = TempHelper::getSoftwareBackupFolderPath("..", "../..");
    EXPECT_TRUE(isBelow(backup, root + "/iTunesBackup")) << backup.toStdString();

    // The empty name is the configuration folder itself.
    EXPECT_EQ(TempHelper::getPhotoSqliteConfigPath(""), config);
}

TEST(TempHelperFolders, BundleResourceIsCopiedOnce)
{
    // Removing any earlier copy makes this call perform the copy instead of finding one already
    // there.
    QFile::remove(TempHelper::getAppSupportPath() + "/CLXSoftware-Info.plist");
    const QString path = TempHelper::resourcePathOfAppDir("CLXSoftware-Info", "plist");
    EXPECT_EQ(path, TempHelper::getAppSupportPath() + "/CLXSoftware-Info.plist");
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite)); // the copy is writable
    // Before the edit, the copy holds the bundle's contents.
    EXPECT_TRUE(copy.readAll().contains("ProductName"));
    copy.resize(0);
    copy.write("changed");
    copy.close();

    // The second call keeps the edited file instead of copying the bundle resource over it again.
    EXPECT_EQ(TempHelper::resourcePathOfAppDir("CLXSoftware-Info", "plist"), path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "changed");

    // A resource the bundle lacks still yields the path it would have, but no file is created
    // there.
    const QString missing = TempHelper::resourcePathOfAppDir("NoSuchResource", "plist");
    EXPECT_EQ(missing, TempHelper::getAppSupportPath() + "/NoSuchResource.plist");
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(TempHelperJson, ParseAndWrite)
{
    // Nested arrays and objects come back as QVariantList and QVariantMap, and non-ASCII text
    // survives the parse.
    const auto map = TempHelper::dictionaryWithJsonString(R"({"a": 1, "b": ["x", {"c": true}], "d": "é"})");
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->value("a").toInt(), 1);
    EXPECT_EQ(map->value("b").toList().at(1).toMap().value("c").toBool(), true);
    EXPECT_EQ(map->value("d").toString(), QString::fromUtf8("é"));

    // Null, empty, malformed and non-object JSON all give no value at all rather than an empty
    // map.
    EXPECT_FALSE(TempHelper::dictionaryWithJsonString(QString()).has_value());
    EXPECT_FALSE(TempHelper::dictionaryWithJsonString("").has_value());
    EXPECT_FALSE(TempHelper::dictionaryWithJsonString("{broken").has_value());
    EXPECT_FALSE(TempHelper::dictionaryWithJsonString("[1, 2]").has_value());

    // The output is indented, so it holds line breaks, and it parses back to an equal map.
    const QString text = TempHelper::dictionaryToJson(*map);
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_EQ(TempHelper::dictionaryWithJsonString(text), map);
}

TEST(TempHelperLanguage, CodeOfTheChosenLanguage)
{
    const struct {
        int type;
        const char* code;
    } cases[] = {{0, "en"}, {1, "ja"}, {2, "fr"}, {3, "de"}, {4, "en"}, {6, "es"},
                 {7, "en"}, {8, "ar"}, {9, "en"}, {-1, "en"}};
    for (const auto& c : cases) {
        // Writes shared singleton state that the lookup reads; the last case leaves -1 set once
        // the loop ends.
        CLXSoftWareInfo::singleton().setChooseLanguageType(LanguageType(c.type));
        EXPECT_EQ(TempHelper::currentSelectionLanguage(), QLatin1String(c.code)) << c.type;
    }
}
