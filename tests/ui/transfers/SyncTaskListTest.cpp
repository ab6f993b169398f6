// The task list against a signed-in hub and the emulator's task routes and socket:
// replies merge by id, tabs and their empty and loading states, server progress
// pushed over the socket (also after the connection dropped or was slow to open),
// and the row actions as they reach the task service.

#include "ui/UiTestSupport.h"
#include "support/TaskSocketTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/account/WebSocketUtility.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "emulator/Emulator.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXOfflineTaskManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCirclLoadingView.h"
#include "ui/controls/CLXLineView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/transfers/CLXAnimateProgressBar.h"
#include "ui/transfers/CLXSyncFailedItemsPopViewtroller.h"
#include "ui/transfers/CLXSyncTransferViewController.h"
#include "ui/transfers/SyncTaskListModel.h"
#include "ui/transfers/SyncTaskText.h"
#include "core/StringHelper.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWebSocket>

namespace {


// Joins the rows' first ids with commas in list order, so each comparison checks the order as well
// as the members.
QString ids(const OfflineTaskEntityList& list)
{
    QStringList out;
    for (const auto& e : list)
        out << e->firstID;
    return out.join(',');
}

// A local-channel row whose two ids are the same, so the list can find it by either id.
std::shared_ptr<CLXOfflineTaskEntity> localEntity(const QString& id)
{
    auto e = std::make_shared<CLXOfflineTaskEntity>();
    e->firstID = id;
    e->secondID = id;
    e->channel = SyncChannel::Local;
    e->taskName = "Local " + id;
    return e;
}

// The editor as the list opens it; it records each opening.
struct FakeEditor : CLXSyncTaskEditor {
    // Statics because the list builds and owns each editor through the factory. The record of
    // openings survives the editor itself, and SetUp clears it.
    static inline QList<std::pair<QWidget*, QVariantMap>> openings;
    // Incremented by the factory lambda in SetUp, not by the struct, so it counts how many editors
    // the list asked for.
    static inline int made = 0;
    void showSyncModeAlertViewWithSuperView(QWidget* superView, const QVariantMap& dic) override
    {
        openings.append({superView, dic});
    }
};

class SyncTaskListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CloudServices::registerAll(); }

    void SetUp() override
    {
        // The emulator starts and the base URL points at it before sign-in, so the hub's requests
        // reach the emulator.
        ASSERT_TRUE(emulator.start());
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        emulator.account().addUser("tia@example.com", "secret-pw");
        ASSERT_TRUE(uitest::signInThroughHub("tia@example.com", "secret-pw"));

        FakeEditor::openings.clear();
        FakeEditor::made = 0;
        // The list's edit action then builds a FakeEditor. TearDown resets the factory to empty so
        // later suites get the real editor.
        CLXSyncTransferViewController::setEditorFactory([](QWidget*) {
            ++FakeEditor::made;
            return std::make_unique<FakeEditor>();
        });
        window.widget()->resize(420, 700);
        list = new CLXSyncTransferViewController(nullptr, window.widget());
        list->setGeometry(0, 0, 380, 700);
        // One model tester per tab in fatal mode, so any break of the item model rules during a
        // test aborts it at once.
        for (int tab = 0; tab < 3; ++tab)
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                list->model(tab), QAbstractItemModelTester::FailureReportingMode::Fatal));
        ASSERT_TRUE(window.show());
    }
    void TearDown() override
    {
        // The testers go before the list whose models they watch. The rest undoes SetUp roughly in
        // reverse: connection, timer source, sign-in, emulator, base URL.
        testers.clear();
        delete list.data();
        CLXSyncTransferViewController::setEditorFactory({});
        if (auto session = CLXCloudManager::singleton().driveManager())
            session->closeConnectOfflineTask();
        // Removes any ManualTimers that holdReopensAndShowARun installed.
        WebSocketUtility::instance().setTimerSource(nullptr);
        CLXCloudManager::singleton().logoutAccount();
        emulator.stop();
        Endpoints::setOverrideBase({});
    }

    // Adds a scheduled task to the emulator with a fixed execute time and one-way sync type, and
    // returns its id.
    std::string schedule(const QString& name, const QString& channel = "fast", const QString& frequency = "week")
    {
        return emulator.tasks().addSchedule(QJsonObject{{"name", name},
                                                        {"channel", channel},
                                                        {"frequency", frequency},
                                                        {"execute_time", "2026-12-14T08:00:00Z"},
                                                        {"sync_Type", "0"}});
    }
    // Requests that reached the emulator (faults included) whose path ends in /last.
    int calls(const std::string& method, const std::string& last)
    {
        int n = 0;
        // Every recorded request under /task/ is scanned, including ones a fault answered.
        for (const auto& request : emulator.cloud().requestsTo(".*/task/.*")) {
            const std::string tail = "/" + last;
            // The size check keeps compare inside the path. For example, last = "running" matches
            // any task path that ends in /running.
            n += request.method == method && request.path.size() >= tail.size()
                    && request.path.compare(request.path.size() - tail.size(), tail.size(), tail) == 0
                ? 1
                : 0;
        }
        return n;
    }
    void showTab(int tab)
    {
        // Tab indices follow this order: 0 waiting tasks, 1 running, 2 completed.
        CLXSelectedButton* tabs[] = {list->syncTaskBtn, list->syncListBtn, list->syncCompleteBtn};
        QTest::mouseClick(tabs[tab], Qt::LeftButton, {}, tabs[tab]->rect().center());
    }
    // Loads the current tab and waits for the reply.
    void load()
    {
        list->loadSyncData();
        // All three flags must be clear, so the wait also covers a load of another tab that is
        // still out.
        ASSERT_TRUE(waitFor([&] { return !list->isLoadTask() && !list->isLoadList() && !list->isLoadcomplete(); }));
    }
    template <class Cell>
    Cell* cell(int tab, const std::shared_ptr<CLXOfflineTaskEntity>& entity)
    {
        Cell* found = nullptr;
        const auto& rows = list->list(tab);
        const auto at = std::find(rows.begin(), rows.end(), entity);
        // Scrolling the row into view lets the table make its view. When the entity is not in the
        // list nothing scrolls, the wait times out, the EXPECT fails and null is returned.
        if (at != rows.end())
            list->table(tab)->scrollTo(list->model(tab)->index(int(at - rows.begin()), 0));
        EXPECT_TRUE(waitFor([&] {
            list->table(tab)->layoutRowViews();
            found = qobject_cast<Cell*>(list->cellFor(tab, entity.get()));
            return found != nullptr;
        }));
        return found;
    }
    // The content frame in design units, the same units the expected rectangles use.
    QRectF contentFrame() { return DesignGeometry::designFrame(list->contentBox); }
    // The task socket's reopens wait for the test; the list shows one run, announced
    // to the task server over an open connection.
    std::shared_ptr<tasktest::ManualTimers> holdReopensAndShowARun(const std::string& run)
    {
        // The timers are installed before the tab opens, so any reopen the socket arms from then
        // on waits in pending until the test fires it.
        auto timers = std::make_shared<tasktest::ManualTimers>();
        WebSocketUtility::instance().setTimerSource(timers);
        showTab(1);
        EXPECT_TRUE(waitFor([&] { return list->syncListAryM().size() == 1; }));
        EXPECT_TRUE(waitFor([&] { return subscriptions(run) == 1; }));
        return timers;
    }
    int subscriptions(const std::string& run)
    {
        // Counts announcements of the id, so an id announced again after a reconnect gives 2.
        return int(emulator.taskSocket().subscribedIds().count(QString::fromStdString(run)));
    }
    // What the main page does when it hides the list.
    void hideList()
    {
        if (auto session = CLXCloudManager::singleton().driveManager())
            session->closeConnectOfflineTask();
    }

    fakecloud::Emulator emulator;
    uitest::Window window{{420, 700}};
    QPointer<CLXSyncTransferViewController> list;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Scheduled replies replace the rows, running replies keep known rows and put new server rows
