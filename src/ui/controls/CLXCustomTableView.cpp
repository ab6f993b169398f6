#include "ui/controls/CLXCustomTableView.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXRowSelectionModel.h"
#include "ui/controls/CLXRowViewHost.h"
#include "ui/controls/CLXTableRowView.h"
#include "ui/controls/DesignFonts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <chrono>

CLXCustomTableView::CLXCustomTableView(QWidget* parent) : QTableView(parent)
{
    m_host = new CLXRowViewHost(this, [this] {
        QList<CLXRowViewHost::VisibleRow> rows;
        const QAbstractItemModel* m = model();
        if (!m || m->rowCount() == 0 || m->columnCount() == 0)
            return rows;
        const int height = viewport()->height();
        const int width = viewport()->width();
        int first = rowAt(0);
        if (first < 0)
            return rows;
        int last = rowAt(height - 1);
        if (last < 0)
            last = m->rowCount() - 1;
        for (int row = first; row <= last; ++row) {
            if (isRowHidden(row))
                continue;
            const QRect rect(0, rowViewportPosition(row), width, rowHeight(row));
            rows.append({m->index(row, 0), rect, rect});
        }
        return rows;
    });
    m_host->setHoverPass([this](const QPointF& point) { mouseMovedTo(point); });
    auto* cells = new CLXListItemDelegate(this);
    m_emptyDelegate = new CLXEmptyItemDelegate(cells, this);
    setItemDelegate(cells);

    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setRowHeight(30);
    // The rows paint their own backgrounds and selection; whatever the style would
    // add is made invisible, and what lies below the last row is the scroll view's.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::HighlightedText, SkinPalette(QStringLiteral("text_normalColor")));
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

CLXCustomTableView::~CLXCustomTableView() = default;

void CLXCustomTableView::setListener(QObject* listener)
{
    m_listener = listener;
}

void CLXCustomTableView::setViewSource(QObject* source)
{
    m_host->setSource(source);
    viewport()->update();
}

QObject* CLXCustomTableView::viewSource() const
{
    return m_host->source();
}

void CLXCustomTableView::setRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
    m_host->scheduleRelayout();
}

int CLXCustomTableView::uniformRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void CLXCustomTableView::setModel(QAbstractItemModel* model)
{
    QItemSelectionModel* previous = selectionModel();
    QTableView::setModel(model);
    // The list's own selection model tells the page before the views change.
    if (model) {
        auto* rows = new CLXRowSelectionModel(model, this);
        QTableView::setSelectionModel(rows);
        wireSelectionModel();
    }
    if (previous && previous->parent() == this && previous != selectionModel())
        previous->deleteLater();
    m_host->modelChanged(model);
    m_visibleRows = {};
}

void CLXCustomTableView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    wireSelectionModel();
}

CLXRowSelectionModel* CLXCustomTableView::rowSelectionModel() const
{
    return qobject_cast<CLXRowSelectionModel*>(selectionModel());
}

void CLXCustomTableView::wireSelectionModel()
{
    if (auto* rows = rowSelectionModel()) {
        QPointer<CLXCustomTableView> self(this);
        rows->setWillSelect([self](const CLXIndexSet& indexes) {
            if (!self)
                return;
            if (auto* l = dynamic_cast<CLXTableViewListener*>(self->m_listener.data()))
                l->selectRowIndexes(indexes);
        });
    }
}

void CLXCustomTableView::selectRowIndexes(const CLXIndexSet& indexes, bool byExtendingSelection)
{
    QItemSelectionModel* selection = selectionModel();
    const QAbstractItemModel* m = model();
    if (!selection || !m)
        return;
    const int columns = std::max(1, m->columnCount());
    QItemSelection wanted;
    CLXIndexSet rows = indexes;
    std::sort(rows.begin(), rows.end());
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        if (rows[i] >= 0 && rows[j] < m->rowCount())
            wanted.select(m->index(rows[i], 0), m->index(rows[j], columns - 1));
        i = j + 1;
    }
    const auto command = byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selection->select(wanted, command | QItemSelectionModel::Rows);
}

