// The handling the folder view and the multi-cloud list share: check marks and
// selection, the tool bar's enabling, the grid's hover tools, items' more menus,
// the sort and view pop-up and the sliding detail panel.
#include "ui/pages/CLXBaseViewController.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/controls/LoadingView.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXFilePageParts.h"
#include "ui/pages/CLXSortMenuView.h"

#include <QApplication>
#include <QLabel>
#include <QVariantAnimation>

#include <algorithm>

namespace {

const QString DisableEnterState = QStringLiteral("Disable_Enter_State");
const QString EnableChangeLanguage = QStringLiteral("Enable_ChangeLanguage");

} // namespace

// ---------------------------------------------------------------- views

void CLXBaseViewController::buildFileListParts(CLXCanClickTextDelegate* noDataDelegate,
                                               CLXItemActionTarget* tileTarget, const QString& clickEvent,
                                               const QString& rightClickEvent)
{
    // The no-data view sits in contentBox and stays hidden until setContent picks Content::NoData.
    // Its text forwards clicks to the delegate passed in.
    m_noDataView = new CLXFilpedView(contentBox());
    m_noDataImage = new QLabel(m_noDataView);
    m_noDataImage->setAlignment(Qt::AlignCenter);
    m_noDataText = new CLXCanClickText(m_noDataView);
    m_noDataText->setAlignment(Qt::AlignHCenter);
    m_noDataText->setDelegate(noDataDelegate);
    m_noDataView->hide();

    // The loading background fills itself so that the Window colour set in showLoadingOverlay
    // paints over the lists beneath it.
    m_loadingBgView = new QWidget(loadingBox());
    m_loadingBgView->setAutoFillBackground(true);
    m_loadingAnimationView = new LoadingView(m_loadingBgView);

    CLXBlankDraggableCollectionView* grid = collectionView();
    // The grid posts rightClickEvent as its selection notification. Because of this, the
    // rightClickEvent observer below refreshes the check marks after a selection change the grid
    // reports.
    grid->setSelectionNotificationName(rightClickEvent);
    // The tile tools are a child of the grid's viewport, so rectangles from itemViewRect can be
    // used as they are.
    m_tileToolView = new CLXLowCloudItemView(grid->viewport());
    m_tileToolView->setTarget(tileTarget);
    connect(grid, &CLXBlankDraggableCollectionView::hoveredIndexChanged, this, &CLXBaseViewController::gridHoverChanged);
    connect(grid, &CLXBlankDraggableCollectionView::itemDoubleClicked, this, [this](int index) {
        // The index must be inside m_dataSourAryM, and the item must not be forbidden. Items
        // greyed by delete, move or copy set isForbiddden, so they ignore double clicks here.
        if (index >= 0 && index < m_dataSourAryM.size() && !m_dataSourAryM.at(index)->isForbiddden())
            collectionViewDoubleClick(m_dataSourAryM.at(index));
    });
    connect(grid, &CLXBlankDraggableCollectionView::itemRightClicked, this, [this](int index) {
        // Right clicks get the same range and forbidden checks as double clicks.
        if (index >= 0 && index < m_dataSourAryM.size() && !m_dataSourAryM.at(index)->isForbiddden())
            collectionViewRightMouseDownClick(m_dataSourAryM.at(index));
    });
    // Right clicks in the grid and the list open the right-click menu on release.
    grid->viewport()->installEventFilter(this);
    // Both viewports route their events through this object's event filter.
    itemTableView()->viewport()->installEventFilter(this);

    // Only a click notification that carries an object refreshes the check marks.
    m_observers.add(clickEvent, [this](const Notification& n) {
        // A tile's click: the selection follows the grid (the grid applied it).
        if (n.object.isValid())
            changeCheckButtonState();
    });
    m_observers.add(rightClickEvent, [this](const Notification&) { changeCheckButtonState(); });
    // While a pop-up of the page is open, tiles and rows take no hover look.
    m_observers.add(DisableEnterState, [this](const Notification& n) {
        // The flag is true while the sort pop-up is open and false once it closes. See
        // openSortMenu and removeSortMenuViewAnimation.
        const bool disable = n.object.toBool();
        m_tileToolView->setIsDisable(disable);
        // The rows are found among the viewport's children at the moment the notification arrives.
        for (auto* row : itemTableView()->viewport()->findChildren<CLXFileTableCellView*>())
            row->setIsDisable(disable);
    });
}

