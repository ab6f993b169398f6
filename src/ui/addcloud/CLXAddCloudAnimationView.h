#pragma once
// An animated "add a cloud" tile: a rounded outline that, under the pointer, fades
// its children almost out and slides in an add picture and a caption; a click sends
// its action to its target; drawn in the released state, a coloured background pops
// up behind it (reaching 20 points beyond every edge).

#include "ui/controls/MouseState.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QLabel;

class CLXAddCloudAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit CLXAddCloudAnimationView(QWidget* parent = nullptr);

    // The action names a method of the target taking the sender (QObject*).
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }

    MouseState buttonType() const { return m_buttonType; }
    QLabel* imageLayer() const { return m_imageLayer; }
    QLabel* titleLayer() const { return m_titleLayer; }
    QWidget* bgAnimationLayer() const { return m_bgAnimationLayer; }
    // The opacity the tile's own children have now.
    qreal childAlpha() const { return m_childAlpha; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupLayer();
    void setChildAlpha(qreal alpha);
    void setState(MouseState state);

    MouseState m_buttonType = MouseState::None;
    QPointer<QObject> m_target;
    QByteArray m_action;
    QLabel* m_titleLayer = nullptr;
    QLabel* m_imageLayer = nullptr;
    QWidget* m_bgAnimationLayer = nullptr;
    qreal m_childAlpha = 1;
    bool m_popPending = false;
};
