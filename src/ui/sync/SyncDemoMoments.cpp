/*
 * Advances the sync editor through a scripted demonstration by one action per call, and reports
 * whether the requested stage is showing. Each call checks which panel of the editor is visible:
 * it opens the editor on the page's first folder row, ticks a Google Drive target, presses Next or
 * OK, or reports the stage reached. Acting branches return false, so the caller keeps calling
 * until true. The "demoNext" property carries the one-time Next press across calls and is reset
 * whenever the editor is closed.
 */
#include "ui/sync/SyncDemoMoments.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/ProviderDescriptor.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/sync/CLXSyncItemView.h"
#include "ui/sync/SyncEditorSupport.h"

namespace SyncDemoMoments {

namespace {

// Returns the first target root whose drive type the provider table lists as Google Drive, or
// nullptr when none is linked.
CLXDriveModelPtr googleRoot(const CLXSyncAlertViewController* editor)
{
    for (const auto& root : editor->targetCloudArr()) {
        const ProviderDescriptor* row = ProviderRegistry::find(SyncEditorSupport::driveTypeOf(root->driveID()));
        if (row && row->kind == ProviderKind::GoogleDrive)
            return root;
    }
    return nullptr;
}

void tick(CLXSyncAlertViewController* editor, const CLXDriveModelPtr& m)
{
    // Laying out the rows first lets a just-loaded row have a cell. With no cell for the row,
    // nothing is ticked and the next call tries again.
    editor->targetTree()->layoutRowViews();
    auto* cell = qobject_cast<CLXSyncOutCellView*>(
        editor->targetTree()->viewForIndex(editor->targetModel()->indexOf(m.get())));
    if (!cell)
        return;
    cell->checkButton()->setState(1);
    // The check state is set before the editor's click handler runs, as a real click on the check
    // button would leave it.
    editor->cellSelectClick(cell->checkButton(), cell);
}

} // namespace

bool moment(CLXBaseViewController* view, Stage stage)
{
    // Only a direct child editor counts.
    auto* editor = view->findChild<CLXSyncAlertViewController*>(QString(), Qt::FindDirectChildrenOnly);
    // With no open editor, the first folder row of the page is selected and synced. If the page
    // has no folder row, the call only returns false.
    if (!editor || !editor->isOpen()) {
        if (editor)
            editor->setProperty("demoNext", false);
        const auto rows = view->dataSourAryM();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i) && rows.at(i)->isFolder()) {
                view->collectionView()->setSelectionIndexes({i});
                view->sync(static_cast<QObject*>(nullptr));
                break;
            }
        }
        return false;
    }
    if (editor->syncAlertView()->isVisible()) {
        const auto google = googleRoot(editor);
        if (!google)
            return false;
        // Until a target is chosen, the Google root is expanded if needed and the call waits. Once
        // its children are loaded, its first child is ticked, or the root itself when it has none.
        if (!editor->targetItem()) {
            // A root with showType 2 is left as it is, and the call waits.
            if (!google->hasLoadchid()) {
                if (google->showType() != 2)
                    editor->changeDriveState(google, nullptr);
                return false;
            }
            tick(editor, google->children().isEmpty() ? google : google->children().first());
            return false;
        }
        // StepOne is reached as soon as step one shows a chosen target.
        if (stage == Stage::StepOne)
            return true;
        // Once: a second press would start the slide again.
        if (!editor->property("demoNext").toBool()) {
            editor->setProperty("demoNext", true);
            editor->syncAlertOkBtnClick();
        }
        return false;
    }
    if (editor->syncSettingAlertView()->isVisible()) {
        if (stage == Stage::Settings)
            return true;
        // LocalCreated first selects item view 3, which syncSettingAlertOkBtnClick reads to choose
        // the local task.
        if (stage == Stage::LocalCreated && !editor->syncItemView(3)->isSelected()) {
            editor->changeSyncPath(editor->syncItemView(3));
            return false;
        }
        // OK is pressed only when the button is not already busy with an earlier press.
        if (!editor->syncSettingAlertOkBtn()->isLogining())
            editor->syncSettingAlertOkBtnClick();
        return false;
    }
    // StepOne and Settings are never reached once the editor has moved past their panels.
    return (stage == Stage::Created || stage == Stage::LocalCreated) && editor->taskCompleteView()->isVisible();
}

} // namespace SyncDemoMoments
