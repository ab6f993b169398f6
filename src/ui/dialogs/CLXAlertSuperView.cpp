#include "ui/dialogs/CLXAlertSuperView.h"

#include <QChildEvent>
#include <QTimer>

CLXAlertSuperView::CLXAlertSuperView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

bool CLXAlertSuperView::isIdle() const
{
    return findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

CLXAlertSuperView* CLXAlertSuperView::takeFreeHost(QWidget* contentView)
{
    if (!contentView)
        return nullptr;
    for (QObject* child : contentView->children()) {
        auto* host = qobject_cast<CLXAlertSuperView*>(child);
        if (!host || host->metaObject() != &CLXAlertSuperView::staticMetaObject || !host->isIdle())
            continue;
        host->raise();
        host->setHidden(false);
        return host;
    }
    return nullptr;
}

void CLXAlertSuperView::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->added() || event->removed())
        updateTransparency();
}

void CLXAlertSuperView::updateTransparency()
{
    // A removed child is still listed while its event runs: look once it has gone.
    QTimer::singleShot(0, this, [this] { setAttribute(Qt::WA_TransparentForMouseEvents, isIdle()); });
    if (!isIdle())
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
}
