/*
 * Decides which action buttons an item shows on a grid tile's hover bar and on a list row, and how
 * a row button's tag leads back to its action. look() gives each action its image base name,
 * tool-tip key and tag. tileButtons and rowButtons choose four looks from three things: whether
 * the item is on iCloud Drive, whether the list is favourites, and whether the item is a folder.
 * rowActionForTag inverts the row tags for the same item, and apply dresses a CLXToolBarButton
 * with a look.
 */
#include "ui/folder/CLXItemButtons.h"

#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXToolBarButton.h"

namespace {

// Star switches to its completed image when the item is starred. The final return is reached only
// for a value outside the enum and gives a default look: More, empty image and tip, tag 0,
// enabled.
CLXItemButtonLook look(CLXItemAction action, int tag = 0, bool starred = false)
{
    switch (action) {
    case CLXItemAction::Star:
        return {action, starred ? QStringLiteral("list_starComplete") : QStringLiteral("list_star"),
                QStringLiteral("Mouse_Right_Menu_13"), tag};
    case CLXItemAction::Share: return {action, QStringLiteral("list_share"), QStringLiteral("Mouse_Right_Menu_12"), tag};
    case CLXItemAction::Sync: return {action, QStringLiteral("list_sync"), QStringLiteral("Mouse_Right_Menu_11"), tag};
    case CLXItemAction::Download:
        return {action, QStringLiteral("list_downlaod"), QStringLiteral("Mouse_Right_Menu_2"), tag};
    case CLXItemAction::Move: return {action, QStringLiteral("list_move"), QStringLiteral("Mouse_Right_Menu_14"), tag};
    case CLXItemAction::More: return {action, QStringLiteral("list_more"), QStringLiteral("Menu_MoreCloud_Tips"), tag};
    }
    return {};
}

// Move is disabled in the multi-cloud list and enabled everywhere else.
CLXItemButtonLook moveLook(int tag, bool multiCloud)
{
    CLXItemButtonLook move = look(CLXItemAction::Move, tag);
    move.enabled = !multiCloud;
    return move;
}

} // namespace

namespace CLXItemButtons {

bool isICloudDriveItem(const CLXDriveModel& model)
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(model.driveType());
    return row && row->kind == ProviderKind::ICloudDrive;
}

QList<CLXItemButtonLook> tileButtons(const CLXDriveModel& model, bool favourites, bool multiCloud)
{
    using A = CLXItemAction;
    // The iCloud Drive check comes first, so an iCloud Drive item in favourites still gets the
    // Move/Sync/Download set.
    if (isICloudDriveItem(model))
        return {moveLook(0, multiCloud), look(A::Sync), look(A::Download), look(A::More)};
    if (favourites)
        return {look(A::Share), look(A::Sync), look(A::Download), look(A::More)};
    // Only the star carries a tag: a later hover refreshes it by that tag.
    return {look(A::Star, 1001, model.isStar()), look(A::Share), look(model.isFolder() ? A::Sync : A::Download),
            look(A::More)};
}

// Row tags are fixed per action slot: 1001 is Star or, on iCloud Drive, Move; 1002 is Share, or
// Sync on iCloud Drive; 1003 is Sync, or Download on iCloud Drive; 1004 is always More; 1005 is
// Download outside iCloud Drive. rowActionForTag relies on exactly this table.
QList<CLXItemButtonLook> rowButtons(const CLXDriveModel& model, bool favourites, bool multiCloud)
{
    using A = CLXItemAction;
    if (isICloudDriveItem(model))
        return {moveLook(1001, multiCloud), look(A::Sync, 1002), look(A::Download, 1003), look(A::More, 1004)};
    if (favourites)
        return {look(A::Share, 1002), look(A::Sync, 1003), look(A::Download, 1005), look(A::More, 1004)};
    return {look(A::Star, 1001, model.isStar()), look(A::Share, 1002),
            model.isFolder() ? look(A::Sync, 1003) : look(A::Download, 1005), look(A::More, 1004)};
}

// Uses only the tag and the iCloud Drive check, not the favourites flag. This is consistent with
// rowButtons: favourites rows use 1002 Share, 1003 Sync and 1005 Download, the same as other
// non-iCloud rows. Tag 1005 on an iCloud Drive item and any unknown tag leave *action unchanged
// and return false.
bool rowActionForTag(const CLXDriveModel& model, int tag, CLXItemAction* action)
{
    using A = CLXItemAction;
    const bool icloud = isICloudDriveItem(model);
    switch (tag) {
    case 1001: *action = icloud ? A::Move : A::Star; return true;
    case 1002: *action = icloud ? A::Sync : A::Share; return true;
    case 1003: *action = icloud ? A::Download : A::Sync; return true;
    case 1004: *action = A::More; return true;
    case 1005:
        if (icloud)
            return false;
        *action = A::Download;
        return true;
    default: return false;
    }
}

void apply(QWidget* widget, const CLXItemButtonLook& look)
{
    auto* button = qobject_cast<CLXToolBarButton*>(widget);
    // Widgets that are not CLXToolBarButton are left untouched.
    if (!button)
        return;
    // The four states load the base image name plus suffixes "", "2", "3" and "4". For example,
    // "list_share" also loads "list_share2", "list_share3" and "list_share4".
    button->setMouseExitedImg(Bundle::imageNamed(look.image), Bundle::imageNamed(look.image + QLatin1Char('2')),
                              Bundle::imageNamed(look.image + QLatin1Char('3')),
                              Bundle::imageNamed(look.image + QLatin1Char('4')));
    button->setToolTip(LocalizedText(look.tipKey));
    button->setTag(look.tag);
    button->setEnabled(look.enabled);
    button->update();
}

} // namespace CLXItemButtons
