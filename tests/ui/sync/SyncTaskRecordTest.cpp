// The task record as a function of the settings, a clock and a zone; the time fields'
// rewriting; the month grid.
#include "../UiTestSupport.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "hub/CLXOfflineTaskManager.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/sync/CLXSchedulePickers.h"
#include "ui/sync/CLXTimeTextFeild.h"
#include "ui/sync/SyncTaskRecord.h"

namespace {

// A wall-clock reading in the zone itself.
QDateTime wallTime(const char* localTime, const char* zone)
{
    // The text is parsed without a zone and then rebuilt from its date and time in the named zone.
    // The reading is therefore taken as local wall time there, not converted from the machine's
    // own zone.
    const QDateTime t = QDateTime::fromString(QLatin1String(localTime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime(t.date(), t.time(), QTimeZone(zone));
}

// Smallest row the record code reads: an id or path, a folder or non-folder file type, and an
// album only when one is passed. A null QString means no album; an empty but non-null one would
// still be set.
CLXDriveModelPtr row(const QString& id, bool folder, const QString& album = {})
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(id);
    m->setFileTypeEnum(folder ? FileTypeCode::Folder : FileTypeCode(1));
    if (!album.isNull())
        m->setAlbumID(album);
    return m;
}

class SyncTaskRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is forced to English so localized names can be compared with fixed strings.
        // TearDown removes it again.
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
    }
    void TearDown() override { UserDefaults::standard().removeObjectForKey("AppleLanguages"); }
};

} // namespace

TEST_F(SyncTaskRecordTest, ScheduleTurnsWallClockIntoUtcByTheZonesRules)
{
    struct Case {
        const char* name;
        const char* zone;
        const char* now;  // wall clock in the zone
        int cycle;
        QDate onceDate;
        const char* hms[3];
        const char* day;
        int week;
        const char* frequency;
        const char* executeTime;
    };
    // Worked numbers. Shanghai stays at UTC+8, so 00:30 local on the 6th becomes 16:30 UTC on the
    // 5th, and 08:00 becomes 00:00 UTC. On its spring-change day Berlin moves from UTC+1 to UTC+2,
    // so 01:30 gives 00:30 UTC and 03:30 gives 01:30 UTC. A monthly day that has already passed,
    // such as the 5th when it is the 20th, stays in the current month. Day 31 in a 30-day month
    // falls on the 30th, and 10:00 Berlin summer time is 08:00 UTC. In the table, cycle 501 pairs
    // with once, 502 with day, 503 with week and 504 with month.
    const Case cases[] = {
        {"daily after local midnight keeps the local date", "Asia/Shanghai", "2024-03-06 00:10:00", 502, {},
         {"00", "30", "00"}, "06", 501, "day", "2024-03-05 16:30:00"},
        {"monthly day 5 in March", "Asia/Shanghai", "2024-03-20 12:00:00", 504, {}, {"08", "00", "00"}, "5", 501,
         "month", "2024-03-05 00:00:00"},
        {"once on a set date", "Asia/Shanghai", "2024-03-01 12:00:00", 501, QDate(2024, 3, 5), {"09", "30", "00"},
         "01", 501, "once", "2024-03-05 01:30:00"},
        {"Berlin before the spring change is an hour ahead", "Europe/Berlin", "2024-03-31 00:30:00", 502, {},
         {"01", "30", "00"}, "31", 501, "day", "2024-03-31 00:30:00"},
        {"Berlin after the spring change is two hours ahead", "Europe/Berlin", "2024-03-31 00:30:00", 502, {},
         {"03", "30", "00"}, "31", 501, "day", "2024-03-31 01:30:00"},
        {"Berlin autumn day after the change", "Europe/Berlin", "2024-10-27 12:00:00", 501, QDate(2024, 10, 27),
         {"12", "00", "00"}, "27", 501, "once", "2024-10-27 11:00:00"},
        {"31 in April runs on the 30th", "Europe/Berlin", "2024-04-10 12:00:00", 504, {}, {"10", "00", "00"}, "31",
         501, "month", "2024-04-30 08:00:00"},
        {"weekly Sunday closes the week", "Asia/Shanghai", "2024-03-06 12:00:00", 503, {}, {"08", "00", "00"}, "06",
         501, "week", "2024-03-10 00:00:00"},
        {"weekly Monday earlier in the week is sent", "Asia/Shanghai", "2024-03-06 12:00:00", 503, {},
         {"08", "00", "00"}, "06", 502, "week", "2024-03-04 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields not set below keep the snapshot's defaults, so each case varies only the schedule
        // inputs.
        SyncSettingsSnapshot s;
        s.immediately = false;
        s.cycleTag = c.cycle;
        s.onceDate = c.onceDate;
        s.hour = QLatin1String(c.hms[0]);
        s.minute = QLatin1String(c.hms[1]);
        s.second = QLatin1String(c.hms[2]);
        s.dayText = QLatin1String(c.day);
        s.weekTag = c.week;
        // The clock and zone are passed in, so the expected UTC strings depend only on the case
        // and not on the machine running the test.
        const auto schedule = SyncTaskRecord::schedule(s, wallTime(c.now, c.zone), QTimeZone(c.zone));
        ASSERT_TRUE(schedule);
        EXPECT_EQ(schedule->frequency, QLatin1String(c.frequency));
        EXPECT_TRUE(schedule->isCustom);
        EXPECT_EQ(schedule->executeTime, QLatin1String(c.executeTime));
    }
}

TEST_F(SyncTaskRecordTest, ScheduleWithoutATimeOrDate)
{
    const QTimeZone zone("Asia/Shanghai");
    const QDateTime now = wallTime("2024-03-06 12:00:00", "Asia/Shanghai");
    SyncSettingsSnapshot s;
    // Immediately means once, with no custom flag and no execute time.
    s.immediately = true;
    auto schedule = SyncTaskRecord::schedule(s, now, zone);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->frequency, "once");
    EXPECT_FALSE(schedule->isCustom);
    EXPECT_TRUE(schedule->executeTime.isEmpty());

    // "Once" at a set time with no date is refused, never sent without a time.
    s.immediately = false;
    // 501 is the cycle that the table above pairs with "once". No onceDate is set, so schedule
    // must return nothing.
    s.cycleTag = 501;
    SyncTaskRecord::ScheduleProblem problem{};
    // When schedule returns nothing, the optional problem pointer tells why.
    EXPECT_FALSE(SyncTaskRecord::schedule(s, now, zone, &problem));
    EXPECT_EQ(problem, SyncTaskRecord::ScheduleProblem::NoDate);

    // No repeat item on: no time, and no custom flag.
    s.cycleTag = 0;
    schedule = SyncTaskRecord::schedule(s, now, zone);
    ASSERT_TRUE(schedule);
    EXPECT_FALSE(schedule->isCustom);
    EXPECT_TRUE(schedule->executeTime.isEmpty());
}

