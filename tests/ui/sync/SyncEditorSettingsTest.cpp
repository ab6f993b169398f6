// Step 2 of the sync task editor and the hand-over: starting states for a new and
// an edited task, the control rules, the pickers, and the tasks the emulated task
// server receives (server create, change, failure, a second OK) and a local task.
#include "SyncEditorTestSupport.h"

#include "CloudAPI/account/OfflineTask.h"
#include "core/LocalizedText.h"
#include "ui/controls/CLXAnimation.h"
#include "emulator/TaskService.h"
#include "hub/tasks/TaskServiceTestSupport.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/controls/CLXCustomPopBtn.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/sync/CLXSchedulePickers.h"
#include "ui/sync/CLXSyncItemView.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace synctest;

namespace {

// Reads the text as a clock reading, then rebuilds it with the same date and time in the named
// zone, so "09:05:07" means 09:05:07 in that zone and not in the machine's own zone; text that
// doesn't match the format gives an invalid result.
QDateTime wall(const char* text, const char* zone)
{
    const QDateTime t = QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime(t.date(), t.time(), QTimeZone(zone));
}

// Each test gets an emulated task server, an offline task client on the test hub, the task manager
// singleton wired to this test's hub and list, and an editor clock fixed at 2024-03-05 09:05:07 in
// Shanghai.
class SyncSettingsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The server accepts the same login token that the client carries below, so the client's
        // task calls are answered rather than refused.
        tasks = std::make_unique<fakecloud::TaskService>(cloud);
        tasks->acceptToken(loginToken);
        auto client = std::make_shared<OfflineTask>();
        client->setUserLoginToken(QString::fromStdString(loginToken));
        hub->client = client;
        // The manager is a process-wide singleton, so it is pointed at this test's hub and list in
        // every SetUp and no earlier test's objects stay in use.
        CLXOfflineTaskManager::singleton().setHub(hub);
        CLXOfflineTaskManager::singleton().setDelegate(list);
        // Default clock for every test; a test that needs another zone calls setZone again before
        // toSettings, as the Berlin test does.
        setZone("Asia/Shanghai", "2024-03-05 09:05:07");
    }
    void TearDown() override
    {
        // The editor goes first, then the emulated server, and only then the base fixture's own
        // teardown.
        editor.reset();
        tasks.reset();
        EditorFixture::TearDown();
    }
    // The clock lambda always returns the same instant, so "now" never moves during a test and the
    // defaults derived from it are exact.
    void setZone(const char* zone, const char* now)
    {
        const QDateTime t = wall(now, zone);
        editor->setClock([t] { return t; }, QTimeZone(zone));
    }

    // Step 1 on Dropbox's folder /A (from the tree) into Google Drive's top folder, then OK.
    void toSettings()
    {
        // The linked drives are also registered in the hub by drive ID, so the hub can look up the
        // drives the tasks name.
        linkClouds(false);
        for (const auto& c : clouds)
            hub->drives[c.drive->driveID()] = c.drive;
        open(drive("dropbox"));
        // Rows are found by name, so the source root's listing must finish before "A" can be
        // ticked.
        ASSERT_TRUE(waitUntil([&] { return editor->pendingListings() == 0; }));
        tick(true, "A");
        tick(false, "google of owner");
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return editor->syncSettingAlertView()->isVisible(); }));
    }
    // Tests treat card 1 as "fast", card 2 as "default" and card 3 as a local task, matching the
    // channels and titles they check.
    void chooseCard(int tag) { QTest::mouseClick(editor->syncItemView(tag), Qt::LeftButton); }
    void chooseItem(CLXCustomPopBtn* popUp, int tag)
    {
        // A tag that is not in the list gives index -1 here, which leaves nothing chosen.
        popUp->setCurrentIndex(popUp->findData(tag));
        // Emitted by hand because changing the index in code does not raise activated for a combo
        // box; this runs the editor's handler as a user's pick would.
        emit popUp->activated(popUp->currentIndex());
    }
    int height() const { return editor->syncSettingAlertView()->height(); }
    // The schedule row adds 46 pixels in both sizes: 524 becomes 570, and 504 becomes 550 in the
    // little view.
    int smallHeight(bool setTime) const
    {
        return setTime ? (editor->isLittleView() ? 550 : 570) : (editor->isLittleView() ? 504 : 524);
    }
    // Only POST calls, so the count is the number of task creations the server saw.
    std::vector<fakecloud::TaskService::Call> posts() const { return tasks->callsWith("POST"); }

    std::unique_ptr<fakecloud::TaskService> tasks;
    // The hub and list are shared with the manager, and tests hook their onAdded and onFile
    // callbacks.
    std::shared_ptr<tasktest::TestHub> hub = std::make_shared<tasktest::TestHub>();
    std::shared_ptr<tasktest::TaskList> list = std::make_shared<tasktest::TaskList>();
};

} // namespace

