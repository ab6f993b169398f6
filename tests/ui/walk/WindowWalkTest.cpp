// The whole program against the demonstration's emulator, signed in through its form:
// the window's edit commands copy and paste items, a search over every cloud ends by
// itself while the bar still grows, and what the program records of a Dropbox item
// (history, favourites, share links) shows the item's name, never its id.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXClipboard.h"
#include "core/CLXSoftWareInfo.h"
#include "core/CloudCategory.h"
#include "core/Endpoints.h"
#include "emulator/Demo.h"
#include "emulator/DropboxService.h"
#include "emulator/Emulator.h"
#include "hub/CLXCloudEntity.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/login/CLXSecireTextField.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/search/CLXContentPages.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/search/CLXSearchView.h"
#include "ui/share/CLXShareViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/windows/CLXNoTitleBarWindow.h"
#include "ui/windows/CLXUpgradeWindowController.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>

namespace {

using uitest::click;

CLXDriveModelPtr named(const QList<CLXDriveModelPtr>& rows, const QString& name)
{
    for (const auto& row : rows) {
        if (row && row->fileName() == name)
            return row;
    }
    return nullptr;
}

class WindowWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CloudServices::registerAll();
        InputBroadcast::install();
    }

    void SetUp() override
    {
        user = fakecloud::seedDemo(emulator);
        ASSERT_TRUE(emulator.start());
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        UserDefaults::standard().setObject("windowWidth", 1200);
        UserDefaults::standard().setObject("windowHeight", 760);
        // The pages the program registers at its start.
        CLXLowAllCloudViewController::registerPageFactories();
        CLXHomePageViewController::registerPageFactory();
        CLXLowSearchCloudViewController::registerPageFactories();
        CLXShareViewController::registerPageFactory();
        CLXSoftWareInfo::singleton().setIsFirstRun(false);
        // The demonstration offers a newer build in a modal dialog: it is turned down.
        QObject::connect(&updateOffers, &QTimer::timeout, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                for (auto* offer : top->findChildren<CLXUpgradeWindowController*>()) {
                    if (offer->isVisible())
                        static_cast<QDialog*>(offer)->reject();
                }
            }
        });
        updateOffers.start(50);
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return delegate->window()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
        CLXLoginViewController* login = delegate->loginViewController();
        login->accountTextField->setText(QString::fromStdString(user.email));
        login->secireTextField->setText(QString::fromStdString(user.password));
        click(login->signInButton);
        ASSERT_TRUE(waitUntil([&] { return delegate->mainViewController() != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return !CLXCloudManager::singleton().cloudManagerDic().isEmpty(); }));
    }

    void TearDown() override
    {
        CLXAnimation::setDurationScale(0);
        delegate.reset();
        CLXCloudManager::singleton().logoutAccount();
        emulator.stop();
        Endpoints::setOverrideBase({});
        for (CLXPageKind kind : {CLXPageKind::CloudFolder, CLXPageKind::SearchedFolder, CLXPageKind::Home,
                                 CLXPageKind::Search, CLXPageKind::History, CLXPageKind::Star, CLXPageKind::Trash,
                                 CLXPageKind::Share})
            CLXMainPageSlots::setPageFactory(kind, {});
    }

    CLXMainViewController* main() const { return delegate->mainViewController(); }
    CLXMainPageViewController* mainPage() const { return main()->mainPage(); }

    std::shared_ptr<BaseDrive> drive(const QString& type) const
    {
        for (const auto& d : CLXCloudManager::singleton().driveManager()->driveArray()) {
            if (d->driveType() == type)
                return d;
        }
        return nullptr;
    }

    // What a click on the cloud's sidebar button does; the folder page once listed.
    CLXLowAllCloudViewController* openCloud(const QString& type)
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        CLXCloudEntity::setDriveDefultImage(*drive(type), *entity);
        main()->cloudNavigationSwitch(entity);
        auto* folder = qobject_cast<CLXLowAllCloudViewController*>(mainPage()->detailContent());
        EXPECT_TRUE(folder) << (mainPage()->detailContent() ? mainPage()->detailContent()->metaObject()->className() : "none");
        if (!folder)
            return nullptr;
        // The drive may still be settling after the sign-in: a few more tries, as a user would.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (listed(folder))
                return folder;
            folder->reload(CLXActionSender{});
        }
        ADD_FAILURE() << "the folder was not listed";
        return nullptr;
    }
    static bool listed(CLXLowAllCloudViewController* folder)
    {
        return waitUntil([folder] { return !folder->isLoading(); }) && !folder->dataSourAryM().isEmpty();
    }
    // A click at the centre of the item's tile, as drawn.
    static void clickTile(CLXLowAllCloudViewController* folder, const QString& name)
    {
        const int row = int(folder->dataSourAryM().indexOf(named(folder->dataSourAryM(), name)));
        ASSERT_GE(row, 0) << name.toStdString();
        CLXBlankDraggableCollectionView* grid = folder->collectionView();
        click(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
    }
    void showCategory(CloudCategory category)
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        entity->setCategoryCloudEnum(category);
        main()->cloudNavigationSwitch(entity);
    }
    fakecloud::DropboxService& dropbox()
    {
        return *dynamic_cast<fakecloud::DropboxService*>(emulator.provider("dropbox"));
    }

    fakecloud::Emulator emulator;
    fakecloud::DemoUser user;
    QTimer updateOffers;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(WindowWalkTest, TheWindowsCopyAndPasteCommandsCopyAFileIntoAnotherFolder)
{
    CLXLowAllCloudViewController* folder = openCloud("dropbox");
    ASSERT_TRUE(folder);
    ASSERT_FALSE(dropbox().entryAt("/Documents/Welcome.txt"));
    clickTile(folder, "Welcome.txt");
    ASSERT_EQ(folder->collectionView()->selectionIndexes().size(), 1);
    ASSERT_EQ(mainPage()->currentPage(), folder);
    delegate->copyMenuItem()->trigger();
    ASSERT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);
    EXPECT_EQ(CLXClipboard::singleton().oriAryM().first()->fileName(), "Welcome.txt");

    folder->collectionViewDoubleClick(named(folder->dataSourAryM(), "Documents"));
    ASSERT_TRUE(waitUntil([&] { return folder->doubleclickCount() == 2 && !folder->isLoading(); }));
    delegate->pasteMenuItem()->trigger();
    EXPECT_TRUE(waitUntil([&] { return dropbox().entryAt("/Documents/Welcome.txt").has_value(); }));
    EXPECT_TRUE(dropbox().entryAt("/Welcome.txt").has_value());

    // A text field keeps its own copy: the clipboard of items is left alone.
    QLineEdit* field = mainPage()->searchView()->searchTextFiled();
    field->setText("Plan");
    field->selectAll();
    delegate->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    delegate->copyMenuItem()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Plan");
    ASSERT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);
    EXPECT_EQ(CLXClipboard::singleton().oriAryM().first()->fileName(), "Welcome.txt");
}

