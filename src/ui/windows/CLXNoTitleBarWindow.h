#pragma once
// The main window: borderless, with its close, minimise and zoom buttons in a
// small strip 10 points from the left edge and 15 below the top (the zoom button
// hidden until the owner shows it).
//
// While the pointer is over the strip's tracking rectangles all three buttons
// show their symbols together. That look comes from a process-wide rule serving
// the most recently made window of this class; the buttons of any other window
// keep the platform's look. Destroying any window of this class puts the
// platform's look back until another one is made.

#include "ui/windows/BackGroundView.h"
#include "ui/windows/CLXBorderlessWindow.h"
#include "ui/windows/CLXWindowButton.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

class CLXNoTitleBarWindow : public CLXBorderlessWindow {
    Q_OBJECT
public:
    explicit CLXNoTitleBarWindow(const QRect& contentRect = {},
                                 unsigned styleMask = Titled | Closable | Miniaturizable | Resizable,
                                 QWidget* parent = nullptr);
    ~CLXNoTitleBarWindow() override;

    CLXWindowButton* closeButton() const { return m_closeButton; }
    void setCloseButton(CLXWindowButton* button) { m_closeButton = button; }
    CLXWindowButton* minButton() const { return m_minButton; }
    void setMinButton(CLXWindowButton* button) { m_minButton = button; }
    CLXWindowButton* maxButton() const { return m_maxButton; }
    void setMaxButton(CLXWindowButton* button) { m_maxButton = button; }
    BackGroundView* maxAndminView() const { return m_maxAndminView; }
    void setMaxAndminView(BackGroundView* view) { m_maxAndminView = view; }

    // Adds a rollover rectangle at the close button's origin, n close buttons
    // wide plus 10, as high as the close button: 2 covers close and minimise, 3
    // all three. Rectangles accumulate; the rollover holds while the pointer is in
    // any of them.
    void setTrackingArea(int n);
    // Puts the strip back at its place in the current content view (after the
    // content view was replaced).
    void addCloseBtnToContentView();
    void setTitleButtonsNeedDisplay();

    // The rule's shared state, for owners and tests.
    static bool isRollover();
    static CLXNoTitleBarWindow* servedWindow();

protected:
    // Entry into and exit from the strip's tracking rectangles.
    void mouseEntered();
    void mouseExited();
    void becomeKeyWindow() override;
    void resignKeyWindow() override;
    QList<QWidget*> keptViews() const override { return {m_maxAndminView.data()}; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void awakeFromNib();
    void watchStrip();
    void trackPointer(const QPointF& globalPosition);

    QPointer<CLXWindowButton> m_closeButton;
    QPointer<CLXWindowButton> m_minButton;
    QPointer<CLXWindowButton> m_maxButton;
    QPointer<BackGroundView> m_maxAndminView;
    QList<QSizeF> m_trackingRects;
    QList<QPointer<QWidget>> m_watched;
    bool m_insideTracking = false;
};
