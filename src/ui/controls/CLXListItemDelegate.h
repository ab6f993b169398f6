#pragma once
// Paints a list or tree cell the way the design's rows look when a page gives no
// cell view of its own: the icon and one line of plain text in the skin's text
// colour. Backgrounds, hover and selection are the row view's, so none is
// painted here.

#include <QStyledItemDelegate>

class CLXListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CLXListItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int iconSize = 20;
    static constexpr int leftInset = 10;
};

// Paints nothing: for cells covered by a cell view.
class CLXEmptyItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override { }
};