TEST_F(WindowWalkTest, ASearchOverEveryCloudEndsByItselfWhileTheBarStillGrows)
{
    // The bar takes its real two seconds to grow; the hits come sooner.
    CLXAnimation::setDurationScale(1);
    CLXSearchView* bar = mainPage()->searchView();
    bar->searchTextFiled()->setText("Plan");
    click(bar->searchBtn());
    auto* list = qobject_cast<CLXLowSearchCloudViewController*>(mainPage()->searchViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading() && !list->dataSourAryM().isEmpty(); }));
    // Every cloud has answered (on a loaded machine that can be after the bar has grown).
    ASSERT_TRUE(waitUntil([&] { return bar->searchSate() == 2; }));
    // Once the bar has grown, the ended search stays ended: the search button back,
    // the busy line gone, the text in its field.
    ASSERT_TRUE(waitUntil([&] { return bar->searchType() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->searchSate(), 2);
    EXPECT_TRUE(bar->searchBtn()->isVisible());
    EXPECT_FALSE(bar->eyeBtn()->isVisible());
    EXPECT_FALSE(bar->searchBgView()->isVisible());
    EXPECT_TRUE(bar->searchTextFiled()->isVisible());
    // The clear button then brings the page before the search back, with the New button.
    click(bar->clearSearchBtn());
    EXPECT_EQ(bar->searchSate(), 0);
    EXPECT_NE(mainPage()->detailContent(), list);
    EXPECT_TRUE(mainPage()->addButton()->isVisible());
}

TEST_F(WindowWalkTest, WhatIsRecordedOfADropboxItemShowsItsNameAndIcon)
{
    CLXLowAllCloudViewController* folder = openCloud("dropbox");
    ASSERT_TRUE(folder);
    CLXCloudManager& hub = CLXCloudManager::singleton();
    // The lists as the demonstration starts them.
    showCategory(CloudCategory::History);
    ASSERT_TRUE(waitUntil([&] { return !hub.userTable()->fileHisArray().isEmpty(); }));
    showCategory(CloudCategory::Shares);
    auto* shares = qobject_cast<CLXShareViewController*>(mainPage()->detailContent());
    ASSERT_TRUE(shares);
    ASSERT_TRUE(waitUntil([&] { return shares->loadShareEnum() != 0; }));
    const qsizetype sharesBefore = shares->myShareAryM().size();
    main()->cloudNavigationSwitch([&] {
        auto entity = std::make_shared<CLXCloudEntity>();
        CLXCloudEntity::setDriveDefultImage(*drive("dropbox"), *entity);
        return entity;
    }());
    ASSERT_EQ(mainPage()->detailContent(), folder);

    // Renamed: history.
    ASSERT_TRUE(waitUntil([&] {
        folder->rename(CLXActionSender::forItem(named(folder->dataSourAryM(), "Welcome.txt")));
        return folder->isRenameing();
    }));
    folder->nameField()->setText("Hello");
    QTest::keyClick(folder->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dropbox().entryAt("/Hello.txt").has_value(); }));
    // A new folder: history.
    folder->createFolder(CLXActionSender::selection());
    ASSERT_TRUE(waitUntil([&] { return folder->isCreateFolder(); }));
    folder->nameField()->setText("Fresh");
    QTest::keyClick(folder->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dropbox().entryAt("/Fresh").has_value(); }));
    // Starred: favourites; shared: my shares (what the share dialog sends).
    ASSERT_TRUE(waitUntil([&] { return named(folder->dataSourAryM(), "Hello.txt") != nullptr; }));
    const CLXDriveModelPtr hello = named(folder->dataSourAryM(), "Hello.txt");
    ASSERT_TRUE(hello->itemIDOrPath().startsWith("id:"));
    folder->itemStar(hello);
    CloudHubContent::addContent(hub,
                                QVariantList{QVariantMap{{"itemIDOrPath", hello->itemIDOrPath()},
                                                         {"isFolder", false},
                                                         {"maxDownload", "0"},
                                                         {"shareExpireAt", ""},
                                                         {"isPublicShare", true}}},
                                drive("dropbox")->driveID());

    const auto check = [&](const QList<CLXDriveModelPtr>& rows, const QString& name, bool isFolder) {
        const CLXDriveModelPtr row = named(rows, name);
        ASSERT_TRUE(row) << name.toStdString();
        EXPECT_TRUE(row->itemIDOrPath().startsWith("id:")) << name.toStdString();
        EXPECT_EQ(row->isFolder(), isFolder) << name.toStdString();
        EXPECT_FALSE(row->iConimage().isNull()) << name.toStdString();
        EXPECT_FALSE(row->cloudImage().isNull()) << name.toStdString();
        if (!isFolder) {
            EXPECT_EQ(row->extension(), "txt");
            EXPECT_GT(row->sreachSize(), 0);
        }
    };
    // My shares shows the new link as soon as the page is opened again.
    showCategory(CloudCategory::Shares);
    ASSERT_TRUE(waitUntil([&] { return shares->myShareAryM().size() == sharesBefore + 1; }));
    check(shares->myShareAryM(), "Hello.txt", false);

    // The History page, opened again at once (the entries reach the server a second
    // apart, after its reload may have been answered), shows them as they are added.
    showCategory(CloudCategory::History);
    auto* history = qobject_cast<CLXHistoryViewController*>(mainPage()->detailContent());
    ASSERT_TRUE(history);
    const auto historyRows = [&] { return history->historyViewController()->dataSourAryM(); };
    ASSERT_TRUE(waitUntil([&] { return named(historyRows(), "Hello.txt") && named(historyRows(), "Fresh"); }));
    for (const auto& row : historyRows())
        EXPECT_FALSE(row->fileName().startsWith("id:")) << row->fileName().toStdString();
    check(historyRows(), "Hello.txt", false);
    check(historyRows(), "Fresh", true);

    // The Favourites page shows the starred file.
    showCategory(CloudCategory::Favourites);
    auto* star = qobject_cast<CLXStarViewController*>(mainPage()->detailContent());
    ASSERT_TRUE(star);
    ASSERT_TRUE(waitUntil([&] { return named(star->starViewController()->dataSourAryM(), "Hello.txt") != nullptr; }));
    check(star->starViewController()->dataSourAryM(), "Hello.txt", false);
}

} // namespace
