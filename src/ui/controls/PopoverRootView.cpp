/*
 * A popover's root content view that fills itself with a skin colour. When it lands in a new
 * top-level window and the system minor version is at least 10, it adds a background view beneath
 * the frame's other children. An event filter on the frame then keeps every such background sized
 * to the frame.
 */
#include "ui/controls/PopoverRootView.h"

#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "ui/shell/MyPopoverBackgroundView.h"

#include <QEvent>
#include <QPainter>

PopoverRootView::PopoverRootView(QWidget* parent) : QWidget(parent) { }

QString PopoverRootView::systemMinorVersion() const
{
    return TempHelper::getSystemLastNumberString();
}

bool PopoverRootView::event(QEvent* event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        QWidget* now = window();
        // A parentless view is its own window and is skipped; remembering the window adds the
        // background only once per new window.
        if (now != this && now != m_window) {
            m_window = now;
            viewDidMoveToWindow();
        }
    }
    return result;
}

void PopoverRootView::viewDidMoveToWindow()
{
    // toInt gives 0 for a non-numeric string, so such a version adds nothing.
    if (systemMinorVersion().toInt() < 10)
        return;
    // The frame the content sits in: the popover's own top-level widget.
    QWidget* frame = window();
    if (frame == this)
        return;
    auto* background = new MyPopoverBackgroundView(frame->rect(), frame);
    // Lowered beneath the frame's other children so it stays at the back.
    background->lower();
    background->show();
    frame->installEventFilter(this);
}

bool PopoverRootView::eventFilter(QObject* watched, QEvent* event)
{
    // The shapes follow the frame's size.
    if (event->type() == QEvent::Resize && watched->isWidgetType()) {
        auto* frame = static_cast<QWidget*>(watched);
        // Every direct background child is resized, including any added on earlier moves.
        for (auto* background : frame->findChildren<MyPopoverBackgroundView*>(Qt::FindDirectChildrenOnly))
            background->setGeometry(frame->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SkinPalette(QStringLiteral("mainView_bgColor_down")));
}
