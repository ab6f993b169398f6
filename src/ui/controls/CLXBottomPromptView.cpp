#include "ui/controls/CLXBottomPromptView.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include <QLabel>
#include <QPainter>

CLXBottomPromptView::CLXBottomPromptView(QWidget* parent) : QWidget(parent)
{
    m_title = new QLabel(this);
    // Counts and sizes only, but never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CLXBottomPromptView::setIsCountView(bool isCountView)
{
    m_isCountView = isCountView;
    update();
}

void CLXBottomPromptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_title->setGeometry(rect().adjusted(10, 1, -10, 0));
}

void CLXBottomPromptView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor ground = SkinPalette(QStringLiteral("mainView_bgColor"));
    // The count bar lets the rows under it show through a little.
    if (m_isCountView)
        ground.setAlphaF(0.9f * ground.alphaF());
    painter.fillRect(rect(), ground);
    if (m_isCountView) {
        painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
}