TEST_F(SyncSettingsTest, NewTaskStartsAtDefaultsAndTheControlsFollowTheRules)
{
    toSettings();
    // The suffix comes from the fixed clock 2024-03-05 09:05:07, read month, day, year, hour,
    // minute: 03 05 2024 09 05, with the seconds dropped.
    EXPECT_EQ(editor->syncTaskName()->text(), LocalizedText("SyncFileTaskControl_TaskName") + " 030520240905");
    // Each picker starts at the clock's own values: hour 09, minute 05, second 07 and day of month
    // 05.
    EXPECT_EQ(QStringList({editor->hourNumber()->text(), editor->minutesNumber()->text(),
                           editor->secondsNumber()->text(), editor->dateNumber()->text()}),
              QStringList({"09", "05", "07", "05"}));
    // A new task starts on card 2, the "default" one, with Immediately selected and no Set time
    // offered.
    EXPECT_TRUE(editor->syncItemView(2)->isSelected());
    EXPECT_TRUE(editor->imediateLyButton()->isSelected());
    EXPECT_FALSE(editor->settingTimeButton()->isVisible());
    EXPECT_EQ(editor->onceDate(), QDate(2024, 3, 5));
    EXPECT_EQ(height(), smallHeight(false));
    EXPECT_EQ(editor->syncSettingAlertOkBtn()->buttonTitle(), LocalizedText("SyncFileTaskControl_Start"));
    EXPECT_EQ(editor->syncSettingAlertCancelBtn()->buttonTitle(), LocalizedText("Login_AuthCode_BackBtn"));
    EXPECT_EQ(editor->syncContentTitle()->text(),
              QString(LocalizedText("SyncFileTaskControl_CloudCapacaty")).replace("%@", "--/--"));
    EXPECT_FALSE(editor->bottomCheckBtn()->isVisible());  // the test account is not activated

    // "fast" offers a set time but keeps Immediately; Set time opens the schedule row.
    chooseCard(1);
    EXPECT_TRUE(editor->settingTimeButton()->isVisible());
    EXPECT_TRUE(editor->imediateLyButton()->isSelected());
    QTest::mouseClick(editor->settingTimeButton(), Qt::LeftButton);
    // Set time opens the schedule row, so the panel grows from 524 to 570, or from 504 to 550 in
    // the little view.
    EXPECT_EQ(height(), smallHeight(true));
    EXPECT_TRUE(editor->bottomPopbtnView()->isVisible());

    // Repeat slots by item.
    struct Slot {
        int tag;
        QWidget* first;
        QWidget* second;
    };
    QWidget* dateSlot = editor->syncTimePicker1()->parentWidget();
    QWidget* timeSlot = editor->hourNumber()->parentWidget();
    QWidget* daySlot = editor->dateNumber()->parentWidget();
    // Tag 502 shows only the time, 503 the week picker then the time, 504 the day of month then
    // the time, and 501 the date then the time.
    const Slot places[] = {{502, timeSlot, nullptr},
                          {503, editor->syncWeekPopBtn(), timeSlot},
                          {504, daySlot, timeSlot},
                          {501, dateSlot, timeSlot}};
    for (const Slot& s : places) {
        chooseItem(editor->syncSettingPopBtn(), s.tag);
        // Returns the first direct child that is visible relative to the box, or null if none is;
        // because it checks relative to the box, the answer does not depend on whether the window
        // itself is shown.
        auto shown = [](QWidget* box) {
            for (QWidget* w : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (w->isVisibleTo(box))
                    return w;
            return static_cast<QWidget*>(nullptr);
        };
        EXPECT_EQ(shown(editor->settingTimeBox(1)), s.first) << s.tag;
        EXPECT_EQ(shown(editor->settingTimeBox(2)), s.second) << s.tag;
    }

    // "Once" shows its date from the start, with the blue calendar button as its one
    // arrow; the button opens the calendar, and a day chosen there is the date shown.
    QDateEdit* date = editor->syncTimePicker1();
    EXPECT_EQ(date->text(), "2024-03-05");
    // With no built-in popup and no spin arrows, the separate calendar button is the only way to
    // change the date.
    EXPECT_FALSE(date->calendarPopup());
    EXPECT_EQ(date->buttonSymbols(), QAbstractSpinBox::NoButtons);
    auto* calendarButton = dateSlot->findChild<QPushButton*>("calendarButton");
    ASSERT_NE(calendarButton, nullptr);
    QTest::mouseClick(calendarButton, Qt::LeftButton);
    ASSERT_TRUE(editor->devPopover() && editor->devPopover()->isVisible());
    auto* calendar = editor->devPopover()->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    // The minimum is today, so no earlier day can be chosen.
    EXPECT_EQ(calendar->minimumDate(), QDate(2024, 3, 5));
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    // Right moves the selection from the 5th to the 6th, and Return takes that day, which closes
    // the popover.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(editor->devPopover() && editor->devPopover()->isVisible());
    EXPECT_EQ(editor->onceDate(), QDate(2024, 3, 6));
    EXPECT_EQ(date->text(), "2024-03-06");

    // The cumulative mode locks the repeat to "once"; another mode unlocks it.
    chooseItem(editor->syncSettingPopBtn(), 502);
    chooseItem(editor->syncModePopBtn(), 502);
    EXPECT_TRUE(editor->syncSettingPopBtn()->isOnewaySync());
    // The cumulative mode, 502, forces the repeat to 501, the "once" item.
    EXPECT_EQ(editor->syncSettingPopBtn()->currentData().toInt(), 501);
    EXPECT_EQ(editor->syncModeDescription()->text(), LocalizedText("SyncFileTaskControl_Mode2_Tips"));
    chooseItem(editor->syncModePopBtn(), 501);
    EXPECT_FALSE(editor->syncSettingPopBtn()->isOnewaySync());

    // Weekday dates read the chosen item's tag.
    chooseItem(editor->syncWeekPopBtn(), 502);
    // 2024-03-06 is a Wednesday: tag 502 gives Monday the 4th of that week, and tag 504 gives the
    // Wednesday itself, the same tag the edit test expects for a Wednesday.
    EXPECT_EQ(editor->getNowDateAllWeekArrayWithNowDate("2024-03-06"), "2024-03-4");
    chooseItem(editor->syncWeekPopBtn(), 504);
    EXPECT_EQ(editor->getNowDateAllWeekArrayWithNowDate("2024-03-06"), "2024-03-06");

    // The time picker reports numbers and stays; the day picker closes on a day.
    editor->hourNumber()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return editor->devPopover() && editor->devPopover()->isVisible(); }));
    auto* time = editor->devPopover()->findChild<CLXTimePickerPopViewController*>();
    ASSERT_TRUE(time);
    // Picking row 45 in the seconds list sets the seconds field to "45", and the popover stays
    // open.
    time->tableViewSingleClick(time->secondListView(), 45);
    EXPECT_EQ(editor->secondsNumber()->text(), "45");
    EXPECT_TRUE(editor->devPopover()->isVisible());
    editor->devPopover()->close();
    // Once closed, devPopover returns null, which the wait relies on.
    ASSERT_TRUE(waitUntil([&] { return !editor->devPopover(); }));
    editor->pickerDateClick(editor->dateNumber());
    ASSERT_TRUE(editor->devPopover());
    auto* month = editor->devPopover()->findChild<CLXMonthPickerPopViewController*>();
    ASSERT_TRUE(month);
    // The day field takes the clicked button's title, and the popover then closes by itself.
    month->dayButtonClicked(month->button(1, 3));
    EXPECT_EQ(editor->dateNumber()->text(), month->button(1, 3)->buttonTitle());
    ASSERT_TRUE(waitUntil([&] { return !editor->devPopover(); }));

    // "default" forces Immediately and hides the set time.
    chooseCard(2);
    EXPECT_TRUE(editor->imediateLyButton()->isSelected());
    EXPECT_FALSE(editor->settingTimeButton()->isVisible());
    EXPECT_EQ(height(), smallHeight(false));

    // Back keeps step 1 as it was.
    QTest::mouseClick(editor->syncSettingAlertCancelBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->syncAlertView()->isVisible(); }));
    EXPECT_TRUE(editor->okButton()->isEnabled());
    // Going back keeps the one source chosen in step 1.
    EXPECT_EQ(editor->selectedAryM().size(), 1);
}

