#pragma once
// Facts about the machine used by analytics and the feedback report.

#include <QString>

namespace SystemInfo {

// Hardware address of the first network interface that has one, as "aa:bb:cc:dd:ee:ff"; empty when none.
QString hardwareAddress();
// Operating-system version text, e.g. "Version 12 (Build 6.1.0-18-amd64)".
QString operatingSystemVersionString();
QString productVersion();
qint64 physicalMemory();
qint64 diskTotalSize(const QString& path = "/");
qint64 diskFreeSize(const QString& path = "/");

} // namespace SystemInfo
