#include "SoftUpdate/CLXZipHelper.h"

#include "platform/Clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Entries carry the local time one day before packing.
zip_fileinfo entryInfo()
{
    const QDateTime stamp = Clock::now().addSecs(-86400).toLocalTime();
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    zip_fileinfo info{};
    info.tmz_date.tm_sec = uInt(time.second());
    info.tmz_date.tm_min = uInt(time.minute());
    info.tmz_date.tm_hour = uInt(time.hour());
    info.tmz_date.tm_mday = uInt(date.day());
    info.tmz_date.tm_mon = uInt(date.month() - 1);
    info.tmz_date.tm_year = uInt(date.year());
    return info;
}

// General-purpose flag bit 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;

// "Made by" Unix (host 3, format 3.0): standard unzip then takes the name as the
// UTF-8 it is flagged as, instead of reading it in a DOS code page.
constexpr int kVersionMadeByUnix = (3 << 8) | 30;
// A regular file readable by everyone, writable by its owner (st_mode in the high half).
constexpr uLong kRegularFileAttributes = uLong(0100644) << 16;

} // namespace

bool CLXZipHelper::addEntry(zipFile zip, const QString& filePath, const QString& entryName)
{
    QFile file(filePath);
    // An unreadable file still gets its (empty) entry.
    const bool readable = file.open(QIODevice::ReadOnly);
    const bool large = readable && file.size() >= 0xffffffffLL;

    zip_fileinfo info = entryInfo();
    info.external_fa = kRegularFileAttributes;
    const QByteArray name = entryName.toUtf8();
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, 9, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, kVersionMadeByUnix, kUtf8NameFlag, large ? 1 : 0)
        != ZIP_OK)
        return false;

    bool ok = true;
    if (readable) {
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = file.read(buffer.data(), buffer.size());
            if (n <= 0)
                break;
            if (zipWriteInFileInZip(zip, buffer.constData(), unsigned(n)) != ZIP_OK) {
                ok = false;
                break;
            }
        }
    }
    if (zipCloseFileInZip(zip) != ZIP_OK)
        ok = false;
    return ok;
}

bool CLXZipHelper::recuZip(zipFile zip, const QString& folderPath, const QString& baseFolder)
{
    if (!zip)
        return false;
    const QDir base(baseFolder);
    QStringList files;
    QDirIterator it(folderPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Regular files only: links could reach outside the folder, devices never end.
        if (info.isSymLink() || !info.isFile())
            continue;
        files.append(info.filePath());
    }
    std::sort(files.begin(), files.end());
    for (const QString& path : files) {
        const QString relative = QDir::fromNativeSeparators(base.relativeFilePath(path));
        if (relative.contains(QLatin1String(".DS_Store")))
            continue;
        if (!addEntry(zip, path, relative))
            return false;
    }
    return true;
}

bool CLXZipHelper::zipByPath(const QString& zipPath, const QString& localPath)
{
    const QFileInfo source(localPath);
    if (localPath.isEmpty() || !source.exists())
        return true;

    QFile::remove(zipPath);
    const QByteArray encoded = QFile::encodeName(zipPath);
    zipFile zip = zipOpen64(encoded.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;

    bool ok;
    if (source.isDir())
        ok = recuZip(zip, source.absoluteFilePath(), source.absoluteFilePath());
    else
        ok = addEntry(zip, source.absoluteFilePath(), source.fileName());

    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    if (!ok)
        QFile::remove(zipPath);
    return ok;
}