// reversed on top, and completed replies append new rows.
TEST_F(SyncTaskListTest, RepliesMergeByIdKeepingLocalAndRunningRows)
{
    const std::string a = schedule("A"), b = schedule("B");
    load();
    EXPECT_EQ(ids(list->syncTaskAryM()), QString::fromStdString(a + "," + b));
    const auto oldA = list->syncTaskAryM()[0];
    load();  // scheduled rows are the reply's new entities, in server order
    EXPECT_EQ(ids(list->syncTaskAryM()), QString::fromStdString(a + "," + b));
    // Same ids but a different first pointer: the waiting tab does not reuse entities.
    EXPECT_NE(list->syncTaskAryM()[0], oldA);

    // Running: a local row survives every reply; new server rows stand reversed on top.
    const auto local = localEntity("LOCAL1");
    list->addNewLocalSyncTask(local);
    const std::string r1 = emulator.tasks().startRun(a), r2 = emulator.tasks().startRun(b);
    showTab(1);
    ASSERT_TRUE(waitFor([&] { return !list->isLoadList(); }));
    EXPECT_EQ(ids(list->syncListAryM()), QString::fromStdString(r2 + "," + r1) + ",LOCAL1");
    // A newly listed server run starts in the analysing text until progress arrives.
    EXPECT_EQ(list->syncListAryM()[0]->progressStr, LocalizedText("SyncFilesControl_Analysising"));
    // Each new server run is announced to the task server; the local one never.
    ASSERT_TRUE(waitFor([&] { return emulator.taskSocket().subscribedIds().size() >= 2; }));
    EXPECT_TRUE(emulator.taskSocket().subscribedIds().contains(QString::fromStdString(r1)));
    EXPECT_FALSE(emulator.taskSocket().subscribedIds().contains("LOCAL1"));

    const auto keptR1 = list->syncListAryM()[1];
    // The progress is set by hand only so the next reply can show that a known row keeps its
    // entity and state.
    keptR1->progress = 42;
    // r2 has finished, so the next running reply no longer has it.
    emulator.tasks().updateRun(r2, QJsonObject{{"status", "success"}});
    load();
    EXPECT_EQ(ids(list->syncListAryM()), QString::fromStdString(r1) + ",LOCAL1");
    EXPECT_EQ(list->syncListAryM()[0], keptR1);
    EXPECT_EQ(list->syncListAryM()[0]->progress, 42);

    // Completed: new rows appended in server order, known ones kept in place.
    emulator.tasks().updateRun(r1, QJsonObject{{"status", "success"}});
    showTab(2);
    ASSERT_TRUE(waitFor([&] { return !list->isLoadcomplete(); }));
    EXPECT_EQ(ids(list->syncCompleteAryM()), QString::fromStdString(r1 + "," + r2));
    const auto keptFirst = list->syncCompleteAryM()[0];
    const std::string r3 = emulator.tasks().startRun(a);
    emulator.tasks().updateRun(r3, QJsonObject{{"status", "failed"}});
    load();
    EXPECT_EQ(ids(list->syncCompleteAryM()), QString::fromStdString(r1 + "," + r2 + "," + r3));
    EXPECT_EQ(list->syncCompleteAryM()[0], keptFirst);
    // The completed tab shows its own scroll view and the bottom bar.
    EXPECT_EQ(list->contentBoxView(), list->scrollView(2));
    EXPECT_TRUE(list->bottomView->isVisible());
}

TEST_F(SyncTaskListTest, TabsAskAgainOnlyWhenNothingIsOutstanding)
{
    // The running request is held for 400 ms, long enough for the three tab clicks to land while
    // it is still out.
    emulator.cloud().injectFault("GET", ".*/task/running", fakecloud::Fault{200, R"({"data": []})", "application/json",
                                                                         1, std::chrono::milliseconds(400)});
    showTab(1);
    showTab(0);
    showTab(1);  // the first request is still out: no second
    EXPECT_TRUE(list->isLoadList());
    ASSERT_TRUE(waitFor([&] { return !list->isLoadList(); }));
    EXPECT_EQ(calls("GET", "running"), 1);
    list->loadSyncData();  // always asks
    ASSERT_TRUE(waitFor([&] { return !list->isLoadList(); }));
    EXPECT_EQ(calls("GET", "running"), 2);
    // The running tab stays selected and the underline sits under its button.
    EXPECT_EQ(list->syncType(), 1);
    EXPECT_EQ(list->moveLineView->x(), list->syncListBtn->x());
}

