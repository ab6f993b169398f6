#pragma once
// Paints a list or tree cell the way the design's rows look when a page gives no
// cell view of its own: the icon and one line of plain text in the skin's text
// colour. Backgrounds, hover and selection are the row view's, so none is
// painted here.

#include <QPointer>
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

// Paints nothing: for cells covered by a cell view. Its size is the painting
// delegate's, so rows keep their height whether they have a cell view or not.
class CLXEmptyItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CLXEmptyItemDelegate(QAbstractItemDelegate* sizes, QObject* parent) : QStyledItemDelegate(parent), m_sizes(sizes)
    {
    }
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override { }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return m_sizes ? m_sizes->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QPointer<QAbstractItemDelegate> m_sizes;
};
