#include "providers/common/ProviderNames.h"

namespace ProviderNames {

namespace {

bool isTrimmed(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isRemoved(QChar c)
{
    switch (c.unicode()) {
    case u'\\': case u'?': case u'/': case u'*': case u'|': case u'<': case u'>': case u':': case u'"':
    case 0: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
        return true;
    default:
        return false;
    }
}

} // namespace

QString cleanFileName(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isTrimmed(name.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(name.at(end - 1)))
        --end;
    QString out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        if (!isRemoved(name.at(i)))
            out += name.at(i);
    }
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

QString lastPathComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString deletingLastPathComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString appendingPathComponent(const QString& parent, const QString& name)
{
    if (parent.isEmpty())
        return name;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

QString pathExtension(const QString& path)
{
    const QString last = lastPathComponent(path);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : last.mid(dot + 1);
}

QString deletingPathExtension(const QString& name)
{
    const QString last = lastPathComponent(name);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? last : last.left(dot);
}

QString displayName(const QString& name, bool isFolder)
{
    return isFolder ? name : deletingPathExtension(name);
}

} // namespace ProviderNames
