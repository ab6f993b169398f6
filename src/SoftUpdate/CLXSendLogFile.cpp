#include "SoftUpdate/CLXSendLogFile.h"

#include "SoftUpdate/CLXLogManager.h"
#include "SoftUpdate/CLXZipHelper.h"
#include "SoftUpdate/RollingLogFileSink.h"
#include "core/CLXSoftWareInfo.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "platform/Bundle.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

const QString kPlistName = QStringLiteral("CLXSoftware-Info.plist");

// A regular file of our own: links are never followed out of the folder.
bool isPlainFile(const QFileInfo& info)
{
    return info.exists() && !info.isSymLink() && info.isFile();
}

} // namespace

CLXSendLogFile::CLXSendLogFile()
    : CLXSendLogFile(CLXLogManager::singleton())
{
}

CLXSendLogFile::CLXSendLogFile(CLXLogManager& logHandle)
    : m_logHandle(logHandle)
{
    const QString temp = TempHelper::getAppTempPath();
    m_logFolderPath = temp + QStringLiteral("/LogFile");
    m_sendLogZipPath = temp + QStringLiteral("/LogFile.zip");
    QDir().mkpath(m_logFolderPath);
}

QStringList CLXSendLogFile::factLines(const QVariantMap& info)
{
    QStringList lines;
    lines << QStringLiteral("--------- SoftWare Info ---------");
    if (!info.isEmpty()) {
        const auto text = [&](const char* key) { return info.value(QLatin1String(key)).toString(); };
        const auto has = [&](const char* key) { return info.contains(QLatin1String(key)); };
        if (has("CFBundleDevelopmentRegion"))
            lines << QStringLiteral("Software Development Region is %1").arg(text("CFBundleDevelopmentRegion"));
        if (has("CFBundleIdentifier"))
            lines << QStringLiteral("Software Identifier is %1").arg(text("CFBundleIdentifier"));
        if (has("CFBundleName"))
            lines << QStringLiteral("Software Name is %1").arg(text("CFBundleName"));
        if (has("CFBundleShortVersionString")) {
            const QString build = has("CFBundleVersion") ? text("CFBundleVersion") : QStringLiteral("0");
            lines << QStringLiteral("Software Version is %1.%2").arg(text("CFBundleShortVersionString"), build);
        }
        if (has("LSMinimumSystemVersion"))
            lines << QStringLiteral("Software MinimumSystemVersion is %1").arg(text("LSMinimumSystemVersion"));
    }
    lines << QStringLiteral("--------- CLXSofeWare Info ---------");
    lines << QStringLiteral("Software build Date is %1").arg(CLXSoftWareInfo::singleton().buildDate());
    lines << QStringLiteral("--------- System Info ---------");
    lines << QStringLiteral("OS SystemName is %1").arg(QSysInfo::kernelType());
    lines << QStringLiteral("OS SystemVersion is %1").arg(SystemInfo::operatingSystemVersionString());
    lines << QStringLiteral("OS PhysicalMemory is %1").arg(SystemInfo::physicalMemory());
    lines << QStringLiteral("Disk TotalSize is %1").arg(StringHelper::getFileSizeString(SystemInfo::diskTotalSize("/"), 2));
    lines << QStringLiteral("Disk FreeSize is %1").arg(StringHelper::getFileSizeString(SystemInfo::diskFreeSize("/"), 2));
    lines << QStringLiteral("Current User is %1").arg(QFileInfo(QDir::homePath()).fileName());
    return lines;
}

bool CLXSendLogFile::sendLogFile()
{
    // 1. The facts section. The level is not part of a written line, and an error call
    // returns only once its line (and so every line before it) is in the file.
    const QStringList lines = factLines(Bundle::infoDictionary());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        m_logHandle.writeInfoLog(lines.at(i));
    m_logHandle.writeErrorLog(lines.last());

    // Leftovers of an earlier report that failed would otherwise be packed again.
    const QDir gathering(m_logFolderPath);
    if (gathering.exists()) {
        const QFileInfoList stale = gathering.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : stale) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    // 2. The software-information property list.
    const QFileInfo plist(TempHelper::getAppSupportPath() + "/" + kPlistName);
    if (isPlainFile(plist) && gathering.exists())
        QFile::copy(plist.filePath(), m_logFolderPath + "/" + kPlistName);

    // 3. The log files.
    copyLogFileToFolder();

    // 4. The archive, then the gathering folder goes. An archive of an earlier report
    // must not pass for this one when nothing could be gathered.
    QFile::remove(m_sendLogZipPath);
    if (!CLXZipHelper::zipByPath(m_sendLogZipPath, m_logFolderPath))
        return false;
    QDir(m_logFolderPath).removeRecursively();
    return true;
}

void CLXSendLogFile::copyLogFileToFolder()
{
    const QString logsFolder = m_logHandle.logsFolderPath();
    if (logsFolder.isEmpty())
        return;
    const QDir logs(logsFolder);
    if (!logs.exists())
        return;
    const QFileInfoList entries = logs.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return;
    if (!QDir(m_logFolderPath).exists())
        return;

    const QString target = m_logFolderPath + "/" + QFileInfo(logsFolder).fileName();
    QDir().mkpath(target);
    for (const QFileInfo& entry : entries) {
        // Only the log files themselves: whatever else lands in the folder stays private.
        if (!isPlainFile(entry) || !RollingLogFileSink::isLogFileName(entry.fileName()))
            continue;
        // A name already taken is skipped without a message.
        QFile::copy(entry.filePath(), target + "/" + entry.fileName());
    }
}