TEST_F(SyncTaskListTest, EmptyLoadingAndFailedStates)
{
    // H is the background's height; every expected frame is measured from it.
    const qreal H = list->bgView->height();
    // An empty tab shows the full loading state until its reply, then its empty image.
    const struct {
        int tab;
        const char* image;
    } cases[] = {{0, "nodata_nosync"}, {1, "nodata_syncing"}, {2, "nodata_nosync"}};
    CLXSelectedButton* tabs[] = {list->syncTaskBtn, list->syncListBtn, list->syncCompleteBtn};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        list->switchView(tabs[c.tab]);
        // Right after switching, the empty tab shows the full loading view in place of its
        // content.
        EXPECT_EQ(list->nodataContent(), list->loadingBgView);
        ASSERT_TRUE(waitFor([&] { return list->nodataContent() == list->noDataView; }));
        EXPECT_EQ(list->noDataImageName, c.image);
        const qreal B = list->bottomView->height();
        // The completed tab's content starts 40 lower and also loses the bottom bar's height. The
        // other tabs start at 0. All tabs are 60 shorter than the background.
        EXPECT_EQ(contentFrame(), c.tab == 2 ? QRectF(5, 40, 370, H - 60 - B) : QRectF(5, 0, 370, H - 60));
    }

    // A list with rows reloads with the small indicator over the shifted list.
    schedule("Weekly");
    showTab(0);
    ASSERT_TRUE(waitFor([&] { return list->syncTaskAryM().size() == 1 && !list->isLoadTask(); }));
    // The reload of the waiting tab fails with a 500, so the rows already shown must stay.
    emulator.cloud().injectFault("GET", ".*/task/waiting", fakecloud::Fault{500, "{}"});
    list->loadSyncData();
    // While a tab that has rows reloads, the content moves up 40 under the small spinner.
    EXPECT_EQ(contentFrame(), QRectF(5, -40, 370, H - 60));
    EXPECT_TRUE(list->circleLoadingView->isVisible());
    ASSERT_TRUE(waitFor([&] { return !list->isLoadTask(); }));
    // A failed load shows nothing new and keeps the rows.
    EXPECT_FALSE(list->circleLoadingView->isVisible());
    EXPECT_EQ(list->syncTaskAryM().size(), 1u);
    EXPECT_EQ(list->nodataContent(), nullptr);
    EXPECT_EQ(contentFrame(), QRectF(5, 0, 370, H - 60));
}

TEST_F(SyncTaskListTest, EmptyStateLinkOpensTheEditor)
{
    int opened = 0;
    list->setShowSyncAlertView([&] { ++opened; });
    // textView returns true for both texts, but only the localized create link calls the callback,
    // so opened ends at 1.
    EXPECT_TRUE(list->textView(list->noDataSubTextView, LocalizedText("NoData_SyncCreate"), 0));
    EXPECT_TRUE(list->textView(list->noDataSubTextView, "elsewhere", 0));
    EXPECT_EQ(opened, 1);
}

TEST_F(SyncTaskListTest, ProgressPushedOverTheSocketMovesTheRunningRow)
{
    // The two runs use different channels, default and fast, so the pushed progress is checked on
    // both.
    const std::string run = emulator.tasks().startRun(schedule("Pushed", "default"));
    const std::string other = emulator.tasks().startRun(schedule("Broken", "fast"));
    showTab(1);
    ASSERT_TRUE(waitFor([&] { return list->syncListAryM().size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return emulator.taskSocket().subscribedIds().size() >= 2; }));
    std::shared_ptr<CLXOfflineTaskEntity> entity;
    for (const auto& row : list->syncListAryM())
        entity = row->firstID == QString::fromStdString(run) ? row : entity;
    ASSERT_TRUE(entity);
    auto& socket = emulator.taskSocket();
    const auto push = [&](qint64 current, qint64 size, qint64 count, qint64 done, qint64 failed) {
        // code is sent as JSON null, which the steps treat as no error.
        socket.pushProgress(QJsonObject{{"id", QString::fromStdString(run)}, {"current_size", current}, {"size", size},
                                        {"count", count}, {"current_count", done}, {"files_count", failed},
                                        {"code", QJsonValue()}});
    };
    const QString tips2 = LocalizedText("SyncControl_TransferTips2"), tips4 = LocalizedText("SyncControl_TransferTips4");
    // The percentage is current over size: 300, 600 and 900 of 1200 give 25, 50 and 75. The
    // sentence depends on the counts: nothing done, some done, or some failed, with the two tip
    // texts.
    const struct {
        qint64 current, size, count, done, failed;
        int percent;
        QString sentence;
    } steps[] = {
        {300, 1200, 1, 0, 0, 25, SyncTaskText::formatKey("SyncControl_TransferingTips", {0, 1})},
        {600, 1200, 2, 1, 0, 50, SyncTaskText::formatKey("SyncControl_TransferingTips1", {1, 2})},
        {900, 1200, 2, 2, 1, 75,
         SyncTaskText::formatKey("SyncControl_TransferingFailedTips1", {2, 2, 1, tips2, 1, tips4})},
    };
    for (const auto& step : steps) {
        push(step.current, step.size, step.count, step.done, step.failed);
        ASSERT_TRUE(waitFor([&] { return int(entity->progress) == step.percent; }));
        EXPECT_EQ(entity->progressStr, QString::number(step.percent));
        EXPECT_EQ(entity->countProgressStr, step.sentence);
        EXPECT_FALSE(entity->isAnalyzing);
        // The row view is looked up again on each step, and its text is awaited because the view
        // may be refreshed after the entity.
        auto* row = cell<SyncListCellView>(1, entity);
        ASSERT_TRUE(row);
        ASSERT_TRUE(waitFor([&] { return row->countProgressStr->text() == step.sentence; }));
        EXPECT_EQ(row->progressBar->progress(), step.percent);
    }
    // Size 0 changes nothing; a later message for the other run shows it was read.
    push(0, 0, 2, 2, 0);
    socket.pushText("{}");
    std::shared_ptr<CLXOfflineTaskEntity> broken;
    for (const auto& row : list->syncListAryM())
        broken = row->firstID == QString::fromStdString(other) ? row : broken;
    socket.pushProgress(QJsonObject{{"id", QString::fromStdString(other)}, {"current_size", 1}, {"size", 10},
                                    {"count", 1}, {"current_count", 0}, {"files_count", 0}});
    ASSERT_TRUE(waitFor([&] { return int(broken->progress) == 10; }));
    EXPECT_EQ(int(entity->progress), 75);
    EXPECT_EQ(entity->countProgressStr, steps[2].sentence);

    push(1200, 1200, 2, 2, 1);  // done: out of the running list, not into completed
    ASSERT_TRUE(waitFor([&] { return list->syncListAryM().size() == 1; }));
    EXPECT_TRUE(entity->countProgressStr.isEmpty());
    EXPECT_TRUE(list->syncCompleteAryM().empty());

    // An error code alone ends the other run. With both runs gone, the running tab shows its empty
    // view.
    socket.pushProgress(QJsonObject{{"id", QString::fromStdString(other)}, {"code", "task.upload.error"}});
    ASSERT_TRUE(waitFor([&] { return list->syncListAryM().empty(); }));
    EXPECT_EQ(list->nodataContent(), list->noDataView);
    EXPECT_EQ(list->noDataImageName, "nodata_syncing");
}

