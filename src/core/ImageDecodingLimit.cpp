#include "core/ImageDecodingLimit.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>

namespace ImageDecodingLimit {

namespace {
std::atomic<int> g_megabytes{256};
} // namespace

int megabytes()
{
    return g_megabytes.load();
}

void setMegabytes(int megabytes)
{
    g_megabytes.store(std::max(1, megabytes));
}

qint64 bytes()
{
    return qint64(megabytes()) * 1024 * 1024;
}

bool exceeds(const QSize& size, qint64 limitBytes)
{
    return size.isValid() && qint64(size.width()) * size.height() * 4 > limitBytes;
}

QString refusal(const QString& path)
{
    const qint64 limit = bytes();
    const qint64 fileSize = QFileInfo(path).size();
    if (fileSize > limit)
        return QStringLiteral("The picture file is too large to show (%1 bytes).").arg(fileSize);
    QImageReader reader(path);
    const QSize size = reader.size();
    if (exceeds(size, limit))
        return QStringLiteral("The picture is too large to show (%1 x %2).").arg(size.width()).arg(size.height());
    return {};
}

} // namespace ImageDecodingLimit