void CLXBaseViewController::placeNoDataAndOverlay()
{
    // Before buildFileListParts has run there is nothing to place.
    if (!m_noDataView)
        return;
    // The body leaves out the count bar at the bottom. The height is clamped at zero: a 30-pixel
    // box with a 40-pixel bar gives an empty rectangle, not a negative one.
    const QRect body(0, 0, contentBox()->width(), std::max(0, contentBox()->height() - countBarHeight));
    CLXFilePageParts::placeNoDataAndOverlay(body, m_noDataView, m_noDataImage, m_noDataText, loadingBox(),
                                            m_loadingBgView, m_loadingAnimationView);
}

void CLXBaseViewController::showLoadingOverlay()
{
    // The background colour is read from the skin each time the overlay shows, so a skin change
    // takes effect on the next load.
    QPalette p = m_loadingBgView->palette();
    p.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    m_loadingBgView->setPalette(p);
    loadingBox()->show();
    loadingBox()->raise();
    m_loadingBgView->show();
    m_loadingAnimationView->startAnimation();
}

void CLXBaseViewController::endLoading()
{
    m_loadingAnimationView->endAnimation();
    loadingBox()->hide();
}

bool CLXBaseViewController::isLoading() const
{
    // Visibility is measured relative to the page. It stays true while loadingBox is shown, even
    // when the page itself is hidden.
    return loadingBox()->isVisibleTo(this);
}

void CLXBaseViewController::setContent(Content content)
{
    // A hidden view passes the keyboard on to the window's next field (the search
    // field, which would then take Edit > Paste): the page keeps it instead.
    QWidget* focus = QApplication::focusWidget();
    // Focus counts as held when it is on the page or on any widget inside it. It is taken before
    // any view is hidden.
    const bool heldKeyboard = focus && (focus == this || isAncestorOf(focus));
    m_content = content;
    const bool noData = content == Content::NoData;
    if (!noData) {
        // Grid maps to 1 and list to 0. This is the same encoding that m_curSelectView,
        // showViewMode and markViewMode use.
        setCurSelectView(content == Content::Grid ? 1 : 0);
    } else {
        collectionView()->hide();
        tableViewScrollView()->hide();
        tableViewHeaderView()->hide();
        // With no data, the hover tools of a tile are hidden as well, so none stays over an empty
        // page.
        m_tileToolView->hideToolView();
    }
    // The select-all box shows only in list view, and only when listHasSelectAll allows it.
    selectAllBtn()->setVisible(content == Content::List && listHasSelectAll());
    m_noDataView->setVisible(noData);
    if (noData)
        m_noDataView->raise();
    // The loading box is raised last, so a running overlay stays above the no-data view.
    loadingBox()->raise();
    if (heldKeyboard)
        giveKeyboardToList();
}

void CLXBaseViewController::giveKeyboardToList()
{
    QWidget* list = this;
    // With no data, the page itself keeps the keyboard.
    if (m_content == Content::Grid)
        list = collectionView();
    else if (m_content == Content::List)
        list = itemTableView();
    // The list, or a name field being edited in it, may hold it already.
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == list || list->isAncestorOf(focus)))
        return;
    // Focus is set only when neither the view nor any child of it already holds it.
    list->setFocus(Qt::OtherFocusReason);
}

void CLXBaseViewController::showViewMode(int view)
{
    // Nothing happens until buildFileListParts has created the no-data view.
    if (!m_noDataView)
        return;
    // In the no-data state the views stay hidden and only the chosen mode is stored.
    if (m_content == Content::NoData)
        m_curSelectView = view;
    else
        setContent(view == 0 ? Content::List : Content::Grid);
    // The sort pop-up's marks and the switch button are updated in both cases.
    markViewMode(view);
}

