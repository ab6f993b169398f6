#pragma once
// The folder tree of the folder-picking dialogs: 12 points of indentation per
// level and no disclosure triangle of its own (each row's cell view carries one),
// rows painted like the lists' and the same hover pass on every pointer move.
// Folders open only when the dialog says so.

#include "ui/controls/CLXTableViewListener.h"

#include <QTreeView>

class CLXRowViewHost;
class CLXTableRowView;
class CLXEmptyItemDelegate;

class CLXOutlineView : public QTreeView, public CLXScrollHoverTarget {
    Q_OBJECT
public:
    explicit CLXOutlineView(QWidget* parent = nullptr);
    ~CLXOutlineView() override;

    // Who gives row views and cell views (CLXTableViewSource); held weakly.
    void setViewSource(QObject* source);
    QObject* viewSource() const;

    void setRowHeight(int height);
    int uniformRowHeight() const { return m_rowHeight; }

    void setModel(QAbstractItemModel* model) override;

    // The platform's disclosure area of a row: always empty.
    QRect frameOfOutlineCellAtRow(int row) const
    {
        Q_UNUSED(row);
        return {};
    }

    CLXTableRowView* rowViewForIndex(const QModelIndex& index) const;
    QWidget* viewForIndex(const QModelIndex& index) const;
    QList<CLXTableRowView*> rowViews() const;
    void layoutRowViews();

    // The hover pass over the row views on screen (viewport coordinates).
    void mouseMovedTo(const QPointF& point);
    void hoverAfterScroll(const QPointF& globalPoint) override;

    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override { }
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    CLXRowViewHost* m_host = nullptr;
    CLXEmptyItemDelegate* m_emptyDelegate = nullptr;
    int m_rowHeight = 28;
};
