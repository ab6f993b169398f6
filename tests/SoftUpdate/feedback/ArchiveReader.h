#pragma once
// Reads a ZIP archive back with minizip's reader (independent of the writer's code),
// and checks it with the system's unzip when one is installed.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>

#include <minizip/unzip.h>

struct ArchiveEntry {
    QByteArray data;
    unsigned long flag = 0;
    unsigned long method = 0;
    unsigned long versionMadeBy = 0;       // host system in the high byte
    unsigned long externalAttributes = 0;  // for a Unix host, st_mode in the high half
    tm_unz date{};
    bool crcOk = false;
};

// Entry name -> entry; nothing when the archive cannot be opened.
inline std::optional<QMap<QString, ArchiveEntry>> readArchive(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    unzFile zip = unzOpen64(encoded.constData());
    if (!zip)
        return std::nullopt;
    QMap<QString, ArchiveEntry> entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ArchiveEntry entry;
        entry.flag = info.flag;
        entry.method = info.compression_method;
        entry.versionMadeBy = info.version;
        entry.externalAttributes = info.external_fa;
        entry.date = info.tmu_date;
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[8192];
            int n = 0;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                entry.data.append(buffer, n);
            // Closing checks the CRC once the whole entry has been read.
            entry.crcOk = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        }
        entries.insert(QString::fromUtf8(name), entry);
    }
    unzClose(zip);
    return entries;
}

// True when /usr/bin/unzip is missing (nothing to ask) or accepts the archive.
inline bool systemUnzipAccepts(const QString& path, QString* output = nullptr)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/unzip")))
        return true;
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-t"), path});
    if (!unzip.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromUtf8(unzip.readAllStandardOutput() + unzip.readAllStandardError());
    return unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

// Runs /usr/bin/unzip with a UTF-8 locale; nothing when it is not installed.
inline std::optional<QString> runSystemUnzip(const QStringList& arguments)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/unzip")))
        return std::nullopt;
    QProcess unzip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    unzip.setProcessEnvironment(environment);
    unzip.start(QStringLiteral("/usr/bin/unzip"), arguments);
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}
