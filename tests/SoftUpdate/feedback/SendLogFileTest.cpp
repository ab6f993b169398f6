#include "ArchiveReader.h"

#include "SoftUpdate/CLXLogManager.h"
#include "SoftUpdate/CLXSendLogFile.h"
#include "SoftUpdate/CLXZipHelper.h"
#include "core/CLXSoftWareInfo.h"
#include "core/TempHelper.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

QStringList namesOf(const QMap<QString, ArchiveEntry>& entries)
{
    return entries.keys();
}

const QByteArray kToken = "tok-9f8e7d6c5b4a-SECRET";
const QByteArray kPassword = "Pa55w0rd!-never-shown";
const QByteArray kCookie = "session=cookie-0123456789";

} // namespace

// A realistic session's lines go through a log manager of its own; secrets are planted
// wherever the program keeps them and next to the logs. The archive holds exactly the
// property list and the log files, and none of the secrets.
TEST(SendLogFile, ArchiveHoldsOnlyTheListAndTheLogFilesAndNoSecret)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString logsFolder = root.path() + "/LogsFolder";

    CLXSoftWareInfo::singleton();  // the property list is in the application folder from here on
    ASSERT_TRUE(QFileInfo::exists(TempHelper::getAppSupportPath() + "/CLXSoftware-Info.plist"));

    QString currentLog;
    {
        // The manager takes its file first, so that nothing planted below becomes it.
        CLXLogManager log(logsFolder);
        currentLog = QFileInfo(log.logFilePath()).fileName();
        ASSERT_FALSE(currentLog.isEmpty());

        // An older, rolled log of an earlier run.
        writeFile(logsFolder + "/log-0A0B0C.txt", "2024/01/02 10:00:00:000  Application finished launching\n");

        // Where secrets live: the secret store, the user defaults' token record, and files a
        // careless component might drop beside the logs or in the application folder.
        ASSERT_TRUE(SecretStore::setSecret("account.token", kToken));
        ASSERT_TRUE(SecretStore::setSecret("account.password", kPassword));
        UserDefaults::standard().setObject("dropbox_token_record", QVariantMap{{"access_token", QString(kToken)}});
        UserDefaults::standard().synchronize();
        writeFile(logsFolder + "/secrets.json", "{\"token\":\"" + kToken + "\"}");
        writeFile(logsFolder + "/.DS_Store", kPassword);
        writeFile(logsFolder + "/notes.txt", kCookie);
        writeFile(logsFolder + "/log-1234.txt", kToken);  // too short a name for a log file
        writeFile(logsFolder + "/nested/log-ABCDEF.txt", kToken);
        writeFile(root.path() + "/outside.txt", kPassword);
        ASSERT_TRUE(QFile::link(root.path() + "/outside.txt", logsFolder + "/log-FFFFFF.txt"));
        writeFile(TempHelper::getAppSupportPath() + "/secrets.json", kToken + kPassword);

        // What the program writes during a session, including lines that name the secrets'
        // kinds without their values.
        log.writeInfoLog("Application did finish launching");
        log.writeInfoLog("Sign in with account alice@example.com");
        log.writeWarnLog("Sign in failed: password is wrong (code 10)");
        log.writeInfoLog("Refresh token for drive dropbox expired; refreshing");
        log.writeInfoLog("Access token refreshed for drive dropbox");
        log.writeInfoLog("Upload 50% done, 3 of 6 files");
        log.writeErrorLog("Sync task 42 failed: token refused");

        CLXSendLogFile packer(log);
        ASSERT_TRUE(QFileInfo(packer.logFolderPath()).isDir());
        // Leftovers of an earlier failed report are not packed again.
        writeFile(packer.logFolderPath() + "/leftover.txt", kToken);

        ASSERT_TRUE(packer.sendLogFile());
        EXPECT_EQ(packer.sendLogZipPath(), TempHelper::getAppTempPath() + "/LogFile.zip");
        EXPECT_FALSE(QFileInfo::exists(packer.logFolderPath()));

        const auto entries = readArchive(packer.sendLogZipPath());
        ASSERT_TRUE(entries.has_value());
        QStringList expected{"CLXSoftware-Info.plist", "LogsFolder/log-0A0B0C.txt", "LogsFolder/" + currentLog};
        expected.sort();
        EXPECT_EQ(namesOf(*entries), expected);

        QString unzipOutput;
        EXPECT_TRUE(systemUnzipAccepts(packer.sendLogZipPath(), &unzipOutput)) << unzipOutput.toStdString();

        for (auto it = entries->begin(); it != entries->end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_TRUE(it->crcOk);
            EXPECT_EQ(it->method, 8u);  // deflate
            for (const QByteArray& secret : {kToken, kPassword, kCookie})
                EXPECT_FALSE(it->data.contains(secret));
        }

        // The current log ends with the facts section written just before packing.
        const QByteArray current = entries->value("LogsFolder/" + currentLog).data;
        EXPECT_TRUE(current.contains("  Sign in failed: password is wrong (code 10)\n"));
        EXPECT_TRUE(current.contains("  Upload 50% done, 3 of 6 files\n"));
        const qsizetype facts = current.indexOf("  --------- SoftWare Info ---------\n");
        ASSERT_GE(facts, 0);
        EXPECT_GT(facts, current.indexOf("Sync task 42 failed"));
        for (const char* line : {"  Software Identifier is com.nubelink.desktop\n", "  Software Name is Nubelink\n",
                                 "  --------- CLXSofeWare Info ---------\n", "  Software build Date is 20190408\n",
                                 "  --------- System Info ---------\n", "  OS SystemName is ", "  OS PhysicalMemory is ",
                                 "  Disk TotalSize is ", "  Disk FreeSize is "})
            EXPECT_GT(current.indexOf(line), facts) << line;
        const QString user = QFileInfo(QDir::homePath()).fileName();
        EXPECT_TRUE(current.trimmed().endsWith(("  Current User is " + user).toUtf8()));
    }
}