TEST_F(SyncTaskListTest, ProgressReachesTheListAgainAfterADropWhileItWasHidden)
{
    const std::string run = emulator.tasks().startRun(schedule("Pushed"));
    const auto timers = holdReopensAndShowARun(run);
    const auto entity = list->syncListAryM()[0];

    // The connection drops and the list is hidden before the reopen's time comes.
    emulator.taskSocket().dropClients();
    // After the drop, the socket arms a reopen, which the manual timers hold.
    ASSERT_TRUE(waitFor([&] { return !timers->pending.empty(); }));
    // Hiding closes the task connection before the held reopen fires.
    hideList();
    ASSERT_TRUE(timers->fireNext());

    // Shown again: the run is announced anew and its progress moves the row.
    load();
    // A second announcement of the same run shows it was sent again on the new connection.
    ASSERT_TRUE(waitFor([&] { return subscriptions(run) == 2; }));
    emulator.taskSocket().pushProgress(QJsonObject{{"id", QString::fromStdString(run)}, {"current_size", 600},
                                                   {"size", 1200}, {"count", 2}, {"current_count", 1},
                                                   {"files_count", 0}});
    ASSERT_TRUE(waitFor([&] { return int(entity->progress) == 50; }));
    EXPECT_FALSE(entity->isAnalyzing);
    // Exactly one client is open, so the fired reopen and the reload did not leave two
    // connections.
    EXPECT_EQ(emulator.taskSocket().openClients(), 1);
}

TEST_F(SyncTaskListTest, ANewRunKeepsTheConnectionBeingMadeAndIsAnnouncedOnItsOpening)
{
    const std::string first = emulator.tasks().startRun(schedule("First"));
    const auto timers = holdReopensAndShowARun(first);
    hideList();

    // A new run is listed while the task server is slow to answer the handshake.
    const std::string second = emulator.tasks().startRun(schedule("Second"));
    // Handshakes are held for 2 s, so the reload happens while the connection is still being made.
    emulator.taskSocket().delayHandshakes(std::chrono::seconds(2));
    load();
    ASSERT_EQ(list->syncListAryM().size(), 2u);
    // The socket that is still connecting. It must be the same object later, so the new run did
    // not start another connection.
    const QPointer<QWebSocket> connecting = WebSocketUtility::instance().getSocket();
    ASSERT_FALSE(connecting.isNull());
    // Either both runs are announced on the opening, or a reopen got armed, which the checks below
    // then catch.
    ASSERT_TRUE(waitFor([&] {
        return (subscriptions(first) == 2 && subscriptions(second) >= 1) || !timers->pending.empty();
    }));
    // No reopen was ever scheduled while the slow connection was being made.
    EXPECT_TRUE(timers->scheduled.empty());
    EXPECT_EQ(WebSocketUtility::instance().getSocket(), connecting.data());
    EXPECT_EQ(emulator.taskSocket().openClients(), 1);
}

TEST_F(SyncTaskListTest, AServerThatSendsOneTextAndDropsIsRetriedWithAGrowingPauseAndTheTextIsRead)
{
    using namespace std::chrono_literals;
    const std::string run = emulator.tasks().startRun(schedule("Greeted"));
    const auto timers = holdReopensAndShowARun(run);
    const auto entity = list->syncListAryM()[0];
    auto& socket = emulator.taskSocket();

    // From now on the task server answers each connection with the run's progress and
    // drops it.
    const int before = socket.handshakes();
    // Each new client gets this one progress text, and with the next line its connection is then
    // dropped.
    socket.greetEachClient(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", QString::fromStdString(run)}, {"current_size", 600}, {"size", 1200},
                                  {"count", 2}, {"current_count", 1}, {"files_count", 0}})
            .toJson(QJsonDocument::Compact)));
    socket.dropAfterHandshake(true);
    socket.dropClients();
    // Fires the reopens the socket arms within 10 s of manual time, and the handshake count bounds
    // how many attempts fit in that window.
    ASSERT_TRUE(timers->fireReopensWithin(10s));
    const int attempts = socket.handshakes() - before;
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 4);
    // The greeting text was read: 600 of 1200 is 50 percent.
    ASSERT_TRUE(waitFor([&] { return int(entity->progress) == 50; }));
    EXPECT_EQ(entity->countProgressStr, SyncTaskText::formatKey("SyncControl_TransferingTips1", {1, 2}));

    // A connection that stays up to its heartbeat starts the pause again from 0.
    socket.greetEachClient({});
    socket.dropAfterHandshake(false);
    // With greeting and dropping off, every held reopen is fired until none is left.
    while (timers->fireNext()) {
    }
    ASSERT_TRUE(waitFor([&] { return socket.openClients() == 1 && subscriptions(run) > 1; }));
    // A tick with the connection still up resets the reconnect pause to 0.
    timers->tick();
    EXPECT_EQ(WebSocketUtility::instance().reconnectDelay(), 0);
}