// Real durations let the test sample frames between the start and the end; scale 0 is set back at
// the end.
TEST_F(SyncSettingsTest, ThePanelChangesHeightByAnAnimationItsBottomRowsGoingWithTheEdge)
{
    toSettings();
    chooseCard(1);
    CLXAnimation::setDurationScale(1);
    auto* ok = editor->syncSettingAlertOkBtn();
    const int before = height();
    // The gap from the panel's bottom edge to the top of OK; if it holds in every sampled frame,
    // OK moves with the edge.
    const int okFromBottom = before - ok->y();
    QTest::mouseClick(editor->settingTimeButton(), Qt::LeftButton);
    // It starts where it was; the schedule row shows once the panel has its height.
    EXPECT_EQ(height(), before);
    EXPECT_FALSE(editor->bottomPopbtnView()->isVisible());
    bool kept = true;
    ASSERT_TRUE(waitUntil([&] {
        // Checked on every poll, so one frame with a different gap makes kept false for the rest
        // of the test.
        kept = kept && height() - ok->y() == okFromBottom;
        return editor->bottomPopbtnView()->isVisible();
    }));
    EXPECT_TRUE(kept);
    EXPECT_EQ(height(), smallHeight(true));
    // Back to Immediately: it shrinks again.
    QTest::mouseClick(editor->imediateLyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return height() == smallHeight(false); }));
    EXPECT_EQ(height() - ok->y(), okFromBottom);
    CLXAnimation::setDurationScale(0);
}

