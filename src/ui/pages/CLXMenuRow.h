#pragma once
// What the drawn pop-up menus of the file pages share: the panel they are painted
// on and the row that keeps its pointer state and sends its action when clicked.

#include "ui/controls/MouseState.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace FileMenus {
// The panel every pop-up of the file pages draws: a rounded rectangle inset 5
// points, in the page colour, with a soft shadow in the margin.
void paintPanel(QWidget* view, QPainter& painter);
} // namespace FileMenus

// A row of such a menu. A left release inside the row sends action to target with
// the row as sender, unless it ends a double click.
class CLXMenuRow : public QWidget {
    Q_OBJECT
public:
    explicit CLXMenuRow(QWidget* parent = nullptr);

    int itemTag() const { return m_itemTag; }
    void setItemTag(int tag) { m_itemTag = tag; }
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }
    MouseState mouseType() const { return m_mouseType; }

protected:
    void setState(MouseState state);
    // Fills the row in the colour of its pointer state and gives the colour key of
    // its title in that state.
    QString fillForState(QPainter& painter) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    MouseState m_mouseType = MouseState::None;

private:
    int m_itemTag = 0;
    QPointer<QObject> m_target;
    QByteArray m_action;
    bool m_secondClick = false;
};

// The view a menu's rows sit on: transparent, painted as the panel.
class CLXMenuPanel : public QWidget {
    Q_OBJECT
public:
    explicit CLXMenuPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
