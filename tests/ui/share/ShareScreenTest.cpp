// The Shares screen against the emulator: tabs and their pages, check boxes and the
// tool bar, sorting, the more menu, and removals with their banners.
#include "ShareTestSupport.h"

#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/pages/CLXMoreMenuView.h"
#include "ui/share/CLXShareAlertViewController.h"
#include "ui/share/CLXShareTableHeaderView.h"
#include "ui/share/CLXShareViewController.h"

#include <httplib.h>

#include <QClipboard>
#include <QJsonArray>

#include <atomic>
#include <QLabel>
#include <QTimer>

namespace {

using Detail = CLXShareViewController::Detail;
// Path pattern handed to requestsTo in the bulk-removal test so that the DELETE requests for any
// single share id can be counted; the final segment matches one id.
const std::string kDelete = "/account/api/share_file/[^/]+";

// Each test seeds the fake content service with own() and starred() before calling open(), then
// drives the screen through the cell, click, alert and menu helpers; the fixture owns screen and
// frees it in TearDown.
class ShareScreenTest : public ShareFixture {
protected:
    void TearDown() override
    {
        // screen is still null when a test fails before creating it; releaseData runs before
        // delete, and the base TearDown runs last so the fake services outlive the screen.
        if (screen) {
            screen->releaseData();
            delete screen;
        }
        ShareFixture::TearDown();
    }

    // An own link of the drive, or a starred link of another user's.
    std::string own(const std::string& path, qint64 id = 0, int maxDownload = 0)
    {
        QJsonObject entry = content->makeRecord(email, driveID.toStdString(), path, false);
        if (id)
            entry.insert("id", id);
        entry.insert("url", QString::fromStdString("https://s.test/s" + path));
        entry.insert("public", true);
        // With download_number at 0, a maxDownload of 10 makes the row read "0/10"; the default of
        // 0 leaves the limit unset.
        entry.insert("max_download", maxDownload);
        entry.insert("download_number", 0);
        entry.insert("visit", 1);
        entry.insert("expire_at", QJsonValue());
        // The returned value is used as the row's history id, for example to aim an injected fault
        // at one DELETE path.
        return content->addEntry(email, fakecloud::ContentService::kShare, entry);
    }
    void starred(const QString& name, const QString& service)
    {
        // Ids start at 701 and rise by one per call, so every starred link in a test is distinct;
        // the link sits under share_file inside a record with fixed timestamps.
        const QJsonObject link{{"id", 700 + ++starredCount}, {"url", "https://s.test/f/" + name}, {"name", name},
                               {"service", service}, {"is_folder", 0}, {"visit", 2}, {"max_download", 0},
                               {"expire_at", QJsonValue()}};
        content->addEntry(email, fakecloud::ContentService::kStarredShare,
                          QJsonObject{{"created_at", "2024-01-01T00:00:00.000000Z"},
                                      {"updated_at", "2024-01-01T00:00:00.000000Z"},
                                      {"share_file", link}});
    }

    void open()
    {
        // The own list and the starred list load separately, so the wait holds until both have
        // left Loading, whether each ended with data, empty or a failure; the events processed
        // afterwards let the views settle.
        screen = new CLXShareViewController(nullptr, &window);
        screen->setGeometry(0, 0, 1000, 700);
        screen->show();
        host->raise();
        ASSERT_TRUE(waitUntil([this] {
            return screen->loadShareEnum() != CLXShareViewController::Loading
                   && screen->loadCollectionShareEnum() != CLXShareViewController::Loading;
        }));
        QCoreApplication::processEvents();
    }

    QStringList names()
    {
        // Display names in the screen's current order, used to compare sort orders.
        QStringList out;
        for (const auto& m : screen->currentList())
            out << m->displayName();
        return out;
    }