TEST_F(SyncSettingsTest, AnEditOpensWithTheTasksChoicesAndSavesTheSameTime)
{
    linkClouds(false);
    // A schedule that already exists on the emulated server, so the save below is a change (PATCH)
    // and not a create.
    const QString taskID = QString::fromStdString(tasks->addSchedule({{"name", "Nightly"}}));
    const SyncTaskEditInfo info{{"name", "Nightly"},          {"channel", "fast"},
                                {"taskID", taskID},           {"sync_Type", "2"},
                                {"execute_time", "2024-03-06 07:08:09"}, {"frequency", "week"},
                                {"isCustom", true},           {"targetDriveID", drive("google")->driveID()}};
    editor->showEditTask(host, info);
    // A custom time opens the edit with the schedule row showing, at the taller height.
    EXPECT_EQ(height(), smallHeight(true));
    EXPECT_EQ(editor->syncTaskName()->text(), "Nightly");
    EXPECT_TRUE(editor->syncItemView(1)->isSelected());
    // In an edit, card 3 (the local task) cannot be chosen.
    EXPECT_FALSE(editor->syncItemView(3)->isEnabled());
    EXPECT_TRUE(editor->settingTimeButton()->isSelected());
    EXPECT_EQ(editor->syncModePopBtn()->currentData().toInt(), 503);
    EXPECT_EQ(editor->syncSettingPopBtn()->currentData().toInt(), 503);
    EXPECT_EQ(editor->syncWeekPopBtn()->currentData().toInt(), 504);  // a Wednesday
    EXPECT_EQ(editor->onceDate(), QDate(2024, 3, 6));
    EXPECT_EQ(QStringList({editor->hourNumber()->text(), editor->minutesNumber()->text(),
                           editor->secondsNumber()->text(), editor->dateNumber()->text()}),
              QStringList({"07", "08", "09", "06"}));
    EXPECT_EQ(editor->syncSettingAlertOkBtn()->buttonTitle(), LocalizedText("Button_CompleteBtn"));

    // Saved unchanged: the same local time goes back, as UTC.
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tasks->callsWith("PATCH").empty(); }));
    const auto patch = tasks->callsWith("PATCH").front();
    // 07:08:09 on 2024-03-06 in Shanghai, which is UTC+8, is 23:08:09 UTC on 2024-03-05, so the
    // date goes back one day.
    EXPECT_EQ(patch.body.value("execute_time").toString(), "2024-03-05 23:08:09");
    EXPECT_EQ(patch.body.value("frequency").toString(), "week");
    EXPECT_EQ(patch.body.value("name").toString(), "Nightly");
    EXPECT_FALSE(editor->syncSettingAlertOkBtn()->isLogining());
    // After a save the editor closes and its view is taken off the host.
    ASSERT_TRUE(waitUntil([&] { return !editor->isOpen() && !editor->view()->parentWidget(); }));

    // Cancel of an edit tells the task list which task.
    QStringList cancelled;
    NotificationObservers observers;
    // The notification carries the task ID as its object, and that ID is collected here.
    observers.add("cancel_sync_edit", [&](const Notification& n) { cancelled << n.object.toString(); });
    editor->showEditTask(host, info);
    QTest::mouseClick(editor->syncSettingAlertCancelBtn(), Qt::LeftButton);
    EXPECT_EQ(cancelled, QStringList({taskID}));
}

