#pragma once
// The page-coloured shape behind a popover: a body with rounded corners and an
// arrow below it whose tip is the middle of the bottom edge.

#include <QPainterPath>
#include <QWidget>

class MyPopoverBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit MyPopoverBackgroundView(const QRect& frame, QWidget* parent = nullptr);

    // The shape for a view of this size, in Qt coordinates.
    static QPainterPath popoverShape(const QSizeF& size);

    static constexpr qreal arrowHeight = 11;
    static constexpr qreal arrowHalfWidth = 13;

protected:
    void paintEvent(QPaintEvent* event) override;
};