TEST(SendLogFile, MissingListAndArchiveWriterFailure)
{
    QTemporaryDir root;
    CLXSoftWareInfo::singleton();
    QFile::remove(TempHelper::getAppSupportPath() + "/CLXSoftware-Info.plist");

    CLXLogManager log(root.path() + "/LogsFolder");
    const QString currentLog = QFileInfo(log.logFilePath()).fileName();

    // No property list: the archive holds the log file only.
    {
        CLXSendLogFile packer(log);
        ASSERT_TRUE(packer.sendLogFile());
        const auto entries = readArchive(packer.sendLogZipPath());
        ASSERT_TRUE(entries.has_value());
        EXPECT_EQ(namesOf(*entries), QStringList{"LogsFolder/" + currentLog});
    }

    // The archive cannot be created: the failure reaches the caller and the gathering
    // folder stays.
    {
        CLXSendLogFile packer(log);
        QFile::remove(packer.sendLogZipPath());
        ASSERT_TRUE(QDir().mkpath(packer.sendLogZipPath() + "/blocker"));
        EXPECT_FALSE(packer.sendLogFile());
        EXPECT_TRUE(QFileInfo::exists(packer.logFolderPath() + "/LogsFolder/" + currentLog));
        EXPECT_FALSE(QFileInfo(packer.sendLogZipPath()).isFile());
    }
}

TEST(SendLogFile, FactLinesFollowTheInformationDictionary)
{
    const QStringList full = CLXSendLogFile::factLines({{"CFBundleDevelopmentRegion", "en"},
                                                        {"CFBundleIdentifier", "com.nubelink.desktop"},
                                                        {"CFBundleName", "Nubelink"},
                                                        {"CFBundleShortVersionString", "1.1.2"},
                                                        {"CFBundleVersion", "7"},
                                                        {"LSMinimumSystemVersion", "10.10"}});
    ASSERT_GE(full.size(), 7);
    EXPECT_EQ(full.mid(0, 7), (QStringList{"--------- SoftWare Info ---------", "Software Development Region is en",
                                           "Software Identifier is com.nubelink.desktop", "Software Name is Nubelink",
                                           "Software Version is 1.1.2.7", "Software MinimumSystemVersion is 10.10",
                                           "--------- CLXSofeWare Info ---------"}));
    EXPECT_EQ(full.size(), 7 + 8);
    EXPECT_EQ(full.at(7), "Software build Date is 20190408");
    EXPECT_EQ(full.at(8), "--------- System Info ---------");

    // No CFBundleVersion: the short version followed by ".0".
    const QStringList noBuild = CLXSendLogFile::factLines({{"CFBundleShortVersionString", "1.1.2"}});
    EXPECT_EQ(noBuild.at(1), "Software Version is 1.1.2.0");
    EXPECT_EQ(noBuild.at(2), "--------- CLXSofeWare Info ---------");

    // No short version: no version line at all; an empty dictionary skips the group.
    EXPECT_FALSE(CLXSendLogFile::factLines({{"CFBundleVersion", "7"}}).join("\n").contains("Software Version"));
    EXPECT_EQ(CLXSendLogFile::factLines({}).at(1), "--------- CLXSofeWare Info ---------");
}