CLXIndexSet CLXCustomTableView::selectedRowIndexes() const
{
    if (auto* rows = rowSelectionModel())
        return rows->selectedRowSet();
    CLXIndexSet set;
    if (selectionModel()) {
        for (const QModelIndex& index : selectionModel()->selectedRows())
            set << index.row();
        std::sort(set.begin(), set.end());
    }
    return set;
}

CLXRowRange CLXCustomTableView::rowsInVisibleRect() const
{
    // Rows changed since the last layout count as they are now.
    const_cast<CLXCustomTableView*>(this)->executeDelayedItemsLayout();
    const QAbstractItemModel* m = model();
    if (!m || m->rowCount() == 0)
        return {};
    const int first = rowAt(0);
    if (first < 0)
        return {};
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m->rowCount() - 1;
    return {static_cast<quint64>(first), static_cast<quint64>(last - first + 1)};
}

void CLXCustomTableView::showVisibleRextPhoto()
{
    const CLXRowRange now = rowsInVisibleRect();
    auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data());
    if (now == m_visibleRows) {
        const bool report = m_refresh;
        m_refresh = false;
        if (report && l)
            l->loadingCollectionThumbnilImage(now, now);
        return;
    }
    const CLXRowRange old = m_visibleRows;
    m_visibleRows = now;
    if (l)
        l->loadingCollectionThumbnilImage(old, now);
}

int CLXCustomTableView::rowAtPoint(const QPointF& point) const
{
    if (!model() || point.y() < 0)
        return -1;
    return rowAt(static_cast<int>(point.y()));
}

CLXTableRowView* CLXCustomTableView::rowViewAtRow(int row) const
{
    return model() ? m_host->existingRowView(model()->index(row, 0)) : nullptr;
}

QWidget* CLXCustomTableView::viewAtRow(int row) const
{
    return model() ? m_host->existingCellView(model()->index(row, 0)) : nullptr;
}

QList<CLXTableRowView*> CLXCustomTableView::rowViews() const
{
    return m_host->rowViews();
}

int CLXCustomTableView::reusableCellCount() const
{
    return m_host->reusableCellCount();
}

void CLXCustomTableView::layoutRowViews()
{
    executeDelayedItemsLayout();
    m_host->relayout();
}

QAbstractItemDelegate* CLXCustomTableView::itemDelegateForIndex(const QModelIndex& index) const
{
    if (m_host->existingCellView(index))
        return m_emptyDelegate;
    return QTableView::itemDelegateForIndex(index);
}

bool CLXCustomTableView::refusesRow(int row) const
{
    if (!m_isForbbien)
        return false;
    auto* l = dynamic_cast<CLXTableViewListener*>(m_listener.data());
    const QList<std::shared_ptr<CLXDriveModel>> models = l ? l->dataSourAryM() : QList<std::shared_ptr<CLXDriveModel>>();
    if (models.isEmpty() || row >= models.size())
        return true;
    const auto& m = models.at(row);
    return !m || m->isForbiddden();
}

// ---------------------------------------------------------------- mouse

void CLXCustomTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_pressRefused = true; // no selection drag follows a right press
        rightMouseDown(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        m_pressRefused = true;
        event->ignore();
        return;
    }
    const int count = m_clicks.press(event);
    mouseDown(event, count);
}

void CLXCustomTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other, counted 2.
    mousePressEvent(event);
}

void CLXCustomTableView::mouseDown(QMouseEvent* event, int clickCount)
{
    m_pressRefused = true;
    event->accept();
    const int row = rowAtPoint(event->position());
    if (row < 0 || refusesRow(row))
        return;
    QPointer<CLXCustomTableView> self(this);
    if (auto* l = dynamic_cast<CLXTableViewListener*>(m_listener.data())) {
        if (clickCount == 2)
            l->tableViewDoubleClick(this, row);
        else if (clickCount == 1)
            l->tableViewSingleClick(this, row);
    }
    if (!self)
        return;
    m_pressRefused = false;
    m_pressPoint = event->position().toPoint();
    QTableView::mousePressEvent(event);
}

