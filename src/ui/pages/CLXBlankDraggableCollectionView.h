#pragma once
// The grid of a file page: the page's rows as tiles (icon and name), over the
// list's model and the list's selection, so both show one selection. It reports
// the rows it shows to its listener (thumbnails) and keeps only the rows the
// listener accepts when a selection is set on it.

#include "ui/controls/CLXTableViewListener.h"

#include <QListView>
#include <QPointer>

#include <functional>

class CLXBlankDraggableCollectionView : public QListView {
    Q_OBJECT
public:
    explicit CLXBlankDraggableCollectionView(QWidget* parent = nullptr);

    // A QObject answering CLXImageRefreshCollectionListener; held weakly.
    void setListener(QObject* listener) { m_listener = listener; }
    QObject* listener() const { return m_listener; }

    CLXIndexSet selectionIndexes() const;
    // Selects these rows (alone), leaving out those the listener does not accept.
    void setSelectionIndexes(const CLXIndexSet& rows);
    // Repaints and reports the rows on screen again.
    void reloadData();
    // The rows on screen now.
    CLXRowRange visibleRows() const;
    // Called when a drag of tiles ended outside the program.
    void setOnDragEndedOutside(std::function<void()> callback) { m_endedOutside = std::move(callback); }

    static constexpr int tileWidth = 136;
    static constexpr int tileHeight = 156;
    static constexpr int thumbLength = 96;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void reportVisibleRows(bool always);

    QPointer<QObject> m_listener;
    CLXRowRange m_reported;
    std::function<void()> m_endedOutside;
};
