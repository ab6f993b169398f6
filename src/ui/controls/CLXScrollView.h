#pragma once
// The frame around a list, tree or grid: a transparent or page-coloured
// background, optional one-point border lines in the skin's line colour, slim
// scroll bars, and optional window dragging by its background. After every turn
// of the scroll wheel over it, the rows or items now under the still pointer take
// the hover look and the listener checks which rows came on screen.
//
// A Qt list is its own scroll area, so the scrolling view is the document view,
// laid over this frame's whole area.

#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

class CLXScrollView : public QWidget {
    Q_OBJECT
public:
    explicit CLXScrollView(QWidget* parent = nullptr);
    ~CLXScrollView() override;

    // The view that scrolls (a list, tree or grid); owned from now on.
    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return m_document; }

    void setHastopBorder(bool top, bool left, bool bottom, bool right);
    bool topBorder() const { return m_topBorder; }
    bool leftBorder() const { return m_leftBorder; }
    bool bottomBorder() const { return m_bottomBorder; }
    bool rightBorder() const { return m_rightBorder; }

    // The view told after a wheel turn: a CLXScrollHoverTarget for the hover pass
    // and a CLXCollectionListener for the visible-rows check. Held weakly.
    void setListener(QObject* listener) { m_listener = listener; }
    QObject* listener() const { return m_listener; }

    // true: the background is clear; false: the page colour.
    bool isHaveBg() const { return m_isHaveBg; }
    void setIsHaveBg(bool isHaveBg);
    bool isCanMoveWindow() const { return m_isCanMoveWindow; }
    void setIsCanMoveWindow(bool canMove) { m_isCanMoveWindow = canMove; }
    bool mouseDownCanMoveWindow() const { return m_isCanMoveWindow; }

    // What the scroll view does after the document scrolled for a wheel turn.
    void scrollWheelDone(const QPointF& globalPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Borders;
    void applyScrollerStyle(QAbstractScrollArea* area);

    QPointer<QWidget> m_document;
    QPointer<QObject> m_listener;
    Borders* m_borders = nullptr;
    bool m_topBorder = false;
    bool m_leftBorder = false;
    bool m_bottomBorder = false;
    bool m_rightBorder = false;
    bool m_isHaveBg = false;
    bool m_isCanMoveWindow = false;
    bool m_inWheel = false;
};
