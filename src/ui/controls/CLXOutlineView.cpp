#include "ui/controls/CLXOutlineView.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXListItemDelegate.h"
#include "ui/controls/CLXRowViewHost.h"
#include "ui/controls/CLXTableRowView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Every row of the tree has the height its delegate is told.
class RowHeightDelegate : public CLXListItemDelegate {
public:
    RowHeightDelegate(const int* height, QObject* parent) : CLXListItemDelegate(parent), m_height(height) { }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {CLXListItemDelegate::sizeHint(option, index).width(), *m_height};
    }

private:
    const int* m_height;
};

} // namespace

CLXOutlineView::CLXOutlineView(QWidget* parent) : QTreeView(parent)
{
    m_host = new CLXRowViewHost(this, [this] {
        QList<CLXRowViewHost::VisibleRow> rows;
        if (!model())
            return rows;
        const int height = viewport()->height();
        const int width = viewport()->width();
        for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
            const QRect item = visualRect(index.siblingAtColumn(0));
            if (item.top() >= height)
                break;
            const QRect row(0, item.top(), width, item.height());
            // The cell starts at the item's indentation and runs to the right edge.
            const QRect cell(item.left(), item.top(), std::max(0, width - item.left()), item.height());
            rows.append({index.siblingAtColumn(0), row, cell});
        }
        return rows;
    });
    m_host->setHoverPass([this](const QPointF& point) { mouseMovedTo(point); });
    auto* cells = new RowHeightDelegate(&m_rowHeight, this);
    m_emptyDelegate = new CLXEmptyItemDelegate(cells, this);
    setItemDelegate(cells);

    setIndentation(12);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAnimated(false);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    setAllColumnsShowFocus(true);
    QPalette p = palette();
    p.setColor(QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::HighlightedText, SkinPalette(QStringLiteral("text_normalColor")));
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::AlternateBase, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
}

CLXOutlineView::~CLXOutlineView() = default;

void CLXOutlineView::setViewSource(QObject* source)
{
    m_host->setSource(source);
    viewport()->update();
}

QObject* CLXOutlineView::viewSource() const
{
    return m_host->source();
}

void CLXOutlineView::setRowHeight(int height)
{
    m_rowHeight = height;
    doItemsLayout();
    m_host->scheduleRelayout();
}

void CLXOutlineView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    m_host->modelChanged(model);
    if (model)
        connect(this, &QTreeView::expanded, m_host, &CLXRowViewHost::scheduleRelayout, Qt::UniqueConnection);
    if (model)
        connect(this, &QTreeView::collapsed, m_host, &CLXRowViewHost::scheduleRelayout, Qt::UniqueConnection);
}

CLXTableRowView* CLXOutlineView::rowViewForIndex(const QModelIndex& index) const
{
    return m_host->existingRowView(index);
}

QWidget* CLXOutlineView::viewForIndex(const QModelIndex& index) const
{
    return m_host->existingCellView(index);
}

QList<CLXTableRowView*> CLXOutlineView::rowViews() const
{
    return m_host->rowViews();
}

void CLXOutlineView::layoutRowViews()
{
    executeDelayedItemsLayout();
    m_host->relayout();
}

QAbstractItemDelegate* CLXOutlineView::itemDelegateForIndex(const QModelIndex& index) const
{
    if (m_host->existingCellView(index))
        return m_emptyDelegate;
    return QTreeView::itemDelegateForIndex(index);
}

void CLXOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row view has painted the row; the cells go on top, without backgrounds.
    for (int column = 0; column < header()->count(); ++column) {
        if (isColumnHidden(column))
            continue;
        const QModelIndex cell = index.siblingAtColumn(column);
        QStyleOptionViewItem cellOption = option;
        cellOption.rect = visualRect(cell);
        itemDelegateForIndex(cell)->paint(painter, cellOption, cell);
    }
}

void CLXOutlineView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a button are followed through the input broadcast (see the
    // row host); with one they select or drag.
    if (event->buttons() == Qt::NoButton) {
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void CLXOutlineView::mouseMovedTo(const QPointF& point)
{
    if (!model() || model()->rowCount() == 0)
        return;
    m_host->hoverPass(point);
}

void CLXOutlineView::hoverAfterScroll(const QPointF& globalPoint)
{
    m_host->relayout();
    mouseMovedTo(viewport()->mapFromGlobal(globalPoint));
}

bool CLXOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Enter)
        m_host->pointerEntered(static_cast<QEnterEvent*>(event)->position());
    if (event->type() == QEvent::Leave)
        m_host->pointerLeft();
    if (event->type() == QEvent::Paint) {
        // Rows first (backgrounds, hover, selection), then the tree draws the cells.
        QPainter painter(viewport());
        m_host->paintRows(painter, static_cast<QPaintEvent*>(event)->rect());
    }
    return QTreeView::viewportEvent(event);
}

void CLXOutlineView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    m_host->relayout();
}

void CLXOutlineView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    m_host->relayout();
}

void CLXOutlineView::updateGeometries()
{
    QTreeView::updateGeometries();
    m_host->scheduleRelayout();
}
