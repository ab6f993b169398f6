#include "platform/AppPaths.h"
#include "platform/Base64.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

TEST(UserDefaults, KeepsTypesAndPersistsToItsOwnFile)
{
    auto& defaults = UserDefaults::standard();
    defaults.setObject("notfirst_launch", false);
    defaults.setObject("windowWidth", 1280);
    defaults.setObject("AppleLanguages", QStringList{"ja"});
    defaults.setObject("drive/with/slashes", QVariantMap{{"accessToken", "t"}});

    EXPECT_EQ(defaults.objectForKey("notfirst_launch").typeId(), QMetaType::Bool);
    EXPECT_FALSE(defaults.objectForKey("notfirst_launch").toBool());
    EXPECT_EQ(defaults.integerForKey("windowWidth"), 1280);
    EXPECT_EQ(defaults.objectForKey("AppleLanguages").toStringList(), QStringList{"ja"});
    EXPECT_EQ(defaults.objectForKey("drive/with/slashes").toMap().value("accessToken").toString(), "t");
    EXPECT_FALSE(defaults.contains("missing"));
    defaults.removeObjectForKey("windowWidth");
    EXPECT_FALSE(defaults.contains("windowWidth"));
    EXPECT_TRUE(defaults.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_TRUE(QFileInfo::exists(defaults.fileName()));
}

TEST(SecretStore, FileBackendIsOwnerOnlyAndOutsideTheSettings)
{
    ASSERT_EQ(SecretStore::backend(), SecretStore::Backend::File);
    ASSERT_TRUE(SecretStore::setSecret("account-token", QByteArray("s3cr3t\0bytes", 12)));
    auto value = SecretStore::secret("account-token");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, QByteArray("s3cr3t\0bytes", 12));
    EXPECT_FALSE(SecretStore::secret("other").has_value());

    const QString file = qEnvironmentVariable("XDG_DATA_HOME") + "/" + Bundle::bundleIdentifier() + "/secrets.json";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    UserDefaults::standard().synchronize();
    QFile defaults(UserDefaults::standard().fileName());
    if (defaults.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(defaults.readAll().contains("s3cr3t"));
    }

    EXPECT_TRUE(SecretStore::removeSecret("account-token"));
    EXPECT_FALSE(SecretStore::secret("account-token").has_value());
}

TEST(AppPaths, OutsideNamesBecomeOneSafeComponent)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"user@example.com", "user@example.com"},
        {"..", "___"},
        {".", "__"},
        {"", "_"},
        {"../../etc", ".._.._etc"},
        {"a\\b", "a_b"},
        {QString("a") + QChar(0) + "b", "a_b"},
        {"id:with\nnewline", "id_with_newline"},
    };
    for (const auto& c : cases) {
        const QString safe = AppPaths::safeComponent(c.in);
        EXPECT_EQ(safe, c.out) << c.in.toStdString();
        EXPECT_FALSE(safe.contains('/'));
        EXPECT_NE(QDir::cleanPath("/base/" + safe).section('/', 0, 1), "/..");
        EXPECT_TRUE(QDir::cleanPath("/base/" + safe).startsWith("/base/"));
    }
}

static QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(Crypto, KnownVectors)
{
    EXPECT_EQ(Crypto::sha1("abc").toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::md5("").toHex(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 2202 test case 2.
    EXPECT_EQ(Crypto::hmacSha1("Jefe", "what do ya want for nothing?").toHex(), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(Crypto::randomBytes(32).size(), 32);
}

TEST(Crypto, AesCbcMatchesTheStandardVectorAndRejectsBadInput)
{
    // NIST SP 800-38A F.2.5, first block; PKCS#7 adds one block of padding.
    const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172a");
    auto cipher = Crypto::aesCbcEncrypt(key, iv, plain);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 32);
    EXPECT_EQ(cipher->left(16).toHex(), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
    EXPECT_EQ(Crypto::aesCbcDecrypt(key, iv, *cipher), plain);

    EXPECT_FALSE(Crypto::aesCbcDecrypt(key, iv, cipher->left(31)));       // not a whole block
    EXPECT_FALSE(Crypto::aesCbcDecrypt(key, iv, cipher->left(16)));       // padding does not check
    EXPECT_FALSE(Crypto::aesCbcEncrypt(QByteArray(20, 'k'), iv, plain));  // no such key size
    EXPECT_EQ(Crypto::aesCbcEncrypt(key, {}, {})->size(), 16);            // zero vector, empty input
}

TEST(Base64, StandardAndWebSafeAlphabets)
{
    const QByteArray data("\xfb\xff\xfe", 3);
    EXPECT_EQ(Base64::encode(data), "+//+");
    EXPECT_EQ(Base64::encodeWebSafe(data), "-__-");
    EXPECT_EQ(Base64::encodeWebSafe("a"), "YQ");
    EXPECT_EQ(Base64::encodeWebSafe("a", true), "YQ==");
    EXPECT_EQ(Base64::decode("+//+"), data);
    EXPECT_EQ(Base64::decodeWebSafe("-__-"), data);
    EXPECT_FALSE(Base64::decode("***"));
}

TEST(Clock, CanBeReplacedAndRestored)
{
    const QDateTime fixed = QDateTime::fromSecsSinceEpoch(1554728709, Qt::UTC);
    Clock::setOverride([fixed] { return fixed; });
    EXPECT_EQ(Clock::now(), fixed);
    EXPECT_DOUBLE_EQ(Clock::secondsSince1970(), 1554728709.0);
    Clock::setOverride({});
    EXPECT_GT(Clock::now().toSecsSinceEpoch(), 1554728709);
}

TEST(Workspace, RecorderTakesActionsInTests)
{
    std::vector<std::pair<Workspace::Action, QString>> seen;
    Workspace::setRecorder([&](Workspace::Action a, const QString& t) { seen.emplace_back(a, t); });
    EXPECT_TRUE(Workspace::openURL(QUrl("https://example.com/bind")));
    EXPECT_TRUE(Workspace::revealFile("/tmp/file.txt"));
    EXPECT_FALSE(Workspace::openURL(QUrl()));
    Workspace::setRecorder({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, Workspace::Action::OpenURL);
    EXPECT_EQ(seen[1].second, "/tmp/file.txt");
}