TEST_F(SyncTaskListTest, CancelAndDeleteReachTheService)
{
    // Of the two schedules only the once task gets a run, and only one row is expected in the
    // waiting tab.
    const std::string weekly = schedule("Weekly"), once = schedule("Once", "default", "once");
    const std::string run = emulator.tasks().startRun(once);
    load();
    ASSERT_EQ(list->syncTaskAryM().size(), 1u);
    const auto scheduled = list->syncTaskAryM()[0];
    auto* row = cell<SyncTaskCellView>(0, scheduled);
    ASSERT_TRUE(row);
    QTest::mouseClick(row->deleteTaskButton, Qt::LeftButton, {}, row->deleteTaskButton->rect().center());
    // The row leaves the list as soon as it is clicked, before the service answers.
    EXPECT_TRUE(list->syncTaskAryM().empty());
    // The DELETE goes to a path that ends in the weekly task's id.
    ASSERT_TRUE(waitFor([&] { return calls("DELETE", weekly) == 1; }));
    EXPECT_EQ(list->noDataImageName, "nodata_nosync");

    showTab(1);
    ASSERT_TRUE(waitFor([&] { return list->syncListAryM().size() == 1; }));
    auto* running = cell<SyncListCellView>(1, list->syncListAryM()[0]);
    ASSERT_TRUE(running);
    // The running row's button carries the cancel tag, so closeTask cancels instead of deleting.
    EXPECT_EQ(running->deleteTaskButton->tag(), SyncListCellView::kCancelTag);
    list->closeTask(running->deleteTaskButton);
    EXPECT_TRUE(list->syncListAryM().empty());
    ASSERT_TRUE(waitFor([&] { return calls("PATCH", "cancel") == 1; }));
    // A request is recorded as it arrives: the run shows the cancel once it was handled.
    EXPECT_TRUE(waitFor([&] { return emulator.tasks().run(run)->value("status").toString() == "cancel"; }));

    // The cancelled run comes back in the completed list as cancelled, under its name.
    emulator.tasks().updateRun(run, QJsonObject{{"count", 24}});
    showTab(2);
    ASSERT_TRUE(waitFor([&] { return !list->isLoadcomplete() && list->syncCompleteAryM().size() == 1; }));
    const auto cancelled = list->syncCompleteAryM()[0];
    EXPECT_EQ(cancelled->firstID, QString::fromStdString(run));
    // A cancelled run is listed with Failed status and told apart by isCancelled.
    EXPECT_EQ(cancelled->offLineStatusEnum, OfflineTaskStatus::Failed);
    EXPECT_TRUE(cancelled->isCancelled);
    auto* done = cell<SyncCompleteCellView>(2, cancelled);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->titleField->text(), "Once");
    EXPECT_EQ(done->timeField->text(), LocalizedText("SyncControl_TaskCancelledTips"));
    EXPECT_FALSE(done->completeResultFiled->isHidden());
    EXPECT_NE(done->timeField->text(), SyncTaskText::formatKey("SyncControl_TransferCompleteTipsItems", {24}));
}

TEST_F(SyncTaskListTest, EditOpensTheEditorAndItsEndShowsTheLinks)
{
    schedule("Weekly");
    load();
    const auto task = list->syncTaskAryM()[0];
    auto* row = cell<SyncTaskCellView>(0, task);
    ASSERT_TRUE(row);

    // No free host: the row waits in its editing look, nothing opens.
    list->editTask(row->editTaskButton);
    EXPECT_TRUE(row->editTaskButton->isHidden());
    EXPECT_FALSE(row->actionText->isHidden());
    EXPECT_EQ(row->actionText->text(), LocalizedText("SyncControl_Editing"));
    EXPECT_TRUE(FakeEditor::openings.isEmpty());
    // The notification carries the task's id, and it ends the editing look of that row.
    NotificationCenter::defaultCenter().postNotification(
        Notification{"cancel_sync_edit", nullptr, QVariant(task->firstID), {}});
    EXPECT_FALSE(row->editTaskButton->isHidden());
    EXPECT_TRUE(row->actionText->isHidden());

    // With a host: the one editor opens its settings step on the task.
    auto* host = new CLXAlertSuperView(window.widget());
    host->setGeometry(window.widget()->rect());
    host->hide();
    list->editTask(row->editTaskButton);
    // The editor gets the task as the map that the dictionary checks below read.
    ASSERT_EQ(FakeEditor::openings.size(), 1);
    EXPECT_EQ(FakeEditor::openings[0].first, host);
    const QVariantMap dic = FakeEditor::openings[0].second;
    EXPECT_EQ(dic.value("taskID").toString(), task->firstID);
    EXPECT_EQ(dic.value("name").toString(), "Weekly");
    EXPECT_EQ(dic.value("frequency").toString(), "week");
    EXPECT_EQ(dic.value("channel").toString(), "fast");
    EXPECT_EQ(dic.value("sync_Type").toString(), "0");
    EXPECT_EQ(dic.value("execute_time").toString(), task->executeTime);
    EXPECT_TRUE(dic.value("isCustom").toBool());
    EXPECT_TRUE(host->isVisible());

    // The editor saves a change: links back, the list asked again for the new name.
    const int asked = calls("GET", "waiting");
    // The save goes through the task manager, which makes the list ask for waiting tasks once
    // more.
    CLXOfflineTaskManager::singleton().modifyOfflineTask(
        {QVariantMap{{"taskID", task->firstID}, {"name", "Renamed"}, {"sync_Type", "0"}, {"frequency", "week"},
                     {"execute_time", "2026-12-15 08:00:00"}, {"isCustom", true}, {"channel", "fast"}}});
    ASSERT_TRUE(waitFor([&] { return calls("GET", "waiting") == asked + 1 && !list->isLoadTask(); }));
    ASSERT_EQ(list->syncTaskAryM().size(), 1u);
    EXPECT_EQ(list->syncTaskAryM()[0]->taskName, "Renamed");
    auto* renamed = cell<SyncTaskCellView>(0, list->syncTaskAryM()[0]);
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(renamed->editTaskButton->isHidden());
    EXPECT_EQ(renamed->titleField->text(), "Renamed");
    // Across both edit attempts the list built only one editor.
    EXPECT_EQ(FakeEditor::made, 1);
}

