#include "ui/pages/CLXBlankDraggableCollectionView.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/DesignFonts.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimer>

class CLXGridItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {CLXBlankDraggableCollectionView::tileWidth, CLXBlankDraggableCollectionView::tileHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto model = index.data(CLXDriveListModel::ModelRole).value<CLXDriveModelPtr>();
        if (!model)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRectF tile = QRectF(option.rect).adjusted(4, 4, -4, -4);
        if (option.state & QStyle::State_Selected) {
            QPainterPath path;
            path.addRoundedRect(tile, 6, 6);
            painter->fillPath(path, SkinPalette(QStringLiteral("tableView_select_color")));
        }
        const int side = CLXBlankDraggableCollectionView::thumbLength;
        const QRectF picture(tile.center().x() - side / 2.0, tile.top() + 10, side, side);
        QImage image = model->iConimage();
        if (image.isNull()) {
            image = model->isFolder() ? Bundle::imageNamed(QStringLiteral("def_folder_mac"))
                                      : TempHelper::loadFileTransferImage(model->fileTypeEnum());
        }
        if (!image.isNull()) {
            const QSizeF size = QSizeF(image.size()).scaled(picture.size(), Qt::KeepAspectRatio);
            const QRectF target(picture.center().x() - size.width() / 2, picture.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, image);
        }
        const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
        painter->setFont(font);
        painter->setPen(SkinPalette(model->isForbiddden() ? QStringLiteral("text_explainColor")
                                                          : QStringLiteral("text_normalColor")));
        const QRectF text(tile.left() + 4, picture.bottom() + 8, tile.width() - 8, 20);
        const QString name = QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                            text.width());
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter->restore();
    }
};

CLXBlankDraggableCollectionView::CLXBlankDraggableCollectionView(QWidget* parent) : QListView(parent)
{
    setViewMode(IconMode);
    setMovement(Static);
    setResizeMode(Adjust);
    setFlow(LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setGridSize({tileWidth, tileHeight});
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    setItemDelegate(new CLXGridItemDelegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(p);
}

CLXIndexSet CLXBlankDraggableCollectionView::selectionIndexes() const
{
    CLXIndexSet rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CLXBlankDraggableCollectionView::setSelectionIndexes(const CLXIndexSet& rows)
{
    if (!selectionModel() || !model())
        return;
    auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data());
    QItemSelection wanted;
    const int columns = std::max(1, model()->columnCount());
    for (int row : rows) {
        if (row < 0 || row >= model()->rowCount() || (l && !l->itemCanSelected(row)))
            continue;
        wanted.select(model()->index(row, 0), model()->index(row, columns - 1));
    }
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

CLXRowRange CLXBlankDraggableCollectionView::visibleRows() const
{
    const QAbstractItemModel* m = model();
    if (!m || m->rowCount() == 0 || !isVisible())
        return {};
    const_cast<CLXBlankDraggableCollectionView*>(this)->executeDelayedItemsLayout();
    // Tiles sit in rows of equal height: the first and last tile rows that show.
    const int perRow = std::max(1, viewport()->width() / tileWidth);
    const int top = verticalOffset();
    const int firstLine = std::max(0, top / tileHeight);
    const int lastLine = (top + viewport()->height() - 1) / tileHeight;
    const qint64 first = qint64(firstLine) * perRow;
    const qint64 end = std::min<qint64>(m->rowCount(), qint64(lastLine + 1) * perRow);
    if (first >= end)
        return {};
    return {quint64(first), quint64(end - first)};
}

void CLXBlankDraggableCollectionView::reportVisibleRows(bool always)
{
    const CLXRowRange now = visibleRows();
    if (!always && now == m_reported)
        return;
    const CLXRowRange old = m_reported;
    m_reported = now;
    if (auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data()))
        l->loadingCollectionThumbnilImage(old, now);
}

void CLXBlankDraggableCollectionView::reloadData()
{
    viewport()->update();
    reportVisibleRows(true);
}

void CLXBlankDraggableCollectionView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    if (dy != 0)
        reportVisibleRows(false);
}

void CLXBlankDraggableCollectionView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    reportVisibleRows(false);
}

void CLXBlankDraggableCollectionView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    // Rows arriving while the grid is short of a screenful fill it.
    QTimer::singleShot(0, this, [this] { reportVisibleRows(false); });
}

void CLXBlankDraggableCollectionView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty() || !model())
        return;
    QMimeData* data = model()->mimeData(indexes);
    if (!data)
        return;
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect tile = visualRect(indexes.first());
    drag->setPixmap(viewport()->grab(tile));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - tile.topLeft());
    drag->exec(supportedActions, Qt::CopyAction);
    const bool inProgram = (drag && drag->target()) || QApplication::topLevelAt(QCursor::pos());
    if (drag)
        drag->deleteLater();
    if (!inProgram && m_endedOutside)
        m_endedOutside();
}
