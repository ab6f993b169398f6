#pragma once
// The hover tool bar of a folder grid tile: four item buttons on a strip along
// the tile's bottom, shown while the pointer is over the tile (or its more menu
// is open). The grid paints the tiles; one strip moves to the tile under the
// pointer. Its buttons are built for the item's kind when it moves to a tile;
// staying on the same tile only refreshes the star.

#include "ui/folder/CLXItemButtons.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CLXToolBarButton;
class CLXWhiteView;

class CLXLowCloudItemView : public QWidget {
    Q_OBJECT
public:
    explicit CLXLowCloudItemView(QWidget* parent = nullptr);

    // Shows the strip for the item at the bottom of the tile's item view (parent
    // coordinates); a null item hides it.
    void showForItem(const std::shared_ptr<CLXDriveModel>& item, const QRect& itemViewRect, bool selected);
    void hideToolView();
    // The star button shows the shown item's mark again (it changed meanwhile).
    void followStar();
    std::shared_ptr<CLXDriveModel> model() const { return m_model; }

    void setTarget(CLXItemActionTarget* target) { m_target = target; }
    void setFavourites(bool favourites) { m_favourites = favourites; }
    // The tiles of the multi-cloud list (search, history, favourites).
    void setMultiCloud(bool multiCloud) { m_multiCloud = multiCloud; }
    // While the item's more menu is open the strip stays when the pointer leaves.
    bool isOpenMenu() const { return m_isOpenMenu; }
    void setIsOpenMenu(bool open);
    // Hover suspended while a pop-up of the page is open.
    void setIsDisable(bool disable) { m_isDisable = disable; }
    bool isDisable() const { return m_isDisable; }

    QList<CLXToolBarButton*> buttons() const { return m_buttons; }
    QList<CLXItemButtonLook> looks() const { return m_looks; }

    static constexpr int stripHeight = 28;

private:
    void buttonClicked(int slot);

    CLXWhiteView* m_toolView = nullptr;
    QList<CLXToolBarButton*> m_buttons;
    QList<CLXItemButtonLook> m_looks;
    std::shared_ptr<CLXDriveModel> m_model;
    CLXItemActionTarget* m_target = nullptr;
    bool m_favourites = false;
    bool m_multiCloud = false;
    bool m_isOpenMenu = false;
    bool m_isDisable = false;
    bool m_isSaveStar = false;
};
