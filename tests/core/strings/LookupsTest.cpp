/*
 * Checks the text and colour lookups that read user preferences. LocalizedText takes its table
 * from the first language stored under AppleLanguages in UserDefaults, and SkinPalette takes its
 * colours from the skin stored under customColor. The tests write those preferences directly, so
 * each one sets what it needs first, and later tests see what earlier ones left behind. Some tests
 * read the bundled Localizable.json tables from Qt resources, and one scans the program's sources
 * for keys passed to LocalizedText.
 */
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"

#include "platform/UserDefaults.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

TEST(LocalizedText, LooksUpTheFirstPreferredLanguage)
{
    // de comes first, so German wins even though English is also listed.
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"de", "en"});
    EXPECT_EQ(LocalizedText("FileType_Folder"), "Ordner");
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
    EXPECT_EQ(LocalizedText("FileType_Folder"), "Folder");
    EXPECT_EQ(LocalizedText("Cloud_DisplayName_DropBox"), "Dropbox");
    // A plain text value also names the language.
    UserDefaults::standard().setObject("AppleLanguages", QStringLiteral("ja"));
    EXPECT_EQ(LocalizedText("FileType_Folder"), QStringLiteral("\u30D5\u30A9\u30EB\u30C0"));
}

TEST(LocalizedText, MissingKeyGivesTheKey)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"fr"});
    // A key absent from the language's table comes back as the key itself.
    EXPECT_EQ(LocalizedText("No_Such_Key"), "No_Such_Key");
}

TEST(LocalizedText, LanguageWithoutTableGivesNoText)
{
    // With no table for the language, or with no preference stored at all, the result is empty
    // text rather than the key.
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"zh"});
    EXPECT_EQ(LocalizedText("FileType_Folder"), "");
    UserDefaults::standard().removeObjectForKey("AppleLanguages");
    EXPECT_EQ(LocalizedText("FileType_Folder"), "");
}

TEST(LocalizedText, EveryTableHasEveryKey)
{
    const QStringList keys = {
        "Unit_B", "Unit_KB", "Unit_MB", "Unit_G", "Unit_T", "FileType_Folder",
        "Cloud_DisplayName_Google", "Cloud_DisplayName_DropBox", "Cloud_DisplayName_OneDrive",
        "Cloud_DisplayName_Box", "Cloud_DisplayName_PCloud", "Cloud_DisplayName_Facebook",
        "Cloud_DisplayName_Twitter", "Cloud_DisplayName_Instagram", "Cloud_DisplayName_iCloud",
        "Cloud_DisplayName_GooglePhotos", "Cloud_DisplayName_Samsung", "Cloud_DisplayName_Yandex",
    };
    for (const QString language : {"en", "ja", "fr", "de", "es", "ar"}) {
        UserDefaults::standard().setObject("AppleLanguages", QStringList{language});
        for (const QString& key : keys) {
            // Text equal to the key would be the missing-key fallback, so it counts as absent
            // here.
            const QString text = LocalizedText(key);
            EXPECT_FALSE(text.isEmpty()) << language.toStdString() << " " << key.toStdString();
            EXPECT_NE(text, key) << language.toStdString() << " " << key.toStdString();
        }
    }
}

// A key only the English table holds shows as its key name in every other language.
TEST(LocalizedText, EveryLanguageHasEveryEnglishKey)
{
    const auto table = [](const QString& language) {
        // A table that fails to open is reported, but the lambda still returns an empty object,
        // which then fails every contains check.
        QFile file(":/" + language + ".lproj/Localizable.json");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    const QJsonObject english = table("en");
    ASSERT_FALSE(english.isEmpty());
    for (const QString language : {"ja", "fr", "de", "es", "ar"}) {
        const QJsonObject other = table(language);
        for (auto it = english.begin(); it != english.end(); ++it)
            EXPECT_TRUE(other.contains(it.key())) << language.toStdString() << " " << it.key().toStdString();
    }
}

// Every text key the program's sources hand to LocalizedText is in every table (a key
// built at run time from a pattern is left to the tests of its screen).
TEST(LocalizedText, EveryKeyTheSourcesLookUpIsInEveryTable)
{
    // Captures a plain string literal passed to LocalizedText, either directly or wrapped in one
    // of the listed Qt string helpers. Literals holding quotes or backslashes are not matched, and
    // neither are keys built from variables.
    const QRegularExpression wrapped(
        QStringLiteral(R"re(LocalizedText\(\s*(?:QStringLiteral|QString::fromLatin1|QLatin1String|QString)\(\s*"([^"\\]+)"\s*\)\s*\))re"));
    const QRegularExpression bare(QStringLiteral(R"re(LocalizedText\(\s*"([^"\\]+)"\s*\))re"));
    QSet<QString> keys;
    // Walks every .cpp and .h file under the src folder, descending into subfolders.
    QDirIterator it(QStringLiteral(NUBELINK_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression* pattern : {&wrapped, &bare}) {
            for (auto m = pattern->globalMatch(text); m.hasNext();)
                keys.insert(m.next().captured(1));
        }
    }
    // The gathering itself works: the sources look up hundreds of keys, these among them.
    ASSERT_GT(keys.size(), 150);
    for (const char* known : {"FileType_Folder", "GooglePhotos_PhotosAlbum", "GooglePhotos_Albums"})
        EXPECT_TRUE(keys.contains(known)) << known;
    for (const QString language : {"en", "ja", "fr", "de", "es", "ar"}) {
        QFile file(":/" + language + ".lproj/Localizable.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (const QString& key : keys) {
            // Keys holding % are left out, in line with the note above on keys built from a
            // pattern.
            if (key.contains(u'%'))
                continue;
            // Some texts are empty on purpose (a second title only Japanese fills).
            EXPECT_TRUE(table.value(key).isString()) << language.toStdString() << " " << key.toStdString();
        }
    }
}

TEST(SkinPalette, DefaultSkinIsWhite)
{
    // Expects no skin stored yet, so this test depends on running before the next one sets
    // customColor.
    EXPECT_FALSE(UserDefaults::standard().contains("customColor"));
    EXPECT_EQ(SkinPalette("text_normalColor"), QColor(51, 51, 51, 255));
    EXPECT_EQ(SkinPalette("mainView_bgColor"), QColor(255, 255, 255, 255));
    // Naming whiteSkin explicitly gives the same colour as having no skin stored.
    UserDefaults::standard().setObject("customColor", QStringLiteral("whiteSkin"));
    EXPECT_EQ(SkinPalette("text_normalColor"), QColor(51, 51, 51, 255));
}

TEST(SkinPalette, MissingKeyOrSkinGivesTransparent)
{
    // An unknown key gives fully transparent black rather than an error.
    EXPECT_EQ(SkinPalette("no_such_color"), QColor(0, 0, 0, 0));
    UserDefaults::standard().setObject("customColor", QStringLiteral("noSuchSkin"));
    // An unknown skin makes even a known key transparent.
    EXPECT_EQ(SkinPalette("text_normalColor"), QColor(0, 0, 0, 0));
    EXPECT_EQ(SkinPalette("text_normalColor").alpha(), 0);
}