// Weeks run Monday to Sunday. Counted from a Sunday, Monday is six days back. A Sunday tag always
// gives the Sunday that ends the current week, even when that is ahead of today, and the week may
// begin in the previous month.
TEST_F(SyncTaskRecordTest, WeekdayDatesInAMondayToSundayWeek)
{
    struct Case {
        QDate today;
        int tag;
        QDate expected;
    };
    const Case cases[] = {
        {QDate(2024, 3, 6), 502, QDate(2024, 3, 4)},   // Wednesday, Monday chosen
        {QDate(2024, 3, 6), 504, QDate(2024, 3, 6)},   // Wednesday itself
        {QDate(2024, 3, 6), 501, QDate(2024, 3, 10)},  // Sunday ends the week
        {QDate(2024, 3, 10), 502, QDate(2024, 3, 4)},  // on a Sunday the week began six days before
        {QDate(2024, 2, 1), 502, QDate(2024, 1, 29)},  // across a month
        {QDate(2024, 2, 1), 506, QDate(2024, 2, 2)},   // Friday
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncTaskRecord::weekdayDate(c.today, c.tag), c.expected) << c.today.toString().toStdString() << " " << c.tag;
}

TEST_F(SyncTaskRecordTest, NamesAndSourceItems)
{
    const QTimeZone zone("Asia/Shanghai");
    const QDateTime now = wallTime("2024-03-15 14:05:00", "Asia/Shanghai");
    const QString base = LocalizedText(QStringLiteral("SyncFileTaskControl_TaskName"));
    // An empty name falls back to the localized base name followed by now as MMddyyyyHHmm in the
    // given zone. A name made only of spaces is kept as typed. Shanghai at UTC+8 and Berlin in
    // winter at UTC+1 are seven hours apart, so 14:05 becomes 07:05 in Berlin.
    EXPECT_EQ(SyncTaskRecord::taskName({}, now, zone), base + " 031520241405");
    EXPECT_EQ(SyncTaskRecord::taskName("   ", now, zone), "   ");
    EXPECT_EQ(SyncTaskRecord::defaultName(now, QTimeZone("Europe/Berlin")), base + " 031520240705");

    // A drive's top folder ends the list; social sources keep files as files.
    const QList<CLXDriveModelPtr> selected{row("A", true), row("0", true), row("B", true)};
    // Rows after the top folder "0" are dropped: A, 0, B gives one entry, and a list that starts
    // with 0 gives none.
    EXPECT_EQ(SyncTaskRecord::sourcePath(selected, "dropbox").size(), 1);
    EXPECT_TRUE(SyncTaskRecord::sourcePath({row("0", true), row("A", true)}, "dropbox").isEmpty());
    struct Case {
        CLXDriveModelPtr item;
        const char* driveType;
        bool folder;
        bool hasAlbum;
    };
    // Expected folder flags per drive type. A file stays a file on googlephoto and facebook, a
    // dropbox file is sent as a folder, and a folder stays a folder. The album key appears only
    // for the row that has an album, and type is "all" in every case.
    const Case cases[] = {
        {row("f", false), "googlephoto", false, false}, {row("f", false), "facebook", false, false},
        {row("f", false), "dropbox", true, false},      {row("d", true), "googlephoto", true, false},
        {row("p", false, "album-1"), "googlephoto", false, true},
    };
    for (const Case& c : cases) {
        const QVariantMap item = SyncTaskRecord::sourceItem(*c.item, c.driveType);
        EXPECT_EQ(item.value("folder").toBool(), c.folder) << c.driveType;
        EXPECT_EQ(item.contains("album"), c.hasAlbum);
        EXPECT_EQ(item.value("type").toString(), "all");
    }
}

