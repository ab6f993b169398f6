#pragma once
// The card behind a home tile: a rounded panel inset 5 points in the tile with a
// drop shadow, which sinks 3 points while the pointer is over it. The cloud grid's
// card always casts a shadow (stronger under the pointer); the file grid's card casts
// one only under the pointer or while its menu flag is set, and stays down with the
// flag. Presses and releases go on to the item view, which tells the clicks apart.

#include "ui/controls/MouseState.h"

#include <QWidget>

class CLXHomeTileCard : public QWidget {
    Q_OBJECT
public:
    // How far the card sinks under the pointer.
    static constexpr int kHoverShift = 3;

    explicit CLXHomeTileCard(bool alwaysShadowed, QWidget* parent = nullptr);

    MouseState mouseType() const { return m_mouseType; }
    bool isOpenMenu() const { return m_isOpenMenu; }
    // Clearing the flag moves the card back.
    void setIsOpenMenu(bool open);
    // Whether the shadow drawn now is the strong one (offset 2, blur 5).
    bool strongShadow() const;
    // How far the card stands below its resting place now.
    int shift() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setState(MouseState state);
    void moveTo(int shift);

    bool m_alwaysShadowed;
    MouseState m_mouseType = MouseState::Exited;
    bool m_isOpenMenu = false;
};

// The cloud grid's card.
class CLXCloudHistoryView : public CLXHomeTileCard {
    Q_OBJECT
public:
    explicit CLXCloudHistoryView(QWidget* parent = nullptr) : CLXHomeTileCard(true, parent) {}
};

// The file grid's card.
class CLXFileHistoryView : public CLXHomeTileCard {
    Q_OBJECT
public:
    explicit CLXFileHistoryView(QWidget* parent = nullptr) : CLXHomeTileCard(false, parent) {}
};
