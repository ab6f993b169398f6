#pragma once
// The item buttons of a grid tile's hover tool bar and of a list row: which
// actions an item offers, with their images, tool tips and tags. iCloud Drive
// items offer move, sync and download; items of the favourites list share, sync
// and download; other items star, share and (folders) sync or (files) download.

#include "CloudAPI/model/CLXDriveModel.h"

#include <QList>
#include <QString>

class QWidget;

enum class CLXItemAction { Star, Share, Sync, Download, Move, More };

struct CLXItemButtonLook {
    CLXItemAction action = CLXItemAction::More;
    QString image; // base name of the four-image set
    QString tipKey;
    int tag = 0;
    bool enabled = true;
};

namespace CLXItemButtons {

// Whether the item belongs to an iCloud Drive drive.
bool isICloudDriveItem(const CLXDriveModel& model);
// The four slots of a tile's tool bar, left to right (the last is More). In the
// multi-cloud list an iCloud Drive item's Move is off: that list moves nothing.
QList<CLXItemButtonLook> tileButtons(const CLXDriveModel& model, bool favourites, bool multiCloud = false);
// The three item buttons of a list row, then its more button.
QList<CLXItemButtonLook> rowButtons(const CLXDriveModel& model, bool favourites, bool multiCloud = false);
// The action a list row's button tag stands for, for this item (More for 1004;
// Star for 1001 only outside iCloud Drive). False: the tag does nothing.
bool rowActionForTag(const CLXDriveModel& model, int tag, CLXItemAction* action);
// Dresses a tool bar button with the look (images, tip, tag, enabled).
void apply(QWidget* button, const CLXItemButtonLook& look);

} // namespace CLXItemButtons

// Who receives the item buttons' actions: the folder view (its tool bar and menus
// give them their effect).
class CLXItemActionTarget {
public:
    virtual ~CLXItemActionTarget() = default;
    virtual void itemAction(CLXItemAction action, const std::shared_ptr<CLXDriveModel>& item, QWidget* button)
    {
        Q_UNUSED(action);
        Q_UNUSED(item);
        Q_UNUSED(button);
    }
};
