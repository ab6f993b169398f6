/*
 * Test fixture that drives the sync task editor. linkClouds fills emulated clouds with a fixed
 * folder tree and rebuilds the drive manager's shared drive list from them. open hands the editor
 * one drive and any preselected items, with Display as its delegate. The row helpers find a row by
 * file name in the source or target tree and click its triangle or check button. TearDown destroys
 * the editor before it empties the shared drive list and then hands over to the dialog fixture.
 */
#pragma once
// The sync task editor over emulated Dropbox, Google Drive and Box, a Google Photos
// drive that is never a target, a page delegate that records tips and prompts, and
// helpers that click the trees' rows.

#include "../dialogs/DialogTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/pages/CLXPageTypes.h"
#include "ui/sync/CLXSyncAlertViewController.h"

namespace synctest {

using namespace dialogtest;

// Records every editor callback in call order so a test can check both what was reported and how
// often. The bool argument of the tip callback is dropped.
struct Display : QObject, CLXSyncAlertDelegate, CLXPageDisplayDelegate {
    QList<int> tips;
    QList<std::pair<QString, int>> prompts;
    int addCloud = 0;
    // Only the count is kept, so two tips with equal counts show up as two equal entries.
    void showSyncTransferTipViewWithCount(int count, bool) override { tips << count; }
    void loadPromtViewTitle(const QString& text, int kind) override { prompts << std::pair(text, kind); }
    void goToAddCloudView() override { ++addCloud; }
};

class EditorFixture : public DialogFixture {
protected:
    // The editor is reset first, while the drives it was shown are still in the manager's list.
    // The drive array belongs to the process-wide singleton, so clearing it keeps one test's
    // drives out of the next.
    void TearDown() override
    {
        editor.reset();
        CLXCloudManager::singleton().driveManager()->driveArray().clear();
        DialogFixture::TearDown();
    }

    // Dropbox: /A/A1, /A/a.txt, /B, /top.txt; Google Drive: /Docs, /Docs/Inner;
    // Box: /Box1; then Google Photos. driveArray in that order.
    void linkClouds(bool withBox = true, bool withGoogle = true)
    {
        Cloud& dropbox = link("dropbox");
        dropbox.service->addFolder("/A/A1");
        dropbox.service->addFileWithContent("/A/a.txt", "a", "2024-03-01T10:00:00Z");
        dropbox.service->addFolder("/B");
        dropbox.service->addFileWithContent("/top.txt", "t", "2024-03-01T10:00:00Z");
        if (withGoogle) {
            Cloud& google = link("google");
            google.service->addFolder("/Docs/Inner");
        }
        if (withBox) {
            Cloud& box = link("box");
            box.service->addFolder("/Box1");
        }
        // The manager's list is cleared and rebuilt rather than appended to. It then holds the
        // drives of clouds in link order, followed by the photos drive when withGoogle is set.
        auto& drives = CLXCloudManager::singleton().driveManager()->driveArray();
        drives.clear();
        for (const auto& c : clouds)
            drives.push_back(c.drive);
        if (withGoogle) {
            // The photos drive comes straight from the provider registry and goes only into the
            // drive list, never into clouds, so drive() can never return it.
            auto photos = ProviderRegistry::find("googlephoto")->makeDrive();
            photos->setDriveID("photos-1");
            photos->setDriveType("googlephoto");
            photos->setDisplayName("photos of owner");
            drives.push_back(photos);
        }
    }

    // Linear search of clouds by the word given to link. It returns null for a cloud that was not
    // linked, for example drive("box") after linkClouds(false).
    std::shared_ptr<BaseDrive> drive(const char* word) const
    {
        for (const auto& c : clouds)
            if (c.word == word)
                return c.drive;
        return nullptr;
    }

    void open(const std::shared_ptr<BaseDrive>& d, const QList<CLXDriveModelPtr>& items = {})
    {
        editor->showSyncAlertViewWithBaseManager(d, items, host, &display);
    }

    // source picks the tree and its model together. layoutRowViews runs first so that views exist
    // for the current rows before viewForIndex is asked. The cast gives null when the row has no
    // view or its view is not a sync cell.
    CLXSyncOutCellView* cell(bool source, const CLXDriveModelPtr& m) const
    {
        CLXOutlineView* tree = source ? editor->sourceTree() : editor->targetTree();
        CLXFolderTreeModel* model = source ? editor->sourceModel() : editor->targetModel();
        tree->layoutRowViews();
        return qobject_cast<CLXSyncOutCellView*>(tree->viewForIndex(model->indexOf(m.get())));
    }
    CLXDriveModelPtr row(bool source, const QString& name) const
    {
        // node looks the name up in whichever model source selects, so the same name can be
        // searched on either side.
        return node(source ? editor->sourceModel() : editor->targetModel(), name);
    }
    // Clicks a row's triangle and waits for its listing.
    void expand(bool source, const QString& name)
    {
        const auto m = row(source, name);
        // An ASSERT inside a void helper only returns from the helper, so the calling test keeps
        // running after a failure here unless it checks for fatal failures itself.
        ASSERT_TRUE(m) << name.toStdString();
        auto* c = cell(source, m);
        ASSERT_TRUE(c) << name.toStdString();
        QTest::mouseClick(c->triangleView(), Qt::LeftButton);
        // The click starts a listing of the folder. Waiting until no listing is pending keeps
        // later row lookups from reading the tree before the children arrive.
        ASSERT_TRUE(waitUntil([&] { return editor->pendingListings() == 0; }));
    }
    void tick(bool source, const QString& name)
    {
        const auto m = row(source, name);
        ASSERT_TRUE(m) << name.toStdString();
        auto* c = cell(source, m);
        ASSERT_TRUE(c) << name.toStdString();
        // Unlike expand, nothing is awaited after the click, so any effect of the tick must be
        // checked by the caller.
        QTest::mouseClick(c->checkButton(), Qt::LeftButton);
    }
    // File names of the rows in the given order, so a selection can be compared with a QStringList
    // including its order.
    QStringList names(const QList<CLXDriveModelPtr>& rows) const
    {
        QStringList out;
        for (const auto& m : rows)
            out << m->fileName();
        return out;
    }

    Display display;
    // Built with each fixture instance and destroyed explicitly in TearDown rather than with the
    // fixture.
    std::unique_ptr<CLXSyncAlertViewController> editor = std::make_unique<CLXSyncAlertViewController>();
};

} // namespace synctest
