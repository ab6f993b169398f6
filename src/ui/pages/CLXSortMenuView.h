#pragma once
// The sort and view pop-up of the file pages' view-switch button: two view rows
// (grid, list) and, under a separator, three sort rows (date, name, size). The
// page marks the current view and the last sort, and says what a row does.

#include "ui/pages/CLXMenuRow.h"

#include <QByteArray>
#include <QList>

// The rows by tag.
enum class SortMenuTag : int { Grid = 1, List = 2, Date = 3, Name = 4, Size = 5 };

class CLXSortItem : public CLXMenuRow {
    Q_OBJECT
public:
    explicit CLXSortItem(QWidget* parent = nullptr);

    // Sets the tag and forgets the pointer (the row shows plain when next opened).
    void setItemTag(int tag);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);

    // The title of a tag ("" for another tag).
    static QString title(int tag);
    // Where the title is drawn (Qt coordinates).
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected = false;
};

class CLXSortMenuView : public CLXMenuPanel {
    Q_OBJECT
public:
    static constexpr int menuWidth = 158;
    static constexpr int menuHeight = 210;
    static constexpr int rowHeight = 38;

    // The five rows, grid marked, each sending action(row) to target.
    CLXSortMenuView(QObject* target, const QByteArray& action, QWidget* parent = nullptr);
    CLXSortItem* item(int tag) const;
    QList<CLXSortItem*> items() const { return m_items; }
    // Where the pop-up opens for a click at a point of the page: its right edge 8
    // points right of the click, its top 12 below it.
    static QPoint placement(const QPoint& click);

private:
    QList<CLXSortItem*> m_items;
};