    CLXShareRightTableCellView* cell(int row)
    {
        // Laying out the rows first lets cellAt find a view; the poll still allows for a late
        // cell, and on timeout the EXPECT records a failure and returns null, so callers ASSERT
        // where they need a cell.
        screen->rightTableView()->layoutRowViews();
        CLXShareRightTableCellView* c = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (c = screen->cellAt(row)) != nullptr; }));
        return c;
    }

    static void click(QWidget* w)
    {
        // Events are processed after the click so that the work it queued has run before the test
        // checks the screen.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }

    // Answers the screen's two-button alert once it shows.
    void answerAlert(bool ok)
    {
        // Must be called before the action that raises the alert. The zero-delay timer fires from
        // inside whatever event loop that action runs, then polls for either the small or the big
        // variant, records its title and clicks OK or Cancel. If neither shows, it clicks nothing
        // and alertTitle keeps its old value.
        EXPECT_TRUE(waitUntil([this] { return host->isIdle(); }));
        QTimer::singleShot(0, screen, [this, ok] {
            CLXAlertViewController* alert = screen->alertViewController();
            if (!waitUntil([&] { return alert->promptAlertView4->isVisible() || alert->promptBigAlertView4->isVisible(); }))
                return;
            const bool big = alert->promptBigAlertView4->isVisible();
            alertTitle = (big ? alert->promptBigAlertTitle4 : alert->promptAlertTitle4)->text();
            auto* button = ok ? (big ? alert->promptBigAlertOKBtn4 : alert->promptAlertOKBtn4)
                              : (big ? alert->promptBigAlertCancelBtn4 : alert->promptAlertCancelBtn4);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
    }

    // Opens the row's more menu and chooses the entry of that action.
    void chooseFromMenu(int row, FileActionType action)
    {
        // Calls menuItemClick directly with the first item whose action type matches; if no item
        // matches, FAIL marks the test failed.
        CLXShareRightTableCellView* c = cell(row);
        ASSERT_TRUE(c);
        c->more();
        ASSERT_TRUE(screen->moreMenu());
        for (CLXMoreItem* item : screen->moreMenu()->items()) {
            if (item->actionType() == int(action)) {
                screen->menuItemClick(item);
                return;
            }
        }
        FAIL() << "no entry " << int(action);
    }

    CLXShareViewController* screen = nullptr;
    // Counter that gives each starred link its own id.
    int starredCount = 0;
    // Title of the last alert answered by answerAlert.
    QString alertTitle;
};

TEST_F(ShareScreenTest, TabsShowLoadingEmptyAndFailurePagesAndRetry)
{
    signIn();
    // The starred list is refused until the test lets it through.
    auto refuse = std::make_shared<std::atomic<bool>>(true);
    fakecloud::ContentService* service = content.get();
    const std::string user = email;
    // Replaces the starred-list route. The flag is shared and atomic because the handler runs on
    // the server thread while the test flips it. While refused, the route answers 403; otherwise
    // it returns the starred entries stored so far under "data".
    cloud.route("GET", "/account/api/share_favorite/list", [refuse, service, user](const httplib::Request&, httplib::Response& res) {
        if (*refuse) {
            res.status = 403;
            res.set_content(R"({"message":"Forbidden"})", "application/json");
            return;
        }
        QJsonArray data;
        for (const auto& entry : service->entries(user, fakecloud::ContentService::kStarredShare))
            data.append(entry);
        res.set_content(QJsonDocument(QJsonObject{{"data", data}}).toJson().toStdString(), "application/json");
    });
    // Before any load has finished, detail is Loading and the own tab is selected.
    screen = new CLXShareViewController(nullptr, &window);
    screen->setGeometry(0, 0, 1000, 700);
    EXPECT_EQ(screen->detail(), Detail::Loading);
    EXPECT_TRUE(screen->myShareBtn()->isSelect());
    open();
    // Own links: none yet.
    EXPECT_EQ(screen->detail(), Detail::NoData);
    EXPECT_EQ(screen->noDataText()->shownText(), t("NOData_Share"));
    // An empty own list leaves the tool bar with only button 6.
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6}));
    // Starred: the first page failed; retry lists what is there now.
    starred("Team photos", "google");
    click(screen->myCollectionBtn());
    EXPECT_FALSE(screen->myShareBtn()->isSelect());
    EXPECT_EQ(screen->detail(), Detail::NoData);
    // A failed page shows the failure text followed by the retry text, and it hides the visits
    // sort arrow.
    EXPECT_EQ(screen->noDataText()->shownText(), t("NOData_Failed") + " " + t("NOData_Failed_Retry"));
    EXPECT_FALSE(screen->tableHeaderView()->visitsArrow()->isVisible());
    *refuse = false;
    // Passing the retry text to textView acts like clicking the retry link: detail goes back to
    // Loading at once, then reaches List once the now-allowed request returns.
    screen->textView(screen->noDataText(), t("NOData_Failed_Retry"), 0);
    EXPECT_EQ(screen->detail(), Detail::Loading);
    ASSERT_TRUE(waitUntil([&] { return screen->detail() == Detail::List; }));
    ASSERT_EQ(screen->currentList().size(), 1);
    CLXShareRightTableCellView* c = cell(0);
    EXPECT_EQ(c->name()->text(), "Team photos");
    // The provider table's name of the service word.
    EXPECT_EQ(c->cloudName()->text(), "Google Drive");
    // Starred rows show no visit count.
    EXPECT_FALSE(c->visitNumber()->isVisible());
    // Back to the own tab: the empty page again.
    click(screen->myShareBtn());
    EXPECT_EQ(screen->detail(), Detail::NoData);
}

