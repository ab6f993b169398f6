// Identity and tokens, the drive list, numbered local names and MIME types.
#include "DriveTestSupport.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

std::shared_ptr<DownLoadAndUploadItem> itemAt(const QString& localPath)
{
    auto item = std::make_shared<DownLoadAndUploadItem>();
    item->setLocalPath(localPath);
    return item;
}

} // namespace

TEST(DriveBasics, SettingTheSameTokenTwiceMakesTheLoadersOnce)
{
    auto drive = std::make_shared<BaseDrive>();
    EXPECT_TRUE(drive->driveTodrive());
    EXPECT_FALSE(drive->downLoader());
    EXPECT_FALSE(drive->upLoader());

    drive->setAccessToken(QStringLiteral("a"));
    const auto downLoader = drive->downLoader();
    const auto upLoader = drive->upLoader();
    ASSERT_TRUE(downLoader);
    ASSERT_TRUE(upLoader);
    drive->setAccessToken(QStringLiteral("a"));
    EXPECT_EQ(drive->downLoader(), downLoader);
    EXPECT_EQ(drive->upLoader(), upLoader);

    drive->setAccessToken(QStringLiteral("b"));
    EXPECT_NE(drive->downLoader(), downLoader);
    EXPECT_NE(drive->upLoader(), upLoader);

    // Logging out clears token, id and expiry, and makes loaders for the empty token.
    drive->setDriveID(QStringLiteral("d1"));
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(600));
    const auto beforeLogOut = drive->downLoader();
    drive->logOut();
    EXPECT_FALSE(drive->isLoggedIn());
    EXPECT_TRUE(drive->driveID().isEmpty());
    EXPECT_FALSE(drive->expirationDate().isValid());
    EXPECT_NE(drive->downLoader(), beforeLogOut);
}

TEST(DriveBasics, LogInTellsTheDelegateOnlyWithAValidTokenAndHoldsItWeakly)
{
    auto drive = std::make_shared<BaseDrive>();
    auto delegate = std::make_shared<RecordingDelegate>();
    drive->setDelegate(delegate);

    drive->logIn();  // no token
    drive->setAccessToken(QStringLiteral("t"));
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-1));
    EXPECT_TRUE(drive->isAuthorizeExpired());
    drive->logIn();  // expired
    EXPECT_EQ(delegate->logIns, 0);
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(600));
    EXPECT_TRUE(drive->isAuthValid());
    drive->logIn();
    EXPECT_EQ(delegate->logIns, 1);

    std::weak_ptr<RecordingDelegate> watch = delegate;
    delegate.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(drive->delegate());
    drive->logIn();

    EXPECT_FALSE(drive->isUserLogin());
    drive->setUserLoginToken(QStringLiteral("u"));
    EXPECT_TRUE(drive->isUserLogin());
    drive->userDidLogout();
    EXPECT_FALSE(drive->isUserLogin());
}

TEST(DriveBasics, TheTokenRecordNeverReachesTheSettingsOrAnyFile)
{
    const QString secret = QStringLiteral("provider-secret-4711");
    auto drive = std::make_shared<BaseDrive>();
    drive->setDriveID(QStringLiteral("drive-7"));
    drive->setAccessToken(secret);
    drive->driveSetAccessTokenKey(drive->driveID());
    UserDefaults::standard().synchronize();

    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("drive-7")));
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }

    // Within the process the record reads back, and removing it logs the drive out.
    auto other = std::make_shared<BaseDrive>();
    EXPECT_FALSE(other->driveGetAccessTokenKey(QStringLiteral("unknown")));
    EXPECT_TRUE(other->driveGetAccessTokenKey(QStringLiteral("drive-7")));
    EXPECT_EQ(other->accessToken(), secret);
    other->driveRemoveAccessTokenKey(QStringLiteral("drive-7"));
    EXPECT_FALSE(other->isLoggedIn());
    EXPECT_FALSE(drive->driveGetAccessTokenKey(QStringLiteral("drive-7")));
}