void CLXCustomTableView::rightMouseDown(QMouseEvent* event)
{
    event->accept();
    const QPoint point = event->position().toPoint();
    const int row = rowAtPoint(point);
    if (row < 0 || refusesRow(row))
        return;
    QPointer<CLXCustomTableView> self(this);
    if (QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)).contains(point)) {
        if (auto* l = dynamic_cast<CLXTableViewListener*>(m_listener.data()))
            l->tableViewRightDownrow(this, row);
    }
    if (!self)
        return;
    // The menu is for the row under the pointer: select it alone when the page has not.
    if (selectionModel() && !selectionModel()->isRowSelected(row, {})
        && (model()->flags(model()->index(row, 0)) & Qt::ItemIsSelectable))
        selectRowIndexes({row}, false);
    if (!self)
        return;
    const QPoint global = event->globalPosition().toPoint();
    Dispatch::dispatchAfter(std::chrono::milliseconds(rightMenuDelayMs), [self, point, global] {
        if (self)
            self->rightMouseDownPlatform(point, global);
    });
}

void CLXCustomTableView::rightMouseDownPlatform(const QPoint& point, const QPoint& globalPoint)
{
    QContextMenuEvent menu(QContextMenuEvent::Mouse, point, globalPoint);
    m_deliveringMenu = true;
    QCoreApplication::sendEvent(viewport(), &menu);
    m_deliveringMenu = false;
}

void CLXCustomTableView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a button are followed through the input broadcast (see the
    // row host); with one they select or drag.
    if (event->buttons() == Qt::NoButton) {
        event->accept();
        return;
    }
    if (m_pressRefused) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void CLXCustomTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressRefused) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void CLXCustomTableView::mouseMovedTo(const QPointF& point)
{
    if (!model() || model()->rowCount() == 0)
        return;
    m_host->hoverPass(point);
}

void CLXCustomTableView::hoverAfterScroll(const QPointF& globalPoint)
{
    m_host->relayout();
    mouseMovedTo(viewport()->mapFromGlobal(globalPoint));
}

void CLXCustomTableView::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_A) {
        event->accept();
        selectAll();
        return;
    }
    // No keyboard navigation and no type-to-select in the lists.
    event->ignore();
}

bool CLXCustomTableView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        // A right press brings its menu itself, after the row is selected.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse && !m_deliveringMenu) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Enter: m_host->pointerEntered(static_cast<QEnterEvent*>(event)->position()); break;
    case QEvent::Leave: m_host->pointerLeft(); break;
    default: break;
    }
    return QTableView::viewportEvent(event);
}

// ---------------------------------------------------------------- drawing and layout

void CLXCustomTableView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(viewport());
        m_host->paintRows(painter, event->rect());
    }
    QTableView::paintEvent(event);
}

void CLXCustomTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    m_host->relayout();
    // Rows a scroll brings on screen want their thumbnails, however it scrolled.
    if (dy != 0)
        showVisibleRextPhoto();
}

void CLXCustomTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    m_host->relayout();
    // A taller list shows more rows, which want their thumbnails too.
    showVisibleRextPhoto();
}

void CLXCustomTableView::updateGeometries()
{
    QTableView::updateGeometries();
    m_host->scheduleRelayout();
}

// ---------------------------------------------------------------- drag

