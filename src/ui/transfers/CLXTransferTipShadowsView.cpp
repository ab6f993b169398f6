#include "ui/transfers/CLXTransferTipShadowsView.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DrawnShadow.h"
#include "ui/controls/HoverButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CLXTransferTipShadowsView::CLXTransferTipShadowsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXTransferTipShadowsView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_textFiled = new QLabel(this);
    m_textFiled->setTextFormat(Qt::PlainText);
    m_textFiled->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textFiled->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    m_closeBtn = new HoverButton(this);
    m_closeBtn->setMouseEnteredImage(Bundle::imageNamed(QStringLiteral("menu_close2")),
                                     Bundle::imageNamed(QStringLiteral("menu_close")),
                                     Bundle::imageNamed(QStringLiteral("menu_close3")));
    m_closeBtn->setTarget(this);
    m_closeBtn->setAction("closeTip");
    resize(300, 60);
}

void CLXTransferTipShadowsView::setShowString(const QString& text)
{
    m_textFiled->setText(text);
}

QString CLXTransferTipShadowsView::showString() const
{
    return m_textFiled->text();
}

void CLXTransferTipShadowsView::closeTip()
{
    if (m_target && !m_action.isEmpty())
        QMetaObject::invokeMethod(m_target, m_action.constData(), Q_ARG(QObject*, this));
}

void CLXTransferTipShadowsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Design frames are y-up; the text and button are centred, so only the tail's
    // 10 points at the top shift them.
    const qreal textY = std::ceil((h - 20) / 2.0);
    m_textFiled->setGeometry(16, int(h - textY - 20), w - 30, 20);
    m_closeBtn->setGeometry(w - 50, int(h - (h - 40) / 2.0 - 40), 40, 40);
}

void CLXTransferTipShadowsView::paintEvent(QPaintEvent*)
{
    const qreal w = width();
    const qreal h = height();
    // In the design's y-up plane, then flipped into Qt's.
    auto up = [h](qreal x, qreal y) { return QPointF(x, h - y); };
    QPainterPath path;
    path.addRoundedRect(QRectF(5, h - 5 - (h - 15), w - 10, h - 15), 3, 3);
    QPainterPath tail;
    tail.moveTo(up(w - 16, h - 11));
    tail.lineTo(up(w - 24, h - 1));
    tail.lineTo(up(w - 32, h - 11));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawnShadow::draw(painter, path.united(tail), SkinPalette(QStringLiteral("shadow_deepColor")), QPointF(0, 0.2), 2);
    painter.setPen(QPen(SkinPalette(QStringLiteral("line_windowColor")), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.drawPath(tail);
    tail.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.drawPath(path.united(tail));
}

// The bubble takes clicks on its body, so they reach nothing beneath it.
void CLXTransferTipShadowsView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CLXTransferTipShadowsView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