TEST(DriveBasics, MovingDrivesToTheTopOrBottomOfTheList)
{
    auto session = std::make_shared<BaseDrive>();
    std::vector<std::shared_ptr<BaseDrive>> drives;
    for (int i = 1; i <= 4; ++i) {
        drives.push_back(std::make_shared<BaseDrive>());
        drives.back()->setDriveID(QString::number(i));
    }
    auto order = [&] {
        QStringList ids;
        for (const auto& drive : session->driveArray())
            ids << drive->driveID();
        return ids.join(QLatin1Char(','));
    };
    session->setDriveArray(drives);

    session->getTopIndexWithDrive(drives[2]);
    EXPECT_EQ(order(), "3,1,2,4");
    EXPECT_TRUE(drives[2]->isSetTopIndex());
    session->getTopIndexWithDrive(drives[2]);  // already first
    EXPECT_EQ(order(), "3,1,2,4");

    session->getBottomIndexWithDrive(drives[0]);
    EXPECT_EQ(order(), "3,2,4,1");
    EXPECT_TRUE(drives[0]->isSetBottomIndex());

    auto stranger = std::make_shared<BaseDrive>();
    session->getTopIndexWithDrive(stranger);
    session->getBottomIndexWithDrive(stranger);
    EXPECT_EQ(order(), "3,2,4,1");
    EXPECT_TRUE(stranger->isSetTopIndex());

    EXPECT_TRUE(session->checkIsConstainDrive(QStringLiteral("4")));
    EXPECT_FALSE(session->checkIsConstainDrive(QStringLiteral("5")));
}

TEST(DriveBasics, NumberedFreeNamesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + QLatin1Char('/');
    for (const char* name : {"report.pdf", "twice.pdf", "twice(1).pdf", "notes", "archive.tar.gz", ".profile",
                             "trailing."})
        touch(d + QLatin1String(name));

    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"report.pdf", "report(1).pdf"}, {"twice.pdf", "twice(2).pdf"},    {"notes", "notes(1)"},
        {"missing.txt", "missing.txt"},  {"archive.tar.gz", "archive.tar(1).gz"}, {".profile", ".profile(1)"},
        {"trailing.", "trailing(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BaseDrive::getFilePathAlias(d + QLatin1String(c.path)), d + QLatin1String(c.expected));
    }
}

TEST(DriveBasics, NumberedFreeNamesAgainstAList)
{
    QTemporaryDir dir;
    const QString onDisk = dir.path() + QStringLiteral("/a.txt");
    touch(onDisk);
    // A file on disk does not count; only the items' local paths do.
    EXPECT_EQ(BaseDrive::getFilePathAlias(onDisk, {itemAt(QString()), itemAt(QStringLiteral("/x/b.txt"))}), onDisk);

    const DriveItemList items = {itemAt(QStringLiteral("/x/a.txt")), itemAt(QString()),
                                 itemAt(QStringLiteral("/x/a(1).txt")), nullptr};
    EXPECT_TRUE(BaseDrive::filePathIsExist(QStringLiteral("/x/a.txt"), items));
    EXPECT_FALSE(BaseDrive::filePathIsExist(QString(), items));
    EXPECT_EQ(BaseDrive::getFilePathAlias(QStringLiteral("/x/a.txt"), items), "/x/a(2).txt");
    EXPECT_EQ(BaseDrive::getFilePathAlias(QStringLiteral("/x/c"), items), "/x/c");
}

TEST(DriveBasics, MimeTypeByExtensionOnlyForExistingFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    for (const char* name : {"doc.pdf", "page.txt", "blob.zzqqunknown", "noext"})
        touch(d + QLatin1String(name));

    EXPECT_EQ(BaseDrive::getMIMETypeWithCAPIAtFilePath(d + "doc.pdf"), "application/pdf");
    EXPECT_EQ(BaseDrive::getMIMETypeWithCAPIAtFilePath(d + "page.txt"), "text/plain");
    EXPECT_EQ(BaseDrive::getMIMETypeWithCAPIAtFilePath(d + "blob.zzqqunknown"), "application/octet-stream");
    EXPECT_EQ(BaseDrive::getMIMETypeWithCAPIAtFilePath(d + "noext"), "application/octet-stream");
    EXPECT_TRUE(BaseDrive::getMIMETypeWithCAPIAtFilePath(d + "absent.pdf").isEmpty());
}

TEST(DriveBasics, RedirectEventGoesToThePendingAuthorizationFlow)
{
    struct Flow : AuthorizationFlow {
        QUrl received;
        bool resumeWithURL(const QUrl& url) override
        {
            received = url;
            return true;
        }
    };
    auto drive = std::make_shared<BaseDrive>();
    drive->handleGetURLEvent({{"----", "app://callback?code=1"}}, {});  // no flow: nothing happens
    auto flow = std::make_shared<Flow>();
    drive->setCurrentAuthorizationFlow(flow);
    drive->handleGetURLEvent({{"----", "app://callback?code=2"}}, {});
    EXPECT_EQ(flow->received, QUrl("app://callback?code=2"));
}