// ---------------------------------------------------------------- selection

CLXBaseViewController::SelectionFacts CLXBaseViewController::checksFollowSelection()
{
    // The grid's selection is authoritative. Each model's check state is brought in line with it.
    const CLXIndexSet selected = selectedItems();
    SelectionFacts facts;
    int lowest = -1;
    for (int row = 0; row < m_dataSourAryM.size(); ++row) {
        const auto& m = m_dataSourAryM.at(row);
        if (!m)
            continue;
        const bool on = selected.contains(row);
        // Check state is written only when it differs, so unchanged models are not touched.
        if (m->checkState() != (on ? 1 : 0))
            m->setCheckState(on ? 1 : 0);
        if (!on)
            continue;
        facts.hasFolder = facts.hasFolder || m->isFolder();
        facts.hasFile = facts.hasFile || !m->isFolder();
        if (lowest < 0)
            lowest = row;
    }
    // first is the model of the lowest selected row, or nullptr when nothing is selected.
    facts.first = lowest >= 0 ? m_dataSourAryM.at(lowest) : nullptr;
    facts.count = int(selected.size());
    // The select-all box is updated only when the count changes. It shows 0 for none, 1 when the
    // count equals every row, and -1 for some. For example, 3 of 10 gives -1 and 10 of 10 gives 1.
    if (facts.count != m_selectCount) {
        m_selectCount = facts.count;
        selectAllBtn()->setState(facts.count == 0 ? 0 : facts.count == m_dataSourAryM.size() ? 1 : -1);
    }
    return facts;
}

void CLXBaseViewController::selectCheckedRows(int state, const CLXDriveModelPtr& model)
{
    // The model clicked is updated first, so the scan below already sees its new state.
    if (model)
        model->setCheckState(state == 1 ? 1 : 0);
    // The selection is rebuilt from every model's check state, then handed to the grid as a whole.
    CLXIndexSet rows;
    for (int row = 0; row < m_dataSourAryM.size(); ++row) {
        if (m_dataSourAryM.at(row) && m_dataSourAryM.at(row)->checkState() == 1)
            rows.append(row);
    }
    collectionView()->setSelectionIndexes(rows);
}

void CLXBaseViewController::rightClickSelect(const CLXDriveModelPtr& item)
{
    const int row = int(m_dataSourAryM.indexOf(item));
    // An item not shown on the page is ignored.
    if (row < 0)
        return;
    // A right click on a selected item acts on the whole selection.
    if (!selectedItems().contains(row))
        collectionView()->setSelectionIndexes({row});
    // Check marks and facts are refreshed even when the selection did not change.
    changeCheckButtonState();
}

void CLXBaseViewController::clearSelection()
{
    // The box and m_selectCount are reset together. After this, checksFollowSelection sees no
    // change at a count of zero.
    collectionView()->setSelectionIndexes({});
    selectAllBtn()->setState(0);
    m_selectCount = 0;
}

void CLXBaseViewController::checkRowFromBox(QWidget* checkButton, int row)
{
    auto* box = qobject_cast<CLXCheckButton*>(checkButton);
    if (!box || row < 0 || row >= m_dataSourAryM.size())
        return;
    // withRow adds the row when the box reads 1 and removes it otherwise. The rest of the
    // selection is kept.
    collectionView()->setSelectionIndexes(CLXFilePageParts::withRow(selectedItems(), row, box->state() == 1));
}

void CLXBaseViewController::toolBarButtonIsEnabled(bool enabled)
{
    // The flag is stored even when no toolbar view exists yet.
    m_toolBarEnabled = enabled;
    if (m_toolbarView)
        m_toolbarView->toolBarButtonIsEnabled(enabled);
}

void CLXBaseViewController::gridHoverChanged(int index)
{
    if (!m_tileToolView)
        return;
    // An index of -1 or out of range means no tile is hovered. The tools hide unless their menu is
    // open, so an open menu keeps its owner on screen.
    if (index < 0 || index >= m_dataSourAryM.size()) {
        if (!m_tileToolView->isOpenMenu())
            m_tileToolView->hideToolView();
        return;
    }
    // The tools show at the tile's rectangle, and are told whether that tile is selected.
    m_tileToolView->showForItem(m_dataSourAryM.at(index), collectionView()->itemViewRect(index),
                                selectedItems().contains(index));
}