TEST_F(SyncTaskListTest, ClearAsksFirstAndASecondClickOnlyCloses)
{
    emulator.tasks().updateRun(emulator.tasks().startRun(schedule("Done")), QJsonObject{{"status", "success"}});
    showTab(2);
    ASSERT_TRUE(waitFor([&] { return list->syncCompleteAryM().size() == 1; }));
    // The first click shows the confirm popover, and a second click only closes it, with no
    // request sent.
    list->deleteAll(list->deleteBtn);
    ASSERT_TRUE(list->isDevPopoverShown());
    list->deleteAll(list->deleteBtn);
    EXPECT_FALSE(list->isDevPopoverShown());
    EXPECT_EQ(calls("DELETE", "completed"), 0);

    list->deleteAll(list->deleteBtn);
    ASSERT_TRUE(list->devPopover()->contentViewController());
    // Confirming clears the list and shows the empty view at once. The DELETE follows.
    list->devPopover()->contentViewController()->okButtonClick(nullptr);
    EXPECT_FALSE(list->isDevPopoverShown());
    EXPECT_TRUE(list->syncCompleteAryM().empty());
    EXPECT_EQ(list->nodataContent(), list->noDataView);
    ASSERT_TRUE(waitFor([&] { return calls("DELETE", "completed") == 1; }));
}

// ---------------------------------------------------------------- rows

TEST_F(SyncTaskListTest, RowHeightsFollowTheTaskAndTheArrow)
{
    // Heights in the table: a collapsed row is 62 in any tab. Expanded, a waiting row is 206, a
    // running row 215 while analysing and 240 otherwise, and a completed row 232. A completed row
    // grows by 24 to 256 only when it has both failed items and a failed text.
    const struct {
        int tab;
        bool isShow, isAnalyzing;
        int failedCount;
        const char* failedText;
        int height;
    } cases[] = {
        {0, false, false, 0, "", 62},     {0, true, false, 0, "", 206},    {1, true, true, 0, "", 215},
        {1, true, false, 0, "", 240},     {2, true, false, 3, "", 232},    {2, true, false, 3, "Quota", 256},
        {2, true, false, 0, "Quota", 232}, {2, false, false, 3, "Quota", 62},
    };
    for (const auto& c : cases) {
        CLXOfflineTaskEntity e;
        e.isShow = c.isShow;
        e.isAnalyzing = c.isAnalyzing;
        e.failedCount = c.failedCount;
        e.failedText = c.failedText;
        EXPECT_EQ(CLXSyncTransferViewController::heightOfRow(c.tab, &e), c.height) << c.tab << " " << c.height;
    }

    const auto local = localEntity("L1");
    list->addNewLocalSyncTask(local);
    showTab(1);
    auto* row = cell<SyncListCellView>(1, local);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->arrowButton->isAscending());
    // The arrow changes isShow on the entity itself, not only on the view.
    QTest::mouseClick(row->arrowButton, Qt::LeftButton, {}, row->arrowButton->rect().center());
    EXPECT_TRUE(local->isShow);
    // 215 is the expanded analysing height of a running row from the table above.
    EXPECT_EQ(list->table(1)->rowHeight(0), 215);
    row = cell<SyncListCellView>(1, local);
    ASSERT_TRUE(waitFor([&] { return !row->arrowButton->isAscending(); }));
    // The task keeps its look whatever row view shows it next.
    list->reloadTableViewWithTaskStateEnum(1);
    EXPECT_EQ(list->table(1)->rowHeight(0), 215);
}

TEST_F(SyncTaskListTest, RowsPlaceValuesAfterCaptionsAndLinksByTheirWidths)
{
    // Rows are handed to the list directly as a waiting reply, without the emulator.
    list->offlineTaskStatusListDataComplete({localEntity("S1")}, OfflineTaskListKind::Waiting);
    auto* row = cell<SyncTaskCellView>(0, list->syncTaskAryM()[0]);
    ASSERT_TRUE(row);
    const QFont font = DesignFonts::font("Helvetica Neue", 12);
    const auto w = [&](const QString& text) { return StringHelper::calcuTextBounds(text, font).width(); };
    // Each value sits after its caption's measured width plus a gap, rounded up: 7 before the
    // source image, 3 after it, 5 after the mode and frequency captions.
    EXPECT_EQ(row->sourceImage->x(), int(std::ceil(row->sourceLabel->x() + w(row->sourceLabel->text()) + 7)));
    EXPECT_EQ(row->sourceName->x(), int(std::ceil(row->sourceImage->x() + row->sourceImage->width() + 3)));
    EXPECT_EQ(row->modeName->x(), int(std::ceil(row->modeLabel->x() + w(row->modeLabel->text()) + 5)));
    EXPECT_EQ(row->frequencyName->x(), int(std::ceil(row->frequencyLabel->x() + w(row->frequencyLabel->text()) + 5)));
    const qreal wE = w(LocalizedText("Button_Edit"));
    // The edit link is as wide as its text, rounded up, and 18 high. The divider is 10 after it
    // and the delete link 11 after the divider.
    EXPECT_EQ(row->editTaskButton->size(), QSize(int(std::ceil(wE)), 18));
    EXPECT_EQ(row->buttonLineView->x(), int(std::ceil(row->editTaskButton->x() + wE + 10)));
    EXPECT_EQ(row->deleteTaskButton->x(), row->buttonLineView->x() + 11);
    EXPECT_EQ(row->deleteTaskButton->tag(), 101);
    // Names from outside are plain text; an empty execution time shows "--".
    EXPECT_EQ(row->timeField->text(), "--");
    EXPECT_EQ(row->titleField->textFormat(), Qt::PlainText);

    // A language change re-labels the captions and measures the links again.
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"de"});
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    ASSERT_TRUE(waitFor([&] { return row->sourceLabel->text() == LocalizedText("SyncControl_SourceCloud"); }));
    EXPECT_EQ(row->deleteTaskButton->width(), int(std::ceil(w(LocalizedText("Mouse_Right_Menu_4")))));
    EXPECT_EQ(list->syncTaskBtn->buttonTitle(), LocalizedText("TransferControl_Sync1"));
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
}

