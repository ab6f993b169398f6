/*
 * Builds the popover that lists a finished task's failed items. Each element of the data list
 * becomes one CLXSyncFailedItem line, placed in a CLXWhiteView that sits inside a scroll area
 * without a horizontal scroll bar. The constructor sets up the scroll area and fills it once from
 * m_dataArr, so later changes to the data are not shown. nameOf reads a name from either kind of
 * shared item pointer, or else from a map's "name" key. Each line keeps its own hover state and
 * repaints with a highlight while the pointer is over it.
 */
#include "ui/transfers/CLXSyncFailedItemsPopViewtroller.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <memory>

CLXSyncFailedItem::CLXSyncFailedItem(QWidget* parent) : QWidget(parent)
{
    resize(kWidth, kHeight);
}

void CLXSyncFailedItem::setItemName(const QString& name)
{
    m_itemName = name;
    update();
}

void CLXSyncFailedItem::mouseEntered()
{
    // Only a change of state repaints; repeated enter calls do nothing.
    if (m_mouseStatus == MouseState::Entered)
        return;
    m_mouseStatus = MouseState::Entered;
    update();
}

void CLXSyncFailedItem::mouseExited()
{
    if (m_mouseStatus == MouseState::Exited)
        return;
    m_mouseStatus = MouseState::Exited;
    update();
}

void CLXSyncFailedItem::enterEvent(QEnterEvent* event)
{
    // Lines light up only while their window is the key one.
    if (window()->isActiveWindow())
        mouseEntered();
    QWidget::enterEvent(event);
}

void CLXSyncFailedItem::leaveEvent(QEvent* event)
{
    // Leaving always clears the highlight, even when the enter was ignored because the window was
    // inactive.
    mouseExited();
    QWidget::leaveEvent(event);
}

void CLXSyncFailedItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(rect(), m_mouseStatus == MouseState::Entered ? SkinPalette(QStringLiteral("tableView_enter_color"))
                                                                  : QColor(Qt::transparent));
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    const QRectF bounds = StringHelper::calcuTextBounds(m_itemName, font);
    const StyledText styled = StringHelper::setTextWordStyleWithFontWithAlignmentWithLineBreakModeWithColor(
        m_itemName, font, Qt::AlignHCenter, LineBreakMode::ByTruncatingTail,
        SkinPalette(QStringLiteral("text_normalColor")));
    // The text box is the measured width, capped at the line width less the 10-point left inset
    // and rounded up. Example: a 250-wide name in a 212 line gets 202.
    const qreal textW = std::ceil(std::min(bounds.width(), w - 10));
    // The text is centred vertically, rounded up and then raised by one point.
    const QRectF at(10, std::ceil((h - bounds.height()) / 2) - 1, textW, std::ceil(bounds.height()));
    painter.setFont(styled.font);
    painter.setPen(styled.foreground);
    // The name is elided to the box width, so a long name ends in an ellipsis instead of being
    // cut; the styled value supplies only the font and the colour.
    const QString shown = painter.fontMetrics().elidedText(m_itemName, Qt::ElideRight, int(textW));
    painter.drawText(at, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

CLXSyncFailedItemsPopViewtroller::CLXSyncFailedItemsPopViewtroller(const QVariantList& dataArr, QWidget* parent)
    : PopoverRootView(parent), m_dataArr(dataArr)
{
    setObjectName(QStringLiteral("CLXSyncFailedItemsPopViewtroller"));
    resize(kViewWidth, kViewHeight);
    detailScrollView = new QScrollArea(this);
    detailScrollView->setFrameShape(QFrame::NoFrame);
    detailScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailScrollView->setGeometry(10, 0, CLXSyncFailedItem::kWidth + 10, kViewHeight);
    QPalette palette = detailScrollView->palette();
    palette.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    detailScrollView->setPalette(palette);
    // The viewport paints the palette colour only with auto-fill turned on.
    detailScrollView->viewport()->setAutoFillBackground(true);
    detailScrollView->viewport()->setPalette(palette);
    loadSyncFiledItemsInfo();
}

QString CLXSyncFailedItemsPopViewtroller::nameOf(const QVariant& element)
{
    // The drive model pointer is tried first, then the transfer item, then a map. A null pointer
    // falls through to the next test, and an element of none of these kinds gives an empty name.
    if (element.canConvert<std::shared_ptr<CLXDriveModel>>()) {
        if (const auto item = element.value<std::shared_ptr<CLXDriveModel>>())
            return item->fileName();
    }
    if (element.canConvert<std::shared_ptr<DownLoadAndUploadItem>>()) {
        if (const auto item = element.value<std::shared_ptr<DownLoadAndUploadItem>>())
            return item->fileName();
    }
    return element.toMap().value(QStringLiteral("name")).toString();
}

void CLXSyncFailedItemsPopViewtroller::loadSyncFiledItemsInfo()
{
    const int n = int(m_dataArr.size());
    // 30 points a line, at least the 128 the popover shows; short lists keep space below.
    const int contentHeight = 30 * n > 127 ? 30 * n : 128;
    contentView = new CLXWhiteView;
    contentView->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    contentView->setFixedSize(CLXSyncFailedItem::kWidth, contentHeight);
    for (int i = 0; i < n; ++i) {
        auto* line = new CLXSyncFailedItem(contentView);
        line->setItemName(nameOf(m_dataArr.at(i)));
        // The first element is the top line (design y = Hc - 30 - 30 i).
        line->setGeometry(0, 30 * i, CLXSyncFailedItem::kWidth, CLXSyncFailedItem::kHeight);
    }
    detailScrollView->setWidget(contentView);
    // The list opens scrolled to the top.
    detailScrollView->verticalScrollBar()->setValue(0);
}

QList<CLXSyncFailedItem*> CLXSyncFailedItemsPopViewtroller::items() const
{
    // Before contentView exists the list is empty.
    return contentView ? contentView->findChildren<CLXSyncFailedItem*>(Qt::FindDirectChildrenOnly)
                       : QList<CLXSyncFailedItem*>{};
}