// ---------------------------------------------------------------- more menus

void CLXBaseViewController::moreButtonClicked(const CLXDriveModelPtr& item, QWidget* button)
{
    bool inRow = false;
    // The walk goes up the parent chain from the button. A CLXFileTableCellView ancestor marks a
    // list row's button, and anything else is treated as a tile's.
    for (QWidget* w = button; w && !inRow; w = w->parentWidget())
        inRow = qobject_cast<CLXFileTableCellView*>(w) != nullptr;
    if (inRow)
        cellViewMoreBtn(item, button);
    else
        itemMore(item, button);
}

void CLXBaseViewController::openTileMoreMenu(const CLXDriveModelPtr& item, QWidget* button)
{
    // The tile tool view owns the menu. The grid flag sizes the menu to the tool view's width.
    openMoreMenuFor(item, button, m_tileToolView, true);
}

void CLXBaseViewController::openRowMoreMenu(const CLXDriveModelPtr& item, QWidget* button)
{
    // While a menu is open, another request is ignored before it can change the list's selection.
    if (m_isOpenMenu)
        return;
    QWidget* row = button;
    // The owner is the nearest row ancestor of the button. It is null when there is none.
    while (row && !qobject_cast<CLXFileTableCellView*>(row))
        row = row->parentWidget();
    const int index = int(m_dataSourAryM.indexOf(item));
    // The item's row becomes the list's selection before the menu opens.
    if (index >= 0)
        itemTableView()->selectRowIndexes({index}, false);
    openMoreMenuFor(item, button, row, false);
}

void CLXBaseViewController::openMoreMenuFor(const CLXDriveModelPtr& item, QWidget* button, QWidget* owner, bool grid)
{
    // Only one more menu can be open at a time, and a null item opens none.
    if (m_isOpenMenu || !item)
        return;
    // The item is kept so that menuItemClick knows what the chosen entry applies to.
    m_openMenuItem = item;
    const QPoint anchor = CLXFilePageParts::moreMenuAnchor(this, button);
    const QList<int> entries = moreMenuEntriesFor(*item);
    auto* menu = new CLXMoreMenuView(this);
    // Each entry calls back menuItemClick on this object by name.
    menu->setEntries(entries, this, "menuItemClick");
    // A width of -1 tells the placement there is no tile width to align with, as for list rows.
    const int itemWidth = grid && owner ? owner->width() : -1;
    menu->move(CLXMoreMenuView::placement(anchor, int(entries.size()), size(), itemWidth));
    // The owner is marked as holding an open menu. moreMenuClosed clears the mark again.
    if (auto* tile = qobject_cast<CLXLowCloudItemView*>(owner))
        tile->setIsOpenMenu(true);
    else if (auto* row = qobject_cast<CLXFileTableCellView*>(owner))
        row->setIsOpenMenu(true);
    openMoreMenu(menu, owner);
}

void CLXBaseViewController::moreMenuClosed(QWidget* owner)
{
    if (auto* tile = qobject_cast<CLXLowCloudItemView*>(owner))
        tile->setIsOpenMenu(false);
    else if (auto* row = qobject_cast<CLXFileTableCellView*>(owner))
        row->setIsOpenMenu(false);
}

void CLXBaseViewController::menuItemClick(QObject* row)
{
    // The item is copied before it is cleared, since the menu's removal comes first.
    const CLXDriveModelPtr item = m_openMenuItem;
    if (m_isOpenMenu)
        removeMoreMenuViewAnimation();
    m_openMenuItem.reset();
    auto* entry = qobject_cast<CLXMoreItem*>(row);
    if (!entry || !item)
        return;
    // The action takes the single item through forItem, not the current selection.
    performFileAction(FileActionType(entry->actionType()), CLXActionSender::forItem(item));
}

// ---------------------------------------------------------------- sort and view pop-up

