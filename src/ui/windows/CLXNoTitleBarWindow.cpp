#include "ui/windows/CLXNoTitleBarWindow.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignGeometry.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace {

QPointer<CLXNoTitleBarWindow>& served()
{
    static QPointer<CLXNoTitleBarWindow> window;
    return window;
}

bool& rollover()
{
    static bool flag = false;
    return flag;
}

// The platform's look, saved when the rule first goes in.
CLXWindowButton::LookFunction& savedPlatformLook()
{
    static CLXWindowButton::LookFunction function = nullptr;
    return function;
}

WindowButtonLook buttonLookRule(const CLXWindowButton* button)
{
    const CLXNoTitleBarWindow* window = served();
    if (window && button
        && (button == window->closeButton() || button == window->minButton() || button == window->maxButton())) {
        if (button->isHighlighted())
            return WindowButtonLook::Pressed;
        return rollover() ? WindowButtonLook::Rollover : WindowButtonLook::Normal;
    }
    const CLXWindowButton::LookFunction platform = savedPlatformLook();
    return platform ? platform(button) : CLXWindowButton::platformLook(button);
}

void installRule()
{
    if (!savedPlatformLook())
        savedPlatformLook() = CLXWindowButton::lookFunction();
    CLXWindowButton::setLookFunction(&buttonLookRule);
}

void removeRule()
{
    if (savedPlatformLook())
        CLXWindowButton::setLookFunction(savedPlatformLook());
}

} // namespace

CLXNoTitleBarWindow::CLXNoTitleBarWindow(const QRect& contentRect, unsigned styleMask, QWidget* parent)
    : CLXBorderlessWindow(contentRect, styleMask, parent)
{
    awakeFromNib();
}

CLXNoTitleBarWindow::~CLXNoTitleBarWindow()
{
    // A window that goes while the pointer is over its strip hears no exit.
    if (m_insideTracking)
        rollover() = false;
    removeRule();
}

bool CLXNoTitleBarWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Hide && m_insideTracking) {
        m_insideTracking = false;
        mouseExited();
    }
    return CLXBorderlessWindow::event(event);
}

bool CLXNoTitleBarWindow::isRollover()
{
    return rollover();
}

CLXNoTitleBarWindow* CLXNoTitleBarWindow::servedWindow()
{
    return served();
}

void CLXNoTitleBarWindow::awakeFromNib()
{
    served() = this;
    installRule();

    m_closeButton = new CLXWindowButton(WindowButtonKind::Close);
    m_minButton = new CLXWindowButton(WindowButtonKind::Miniaturize);
    m_maxButton = new CLXWindowButton(WindowButtonKind::Zoom);

    QWidget* content = contentView();
    m_maxAndminView = new BackGroundView(content);
    DesignGeometry::setDesignFrame(m_maxAndminView, QRectF(10, content->height() - 31, 56, 16));
    m_maxAndminView->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    const qreal stripHeight = m_maxAndminView->height();
    qreal x = 0;
    for (CLXWindowButton* button : {m_closeButton.data(), m_minButton.data(), m_maxButton.data()}) {
        button->setParent(m_maxAndminView);
        button->setGeometry(DesignGeometry::toQt(x, 0, button->width(), button->height(), stripHeight).toRect());
        x += 20;
    }
    m_maxButton->hide();

    m_closeButton->setTarget(this);
    m_closeButton->setAction("closeWindow");
    m_minButton->setTarget(this);
    m_minButton->setAction("minWindow");
    m_maxButton->setTarget(this);
    m_maxButton->setAction("zoomWindow");

    setTrackingArea(2);
}

void CLXNoTitleBarWindow::setTrackingArea(int n)
{
    if (!m_closeButton)
        return;
    m_trackingRects.append(QSizeF(n * m_closeButton->width() + 10, m_closeButton->height()));
    watchStrip();
}

void CLXNoTitleBarWindow::watchStrip()
{
    QList<QWidget*> views;
    if (m_maxAndminView)
        views << m_maxAndminView;
    for (CLXWindowButton* button : {m_closeButton.data(), m_minButton.data(), m_maxButton.data()})
        if (button)
            views << button;
    for (QWidget* view : views) {
        bool known = false;
        for (const auto& watched : m_watched)
            known = known || watched == view;
        if (known)
            continue;
        view->setMouseTracking(true);
        view->installEventFilter(this);
        m_watched << view;
    }
}

void CLXNoTitleBarWindow::trackPointer(const QPointF& globalPosition)
{
    bool inside = false;
    if (m_closeButton) {
        const QPointF local = m_closeButton->mapFromGlobal(globalPosition);
        for (const QSizeF& size : m_trackingRects)
            inside = inside || QRectF(QPointF(0, 0), size).contains(local);
    }
    if (inside == m_insideTracking)
        return;
    m_insideTracking = inside;
    if (inside)
        mouseEntered();
    else
        mouseExited();
}

bool CLXNoTitleBarWindow::eventFilter(QObject* watched, QEvent* event)
{
    bool mine = false;
    for (const auto& view : m_watched)
        mine = mine || (view && view == watched);
    if (mine) {
        switch (event->type()) {
        case QEvent::Enter: trackPointer(static_cast<QEnterEvent*>(event)->globalPosition()); break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: trackPointer(static_cast<QMouseEvent*>(event)->globalPosition()); break;
        case QEvent::Leave:
            if (watched == m_maxAndminView && m_insideTracking) {
                m_insideTracking = false;
                mouseExited();
            }
            break;
        default: break;
        }
    }
    return CLXBorderlessWindow::eventFilter(watched, event);
}

void CLXNoTitleBarWindow::mouseEntered()
{
    rollover() = true;
    setTitleButtonsNeedDisplay();
}

void CLXNoTitleBarWindow::mouseExited()
{
    rollover() = false;
    setTitleButtonsNeedDisplay();
}

void CLXNoTitleBarWindow::addCloseBtnToContentView()
{
    QWidget* content = contentView();
    if (!m_maxAndminView || !content)
        return;
    m_maxAndminView->setParent(content);
    DesignGeometry::setDesignFrame(m_maxAndminView,
                                   QRectF(10, content->height() - 31, m_maxAndminView->width(),
                                          m_maxAndminView->height()));
    m_maxAndminView->show();
    m_maxAndminView->raise();
}

void CLXNoTitleBarWindow::setTitleButtonsNeedDisplay()
{
    // The served window's buttons follow the shared flag too.
    for (CLXNoTitleBarWindow* window : {this, served().data()}) {
        if (!window)
            continue;
        for (CLXWindowButton* button : {window->m_closeButton.data(), window->m_maxButton.data(),
                                        window->m_minButton.data()})
            if (button)
                button->update();
    }
}

void CLXNoTitleBarWindow::becomeKeyWindow()
{
    setTitleButtonsNeedDisplay();
    CLXBorderlessWindow::becomeKeyWindow();
}

void CLXNoTitleBarWindow::resignKeyWindow()
{
    setTitleButtonsNeedDisplay();
}
