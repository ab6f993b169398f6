#include "platform/SystemInfo.h"

#include <QNetworkInterface>
#include <QStorageInfo>
#include <QSysInfo>

#include <unistd.h>

namespace SystemInfo {

QString hardwareAddress()
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = iface.hardwareAddress();
        if (!mac.isEmpty() && mac != "00:00:00:00:00:00")
            return mac.toLower();
    }
    return {};
}

QString productVersion()
{
    return QSysInfo::productVersion();
}

QString operatingSystemVersionString()
{
    return QStringLiteral("Version %1 (Build %2)").arg(QSysInfo::productVersion(), QSysInfo::kernelVersion());
}

qint64 physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? qint64(pages) * size : 0;
}

qint64 diskTotalSize(const QString& path)
{
    return QStorageInfo(path).bytesTotal();
}

qint64 diskFreeSize(const QString& path)
{
    return QStorageInfo(path).bytesAvailable();
}

} // namespace SystemInfo