TEST_F(SyncTaskListTest, SentencesStyleTheirRangesOverPlainText)
{
    // Palette colours the sentences use: link, success and error.
    const QColor link = SkinPalette("text_click_normalColor");
    const QColor success = SkinPalette("prompt_success_title_Color");
    const QColor error = SkinPalette("signin_error_color");

    auto running = localEntity("R1");
    running->taskName = "<b>not bold</b>";
    running->isAnalyzing = false;
    running->isShow = true;
    list->addNewLocalSyncTask(running);
    showTab(1);
    auto* row = cell<SyncListCellView>(1, running);
    ASSERT_TRUE(row);
    // Markup in a task name is shown as typed, not rendered.
    EXPECT_EQ(row->titleField->text(), "<b>not bold</b>");
    row->setProgressFieldStr("42");
    const QString sentence = row->progressField->text();
    // The percentage inside the sentence is drawn in the link colour and is part of a link.
    const qsizetype at = sentence.indexOf("42%");
    ASSERT_GE(at, 0);
    EXPECT_EQ(row->progressField->colorAt(int(at)), link);
    EXPECT_TRUE(row->progressField->isLinkAt(int(at) + 2));
    EXPECT_FALSE(row->progressBar->isLightShown());
    // The cancel link sits at design y 7 half a second after the sentence.
    ASSERT_TRUE(waitFor([&] { return row->deleteTaskButton->y() == row->height() - 7 - 18; }));

    const QString counted = SyncTaskText::formatKey("SyncControl_TransferingTips1", {1, 2});
    row->setCountProgressContent(counted);  // neither key text: the base style alone
    EXPECT_TRUE(row->countProgressStr->ranges().isEmpty());
    const QString tips2 = LocalizedText("SyncControl_TransferTips2"), tips4 = LocalizedText("SyncControl_TransferTips4");
    const QString failed = SyncTaskText::formatKey("SyncControl_TransferingFailedTips1", {2, 3, 1, tips2, 1, tips4});
    row->setCountProgressContent(failed);
    // The success tip and the failure tip take the success and error colours.
    EXPECT_EQ(row->countProgressStr->colorAt(int(failed.indexOf(tips2))), success);
    EXPECT_EQ(row->countProgressStr->colorAt(int(failed.indexOf(tips4))), error);

    // Completed with equal counts: the failed (last) count is the coloured one.
    auto done = localEntity("C1");
    done->offLineStatusEnum = OfflineTaskStatus::Success;
    done->successCount = 3;
    done->failedCount = 3;
    done->failedArr = {QVariantMap{{"name", "a.txt"}}};
    done->isShow = true;
    list->localTaskError(done);
    showTab(2);
    auto* completed = cell<SyncCompleteCellView>(2, done);
    ASSERT_TRUE(completed);
    const QString result = completed->completeText->text();
    // With equal counts, indexOf finds the first count and lastIndexOf finds the last. The +1
    // skips the leading space.
    EXPECT_EQ(result, SyncTaskText::format("%@ %d %@ %d ", {LocalizedText("SyncControl_TransferPartCompleteTips"), 3,
                                                            LocalizedText("SyncControl_TransferCompleteTips2"), 3}));
    const int last = int(result.lastIndexOf(" 3 "));
    EXPECT_EQ(completed->completeText->colorAt(last + 1), error);
    EXPECT_EQ(completed->completeText->colorAt(int(result.indexOf(" 3 ")) + 1), success);
    EXPECT_FALSE(completed->failedButton->isHidden());
    // The failed-items link sits 5 after the measured width of the whole sentence, rounded up.
    EXPECT_EQ(completed->failedButton->x(),
              int(std::ceil(completed->completeText->x() +
                            StringHelper::calcuTextBounds(result, DesignFonts::font("Helvetica Neue", 12)).width() + 5)));

    // A failed task: the whole sentence in the error colour, no styled count.
    done->offLineStatusEnum = OfflineTaskStatus::Failed;
    // With the status now Failed, the sentence gets no ranges and the whole text takes the error
    // colour.
    completed->setCompleteTextContent("Not synced: 3");
    EXPECT_TRUE(completed->completeText->ranges().isEmpty());
    EXPECT_EQ(completed->completeText->textColor(), error);
}

TEST_F(SyncTaskListTest, CompletedRowsReadTheirResult)
{
    const struct {
        OfflineTaskStatus status;
        int success, failed;
        const char* failedText;
        bool hasFiles;
        QString summary;
        bool resultShown, linkShown;
    } cases[] = {
        {OfflineTaskStatus::Success, 1, 0, "", false, LocalizedText("SyncControl_TransferCompleteTips"), true, false},
        {OfflineTaskStatus::Success, 4, 0, "", false,
         SyncTaskText::formatKey("SyncControl_TransferCompleteTipsItems", {4}), true, false},
        {OfflineTaskStatus::Success, 4, 2, "Quota full", true, "Quota full", true, true},
        {OfflineTaskStatus::Failed, 0, 0, "", false, "", false, false},
        {OfflineTaskStatus::Failed, 0, 2, "Target missing", true, "Target missing", true, true},
    };
    OfflineTaskEntityList rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto e = localEntity(QString("C%1").arg(i));
        // A default-channel row with a creation time, so the rows use the server path rather than
        // the local one.
        e->channel = "default";
        e->taskCreated = "2026-12-10 09:00:00";
        e->offLineStatusEnum = cases[i].status;
        e->successCount = cases[i].success;
        e->failedCount = cases[i].failed;
        e->failedText = cases[i].failedText;
        if (cases[i].hasFiles)
            e->failedArr = {QVariantMap{{"name", "x.jpg"}}, QVariantMap{{"name", "y.jpg"}}};
        e->isShow = true;
        rows.push_back(e);
    }
    showTab(2);
    // The tab's own load is awaited first, so no reply can arrive after these rows are set and
    // replace them.
    ASSERT_TRUE(waitFor([&] { return !list->isLoadcomplete(); }));
    list->offlineTaskStatusListDataComplete(rows, OfflineTaskListKind::Completed);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto* row = cell<SyncCompleteCellView>(2, rows[i]);
        ASSERT_TRUE(row);
        // An empty summary means the case does not check the time field.
        if (!cases[i].summary.isEmpty()) {
            EXPECT_EQ(row->timeField->text(), cases[i].summary);
        }
        EXPECT_EQ(!row->completeResultFiled->isHidden(), cases[i].resultShown);
        EXPECT_EQ(!row->failedButton->isHidden(), cases[i].linkShown);
        // The last line lies whole inside the opened row, at the row's width too.
        ASSERT_TRUE(waitFor([&] { return row->height() == list->table(2)->rowHeight(int(i)); }));
        if (cases[i].resultShown) {
            EXPECT_LE(row->completeResultFiled->geometry().bottom(), row->height() - 1);
        }
    }
}

