#pragma once
// What the program's borderless windows share: no title bar and no platform
// frame, a transparent background under a content view that fills the window,
// moving by a press on the background, resizing by the edges, and a notification
// each time the window becomes active.
//
// Dragging: a press that no widget takes (plain views pass presses on) reaches
// the window and moves it, unless the widget under the pointer has the property
// "mouseDownCanMoveWindow" set to false. The platform's own move is used where it
// has one, else the window follows the pointer itself.

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

class CLXBorderlessWindow : public QWidget {
    Q_OBJECT
public:
    // The window styles a caller may ask for (the design's numbers). Whatever is
    // asked, a borderless window is made resizable alone: no title bar and none of
    // the platform's buttons.
    enum StyleMask : unsigned {
        Borderless = 0,
        Titled = 1u << 0,
        Closable = 1u << 1,
        Miniaturizable = 1u << 2,
        Resizable = 1u << 3,
    };

    // The window covers contentRect (screen coordinates, top-left origin) when it
    // is not empty.
    explicit CLXBorderlessWindow(const QRect& contentRect = {},
                                 unsigned styleMask = Titled | Closable | Miniaturizable | Resizable,
                                 QWidget* parent = nullptr);
    ~CLXBorderlessWindow() override;

    unsigned styleMask() const { return m_styleMask; }

    // The view that fills the window (made by the window at first).
    QWidget* contentView() const { return m_contentView; }
    // Puts a new content view in place (the window owns it) and deletes the old
    // one. Whatever the window keeps of the old one (its button strip) moves to the
    // window first, so it survives until the owner places it again.
    void setContentView(QWidget* view);

    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }
    bool acceptsFirstResponder() const { return true; }

    // Width of the band along the edges that resizes the window.
    static constexpr int kResizeMargin = 4;

public slots:
    void closeWindow(QObject* sender = nullptr);
    void minWindow(QObject* sender = nullptr);
    // Toggles between the zoomed (maximised) and the normal size.
    void zoomWindow(QObject* sender = nullptr);

protected:
    // Called when the window becomes active, and when it stops being active.
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    // Children of the old content view the window keeps across setContentView.
    virtual QList<QWidget*> keptViews() const { return {}; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edges edgesAt(const QPointF& position) const;
    bool handleEdgeEvent(QEvent* event);
    void followResize(const QPointF& globalPosition);

    unsigned m_styleMask = Resizable;
    QPointer<QWidget> m_contentView;
    QPointer<QObject> m_filteredHandle;
    bool m_dragging = false;
    QPointF m_dragStartGlobal;
    QPoint m_dragStartPos;
    Qt::Edges m_resizing;
    QPointF m_resizeStartGlobal;
    QRect m_resizeStartGeometry;
    bool m_edgeCursor = false;
};
