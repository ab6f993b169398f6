#pragma once
// The two small menus of file operations on the file pages, drawn by us:
// the more menu of one item (a shadowed panel inside the page) and the
// right-click menu (a transparent window of its own). Both are rows of
// CLXMoreItem, one per FileActionType; a row draws its icon and title from its
// type and sends its action to its target with itself as sender.

#include "ui/pages/CLXMenuRow.h"
#include "ui/pages/CLXPageTypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class CLXMoreItem : public CLXMenuRow {
    Q_OBJECT
public:
    explicit CLXMoreItem(QWidget* parent = nullptr);

    int actionType() const { return m_actionType; }
    void setActionType(int type);

    // The title key and icon base of an action type ("" when it has none).
    static QString titleKey(int actionType);
    static QString imageBase(int actionType);
    // The icon for a type in a pointer state: down the third image, entered or
    // up the second, else the first.
    static QImage getMenuImageWithActionTypeEnum(int actionType, MouseState state);
    // The localised title of a type.
    static QString title(int actionType);

    // A row of a given type in a holder at the menu's k-th place (1 the top),
    // rowHeight high, sending action to target.
    static CLXMoreItem* addToMenu(QWidget* menu, int k, int rowHeight, int actionType, QObject* target,
                                  const QByteArray& action);

    // Where the icon and the title are drawn (Qt coordinates, whole row).
    QRectF iconRect() const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void slide(int x);

    int m_actionType = -1;
    int m_restX = 0;
};

// The more menu's panel: 180 wide, 40 x n + 24 high, one row of 40 per entry.
class CLXMoreMenuView : public CLXMenuPanel {
    Q_OBJECT
public:
    static constexpr int menuWidth = 180;
    static constexpr int rowHeight = 40;
    static int menuHeight(int entries) { return rowHeight * entries + 24; }

    explicit CLXMoreMenuView(QWidget* parent = nullptr);
    // One row per entry, the first at the top, each sending action to target.
    void setEntries(const QList<int>& entries, QObject* target, const QByteArray& action);
    QList<CLXMoreItem*> items() const { return m_items; }
    QList<int> entries() const;
    // Where the panel goes for an anchor point of the page (Qt coordinates): below
    // the point when it fits above the page's bottom, else above it; a grid item's
    // menu keeps left of the page's right edge by the item's width.
    static QPoint placement(const QPoint& anchor, int entries, const QSize& page, int gridItemWidth = -1);

private:
    QList<CLXMoreItem*> m_items;
};

// The right-click menu: a frameless transparent window of the page's tool-bar
// entries without the last one (the view switch).
class CLXRightKeyMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 180;
    static constexpr int rowHeight = 36;
    static QSize menuSize(int entries) { return {menuWidth, rowHeight * entries - 12}; }

    // delegate receives rightKeyMenuClick(QObject* row).
    CLXRightKeyMenu(QObject* delegate, const QList<int>& entries);
    QList<int> menuArr() const { return m_menuArr; }
    QList<CLXMoreItem*> items() const { return m_items; }
    // The window's frame for a right click at a global point on a screen.
    static QRect frameFor(const QPoint& globalClick, int entries, const QRect& screen);

public slots:
    void rightKeyMenuItemClick(QObject* row);

private:
    QPointer<QObject> m_delegate;
    QList<int> m_menuArr;
    QList<CLXMoreItem*> m_items;
};
