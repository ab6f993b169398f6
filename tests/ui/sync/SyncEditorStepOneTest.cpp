// Step 1 of the sync task editor: the three modes, lazy listings, the check rules
// and the OK button.
#include "SyncEditorTestSupport.h"

#include "core/LocalizedText.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/sync/CLXSyncNormalCell.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/pages/CLXBaseViewController.h"

#include <QLabel>

using namespace synctest;

namespace {

class SyncStepOneTest : public EditorFixture { };

CLXDriveModelPtr item(const QString& id, const QString& name, const QString& driveID)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(id);
    m->setFileName(name);
    m->setDisplayName(name);
    m->setDriveID(driveID);
    m->setFileTypeEnum(FileTypeCode::Folder);
    m->setCheckState(1);
    return m;
}

} // namespace

TEST_F(SyncStepOneTest, ThreeModesFillTheSidesAndNeverOfferASocialSourceAsTarget)
{
    linkClouds();
    const auto dropbox = drive("dropbox");
    const QString count1 = QString(LocalizedText("SyncFilesControl_SelectCount")).replace("%ld", "1");
    const QString count2 = QString(LocalizedText("SyncFilesControl_SelectCount1")).replace("%ld", "2");

    // List mode: the heading counts the items; the other clouds but photos are targets.
    open(dropbox, {item("/A", "A", dropbox->driveID())});
    EXPECT_EQ(editor->sourceGoalLabel()->text(), count1);
    EXPECT_TRUE(editor->listScrollView()->isVisibleTo(window->widget()));
    EXPECT_FALSE(editor->sourceScrollView()->isVisibleTo(window->widget()));
    EXPECT_EQ(names(editor->targetCloudArr()), QStringList({"google of owner", "box of owner"}));
    EXPECT_FALSE(editor->okButton()->isEnabled());
    EXPECT_EQ(editor->okButton()->buttonTitle(), LocalizedText("Button_Next"));
    open(dropbox, {item("/A", "A", dropbox->driveID()), item("/B", "B", dropbox->driveID())});
    EXPECT_EQ(editor->sourceGoalLabel()->text(), count2);

    // Single cloud: the source root lists itself at once, files included.
    open(dropbox);
    EXPECT_EQ(editor->sourceGoalLabel()->text(), LocalizedText("SyncFilesControl_SourceTitle"));
    ASSERT_TRUE(waitUntil([&] { return editor->pendingListings() == 0; }));
    EXPECT_EQ(childNames(editor->sourceCloudArr().first()), QStringList({"A", "B", "top.txt"}));
    EXPECT_EQ(editor->sourceCloudArr().first()->showType(), CLXOutlineTriangleView::Expanded);

    // All clouds: every drive is a source; photos is no target.
    open(nullptr);
    EXPECT_EQ(names(editor->sourceCloudArr()),
              QStringList({"dropbox of owner", "google of owner", "box of owner", "photos of owner"}));
    EXPECT_EQ(names(editor->targetCloudArr()), QStringList({"dropbox of owner", "google of owner", "box of owner"}));
    EXPECT_EQ(editor->pendingListings(), 0);
}