TEST_F(ShareScreenTest, CheckBoxesDriveTheHeaderBoxAndTheToolBar)
{
    signIn();
    own("/a.txt");
    own("/b.txt", 0, 10);
    own("/c.txt");
    starred("Recipes.pdf", "onedrive");
    open();
    ASSERT_EQ(screen->detail(), Detail::List);
    ASSERT_EQ(screen->currentList().size(), 3);
    CLXCheckButton* header = screen->tableHeaderView()->checkBtn();
    // Each step clicks one row's box, then checks the header state and the tool bar. Tracing three
    // rows: row 0 makes 1 of 3 checked (-1), row 1 makes 2 (-1), row 2 makes all 3 (1), and row 1
    // again drops back to 2 (-1); the tool bar is {6, 18} while any row is checked.
    const struct {
        int row;
        int header;
        QList<int> tools;
    } steps[] = {{0, -1, {6, 18}}, {1, -1, {6, 18}}, {2, 1, {6, 18}}, {1, -1, {6, 18}}};
    for (const auto& s : steps) {
        click(cell(s.row)->checkBtn());
        EXPECT_EQ(header->state(), s.header) << s.row;
        EXPECT_EQ(screen->toolBarButtons(), s.tools) << s.row;
    }
    // The mixed box checks every row; clicked again it clears them.
    click(header);
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6, 18}));
    for (const auto& m : screen->currentList())
        EXPECT_EQ(m->checkState(), 1);
    click(header);
    EXPECT_EQ(header->state(), 0);
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6}));
    // A row of the own list: its limit as downloads of limit; starred rows remove with 22.
    EXPECT_EQ(cell(1)->downLoadNumber()->text(), "0/10");
    EXPECT_EQ(cell(0)->cloudName()->text(), "My Dropbox");
    // The starred tab's tool bar adds 22 for a checked row instead of 18.
    click(screen->myCollectionBtn());
    click(cell(0)->checkBtn());
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6, 22}));
    // A refresh recomputes the tool bar from the new rows.
    screen->reload(CLXActionSender::selection());
    ASSERT_TRUE(waitUntil([&] { return screen->detail() == Detail::List; }));
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6}));
}

TEST_F(ShareScreenTest, TheNameArrowFlipsTheSort)
{
    signIn();
    own("/b.txt");
    own("/C.txt");
    own("/a.txt");
    open();
    CLXArrowButton* arrow = screen->tableHeaderView()->nameArrow();
    // The name arrow starts highlighted; the first click turns the highlight off and sets an
    // order.
    EXPECT_TRUE(arrow->isHightLight());
    click(arrow);
    EXPECT_FALSE(arrow->isHightLight());
    const QStringList first = names();
    click(arrow);
    QStringList second = names();
    // The second click must give exactly the reverse of the first order.
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(first, second);
    // Case-sensitive: capitals first when ascending.
    QStringList ascending = arrow->isAscending() ? names() : second;
    EXPECT_EQ(ascending, QStringList({"C", "a", "b"}));
}

