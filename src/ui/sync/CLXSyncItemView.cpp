/*
 * Paints the settings step's channel cards, turns a single click on a card into its target action,
 * and sizes the one-text explanatory popup. A card looks up its selected border colour by tag when
 * selection is set, so the tag must be set before that. Painting reads only the selected and
 * enabled flags. The mouse handlers track whether a press belongs to a double click.
 */
#include "ui/sync/CLXSyncItemView.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/TargetAction.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CLXSyncItemView::CLXSyncItemView(QWidget* parent) : QWidget(parent) { }

void CLXSyncItemView::setIsSelected(bool selected)
{
    m_isSelected = selected;
    // Tags outside 1 to 3 keep an invalid colour.
    m_borderColor = QColor();
    if (m_viewTag >= 1 && m_viewTag <= 3)
        m_borderColor = SkinPalette(QStringLiteral("syncItem_border_color%1").arg(m_viewTag));
    update();
}

void CLXSyncItemView::setIsEnabled(bool enabled)
{
    m_isEnabled = enabled;
    update();
}

void CLXSyncItemView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // Design frames rise from the bottom; the selected border reaches the top edge.
    if (m_isSelected && m_isEnabled) {
        p.setPen(QPen(m_borderColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5, 0, w - 10, h - 5));
        return;
    }
    const QRectF panel(5, 5, w - 10, h - 10);
    // Four shadow layers, widest first. Layer i spreads i points and sinks 2 points, and its alpha
    // is scaled by 0.12*(5-i)/4: 0.03 at i=4, up to 0.12 at i=1.
    for (int i = 4; i >= 1; --i) {
        QColor shade = SkinPalette(QStringLiteral("shadow_deepColor"));
        shade.setAlphaF(shade.alphaF() * 0.12 * (5 - i) / 4.0);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(panel.adjusted(-i, -i + 2, i, i + 2), i, i);
    }
    p.setBrush(SkinPalette(QStringLiteral("mainView_bgColor")));
    p.drawRect(panel);
}

void CLXSyncItemView::mousePressEvent(QMouseEvent*) { m_multiClick = false; }

void CLXSyncItemView::mouseDoubleClickEvent(QMouseEvent*) { m_multiClick = true; }

void CLXSyncItemView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_isEnabled)
        return;
    update();
    // A double click arrives as press, release, double-click, release. The first release sends the
    // action and m_multiClick swallows the second. A release outside the card sends nothing.
    if (!m_multiClick && rect().contains(event->position().toPoint()))
        TargetAction::send(m_target, m_action, this);
}

CLXSyncAlertPopViewController::CLXSyncAlertPopViewController(const QString& detailText, QWidget* parent)
    : QWidget(parent), m_detailText(detailText)
{
    resize(240, 40);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    m_label->setFont(font);
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_explainColor")));
    m_label->setPalette(p);
    m_label->setText(detailText);
    const qreal textWidth = StringHelper::calcuTextBounds(detailText, font).width();
    // Each line takes 220 points, the label's width. Text 500 wide gives 3 lines, an 80-high popup
    // and a 220 by 60 label.
    const int lines = int(std::ceil(textWidth / 220.0));
    const int height = lines * 20 + 20;
    resize(width(), height);
    m_label->setGeometry(10, 10, width() - 20, height - 20);
}
