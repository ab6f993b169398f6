#include "ui/controls/CLXScrollView.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXTableViewListener.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

// The border lines lie over the document, so they show whatever it paints.
class CLXScrollView::Borders : public QWidget {
public:
    explicit Borders(CLXScrollView* owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_owner->m_topBorder && !m_owner->m_leftBorder && !m_owner->m_bottomBorder && !m_owner->m_rightBorder)
            return;
        QPainter painter(this);
        // A 2-point line centred on the edge: the one point inside shows.
        painter.setPen(QPen(SkinPalette(QStringLiteral("line_windowColor")), 2));
        const qreal w = width(), h = height();
        if (m_owner->m_topBorder)
            painter.drawLine(QPointF(0, 0), QPointF(w, 0));
        if (m_owner->m_leftBorder)
            painter.drawLine(QPointF(0, 0), QPointF(0, h));
        if (m_owner->m_bottomBorder)
            painter.drawLine(QPointF(0, h), QPointF(w, h));
        if (m_owner->m_rightBorder)
            painter.drawLine(QPointF(w, 0), QPointF(w, h));
    }

private:
    CLXScrollView* m_owner;
};

CLXScrollView::CLXScrollView(QWidget* parent) : QWidget(parent)
{
    m_borders = new Borders(this);
}

CLXScrollView::~CLXScrollView() = default;

void CLXScrollView::setDocumentView(QWidget* view)
{
    if (m_document == view)
        return;
    if (m_document) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(m_document.data()))
            area->viewport()->removeEventFilter(this);
        m_document->removeEventFilter(this);
        m_document->deleteLater();
    }
    m_document = view;
    if (!view)
        return;
    view->setParent(this);
    view->setGeometry(rect());
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view)) {
        area->viewport()->installEventFilter(this);
        applyScrollerStyle(area);
    } else {
        view->installEventFilter(this);
    }
    view->show();
    m_borders->raise();
}

void CLXScrollView::applyScrollerStyle(QAbstractScrollArea* area)
{
    // Slim scrollers that stay out of the way, shown only when there is more to see.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QString style = QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(0,0,0,80); border-radius: 3px; min-height: 24px;"
        " margin: 1px; }"
        "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle:horizontal { background: rgba(0,0,0,80); border-radius: 3px; min-width: 24px;"
        " margin: 1px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    area->verticalScrollBar()->setStyleSheet(style);
    area->horizontalScrollBar()->setStyleSheet(style);
}

void CLXScrollView::setHastopBorder(bool top, bool left, bool bottom, bool right)
{
    m_topBorder = top;
    m_leftBorder = left;
    m_bottomBorder = bottom;
    m_rightBorder = right;
    update();
    m_borders->update();
}

void CLXScrollView::setIsHaveBg(bool isHaveBg)
{
    m_isHaveBg = isHaveBg;
    update();
}

void CLXScrollView::paintEvent(QPaintEvent* event)
{
    if (m_isHaveBg)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), SkinPalette(QStringLiteral("mainView_bgColor")));
}

void CLXScrollView::resizeEvent(QResizeEvent*)
{
    if (m_document)
        m_document->setGeometry(rect());
    m_borders->setGeometry(rect());
    m_borders->raise();
}

void CLXScrollView::mousePressEvent(QMouseEvent* event)
{
    if (m_isCanMoveWindow && event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void CLXScrollView::scrollWheelDone(const QPointF& globalPoint)
{
    QPointer<QObject> listener = m_listener;
    if (auto* hover = dynamic_cast<CLXScrollHoverTarget*>(listener.data()))
        hover->hoverAfterScroll(globalPoint);
    if (auto* visible = dynamic_cast<CLXCollectionListener*>(listener.data()))
        visible->showVisibleRextPhoto();
}

bool CLXScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || m_inWheel)
        return QWidget::eventFilter(watched, event);
    // Scroll first, as the view does, then bring the hover and thumbnails along.
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPointF global = wheel->globalPosition();
    QPointer<CLXScrollView> self(this);
    m_inWheel = true;
    QCoreApplication::sendEvent(watched, event);
    if (!self)
        return true;
    m_inWheel = false;
    scrollWheelDone(global);
    return true;
}
