// Local paths of transfers: targets, free names, folder walks, where the token may go.

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/TransferPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(TransferPathsTest, DownloadTargetsStayUnderTheFolder)
{
    struct Case {
        QString localPath;   // relative to the folder unless it starts with "/"
        QString parentPath;
        QString fileName;
        QString expected;    // relative to the folder; empty when refused
    };
    const Case cases[] = {
        {"", "", "report.pdf", "report.pdf"},
        {"", "a/b", "c.txt", "a/b/c.txt"},
        {"", "../..", "../x", "___/___/.._x"},
        {"", "", "..", "___"},
        {"", "", "line\nbreak", "line_break"},
        {"kept/name.txt", "", "ignored", "kept/name.txt"},
        {"../escape", "", "x", ""},
        {"sub/../../escape", "", "x", ""},
        {"/etc/passwd", "", "x", ""},
    };
    const QString folder = QStringLiteral("/data/downloads");
    for (const Case& c : cases) {
        DownLoadAndUploadItem item;
        item.setDownloadPath(folder);
        if (!c.localPath.isEmpty())
            item.setLocalPath(c.localPath.startsWith(u'/') ? c.localPath : folder + u'/' + c.localPath);
        item.setParentPath(c.parentPath);
        item.setIsParentPath(!c.parentPath.isEmpty());
        item.setFileName(c.fileName);
        const TransferPaths::Target target = TransferPaths::downloadTarget(item);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(target.ok()) << qPrintable(c.localPath);
        } else {
            ASSERT_TRUE(target.ok()) << qPrintable(target.error);
            EXPECT_EQ(target.path, folder + u'/' + c.expected);
        }
    }
}

TEST(TransferPathsTest, FreeNamesAreNumberedBeforeTheExtension)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    EXPECT_EQ(TransferPaths::getFilePathAlias(base + "/a.pdf"), base + "/a.pdf");
    touch(base + "/a.pdf");
    touch(base + "/a(1).pdf");
    EXPECT_EQ(TransferPaths::getFilePathAlias(base + "/a.pdf"), base + "/a(2).pdf");
    touch(base + "/notes");
    EXPECT_EQ(TransferPaths::getFilePathAlias(base + "/notes"), base + "/notes(1)");
    touch(base + "/archive.tar.gz");
    EXPECT_EQ(TransferPaths::getFilePathAlias(base + "/archive.tar.gz"), base + "/archive.tar(1).gz");
    touch(base + "/.profile");
    EXPECT_EQ(TransferPaths::getFilePathAlias(base + "/.profile"), base + "/.profile(1)");
    // A dangling link still takes its name.
    ASSERT_TRUE(QFile::link(base + "/missing", base + "/link.txt"));
    EXPECT_EQ(TransferPaths::getFilePathAlias(base + "/link.txt"), base + "/link(1).txt");
}

TEST(TransferPathsTest, NoFolderIsMadeThroughALinkThatLeadsOutOfTheChosenFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/downloads";
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(folder + "/sub");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link("../outside", folder + "/linkdir"));
    ASSERT_TRUE(QFile::link("sub", folder + "/inner"));
    ASSERT_TRUE(QFile::link("../nowhere", folder + "/dangling"));

    struct Case {
        QString parentPath;
        bool allowed;
        QString made;  // relative to the temporary folder, when allowed
    };
    const Case cases[] = {
        {"linkdir/made", false, {}},
        {"linkdir/made/deeper", false, {}},
        {"linkdir", false, {}},
        {"dangling/made", false, {}},
        // A link that stays inside the folder may be used.
        {"inner/made", true, "downloads/sub/made"},
        {"fresh/made", true, "downloads/fresh/made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentPath.toStdString());
        DownLoadAndUploadItem item;
        item.setDownloadPath(folder);
        item.setParentPath(c.parentPath);
        item.setIsParentPath(true);
        item.setFileName("file.txt");
        const TransferPaths::Target target = TransferPaths::downloadTarget(item);
        ASSERT_TRUE(target.ok()) << qPrintable(target.error);
        QString error;
        EXPECT_EQ(TransferPaths::prepareTargetFolder(target, error), c.allowed) << qPrintable(error);
        if (c.allowed)
            EXPECT_TRUE(QFileInfo(dir.path() + u'/' + c.made).isDir());
        else
            EXPECT_EQ(error, "The target lies outside the download folder.");
        EXPECT_TRUE(QDir(outside).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/nowhere"));
    }

    // A chosen folder that is not there yet is made.
    DownLoadAndUploadItem item;
    item.setDownloadPath(dir.path() + "/new-folder");
    item.setFileName("file.txt");
    QString error;
    EXPECT_TRUE(TransferPaths::prepareTargetFolder(TransferPaths::downloadTarget(item), error)) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(dir.path() + "/new-folder").isDir());
}

TEST(TransferPathsTest, FolderWalkFollowsNoLinks)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    const QString outside = dir.path() + "/outside";
    touch(root + "/a.txt");
    touch(root + "/sub/b.txt");
    touch(root + "/sub/.DS_Store");
    touch(root + "/.hidden");
    touch(outside + "/secret.txt");
    ASSERT_TRUE(QFile::link(outside, root + "/linked-dir"));
    ASSERT_TRUE(QFile::link(outside + "/secret.txt", root + "/linked-file.txt"));
    EXPECT_EQ(TransferPaths::walkLocalFolder(root), (QStringList{".hidden", "a.txt", "sub/b.txt"}));
}

TEST(TransferPathsTest, BearerTokenOnlyOverHttpsOrLoopback)
{
    EXPECT_TRUE(TransferPaths::bearerTokenAllowedFor(QUrl("https://content.example.com/f")));
    EXPECT_TRUE(TransferPaths::bearerTokenAllowedFor(QUrl("http://127.0.0.1:8080/f")));
    EXPECT_TRUE(TransferPaths::bearerTokenAllowedFor(QUrl("http://localhost/f")));
    EXPECT_TRUE(TransferPaths::bearerTokenAllowedFor(QUrl("http://[::1]/f")));
    EXPECT_FALSE(TransferPaths::bearerTokenAllowedFor(QUrl("http://content.example.com/f")));
    EXPECT_FALSE(TransferPaths::bearerTokenAllowedFor(QUrl("ftp://127.0.0.1/f")));
}