TEST_F(ShareScreenTest, TheMoreMenuCopiesTheLinkAndItsSettingsEditTheRow)
{
    signIn();
    own("/m.txt");
    starred("Other.pdf", "box");
    open();
    CLXShareRightTableCellView* c = cell(0);
    c->more();
    ASSERT_TRUE(screen->moreMenu());
    // An own row's menu holds 18, 8 and 20 in that order.
    EXPECT_EQ(screen->moreMenu()->entries(), QList<int>({18, 8, 20}));
    c->more(); // a second click while it is open changes nothing
    EXPECT_EQ(screen->moreMenu()->entries(), QList<int>({18, 8, 20}));
    // The menu is closed before chooseFromMenu opens it again.
    screen->removeMoreMenuViewAnimation();
    chooseFromMenu(0, FileActionType::CopyLink);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://s.test/s/m.txt");
    // Choosing an entry closes the menu.
    EXPECT_FALSE(screen->moreMenu());
    // Settings with every alert host busy: nothing opens.
    const CLXDriveModelPtr row = screen->currentList().front();
    auto* busy = new QWidget(host);
    chooseFromMenu(0, FileActionType::Detail);
    EXPECT_FALSE(screen->shareAlertView()->isOpen());
    delete busy;
    // Settings: the dialog on the row's own model; Save changes it in place.
    chooseFromMenu(0, FileActionType::Detail);
    CLXShareAlertViewController* dialog = screen->shareAlertView();
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_TRUE(dialog->isEdit());
    // The dialog holds the same model pointer as the row, so the saved limit shows up on row
    // without a reload.
    EXPECT_EQ(dialog->driveModel(), row);
    dialog->shareSetting();
    dialog->pullDownShareParameter(dialog->settingDownLoadTimesPullDownBtn());
    for (auto* r : dialog->shareParamterchooseView()->rows()) {
        // The entry whose title matches this text sets the limit the wait below expects, 10
        // downloads.
        if (r->paramterItem()->title == t("ShareSetting_Modify_downloadCount_2"))
            dialog->chooseSearchParameter(r->paramterItem().get());
    }
    dialog->clickOk();
    ASSERT_TRUE(waitUntil([&] { return row->maxDownload() == 10; }));
    // The dialog is unloaded before the starred menu is checked.
    dialog->unloadAlertView();
    // Starred rows: remove and copy.
    click(screen->myCollectionBtn());
    cell(0)->more();
    // A starred row's menu holds only 22 and 20.
    EXPECT_EQ(screen->moreMenu()->entries(), QList<int>({22, 20}));
    screen->removeMoreMenuViewAnimation();
}

TEST_F(ShareScreenTest, RemovingOneFromItsMenuAndAllCheckedWithTheirBanners)
{
    signIn();
    own("/one.txt");
    own("/two.txt");
    own("/three.txt");
    own("/four.txt");
    open();
    ASSERT_EQ(screen->currentList().size(), 4);
    // One from its menu: confirmed, one DELETE, the row leaves.
    answerAlert(true);
    chooseFromMenu(0, FileActionType::CancelLink);
    EXPECT_EQ(alertTitle, t("CWTitle_CancelShare"));
    ASSERT_EQ(screen->deleteProptViewDic().size(), 1);
    // QPointer because the banner may be deleted once its removal ends; the later text checks are
    // skipped if it is already gone.
    QPointer<CLXPromptView> prompt = screen->deleteProptViewDic().first();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->textString(), t("MainTopTips_cancleTips"));
    ASSERT_TRUE(waitUntil([&] { return screen->currentList().size() == 3; }));
    // The single removal leaves three records in the fake service.
    EXPECT_EQ(content->entries(email, fakecloud::ContentService::kShare).size(), 3u);
    if (prompt) {
        EXPECT_EQ(prompt->textString(), t("MainTopTips_cancleLinkSuccessed"));
        EXPECT_EQ(prompt->promptEnum(), 0);
    }
    // The rest checked and removed from the tool bar: each count shown in turn.
    QStringList shown;
    NotificationObservers watch;
    // Collects every live banner's text each time a removal succeeds, so the progress count can be
    // checked step by step.
    watch.add(CloudHubNotification::DeleteShareSuccessed, [&](const Notification&) {
        for (const auto& p : screen->deleteProptViewDic())
            if (p)
                shown << p->textString();
    });
    // The header is clear here, so one click checks the three remaining rows.
    click(screen->tableHeaderView()->checkBtn());
    answerAlert(true);
    screen->cancelShareLink(CLXActionSender::selection());
    // Removing several rows uses a different alert title from removing one.
    EXPECT_EQ(alertTitle, t("CWTitle_CancelShare1"));
    ASSERT_TRUE(waitUntil([&] { return screen->detail() == Detail::NoData; }));
    EXPECT_EQ(screen->noDataText()->shownText(), t("NOData_Share"));
    const auto sent = cloud.requestsTo(kDelete);
    // The single removal plus the three bulk ones make four DELETE requests.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "DELETE"; }), 4);
    const QString format = t("MainTopTips_cancleLinkProgressTips");
    // With three rows removed together, the banner reads 1 of 3, then 2 of 3, then 3 of 3.
    EXPECT_EQ(shown, QStringList({CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {1, 3}),
                                  CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {2, 3}),
                                  CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {3, 3})}));
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6}));
    // Banners leave the dictionary once their removals end.
    ASSERT_TRUE(waitUntil([&] { return screen->deleteProptViewDic().isEmpty(); }));
    // Nothing checked: the tool bar's removal starts nothing.
    screen->cancelShareLink(CLXActionSender::selection());
    // With nothing checked, cancelShareLink schedules no removal.
    EXPECT_EQ(screen->pendingRemovals(), 0);
}