TEST_F(SyncTaskRecordTest, RecordsCarryExactlyTheirKeys)
{
    SyncSettingsSnapshot s;
    s.modeTag = 502;
    s.channelCard = 1;
    s.notice = true;
    SyncSchedule schedule;
    SyncTaskRecord::Endpoints e;
    e.sourceDriveID = "src";
    e.targetDriveID = "dst";
    e.sourceDriveType = "dropbox";
    e.targetDriveType = "google";
    e.selected = {row("A", true)};
    e.target = row("0", true);
    const QVariantMap create = SyncTaskRecord::serverCreate(s, schedule, e, "n");
    // QVariantMap returns its keys sorted, so comparing with a sorted list checks both that every
    // key is present and that no other key is there.
    EXPECT_EQ(QStringList(create.keys()),
              QStringList({"channel", "execute_time", "frequency", "isCustom", "name", "notice", "source_drive_id",
                           "source_path", "sync_Type", "target_drive_id", "target_path"}));
    // The target row with id "0" is sent as an empty target path.
    EXPECT_EQ(create.value("target_path").toString(), "");
    // With modeTag 502 and channelCard 1, the record carries sync type "1" and channel "fast".
    EXPECT_EQ(create.value("sync_Type").toString(), "1");
    EXPECT_EQ(create.value("channel").toString(), "fast");
    // The label joins the mode, the time choice and the notice choice with "---". A default
    // schedule reads as Immediately.
    EXPECT_EQ(SyncTaskRecord::analyticsLabel(s, schedule), "One-way Cumulative Sync---Immediately---notification");

    // A modify record carries taskID in place of the drive ids and paths, and it has no source or
    // target keys.
    const QVariantMap change = SyncTaskRecord::modify(s, schedule, "T1", "n");
    EXPECT_EQ(QStringList(change.keys()), QStringList({"channel", "execute_time", "frequency", "isCustom", "name",
                                                       "notice", "sync_Type", "taskID"}));

    // With the last argument true, local returns a second entry after the record itself.
    const QVariantList local = SyncTaskRecord::local(s, e, "n", true);
    ASSERT_EQ(local.size(), 2);
    const QVariantMap record = local[0].toMap();
    EXPECT_EQ(QStringList(record.keys()), QStringList({"channel", "execute_time", "name", "source_drive_id",
                                                       "source_path", "sync_Type", "target_drive_id", "target_path"}));
    EXPECT_EQ(record.value("sync_Type").toString(), "0");  // the iCloud shortcut is one-way
    // The target path is stored as a variant from which itemFromVariant gives back the very same
    // row pointer. EXPECT_EQ on shared_ptr compares pointers, not contents.
    EXPECT_EQ(CLXOfflineTaskManager::itemFromVariant(record.value("target_path")), e.target);
    EXPECT_EQ(local[1].toMap().value("syncTypeName").toString(), "One-way Sync");
}

