#include "ui/controls/CLXTextCellDelegate.h"

#include "ui/controls/CLXImageTextFieldCell.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

CLXTextCellDelegate::CLXTextCellDelegate(std::unique_ptr<CLXCenterTextFieldCell> prototype, QObject* parent)
    : QStyledItemDelegate(parent), m_prototype(std::move(prototype))
{
    if (!m_prototype)
        m_prototype = std::make_unique<CLXCenterTextFieldCell>();
}

std::unique_ptr<CLXCenterTextFieldCell> CLXTextCellDelegate::cellFor(const QStyleOptionViewItem& option,
                                                                     const QModelIndex& index) const
{
    auto cell = m_prototype->clone();
    // Names from outside are shown as they are: plain text.
    cell->setStringValue(index.data(Qt::DisplayRole).toString());
    const bool selected = option.state & QStyle::State_Selected;
    cell->setHighlighted(selected);
    const bool focused = option.widget && option.widget->hasFocus() && (option.state & QStyle::State_Active);
    cell->setBackgroundStyle(selected && focused ? CellBackgroundStyle::Dark : CellBackgroundStyle::Light);
    if (auto* imageCell = dynamic_cast<CLXImageTextFieldCell*>(cell.get())) {
        const QVariant decoration = index.data(Qt::DecorationRole);
        QImage image;
        if (decoration.canConvert<QImage>() && decoration.typeId() == QMetaType::QImage)
            image = decoration.value<QImage>();
        else if (decoration.typeId() == QMetaType::QPixmap)
            image = decoration.value<QPixmap>().toImage();
        else if (decoration.typeId() == QMetaType::QIcon)
            image = decoration.value<QIcon>().pixmap(64).toImage();
        if (!image.isNull())
            imageCell->setImage(image);
    }
    return cell;
}

void CLXTextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto cell = cellFor(option, index);
    painter->save();
    cell->drawWithFrame(*painter, QRectF(option.rect), option.widget);
    painter->restore();
}
