#pragma once
// A channel card of the sync settings step ("fast", "default", "local"): a raised
// panel with a shadow, or a coloured border while it is the chosen channel. The
// card's picture and texts are separate views laid over it. A single click on an
// enabled card sends its action to its target; the target changes the selection.

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QWidget>

class CLXSyncItemView : public QWidget {
    Q_OBJECT
public:
    explicit CLXSyncItemView(QWidget* parent = nullptr);

    int viewTag() const { return m_viewTag; }
    void setViewTag(int tag) { m_viewTag = tag; }
    bool isSelected() const { return m_isSelected; }
    // Takes the border colour of the card's tag afresh, selected or not.
    void setIsSelected(bool selected);
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    void setAction(const QByteArray& action) { m_action = action; }
    QColor borderColor() const { return m_borderColor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_viewTag = 0;
    bool m_isSelected = false;
    bool m_isEnabled = true;
    bool m_multiClick = false;
    QPointer<QObject> m_target;
    QByteArray m_action;
    QColor m_borderColor;
};

// A small popup with one explanatory text, its height fitted to the text (about
// 220 points a line).
class CLXSyncAlertPopViewController : public QWidget {
    Q_OBJECT
public:
    explicit CLXSyncAlertPopViewController(const QString& detailText, QWidget* parent = nullptr);
    QString detailText() const { return m_detailText; }
    class QLabel* syncTipDetailText() const { return m_label; }

private:
    QString m_detailText;
    class QLabel* m_label;
};