void CLXBaseViewController::openSortMenu(const CLXActionSender& sender)
{
    if (!m_sortMenuView)
        return;
    // A second request while the pop-up is open closes it, so the button toggles it.
    if (m_isSortMenuOpen) {
        removeSortMenuViewAnimation();
        return;
    }
    auto* button = qobject_cast<CLXToolBarButton*>(sender.control);
    m_isSortMenuOpen = true;
    m_switchButton = button;
    // The default anchor is the bottom centre of the button in page coordinates. Without a button
    // it is the page's top-right corner.
    QPoint click = button ? button->mapTo(this, QPoint(button->width() / 2, button->height())) : QPoint(width(), 0);
    // The point of the event that pressed the button, given in window coordinates, is preferred
    // when it exists.
    if (button && !button->curEventPoint().isNull())
        click = mapFrom(window(), button->curEventPoint().toPoint());
    m_sortMenuView->move(CLXSortMenuView::placement(click));
    m_sortMenuView->show();
    m_sortMenuView->raise();
    // Hover looks on tiles and rows are turned off until the pop-up closes.
    nc.postNotification(DisableEnterState, nullptr, {}, QVariant(true));
    sortMenuShown(true);
}

void CLXBaseViewController::removeSortMenuView(const Notification& notification)
{
    if (!m_sortMenuView || !m_toolbarView)
        return;
    // Input over the pop-up, or over the last of the toolbar's row buttons, leaves it open. Any
    // other input closes it.
    const InputEvent event = notification.object.value<InputEvent>();
    const QList<CLXToolBarButton*> buttons = m_toolbarView->rowButtons();
    if (event.isOver(m_sortMenuView) || (!buttons.isEmpty() && event.isOver(buttons.last())))
        return;
    if (m_isSortMenuOpen)
        removeSortMenuViewAnimation();
}

void CLXBaseViewController::removeSortMenuViewAnimation()
{
    if (!m_sortMenuView)
        return;
    // The flag is cleared first, so the next openSortMenu opens the pop-up again.
    m_isSortMenuOpen = false;
    m_sortMenuView->hide();
    nc.postNotification(DisableEnterState, nullptr, {}, QVariant(false));
    sortMenuShown(false);
}

void CLXBaseViewController::sortMenuItemClick(QObject* sender)
{
    auto* row = qobject_cast<CLXSortItem*>(sender);
    if (!row || !m_sortMenuView)
        return;
    const int tag = row->itemTag();
    // Grid and List change the view mode. Date, Name and Size sort the items and move the single
    // mark among those three entries.
    switch (SortMenuTag(tag)) {
    case SortMenuTag::Grid:
    case SortMenuTag::List: {
        const int view = SortMenuTag(tag) == SortMenuTag::Grid ? 1 : 0;
        if (m_curSelectView != view)
            showViewMode(view);
        break;
    }
    case SortMenuTag::Date:
    case SortMenuTag::Name:
    case SortMenuTag::Size:
        sortByMenuTag(tag);
        // The loop relies on the Date through Size tags being consecutive. Exactly one of them
        // ends up marked.
        for (int t = int(SortMenuTag::Date); t <= int(SortMenuTag::Size); ++t)
            m_sortMenuView->item(t)->setIsSelected(t == tag);
        break;
    }
    // The pop-up closes after any entry, including one that changed nothing.
    removeSortMenuViewAnimation();
    row->setItemTag(tag);
    row->update();
}

void CLXBaseViewController::markViewMode(int view)
{
    if (m_sortMenuView) {
        // The Grid and List entries are marked opposite to each other, matching 0 for list and
        // non-zero for grid.
        m_sortMenuView->item(int(SortMenuTag::Grid))->setIsSelected(view != 0);
        m_sortMenuView->item(int(SortMenuTag::List))->setIsSelected(view == 0);
    }
    if (m_toolbarView) {
        if (CLXToolBarButton* b = m_toolbarView->button(CLXToolBarView::Slot::switch_))
            b->setSwitchBtnState(view != 0 ? 1 : 0);
    }
}

// ---------------------------------------------------------------- detail panel

