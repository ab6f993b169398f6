#include "providers/pcloud/PCloudAPI.h"

#include "providers/common/ProviderNames.h"
#include "core/Endpoints.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

const QString kRoot = QStringLiteral("0");

// The id key of a folder or a file call.
QString idKey(bool isFolder)
{
    return isFolder ? QStringLiteral("folderid") : QStringLiteral("fileid");
}

} // namespace

PCloudBaseAPI::PCloudBaseAPI() : apiHost(Endpoints::pcloudApi()) {}

qint32 PCloudBaseAPI::leadingInteger(const QString& text)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^\\s*([+-]?\\d+)")).match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (!ok)
        return match.captured(1).startsWith(u'-') ? std::numeric_limits<qint32>::min()
                                                   : std::numeric_limits<qint32>::max();
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

QVariant pCloudGetListAPI::requestArgument() const
{
    QVariantMap argument{{QStringLiteral("folderid"), folderOrfileID().isEmpty() ? kRoot : folderOrfileID()}};
    if (recursive)
        argument.insert(QStringLiteral("recursive"), 1);
    return argument;
}

QVariant pCloudStatAPI::requestArgument() const
{
    return QVariantMap{{idKey(isFolder()), folderOrfileID()}};
}

QVariant pCloudCreateFolderAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), folderName},
                       {QStringLiteral("folderid"), parent().isEmpty() ? kRoot : parent()}};
}

QString pCloudReNameAPI::requestUrl() const
{
    return isFolder() ? QStringLiteral("renamefolder") : QStringLiteral("renamefile");
}

QVariant pCloudReNameAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("toname"), ProviderNames::cleanFileName(newName)},
                       {idKey(isFolder()), folderOrfileID()}};
}

QString pCloudMoveToNewParentAPI::requestUrl() const
{
    return isFolder() ? QStringLiteral("renamefolder") : QStringLiteral("renamefile");
}

QVariant pCloudMoveToNewParentAPI::requestArgument() const
{
    return QVariantMap{{idKey(isFolder()), folderOrfileID()},
                       {QStringLiteral("tofolderid"), newParentIDOrPath.isEmpty() ? kRoot : newParentIDOrPath}};
}

QVariant pCloudCopyItemAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("fileid"), folderOrfileID()},
                       {QStringLiteral("tofolderid"), newParentIDOrPath.isEmpty() ? kRoot : newParentIDOrPath},
                       {QStringLiteral("noover"), 1}};
}

QString pCloudDeleteItemAPI::requestUrl() const
{
    return isFolder() ? QStringLiteral("deletefolderrecursive") : QStringLiteral("deletefile");
}

QVariant pCloudDeleteItemAPI::requestArgument() const
{
    return QVariantMap{{idKey(isFolder()), folderOrfileID()}};
}

QString pCloudGetFileThumbnailLinkAPI::sizeText(qint32 edge)
{
    return QStringLiteral("%1x%1").arg(edge);
}

QVariant pCloudGetFileThumbnailLinkAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("fileid"), folderOrfileID()}, {QStringLiteral("size"), sizeText(thumbnailSize)}};
}

QVariant pCloudSearchAPI::requestArgument() const
{
    QVariantMap argument{{QStringLiteral("query"), searchName},
                         {QStringLiteral("limit"), leadingInteger(searchPageLimit)}};
    if (!searchPageIndex.isEmpty())
        argument.insert(QStringLiteral("offset"), leadingInteger(searchPageIndex));
    return argument;
}

QVariant pCloudgetFileLinkAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("fileid"), folderOrfileID()}};
}

QVariant pCloudUploadAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("filename"), multipartFileName()},
                       {QStringLiteral("folderid"), parent().isEmpty() ? kRoot : parent()},
                       {QStringLiteral("renameifexists"), 1},
                       // Without it pCloud keeps a broken upload's part under the real name.
                       {QStringLiteral("nopartial"), 1}};
}

QString pCloudUploadAPI::multipartFileName() const
{
    return ProviderNames::cleanFileName(fileName);
}

QString pCloudContentAddress(const QString& host, const QString& path)
{
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*(:\\d{1,5})?$"));
    if (!hostName.match(host).hasMatch() || !path.startsWith(u'/') || path.startsWith(QLatin1String("//")))
        return {};
    return QStringLiteral("https://") + host + path;
}