TEST_F(SyncSettingsTest, ServerTasksReachTheEmulatorOnceAndFailuresKeepTheStep)
{
    toSettings();
    // A failure keeps every choice and prompts the server's text.
    cloud.injectFault("POST", ".*/task$", fakecloud::Fault{422, R"({"errors": {"task": ["Too many tasks"]}})"});
    editor->syncTaskName()->setText("Mine");
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    // While the request is under way, OK shows its busy state.
    EXPECT_TRUE(editor->syncSettingAlertOkBtn()->isLogining());
    ASSERT_TRUE(waitUntil([&] { return !display.prompts.isEmpty(); }));
    EXPECT_EQ(display.prompts.first(), std::pair(QString("Too many tasks"), 1));
    EXPECT_TRUE(editor->syncSettingAlertView()->isVisible());
    EXPECT_FALSE(editor->syncSettingAlertOkBtn()->isLogining());
    EXPECT_EQ(editor->syncTaskName()->text(), "Mine");

    // A second OK while the first is under way sends nothing.
    tasks->clearCalls();
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    // The second press comes while the first request is still out, and it must not post again.
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->taskCompleteView()->isVisible(); }));
    EXPECT_EQ(posts().size(), 1u);
    // The failed attempt created nothing, so exactly one schedule exists.
    ASSERT_EQ(tasks->scheduleCount(), 1u);
    const QJsonObject body = posts().front().body;
    EXPECT_EQ(body.value("name").toString(), "Mine");
    EXPECT_EQ(body.value("channel").toString(), "default");
    // An empty target path is what the test expects for Google's top folder, the target chosen in
    // step 1.
    EXPECT_EQ(body.value("target_path").toString(), "");
    EXPECT_EQ(body.value("source_drive_id").toString(), drive("dropbox")->driveID());
    // Immediately sends no execute time.
    EXPECT_FALSE(body.contains("execute_time"));
    EXPECT_EQ(editor->taskCompleteTitleLabel()->text(), LocalizedText("SyncFileTaskCreatedTtile_Default"));
    EXPECT_EQ(editor->closeBtn()->buttonTitle(), LocalizedText("Button_Close"));
    // The success gives one tip, of kind 1.
    EXPECT_EQ(display.tips, QList<int>({1}));
    QTest::mouseClick(editor->closeBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editor->view()->parentWidget(); }));
}

