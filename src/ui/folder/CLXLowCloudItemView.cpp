/*
 * Lays a strip of four buttons along the bottom of a hovered tile. A new item sets the buttons'
 * looks from the item; hovering the same item again only refreshes the first button's star. A
 * click passes the slot's action, the item and the button to the target's itemAction. While a menu
 * is open, the strip stays up when a hover asks it to hide; closing the menu hides it.
 */
#include "ui/folder/CLXLowCloudItemView.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXWhiteView.h"

CLXLowCloudItemView::CLXLowCloudItemView(QWidget* parent) : QWidget(parent)
{
    m_toolView = new CLXWhiteView(this);
    m_toolView->setBackgroundColor(SkinPalette(QStringLiteral("collection_toolView_color")));
    m_toolView->setCornerRadius(2);
    // The buttons sit 4 points above the strip's bottom edge, 38 points apart.
    const int xs[] = {15, 53, 91, 129};
    for (int slot = 0; slot < 4; ++slot) {
        auto* button = new CLXToolBarButton(m_toolView);
        // Each slot is 20 points square, its top at stripHeight - 24.
        button->setGeometry(xs[slot], stripHeight - 4 - 20, 20, 20);
        connect(button, &CLXControlButton::clicked, this, [this, slot] { buttonClicked(slot); });
        m_buttons << button;
    }
    hide();
}

void CLXLowCloudItemView::showForItem(const std::shared_ptr<CLXDriveModel>& item, const QRect& itemViewRect,
                                      bool selected)
{
    // An open menu keeps the strip shown even for no item, a forbidden item, or, while disabled,
    // any item but the current one.
    if (!item || item->isForbiddden() || (m_isDisable && item != m_model)) {
        if (!m_isOpenMenu)
            hideToolView();
        return;
    }
    if (item != m_model) {
        m_model = item;
        m_looks = CLXItemButtons::tileButtons(*item, m_favourites, m_multiCloud);
        // Only as many buttons as both lists hold get a look; extra buttons keep their old one.
        for (int i = 0; i < m_buttons.size() && i < m_looks.size(); ++i)
            CLXItemButtons::apply(m_buttons[i], m_looks[i]);
        m_isSaveStar = item->isStar();
    } else {
        // Only the star follows the item on a later hover.
        followStar();
    }
    // bottom() + 1 is the tile's lower edge, so the strip covers the tile's lowest stripHeight
    // points.
    setGeometry(itemViewRect.x(), itemViewRect.bottom() + 1 - stripHeight, itemViewRect.width(), stripHeight);
    m_toolView->setGeometry(rect());
    m_toolView->setBackgroundColor(SkinPalette(selected ? QStringLiteral("collection_toolView_selectColor")
                                                        : QStringLiteral("collection_toolView_color")));
    show();
    raise();
}

void CLXLowCloudItemView::followStar()
{
    // Acts only when the first look carries tag 1001 and the star differs from the saved one.
    if (!m_model || m_isSaveStar == m_model->isStar() || m_looks.isEmpty() || m_looks.first().tag != 1001)
        return;
    m_isSaveStar = m_model->isStar();
    m_looks[0] = CLXItemButtons::tileButtons(*m_model, m_favourites, m_multiCloud).first();
    CLXItemButtons::apply(m_buttons[0], m_looks[0]);
}

void CLXLowCloudItemView::hideToolView()
{
    m_toolView->setBackgroundColor(SkinPalette(QStringLiteral("collection_toolView_color")));
    hide();
}

void CLXLowCloudItemView::setIsOpenMenu(bool open)
{
    m_isOpenMenu = open;
    if (!open)
        hideToolView();
}

void CLXLowCloudItemView::buttonClicked(int slot)
{
    // A slot beyond the looks list gets no action.
    if (!m_target || !m_model || slot >= m_looks.size())
        return;
    // Keep the item alive through the call, whatever the page does to its rows.
    const auto item = m_model;
    m_target->itemAction(m_looks[slot].action, item, m_buttons[slot]);
}