TEST_F(SyncTaskListTest, FailedItemsOpenInAPopoverNextToTheLink)
{
    auto e = localEntity("F1");
    e->offLineStatusEnum = OfflineTaskStatus::Failed;
    e->failedCount = 2;
    e->failedText = "Failed";
    // The second failed entry has no name and is expected to show an empty item name.
    e->failedArr = {QVariantMap{{"name", "x.jpg"}}, QVariantMap{{"size", 3}}};
    e->isShow = true;
    showTab(2);
    ASSERT_TRUE(waitFor([&] { return !list->isLoadcomplete(); }));
    list->offlineTaskStatusListDataComplete({e}, OfflineTaskListKind::Completed);
    auto* row = cell<SyncCompleteCellView>(2, e);
    ASSERT_TRUE(row);
    list->showSyncFailedItemView(row->failedButton);
    ASSERT_TRUE(list->isDevPopoverShown());
    auto* content = qobject_cast<CLXSyncFailedItemsPopViewtroller*>(list->devPopover()->contentView());
    ASSERT_TRUE(content);
    ASSERT_EQ(content->items().size(), 2);
    EXPECT_EQ(content->items()[0]->itemName(), "x.jpg");
    EXPECT_EQ(content->items()[1]->itemName(), "");  // an entry without a name
    // A second call on the same link closes the popover.
    list->showSyncFailedItemView(row->failedButton);
    EXPECT_FALSE(list->isDevPopoverShown());
}

// ---------------------------------------------------------------- bar and popover pieces

TEST(SyncTaskPieces, BarFillsAndItsLightStaysStillUnderInstantAnimations)
{
    uitest::Window window;
    auto* bar = new CLXAnimateProgressBar(window.widget());
    bar->setGeometry(10, 10, 200, 8);
    ASSERT_TRUE(window.show());
    EXPECT_TRUE(bar->isLightShown());
    EXPECT_FALSE(bar->isSweeping());  // the tests' instant scale: nothing spins
    const QColor fill = SkinPalette("sync_progress_fill_Color");
    const QColor track = SkinPalette("progress_bgColor");
    const struct {
        float progress;
        int filled;
    } cases[] = {{0, 0}, {50, 100}, {100, 200}};
    for (const auto& c : cases) {
        bar->setProgress(c.progress);
        const QImage image = bar->grab().toImage();
        // The fill is progress percent of the 200-pixel width: 0, 100 and 200.
        EXPECT_EQ(bar->backGView->width(), c.filled);
        // Away from the still light (a third of the way along).
        if (c.filled > 10) {
            EXPECT_EQ(image.pixelColor(5, 4).rgb(), fill.rgb());
        }
        if (c.filled < 190) {
            EXPECT_EQ(image.pixelColor(195, 4).rgb(), track.rgb());
        }
    }
    bar->setProgress(0);
    const QPoint light = bar->animationImgView->geometry().center();
    // At progress 0 the light is the only thing drawn at its centre, so that pixel differs from
    // the track.
    EXPECT_NE(bar->grab().toImage().pixelColor(light).rgb(), track.rgb());
    bar->removeAnimationImgView();
    bar->setProgress(30);
    EXPECT_FALSE(bar->isLightShown());
    // At 30 percent the fill ends at 60, short of the light's centre near a third of 200, so with
    // the light removed that pixel is track.
    EXPECT_EQ(bar->grab().toImage().pixelColor(light).rgb(), track.rgb());

    // A duration scale of 1 lets the sweep actually run. It is set back to 0 at the end for the
    // other tests.
    CLXAnimation::setDurationScale(1);
    bar->setLoadAnimation();
    EXPECT_TRUE(bar->isSweeping());
    bar->setLoadAnimation();  // restarts rather than adding a second light
    int sweeping = 0;
    // Only one running animation may be found after two calls.
    for (const auto* animation : bar->findChildren<QVariantAnimation*>())
        sweeping += animation->state() == QAbstractAnimation::Running ? 1 : 0;
    EXPECT_EQ(sweeping, 1);
    bar->removeAnimationImgView();
    EXPECT_FALSE(bar->isSweeping());
    CLXAnimation::setDurationScale(0);
}

TEST(SyncTaskPieces, FailedItemListHeights)
{
    const struct {
        int n, height;
    } cases[] = {{1, 128}, {5, 150}, {20, 600}};
    for (const auto& c : cases) {
        QVariantList items;
        for (int i = 0; i < c.n; ++i)
            items << QVariantMap{{"name", QString("file %1.txt").arg(i)}};
        CLXSyncFailedItemsPopViewtroller popover(items);
        EXPECT_EQ(popover.contentView->height(), c.height);
        ASSERT_EQ(popover.items().size(), c.n);
        EXPECT_EQ(popover.items()[0]->y(), 0);
        EXPECT_EQ(popover.items().last()->geometry().bottom() + 1, 30 * c.n);
    }
}

TEST(SyncTaskPieces, FormatsFillTheirPlaceholdersInOrder)
{
    // %@, %d, %ld and %lu take the arguments in order, and %% gives a single percent sign.
    EXPECT_EQ(SyncTaskText::format("%@ %d of %ld%% %lu", {"Sent", 3, 7, 9}), "Sent 3 of 7% 9");
    // A lone % with nothing after it is kept as text.
    EXPECT_EQ(SyncTaskText::format("Transferred %@%", {"42"}), "Transferred 42%");
    // A placeholder with no argument left is filled with 0.
    EXPECT_EQ(SyncTaskText::format("%d and %d", {1}), "1 and 0");
}

} // namespace
