/*
 * Rows of the option pull-down paint themselves lit while hovered, pressed or just released. On a
 * left-button release a row sends its option item through TargetAction to the target and action it
 * was given. The panel rebuilds its rows for whichever kind of list it is handed, so the three
 * kinds share one set of rows. It paints a rounded, shadowed body and swallows clicks that miss a
 * row. Rows copy the target and action when they are built, so set both before the list.
 */
#include "ui/share/CLXShareParamterChooseView.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/TargetAction.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CLXSharePullDownItem::CLXSharePullDownItem(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void CLXSharePullDownItem::setParamterItem(const CLXShareParamterItemPtr& item)
{
    m_paramterItem = item;
    update();
}

void CLXSharePullDownItem::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A released row stays lit until the pointer leaves, because only leaveEvent sets it back to
    // Exited.
    const bool lit = m_buttonType == MouseState::Entered || m_buttonType == MouseState::Down
                     || m_buttonType == MouseState::Up;
    painter.fillRect(event->rect(), SkinPalette(lit ? QStringLiteral("share_setting_bgColor")
                                                     : QStringLiteral("mainView_bgColor")));
    // A missing item or one with an empty title still gets its background, just no text.
    if (!m_paramterItem || m_paramterItem->title.isEmpty())
        return;
    painter.setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    painter.setPen(SkinPalette(m_paramterItem->isSelected ? QStringLiteral("text_click_normalColor")
                                                          : QStringLiteral("text_normalColor")));
    // (10, 5, w - 10, 20) from the row's bottom-left corner.
    const QRectF text(10, height() - 5 - 20, width() - 10, 20);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_paramterItem->title);
}

void CLXSharePullDownItem::enterEvent(QEnterEvent*)
{
    m_buttonType = MouseState::Entered;
    update();
}

void CLXSharePullDownItem::leaveEvent(QEvent*)
{
    m_buttonType = MouseState::Exited;
    update();
}

void CLXSharePullDownItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_buttonType = MouseState::Down;
    update();
}

void CLXSharePullDownItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_buttonType = MouseState::Up;
    // The choice goes out wherever the pointer is released.
    QPointer<CLXSharePullDownItem> guard(this);
    // The option item goes out as the sender when the row has one; otherwise the row itself is
    // sent.
    TargetAction::send(m_target, m_action, m_paramterItem ? static_cast<QObject*>(m_paramterItem.get()) : this);
    // The action may destroy this row, since a rebuild deletes every row, so update runs only if
    // the row survived.
    if (guard)
        update();
}

// ---------------------------------------------------------------------------

CLXShareParamterChooseView::CLXShareParamterChooseView(QWidget* parent) : QWidget(parent)
{
    // Qt paints no background first, so the margins outside the rounded body keep what lies behind
    // them.
    setAttribute(Qt::WA_NoSystemBackground);
}

QList<CLXSharePullDownItem*> CLXShareParamterChooseView::rows() const
{
    // Only direct children count, which is exactly the set rebuild deletes and recreates.
    return findChildren<CLXSharePullDownItem*>(Qt::FindDirectChildrenOnly);
}

void CLXShareParamterChooseView::setTypeAry(const CLXShareParamterList& list)
{
    rebuild(m_typeDataArr, list);
}

void CLXShareParamterChooseView::setTimeAry(const CLXShareParamterList& list)
{
    rebuild(m_timeDataArr, list);
}

void CLXShareParamterChooseView::setdownloadLimitAry(const CLXShareParamterList& list)
{
    rebuild(m_downDataArr, list);
}

void CLXShareParamterChooseView::rebuild(CLXShareParamterList& kept, const CLXShareParamterList& list)
{
    // This copies the shared pointers, so the panel and the caller see the same items and the same
    // isSelected marks.
    kept = list;
    for (CLXSharePullDownItem* row : rows())
        delete row;
    // Rows stack upward from the bottom margin: the first option is the lowest row.
    const int panelHeight = int(list.size()) * kRowHeight + kMargin;
    for (qsizetype i = 0; i < list.size(); ++i) {
        auto* row = new CLXSharePullDownItem(this);
        const int bottom = kMargin + int(i) * kRowHeight;
        row->setGeometry(kMargin, panelHeight - bottom - kRowHeight, width() - 2 * kMargin, kRowHeight);
        row->setTarget(m_target);
        row->setAction(m_action);
        row->setParamterItem(list[i]);
        row->show();
    }
}

void CLXShareParamterChooseView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The side and bottom margins hold the shadow; the top edge is not inset.
    const QRectF body(kMargin, 0, width() - 2 * kMargin, height() - 3);
    // A panel narrower than 11 or shorter than 4 points paints nothing.
    if (body.width() <= 0 || body.height() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(body, 5, 5);
    QColor shadow = SkinPalette(QStringLiteral("shadow_Color"));
    // Three copies shifted 1 to 3 points down, at a quarter, an eighth and a twelfth of the shadow
    // colour's alpha, build a soft shadow under the body.
    for (int i = 1; i <= 3; ++i) {
        QColor layer = shadow;
        layer.setAlphaF(shadow.alphaF() * 0.25 / i);
        painter.fillPath(path.translated(0, i), layer);
    }
    painter.fillPath(path, SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.setPen(QPen(SkinPalette(QStringLiteral("search_borderColor")), 0.3));
    painter.drawPath(path);
}

// Clicks in the margins or between rows go nowhere.
void CLXShareParamterChooseView::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the click from passing on to the widget beneath.
    event->accept();
}

void CLXShareParamterChooseView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