TEST_F(SyncStepOneTest, FoldersListOncePerFolderAndFailuresAskAgain)
{
    linkClouds(false);
    open(drive("dropbox"));
    ASSERT_TRUE(waitUntil([&] { return editor->pendingListings() == 0; }));
    auto googleLists = [&] { return cloud.requestsTo(".*drive/v3/files$").size(); };

    // The target tree keeps folders only; opening again asks nothing.
    expand(false, "google of owner");
    EXPECT_EQ(googleLists(), 1u);
    expand(false, "Docs");
    EXPECT_EQ(googleLists(), 2u);
    const auto docs = row(false, "Docs");
    EXPECT_EQ(childNames(docs), QStringList({"Inner"}));
    expand(false, "Inner");
    EXPECT_EQ(row(false, "Inner")->showType(), CLXOutlineTriangleView::NoChildren);
    expand(false, "Docs");  // collapse
    EXPECT_EQ(docs->showType(), CLXOutlineTriangleView::Collapsed);
    expand(false, "Docs");
    EXPECT_EQ(docs->showType(), CLXOutlineTriangleView::Expanded);
    EXPECT_EQ(googleLists(), 3u);

    // In the source tree a folder of files keeps them.
    expand(true, "A");
    EXPECT_EQ(childNames(row(true, "A")), QStringList({"A1", "a.txt"}));
    EXPECT_EQ(row(true, "a.txt")->showType(), CLXOutlineTriangleView::NoChildren);

    // A failed listing looks open and empty; collapse, then the next click lists again.
    cloud.injectFault("POST", ".*2/files/list_folder$", fakecloud::Fault{400, "bad request", "text/plain"});
    expand(true, "B");
    const auto b = row(true, "B");
    EXPECT_EQ(b->showType(), CLXOutlineTriangleView::Expanded);
    EXPECT_FALSE(b->hasLoadchid());
    expand(true, "B");
    EXPECT_EQ(b->showType(), CLXOutlineTriangleView::Collapsed);
    expand(true, "B");
    EXPECT_TRUE(b->hasLoadchid());
    EXPECT_EQ(b->showType(), CLXOutlineTriangleView::NoChildren);
}

TEST_F(SyncStepOneTest, CheckRules)
{
    linkClouds();
    open(nullptr);
    expand(true, "dropbox of owner");
    expand(true, "A");
    expand(false, "google of owner");
    expand(false, "box of owner");
    const auto googleRoot = editor->targetCloudArr()[1];
    const auto dropboxTarget = editor->targetCloudArr()[0];

    // A source in Dropbox takes Dropbox out of the targets.
    tick(true, "A1");
    EXPECT_EQ(names(editor->selectedAryM()), QStringList({"A1"}));
    EXPECT_EQ(row(true, "A")->checkState(), -1);
    EXPECT_EQ(row(true, "dropbox of owner")->checkState(), -1);
    EXPECT_FALSE(editor->targetCloudArr().contains(dropboxTarget));

    // A mixed box turns on with its whole subtree; only the topmost checked row is chosen.
    tick(true, "A");
    EXPECT_EQ(names(editor->selectedAryM()), QStringList({"A"}));
    EXPECT_EQ(row(true, "a.txt")->checkState(), 1);

    // Rows listed under a checked source folder arrive checked.
    tick(true, "B");
    expand(true, "B");
    EXPECT_EQ(names(editor->selectedAryM()), QStringList({"A", "B"}));

    // One target at a time; the same id in another cloud is another folder.
    tick(false, "Docs");
    EXPECT_EQ(editor->targetItem(), row(false, "Docs"));
    row(false, "Box1")->setItemIDOrPath(row(false, "Docs")->itemIDOrPath());
    tick(false, "google of owner");
    tick(false, "Docs");
    EXPECT_EQ(row(false, "Box1")->checkState(), 0);
    EXPECT_EQ(row(false, "google of owner")->checkState(), 0);
    EXPECT_TRUE(editor->okButton()->isEnabled());
    // Rows listed under a checked target folder arrive unchecked.
    expand(false, "Docs");
    EXPECT_EQ(row(false, "Inner")->checkState(), 0);
    tick(false, "Box1");
    EXPECT_EQ(editor->targetItem(), row(false, "Box1"));
    EXPECT_EQ(row(false, "Docs")->checkState(), 0);
    tick(false, "Box1");
    EXPECT_FALSE(editor->targetItem());
    EXPECT_FALSE(editor->okButton()->isEnabled());

    // A source in a second cloud clears the first; Dropbox comes back as a target at
    // the end, Google leaves, and a target chosen in Google goes with it.
    tick(false, "Docs");
    expand(true, "google of owner");
    tick(true, "Docs");
    // Its only child checked makes the cloud's top the one chosen row.
    EXPECT_EQ(names(editor->selectedAryM()), QStringList({"google of owner"}));
    EXPECT_EQ(row(true, "dropbox of owner")->checkState(), 0);
    EXPECT_EQ(names(editor->targetCloudArr()), QStringList({"box of owner", "dropbox of owner"}));
    EXPECT_FALSE(editor->targetItem());
    EXPECT_FALSE(editor->okButton()->isEnabled());
    EXPECT_FALSE(editor->targetCloudArr().contains(googleRoot));
}

