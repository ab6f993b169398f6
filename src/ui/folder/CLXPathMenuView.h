#pragma once
// The breadcrumb's overflow menu: one row per level above the folder shown (the
// cloud itself first, with its icon), opened by the compact trail's menu button.

#include "ui/controls/MouseState.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class CLXPathItem : public QWidget {
    Q_OBJECT
public:
    explicit CLXPathItem(QWidget* parent = nullptr);

    int itemTag() const { return m_itemTag; }
    void setItemTag(int tag) { m_itemTag = tag; }
    QString pathTitle() const { return m_pathTitle; }
    void setPathTitle(const QString& title) { m_pathTitle = title; update(); }
    QImage pathImage() const { return m_pathImage; }
    void setPathImage(const QImage& image) { m_pathImage = image; update(); }
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }
    MouseState mouseType() const { return m_mouseType; }

    // Where the icon and the title are drawn (Qt coordinates).
    QRectF iconRect() const;
    QRectF titleRect() const;

    static constexpr qreal maxTitleWidth = 112;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setState(MouseState state);

    int m_itemTag = 0;
    QString m_pathTitle;
    QImage m_pathImage;
    QPointer<QObject> m_target;
    QByteArray m_action;
    MouseState m_mouseType = MouseState::None;
    bool m_secondClick = false;
};

class CLXPathMenuView : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 182;
    static constexpr int rowHeight = 48;
    // With n levels cached the menu holds n - 1 rows.
    static int menuHeight(int levels) { return rowHeight * levels - 28; }

    explicit CLXPathMenuView(QWidget* parent = nullptr);
    // Adds the row of a level (1 the top row), sending action to target.
    CLXPathItem* addRow(int level, const QString& title, const QImage& image, QObject* target, const QByteArray& action);
    QList<CLXPathItem*> items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<CLXPathItem*> m_items;
};