TEST(ZipHelper, FolderEntriesAreRelativeRegularFilesWithoutDSStore)
{
    QTemporaryDir root;
    const QString source = root.path() + "/src";
    writeFile(source + "/a.txt", "alpha");
    writeFile(source + "/.hidden", "hidden");
    writeFile(source + "/.DS_Store", "finder");
    writeFile(source + "/deep/er/b.txt", QByteArray(200000, 'b'));
    writeFile(source + "/deep/.DS_Store", "finder");
    writeFile(source + "/.DS_Store_folder/c.txt", "inside");
    writeFile(source + QString::fromUtf8("/résumé-日本.txt"), "utf8");
    writeFile(source + "/empty.txt", "");
    QDir().mkpath(source + "/no-files-here");
    writeFile(root.path() + "/outside.txt", "outside");
    ASSERT_TRUE(QFile::link(root.path() + "/outside.txt", source + "/link.txt"));
    ASSERT_TRUE(QFile::link(root.path(), source + "/linked-folder"));

    const QString zipPath = root.path() + "/out.zip";
    writeFile(zipPath, "an older file that is replaced");
    const QDateTime before = Clock::now().addSecs(-86400).toLocalTime();
    ASSERT_TRUE(CLXZipHelper::zipByPath(zipPath, source));

    const auto entries = readArchive(zipPath);
    ASSERT_TRUE(entries.has_value());
    QStringList expected{"a.txt", ".hidden", "deep/er/b.txt", QString::fromUtf8("résumé-日本.txt"), "empty.txt"};
    expected.sort();
    EXPECT_EQ(namesOf(*entries), expected);
    EXPECT_EQ(entries->value("deep/er/b.txt").data, QByteArray(200000, 'b'));
    EXPECT_TRUE(entries->value("empty.txt").data.isEmpty());
    for (const ArchiveEntry& entry : *entries) {
        EXPECT_TRUE(entry.crcOk);
        EXPECT_TRUE(entry.flag & (1u << 11));  // UTF-8 names
        // One day before packing, local time (DOS dates keep even seconds).
        const QDateTime stamp(QDate(int(entry.date.tm_year), int(entry.date.tm_mon) + 1, int(entry.date.tm_mday)),
                              QTime(int(entry.date.tm_hour), int(entry.date.tm_min), int(entry.date.tm_sec)));
        EXPECT_LE(qAbs(stamp.secsTo(before)), 10) << stamp.toString().toStdString();
    }
    QString unzipOutput;
    EXPECT_TRUE(systemUnzipAccepts(zipPath, &unzipOutput)) << unzipOutput.toStdString();
}

TEST(ZipHelper, NonAsciiNamesListAndExtractAsTheyAreWithStandardUnzip)
{
    QTemporaryDir root;
    const QString source = root.path() + "/src";
    const QStringList names{QString::fromUtf8("résumé-日本.txt"), QString::fromUtf8("Ünïcødé/файл-😀.log"),
                            QString::fromUtf8("عربي/ملف.txt"), "plain.txt"};
    for (const QString& name : names)
        writeFile(source + "/" + name, name.toUtf8());
    const QString zipPath = root.path() + "/names.zip";
    ASSERT_TRUE(CLXZipHelper::zipByPath(zipPath, source));

    const auto entries = readArchive(zipPath);
    ASSERT_TRUE(entries.has_value());
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(namesOf(*entries), expected);
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it->versionMadeBy >> 8, 3u);                   // made by Unix
        EXPECT_EQ(it->externalAttributes >> 16, 0100644u);       // a regular file, rw-r--r--
        EXPECT_TRUE(it->flag & (1u << 11));
    }

    const auto listing = runSystemUnzip({"-l", zipPath});
    if (!listing)
        GTEST_SKIP() << "unzip is not installed";
    for (const QString& name : names)
        EXPECT_TRUE(listing->contains(name)) << listing->toStdString();

    const QString out = root.path() + "/out";
    ASSERT_TRUE(runSystemUnzip({"-q", zipPath, "-d", out}).has_value());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(out + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), name.toUtf8());
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
}

TEST(ZipHelper, SingleFileMissingSourceAndUnwritableArchive)
{
    QTemporaryDir root;
    writeFile(root.path() + "/folder/report.txt", "report");

    const QString single = root.path() + "/single.zip";
    ASSERT_TRUE(CLXZipHelper::zipByPath(single, root.path() + "/folder/report.txt"));
    const auto entries = readArchive(single);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(namesOf(*entries), QStringList{"report.txt"});
    EXPECT_EQ(entries->value("report.txt").data, "report");

    // Nothing at the source: nothing is done.
    EXPECT_TRUE(CLXZipHelper::zipByPath(root.path() + "/none.zip", root.path() + "/missing"));
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/none.zip"));

    // The archive cannot be created.
    EXPECT_FALSE(CLXZipHelper::zipByPath(root.path() + "/no/such/folder/x.zip", root.path() + "/folder"));
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/no/such/folder/x.zip"));
}