TEST_F(SyncStepOneTest, NoTargetViewListRemovalAndTheICloudTitle)
{
    linkClouds(false, false);
    const auto dropbox = drive("dropbox");
    open(dropbox, {item("/A", "A", dropbox->driveID()), item("/B", "B", dropbox->driveID())});
    EXPECT_TRUE(editor->rightNoDataView()->isVisibleTo(window->widget()));
    EXPECT_FALSE(editor->okButton()->isEnabled());

    // Removing the last item returns to the tree of the cloud.
    for (int i = 0; i < 2; ++i) {
        editor->normalTableView()->layoutRowViews();
        auto* c = qobject_cast<CLXSyncNormalCell*>(editor->normalTableView()->viewAtRow(0));
        ASSERT_TRUE(c);
        // Hidden until the pointer first enters the row.
        if (i == 0) {
            EXPECT_FALSE(c->deleteButton()->isVisible());
        }
        uitest::moveTo(c);
        EXPECT_TRUE(c->deleteButton()->isVisible());
        QTest::mouseClick(c->deleteButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(editor->selectedAryM().isEmpty());
    EXPECT_EQ(editor->sourceGoalLabel()->text(), LocalizedText("SyncFilesControl_SourceTitle"));
    EXPECT_TRUE(editor->sourceScrollView()->isVisibleTo(window->widget()));
    ASSERT_TRUE(waitUntil([&] { return editor->pendingListings() == 0; }));
    EXPECT_EQ(childNames(editor->sourceCloudArr().first()), QStringList({"A", "B", "top.txt"}));

    // An iCloud Drive source makes the task a local one: OK reads Start, and turns
    // back to Next when the choice moves elsewhere.
    link("google");
    auto icloud = ProviderRegistry::find("dropbox")->makeDrive();
    icloud->setDriveID("icloud-1");
    icloud->setDriveType("iclouddrive");
    icloud->setDisplayName("icloud of owner");
    auto& drives = CLXCloudManager::singleton().driveManager()->driveArray();
    drives = {clouds[0].drive, clouds[1].drive, icloud};
    open(nullptr);
    tick(true, "icloud of owner");
    tick(false, clouds[0].drive->displayName());
    EXPECT_TRUE(editor->okButton()->isEnabled());
    EXPECT_EQ(editor->okButton()->buttonTitle(), LocalizedText("SyncFileTaskControl_Start"));
    EXPECT_TRUE(editor->isSelectiCoud());
    tick(true, "icloud of owner");
    tick(true, clouds[1].drive->displayName());
    tick(false, clouds[0].drive->displayName());
    EXPECT_EQ(editor->okButton()->buttonTitle(), LocalizedText("Button_Next"));
    EXPECT_FALSE(editor->isSelectiCoud());
}

TEST_F(SyncStepOneTest, APageOpensItsOwnEditorAndKeepsIt)
{
    struct Page : CLXBaseViewController {
        Page() : CLXBaseViewController(nullptr) { }
    };
    linkClouds(false, false);
    auto* page = new Page;
    page->setParent(window->widget());
    page->setDisplayDelegate(&display);
    // Nothing selected and no cloud of its own: every cloud is offered.
    page->sync(static_cast<QObject*>(nullptr));
    auto* opened = page->findChild<CLXSyncAlertViewController*>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->view()->parentWidget(), host);
    EXPECT_EQ(opened->sourceCloudArr().size(), 1);
    QTest::mouseClick(opened->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !opened->view()->parentWidget(); }));
    page->sync(static_cast<QObject*>(nullptr));
    EXPECT_EQ(page->findChildren<CLXSyncAlertViewController*>().size(), 1);
    EXPECT_TRUE(opened->isOpen());
}