TEST_F(SyncTaskRecordTest, TimeFieldsRewriteWhatIsTyped)
{
    struct Case {
        const char* typed;
        int maximum;
        bool deleting;
        const char* shown;
    };
    // When not deleting, one digit is padded to two and longer text is cut to its first two
    // digits, so 1234 becomes 12. When deleting there is no padding, so 07 shows as 7. A value
    // over the maximum clamps to it: 75 becomes 59, or 23 with a maximum of 23, and 45 with a
    // maximum of 31 becomes 31. Text with no digits shows 00 or 0, and -5 keeps its digit as 05.
    const Case cases[] = {
        {"7", 59, false, "07"},  {"0", 59, true, "0"},    {"07", 59, true, "7"},   {"75", 59, true, "59"},
        {"75", 23, true, "23"},  {"1234", 59, false, "12"}, {"x", 59, false, "00"}, {"x", 59, true, "0"},
        {"10", 59, false, "10"}, {"", 59, true, "0"},     {"-5", 59, false, "05"}, {"45", 31, false, "31"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLXTimeTextFeild::rewritten(c.typed, c.maximum, c.deleting), QLatin1String(c.shown)) << c.typed;

    // Typed through the keyboard: backspace in a full field switches padding off.
    uitest::Window window;
    auto* field = new CLXTimeTextFeild(window.widget());
    field->setGeometry(10, 10, 60, 24);
    ASSERT_TRUE(window.show());
    field->setText("07");
    field->setFocus();
    // end(false) moves the cursor after the text without selecting, so the backspace removes the
    // last digit.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "0");
    QTest::keyClick(field, Qt::Key_7);
    EXPECT_EQ(field->text(), "7");
    QTest::keyClick(field, Qt::Key_5);
    // Typing 5 after 7 makes 75, which is over the maximum of 59 for this field.
    EXPECT_EQ(field->text(), "59");
    field->selectAll();
    QTest::keyClicks(field, "a");
    // Typing a letter over the whole selection leaves no digits, so the field shows the deleting
    // form 0.
    EXPECT_EQ(field->text(), "0");
}

TEST_F(SyncTaskRecordTest, MonthGridFollowsTheFirstWeekday)
{
    // May 2024: 31 days from a Wednesday; June 2024: 30 days from a Saturday;
    // September 2024: 30 days from a Sunday.
    auto cell = [](const std::array<int, 42>& grid, int day) {
        // std::find gives end when the day is not in the grid, which yields index 42, that is row
        // 6 and column 0, outside the six-by-seven grid.
        const int i = int(std::find(grid.begin(), grid.end(), day) - grid.begin());
        return std::pair(i / 7, i % 7);
    };
    const auto may = CLXMonthPickerPopViewController::dayGrid(QDate(2024, 5, 17), Qt::Sunday);
    // The Sunday-first grid puts a Wednesday in column 3, so the 1st is at index 3 and the 31st at
    // index 33, row 4 column 5.
    EXPECT_EQ(cell(may, 1), std::pair(0, 3));
    EXPECT_EQ(cell(may, 31), std::pair(4, 5));
    // The same month with Monday first shifts every day one column left, so the 1st moves to
    // column 2.
    EXPECT_EQ(cell(CLXMonthPickerPopViewController::dayGrid(QDate(2024, 5, 17), Qt::Monday), 1), std::pair(0, 2));
    const auto june = CLXMonthPickerPopViewController::dayGrid(QDate(2024, 6, 1), Qt::Sunday);
    EXPECT_EQ(cell(june, 1), std::pair(0, 6));
    EXPECT_EQ(cell(june, 30), std::pair(5, 0));
    const auto sept = CLXMonthPickerPopViewController::dayGrid(QDate(2024, 9, 3), Qt::Monday);
    EXPECT_EQ(cell(sept, 1), std::pair(0, 6));
    EXPECT_EQ(cell(sept, 30), std::pair(5, 0));

    // A click on a day reports it; a blank cell reports nothing.
    struct Picker : QObject, CLXSchedulePickerDelegate {
        QStringList days;
        void chooseDateNumberWithNumber(const QString& n) override { days << n; }
    } delegate;
    // Day d sits at index d + 2, since the 1st is at column 3. The 17th is at 19, that is row 2
    // column 5. Row 0 column 0 is a blank cell before the 1st, and row 1 column 0 is index 7, the
    // 5th, so only "5" is reported.
    CLXMonthPickerPopViewController picker(QDate(2024, 5, 17), Qt::Sunday);
    picker.setDelegate(&delegate);
    EXPECT_TRUE(picker.button(2, 5)->isCurDate());  // the 17th
    picker.dayButtonClicked(picker.button(0, 0));
    picker.dayButtonClicked(picker.button(1, 0));
    EXPECT_EQ(delegate.days, QStringList({"5"}));
}
