/*
 * Draws one of two bars and switches between them with isCountView. The label is used only in
 * count mode. It is hidden while the bar is the link-coloured prompt and is resized with the
 * widget. In both modes the background is painted directly in paintEvent and takes its colours
 * from the skin.
 */
#include "ui/controls/CLXBottomPromptView.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

CLXBottomPromptView::CLXBottomPromptView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXBottomPromptView"));
    m_title = new QLabel(this);
    // Counts and sizes only, but never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until setIsCountView(true), so the prompt bar shows no text of its own.
    m_title->setVisible(false);
}

void CLXBottomPromptView::setIsCountView(bool isCountView)
{
    m_isCountView = isCountView;
    m_title->setVisible(isCountView);
    update();
}

void CLXBottomPromptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The text keeps 10 points clear at each side and 1 point at the top, below the top line drawn
    // in paintEvent.
    m_title->setGeometry(rect().adjusted(10, 1, -10, 0));
}

void CLXBottomPromptView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_isCountView) {
        QColor ground = SkinPalette(QStringLiteral("mainView_bgColor"));
        // The count bar lets the rows under it show through a little.
        ground.setAlphaF(0.9f * ground.alphaF());
        painter.fillRect(rect(), ground);
        painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
        // The y of 0.5 puts the 1-wide line on the first pixel row instead of across two rows.
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = float(width());
    const qreal h = float(height());
    // Square corners but the bottom-right one, rounded with radius 5.
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, h - 8);
    // The arc starts at (w, h-5), so arcTo first joins it to (w, h-8) with a 3-point line. It
    // sweeps clockwise to (w-5, h), and closeSubpath runs back along the bottom to (0, h).
    path.arcTo(QRectF(w - 10, h - 10, 10, 10), 0, -90);
    path.closeSubpath();
    painter.fillPath(path, SkinPalette(QStringLiteral("text_click_normalColor")));
}