TEST_F(ShareScreenTest, ARefusedRemovalKeepsItsRowAndEndsWithTheCount)
{
    signIn();
    own("/x.txt");
    const std::string refused = own("/y.txt");
    own("/z.txt");
    open();
    // Only the first DELETE for this record fails with 500; the other two removals go through.
    cloud.injectFault("DELETE", "/account/api/share_file/" + refused, {.status = 500, .body = "{}", .contentType = "application/json", .count = 1});
    click(screen->tableHeaderView()->checkBtn());
    answerAlert(true);
    screen->cancelShareLink(CLXActionSender::selection());
    ASSERT_EQ(screen->deleteProptViewDic().size(), 1);
    QPointer<CLXPromptView> prompt = screen->deleteProptViewDic().first();
    // The batch ends with no pending removals and one row left, the refused one.
    ASSERT_TRUE(waitUntil([&] { return screen->pendingRemovals() == 0 && screen->currentList().size() == 1; }));
    EXPECT_EQ(screen->currentList().front()->historyID().toStdString(), refused);
    if (prompt) {
        // The banner's last count is 2 of 3: the refused removal never advanced it.
        EXPECT_EQ(prompt->textString(), CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {2, 3}));
        EXPECT_EQ(prompt->promptEnum(), 0);
    }
    // The row that stayed is still checked: the tool bar keeps its removal.
    EXPECT_EQ(screen->toolBarButtons(), QList<int>({6, 18}));
}

TEST_F(ShareScreenTest, RemovalsOfTwelveAndOneHundredTwelveNeverCross)
{
    signIn();
    // The ids 12 and 112 end with the same digits, and the test checks that each banner receives
    // only its own replies.
    own("/twelve.txt", 12);
    own("/seven.txt", 7);
    own("/hundred.txt", 112);
    open();
    // 112 answers late, so its banner is still up when 12's reply comes.
    cloud.injectFault("DELETE", "/account/api/share_file/112",
                      {.status = 200, .body = {}, .contentType = "application/json", .count = 1,
                       .delay = std::chrono::milliseconds(3000), .dropMidBody = false, .closeWithoutReply = false,
                       .passThrough = true});
    int row112 = -1;
    // The row of 112 is looked up by id because the sorted order need not match the seeding order.
    for (int i = 0; i < screen->currentList().size(); ++i)
        if (screen->currentList()[i]->historyID() == "112")
            row112 = i;
    answerAlert(true);
    chooseFromMenu(row112, FileActionType::CancelLink);
    // The single removal's banner is stored under the row's id.
    QPointer<CLXPromptView> lone = screen->deleteProptViewDic().value("112");
    for (int i = 0; i < screen->currentList().size(); ++i) {
        if (screen->currentList()[i]->historyID() != "112")
            click(cell(i)->checkBtn());
    }
    answerAlert(true);
    screen->cancelShareLink(CLXActionSender::selection());
    ASSERT_EQ(screen->deleteProptViewDic().size(), 2);
    QPointer<CLXPromptView> pair;
    // The batch banner is the one not keyed "112".
    for (auto it = screen->deleteProptViewDic().begin(); it != screen->deleteProptViewDic().end(); ++it)
        if (it.key() != "112")
            pair = it.value();
    ASSERT_TRUE(lone && pair);
    QStringList loneTexts, pairTexts;
    NotificationObservers watch;
    watch.add(CloudHubNotification::DeleteShareSuccessed, [&](const Notification&) {
        if (lone)
            loneTexts << lone->textString();
        if (pair)
            pairTexts << pair->textString();
    });
    ASSERT_TRUE(waitUntil([&] { return screen->currentList().isEmpty() && screen->pendingRemovals() == 0; }));
    // The pair's banner counted its own two; the lone one only said it was done at the end.
    EXPECT_EQ(pairTexts.last(), CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {2, 2}));
    EXPECT_TRUE(pairTexts.contains(CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {1, 2})));
    EXPECT_EQ(loneTexts.last(), t("MainTopTips_cancleLinkSuccessed"));
    // The single banner never showed the batch's count; it ended with the success text once 112's
    // delayed reply came back.
    EXPECT_FALSE(loneTexts.contains(CLXBaseViewController::formatText("MainTopTips_cancleLinkProgressTips", {1, 2})));
}

} // namespace