void CLXBaseViewController::openDetailPanel(const CLXActionSender& sender, const std::function<void()>& opening)
{
    // Each open posts "close"; hideFileDetailView posts "open" when it starts.
    nc.postNotification(EnableChangeLanguage, nullptr, {}, QStringLiteral("close"));
    m_isShow = true;
    if (opening)
        opening();
    // The panel shows the item passed in. Otherwise it shows the lowest selected row's model, or
    // nothing when there is no selection.
    m_currentModel.reset();
    if (sender.isItem()) {
        m_currentModel = sender.item;
    } else {
        const CLXIndexSet selected = selectedItems();
        if (!selected.isEmpty()) {
            // For a selection of {7, 2, 5}, row 2 is the one shown.
            const int lowest = *std::min_element(selected.cbegin(), selected.cend());
            if (lowest >= 0 && lowest < m_dataSourAryM.size())
                m_currentModel = m_dataSourAryM.at(lowest);
        }
    }
    // A non-zero shift means the panel is partly or fully out. Any running slide stops where it
    // stands.
    if (m_detailShift != 0) {
        // Not parked: filled where it stands.
        if (m_detailAnimation)
            m_detailAnimation->stop();
        configDetailViewWith(m_currentModel);
        return;
    }
    QPointer<CLXBaseViewController> self(this);
    // The panel is filled only after the slide ends, and only if the page still exists.
    slideDetailPanel(CLXFileDetailView::panelWidth, [self] {
        if (self)
            self->configDetailViewWith(self->m_currentModel);
    });
}

void CLXBaseViewController::hideFileDetailView(QObject*)
{
    // Only a shown panel is slid away, so repeated close clicks do nothing.
    if (!m_isShow)
        return;
    nc.postNotification(EnableChangeLanguage, nullptr, {}, QStringLiteral("open"));
    QPointer<CLXBaseViewController> self(this);
    // m_isShow stays true until the slide back to 0 has finished.
    slideDetailPanel(0, [self] {
        if (self)
            self->m_isShow = false;
    });
}

void CLXBaseViewController::slideDetailPanel(int to, std::function<void()> done)
{
    // QAbstractAnimation::stop does not emit finished. The interrupted slide's done callback never
    // runs, and DeleteWhenStopped deletes the slide.
    if (m_detailAnimation) {
        m_detailAnimation->stop();
        m_detailAnimation = nullptr;
    }
    const int ms = int(detailSlideMs * CLXAnimation::durationScale());
    // With a zero duration scale, the panel jumps to its target and done runs at once.
    if (ms <= 0) {
        setDetailShift(to);
        done();
        return;
    }
    auto* slide = new QVariantAnimation(this);
    // The slide starts at the current shift, so reversing a slide halfway continues from where it
    // is.
    slide->setStartValue(m_detailShift);
    slide->setEndValue(to);
    slide->setDuration(ms);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setDetailShift(value.toInt()); });
    connect(slide, &QAbstractAnimation::finished, this, [done = std::move(done)] { done(); });
    m_detailAnimation = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXBaseViewController::setDetailShift(int shift)
{
    // The shift is kept within 0 through panelWidth.
    m_detailShift = std::clamp(shift, 0, int(CLXFileDetailView::panelWidth));
    if (!m_detailView) {
        // The panel is created on the first shift. Its close button slides it back out.
        m_detailView = new CLXFileDetailView(detailRowCount(), this);
        connect(m_detailView, &CLXFileDetailView::closeClicked, this, [this] { hideFileDetailView(); });
    }
    // The panel starts below the top bar, clamped to the page's height.
    const int top = std::min(topBarHeight(), height());
    // x is the width minus the shift. With a width of 1000, a panelWidth of 300 and a shift of
    // 150, x is 850. A shift of 0 puts the panel just past the right edge.
    m_detailView->setGeometry(width() - m_detailShift, top, CLXFileDetailView::panelWidth, height() - top);
    m_detailView->setVisible(m_detailShift > 0);
    m_detailView->raise();
    // The views are laid out again on each step, since the visible panel takes space.
    placeViews();
    detailShiftChanged();
}
