#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString applicationSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString documentsDirectory()
{
    const QStringList list = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return list.isEmpty() ? QString() : list.first();
}

QString downloadsDirectory()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return path.isEmpty() ? QDir::homePath() : path;
}

QString ensureFolder(const QString& path)
{
    if (!path.isEmpty() && !QFileInfo::exists(path))
        QDir().mkpath(path);
    return path;
}

QString safeComponent(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            out.append(u'_');
        else
            out.append(c);
    }
    if (out.isEmpty() || out == "." || out == "..")
        out = QString(out.size() + 1, u'_');
    return out;
}

} // namespace AppPaths