TEST_F(SyncSettingsTest, ScheduledTasksOnAChangeDayAndOnceFromTheDateShown)
{
    // The morning when Europe moves its clocks forward: at 02:00 the clock jumps to 03:00, and the
    // clock here reads 00:30, still in winter time.
    setZone("Europe/Berlin", "2024-03-31 00:30:00");
    toSettings();
    chooseCard(1);
    QTest::mouseClick(editor->settingTimeButton(), Qt::LeftButton);
    // "Once" starts on the day it is set, which its date field shows.
    EXPECT_EQ(editor->onceDate(), QDate(2024, 3, 31));
    EXPECT_EQ(editor->syncTimePicker1()->text(), "2024-03-31");
    EXPECT_TRUE(posts().empty());

    editor->setOnceDate(QDate(2024, 3, 31));
    editor->chooseHourNumberWithNumber("03");
    editor->chooseMinmutesNumberWithNumber("30");
    editor->chooseSecondsNumberWithNumber("00");
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->taskCompleteView()->isVisible(); }));
    const QJsonObject body = posts().front().body;
    // 03:30 on that day comes after the jump, so it is UTC+2, and 03:30 minus 2 hours gives 01:30
    // UTC.
    EXPECT_EQ(body.value("execute_time").toString(), "2024-03-31 01:30:00");
    EXPECT_EQ(body.value("frequency").toString(), "once");
    EXPECT_EQ(body.value("channel").toString(), "fast");
    EXPECT_EQ(editor->taskCompleteTitleLabel()->text(), LocalizedText("SyncFileTaskCreatedTtile_Fast"));
    EXPECT_EQ(editor->closeBtn()->buttonTitle(), LocalizedText("Button_IKnown"));
}

TEST_F(SyncSettingsTest, AnswerAfterCancelMovesNoPanel)
{
    toSettings();
    // The POST answer is held back 300 ms, so the Cancel below lands before it arrives.
    cloud.injectFault("POST", ".*/task$", fakecloud::Fault{200, "{}", "application/json", 1,
                                                           std::chrono::milliseconds(300), false, false, true});
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    QTest::mouseClick(editor->syncSettingAlertCancelBtn(), Qt::LeftButton);
    // A tip appears once the held-back answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return !display.tips.isEmpty(); }));
    // The answer comes after Cancel, so it does not switch to the completion panel; step 1 stays
    // on screen.
    EXPECT_FALSE(editor->taskCompleteView()->isVisible());
    EXPECT_TRUE(editor->syncAlertView()->isVisible());
}