QImage CLXCustomTableView::rowsImage(const CLXIndexSet& rows, QRect* area) const
{
    // The rows on screen among those dragged, drawn without their backgrounds.
    QRect united;
    const QAbstractItemModel* m = model();
    const int width = viewport()->width();
    QList<QRect> rects;
    for (int row : rows) {
        if (!m || row < 0 || row >= m->rowCount() || isRowHidden(row))
            continue;
        const QRect rect(0, rowViewportPosition(row), width, rowHeight(row));
        if (!rect.intersects(viewport()->rect()))
            continue;
        rects << rect;
        united = united.united(rect);
    }
    if (area)
        *area = united;
    if (united.isEmpty())
        return {};
    QImage image(united.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-united.topLeft());
    for (const QRect& rect : rects) {
        const int row = rowAt(rect.top());
        if (QWidget* cell = viewAtRow(row)) {
            cell->render(&painter, cell->geometry().topLeft(), QRegion(), QWidget::DrawChildren);
            continue;
        }
        for (int column = 0; column < m->columnCount(); ++column) {
            if (isColumnHidden(column))
                continue;
            const QModelIndex index = m->index(row, column);
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            option.state |= QStyle::State_Selected;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    return image;
}

QImage CLXCustomTableView::dragImageForRowsWithIndexes(const CLXIndexSet& rows, const QPoint& eventPoint,
                                                       QPoint* hotSpot) const
{
    QRect area;
    const QImage rowsPicture = rowsImage(rows, &area);
    const int height = std::max(rowsPicture.height(), uniformRowHeight());
    if (area.isEmpty())
        area = QRect(0, eventPoint.y() - height / 2, viewport()->width(), height);

    QImage composed(dragImageWidth, height, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!rowsPicture.isNull()) {
        const QRect part(0, 0, dragImageWidth, height);
        painter.drawImage(part, rowsPicture, part);
    }

    const QString text = QString::asprintf("%d", m_selectedCount);
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 12);
    const QSizeF textSize = DesignFonts::textSize(text, font);
    const qreal badgeWidth = textSize.width() + 8;
    const qreal badgeHeight = textSize.height() + 8;
    const QRectF badge(dragImageWidth - badgeWidth, (height - badgeHeight) / 2, badgeWidth, badgeHeight);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outline;
    outline.addRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), badgeWidth / 2, badgeHeight / 2);
    painter.fillPath(outline, SkinPalette(QStringLiteral("tableView_drag_bgColor")));
    painter.strokePath(outline, QPen(SkinPalette(QStringLiteral("mainView_bgColor")), 1));
    painter.setFont(font);
    painter.setPen(SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.drawText(QRectF(badge.x() + 4, badge.y() + (badgeHeight - textSize.height()) / 2, textSize.width() + 8,
                            textSize.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.end();

    // The left 52 points and the bottom 2 are cut; what lies beyond the composed
    // picture's right edge stays clear.
    QImage final(dragImageWidth, std::max(1, height - 2), QImage::Format_ARGB32_Premultiplied);
    final.fill(Qt::transparent);
    QPainter cut(&final);
    cut.drawImage(QPointF(0, 0), composed, QRectF(dragImageCut, 0, dragImageWidth - dragImageCut, height - 2));
    cut.end();
    if (hotSpot)
        *hotSpot = QPoint(eventPoint.x() - dragImageCut, eventPoint.y() - area.top());
    return final;
}

void CLXCustomTableView::startDrag(Qt::DropActions supportedActions)
{
    const QAbstractItemModel* m = model();
    if (!m)
        return;
    QModelIndexList indexes;
    CLXIndexSet rows;
    for (int row : selectedRowIndexes()) {
        const QModelIndex index = m->index(row, 0);
        if (m->flags(index) & Qt::ItemIsDragEnabled) {
            indexes << index;
            rows << row;
        }
    }
    if (indexes.isEmpty())
        return;
    QMimeData* data = m->mimeData(indexes);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    QPoint hotSpot;
    drag->setPixmap(QPixmap::fromImage(dragImageForRowsWithIndexes(rows, m_pressPoint, &hotSpot)));
    drag->setHotSpot(hotSpot);
    drag->setMimeData(data);
    dragWillStart(drag);
    drag->exec(supportedActions, defaultDropAction());
}
