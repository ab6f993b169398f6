#include "ui/pages/CLXPageListModel.h"

#include "core/LocalizedText.h"
#include "ui/pages/CLXBaseViewController.h"

#include <QMimeData>

namespace {

// Marks that reorder text around them, whatever follows.
bool reordersText(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

CLXPageListModel::CLXPageListModel(CLXBaseViewController* page) : CLXDriveListModel(page), m_page(page) { }

QString CLXPageListModel::shownName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (char32_t c : name.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
        if (control || reordersText(c))
            out += QStringLiteral("\\u{") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'}';
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString CLXPageListModel::shownExtension(const CLXDriveModel& item)
{
    return item.isFolder() ? LocalizedText(QStringLiteral("FileType_Folder")) : item.extension();
}

QString CLXPageListModel::dragOutType()
{
    return QStringLiteral("application/x-nubelink-page-items");
}

QVariant CLXPageListModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = CLXDriveListModel::data(index, role);
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && index.column() == NameColumn)
        return shownName(value.toString());
    return value;
}

Qt::ItemFlags CLXPageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = CLXDriveListModel::flags(index);
    if (f != Qt::NoItemFlags)
        f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList CLXPageListModel::mimeTypes() const
{
    return {dragOutType(), QStringLiteral("text/uri-list")};
}

QMimeData* CLXPageListModel::mimeData(const QModelIndexList& indexes) const
{
    if (!m_page || !m_page->itemTableViewcanDrag())
        return nullptr;
    QStringList ids;
    for (const QModelIndex& index : indexes) {
        if (const auto row = modelAt(index.row()); row && index.column() == 0)
            ids << row->itemIDOrPath();
    }
    if (ids.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(dragOutType(), ids.join(u'\n').toUtf8());
    return data;
}

bool CLXPageListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return m_page && m_page->tableViewValidateDrop(data);
}

bool CLXPageListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&)
{
    return m_page && m_page->tableViewAcceptDrop(data);
}