TEST_F(SyncSettingsTest, ASecondPressWhileTheStepSlidesAwayMakesNoSecondTask)
{
    toSettings();
    int added = 0;
    std::shared_ptr<CLXOfflineTaskEntity> task;
    // Counts the tasks the editor hands to the hub, and keeps the last one so it can be stopped.
    hub->onAdded = [&](const std::shared_ptr<CLXOfflineTaskEntity>& t) { ++added, task = t; };
    chooseCard(3);
    // Slides take their real time here: the step is still on screen after the first press.
    const double scale = CLXAnimation::durationScale();
    CLXAnimation::setDurationScale(1);
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    // The first press hands the task over at once, before any slide has ended.
    ASSERT_EQ(added, 1);
    ASSERT_TRUE(editor->syncSettingAlertView()->isVisible());
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    const bool shown = waitUntil([&] { return editor->taskCompleteView()->isVisible(); });
    CLXAnimation::setDurationScale(scale);
    // Its run is not this test's: stopped before it reaches the next one.
    if (task)
        CLXOfflineTaskManager::singleton().cancelLocalTask(task->firstID);
    // Checked only after the scale has been restored, so a failure here still leaves the scale as
    // it was.
    ASSERT_TRUE(shown);
    EXPECT_EQ(added, 1);
}

TEST_F(SyncSettingsTest, ALocalTaskMadeHereRunsBothPhases)
{
    toSettings();
    // The task list's part: uploads start once every download has ended.
    std::shared_ptr<CLXOfflineTaskEntity> task;
    hub->onAdded = [&](const std::shared_ptr<CLXOfflineTaskEntity>& added) { task = added; };
    int downloadsEnded = 0;
    int uploadsEnded = 0;
    list->onFile = [&](const tasktest::FileReport& report) {
        // A report with singleComplete 0 is not an end, and reports that arrive before the task is
        // known are ignored.
        if (report.singleComplete == 0 || !task)
            return;
        if (!report.isDownload) {
            ++uploadsEnded;
            return;
        }
        // A download that ended with state 2 takes its item out of retArray, so neither the upload
        // phase nor the end check below counts it.
        if (report.singleComplete == 2)
            task->retArray.erase(std::remove(task->retArray.begin(), task->retArray.end(), report.item),
                                 task->retArray.end());
        // When the ended downloads reach totalCount, the upload phase is queued on the main
        // thread, not run inside this callback; the lambda holds its own copy of the shared
        // pointer.
        if (++downloadsEnded == task->totalCount) {
            auto current = task;
            Dispatch::dispatchMain([current] { CLXOfflineTaskManager::singleton().executeUploadTask(current); });
        }
    };
    chooseCard(3);
    // With the name left empty, the task gets the default name built from the fixed clock.
    editor->syncTaskName()->clear();
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    // The hub gets the local task at once, during the click.
    ASSERT_TRUE(task);
    EXPECT_EQ(task->channel, "local");
    EXPECT_EQ(task->syncType, "0");
    EXPECT_EQ(task->taskName, LocalizedText("SyncFileTaskControl_TaskName") + " 030520240905");
    ASSERT_TRUE(waitUntil([&] { return editor->taskCompleteView()->isVisible(); }));
    EXPECT_EQ(editor->taskCompleteTitleLabel()->text(), LocalizedText("SyncFileTaskCreatedTtile_Local"));
    // A local task sends nothing to the task server.
    EXPECT_TRUE(posts().empty());
    // The wait ends on the first error, or once uploads have ended for every item still in
    // retArray.
    ASSERT_TRUE(waitUntil([&] {
        return !list->errors.empty() || (task->totalCount > 0 && uploadsEnded == qsizetype(task->retArray.size()));
    }));
    // Each error is reported with its text and code, so a failure shows why.
    for (const auto& e : list->errors)
        ADD_FAILURE() << e->failedText.toStdString() << " " << e->errorCode.toStdString();
    EXPECT_TRUE(list->errors.empty());
    EXPECT_GT(downloadsEnded, 0);
    EXPECT_GT(uploadsEnded, 0);
    // No file report was counted under state 2, whatever the second argument.
    EXPECT_EQ(list->count(2, true) + list->count(2, false), 0);
}
