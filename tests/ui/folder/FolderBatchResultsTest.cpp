// Results of delete, move and copy batches in the folder view, fed to prepared
// batches: which batch a report counts against, the banner's texts, the rows that
// leave or arrive (and the cached listing of their level), and the batch's end.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/LocalizedText.h"
#include "hub/CLXDriveDelegate.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXPageListModel.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>

namespace {

using View = CLXLowAllCloudViewController;

CLXDriveModelPtr row(const QString& id, const QString& name, const QString& driveType = QStringLiteral("pcloud"),
                     const QString& path = {}, bool folder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(id);
    m->setFilePath(path);
    m->setFileName(name);
    m->setDisplayName(name);
    m->setIsFolder(folder);
    m->setDriveType(driveType);
    m->setFileSize(10);
    return m;
}

QString fill(const char* key, int done, int total)
{
    return CLXBaseViewController::formatText(QString::fromLatin1(key), {done, total});
}

QString moveFailed()
{
    return LocalizedText(QStringLiteral("CWTitle_MoveSameFolder")).remove(QStringLiteral(" \"%@\" "));
}

QStringList names(const QList<CLXDriveModelPtr>& rows)
{
    QStringList out;
    for (const auto& m : rows)
        out << (m ? m->fileName() : QString());
    return out;
}

class FolderBatchResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        window.resize(900, 600);
        // No cloud behind it: the listings are handed in, the reports fed directly.
        view = new View(nullptr, QStringLiteral("no-such-drive"), &window);
        view->setGeometry(window.rect());
        view->showViewMode(0);
        window.show();
    }
    void TearDown() override
    {
        delete view;
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }

    // The listing of the folder shown (level as it stands).
    void list(const QList<CLXDriveModelPtr>& rows)
    {
        view->loadDriveComplete(DriveResultList::fromRows(CLXDriveModelList(rows.cbegin(), rows.cend())),
                                DriveEvent::FolderListing);
    }

    // A running batch as the file operations leave it: busy items, a waiting banner.
    CLXBatchPromptModelPtr batch(const QString& key, const QList<CLXDriveModelPtr>& items,
                                 const QString& target = {})
    {
        auto model = std::make_shared<CLXBatchPromptModel>();
        model->totalCount = int(items.size());
        model->targetFileID = target;
        model->promptView = view->loadDeletePromtViewTitle(QStringLiteral("waiting"));
        for (const auto& item : items)
            item->setIsForbiddden(true);
        view->promptDic().insert(key, CLXBatchEntry{model, items, view->doubleclickCount(), {}});
        return model;
    }

    void report(const QString& type, const QString& id, bool success, const QVariantMap& extra = {})
    {
        QVariantMap r = extra;
        r.insert("type", type);
        r.insert("deleteItem", id);
        if (success)
            view->driveBatchRequestWithSuccess(r, false);
        else
            view->driveBatchRequestWithFail(r, false);
        // Each report is its own block on the main queue; its rows change at the end of
        // its turn (or a little later while reports flood).
        applied();
    }

    void applied() { ASSERT_TRUE(waitUntil([&] { return !view->hasPendingRows(); })); }

    QWidget window;
    View* view = nullptr;
};

} // namespace

TEST_F(FolderBatchResultsTest, ReportsCountOnceAndTheBannerFollowsTheCounts)
{
    struct Step {
        const char* id;
        bool success;
        QString banner;
        QStringList rowsAfter;
    };
    struct Case {
        const char* name;
        const char* type;
        QStringList batchIDs;
        QList<Step> steps;
        bool bannerFailed;
    };
    const QStringList all{"a", "b", "c", "d"};
    const std::vector<Case> cases{
        {"three deletes",
         "delete",
         {"a", "b", "c"},
         {{"a", true, fill("MainTopTips_DeleteFileProgress", 1, 3), {"b", "c", "d"}},
          {"b", true, fill("MainTopTips_DeleteFileProgress", 2, 3), {"c", "d"}},
          {"c", true, fill("MainTopTips_DeleteFileCompleted", 3, 3), {"d"}}},
         false},
        {"a repeated delete report counts once",
         "delete",
         {"a", "b"},
         {{"a", true, fill("MainTopTips_DeleteFileProgress", 1, 2), {"b", "c", "d"}},
          {"a", true, fill("MainTopTips_DeleteFileProgress", 1, 2), {"b", "c", "d"}},
          {"b", true, fill("MainTopTips_DeleteFileCompleted", 2, 2), {"c", "d"}}},
         false},
        {"a move with one failure",
         "move",
         {"a", "b"},
         {{"b", false, "waiting", all}, {"a", true, fill("MainTopTips_moveCompleted", 1, 2), {"b", "c", "d"}}},
         false},
        {"one move completes at once",
         "move",
         {"c"},
         {{"c", true, fill("MainTopTips_moveCompleted", 1, 1), {"a", "b", "d"}}},
         false},
        {"two moves in progress",
         "move",
         {"a", "b"},
         {{"a", true, fill("MoveFileProgressTipsItems", 1, 2), {"b", "c", "d"}}},
         false},
        {"a copy that fails whole", "copy", {"a", "b"}, {{"a", false, "waiting", all}, {"b", false, LocalizedText("copyFile_Fail_tip_Str"), all}}, true},
        {"a move that fails whole", "move", {"d"}, {{"d", false, moveFailed(), all}}, true},
        {"every delete fails", "delete", {"a"}, {{"a", false, LocalizedText("deleteFile_Fail_tip_Str"), all}}, true},
        {"a report of no batch changes nothing", "delete", {"a"}, {{"zz", true, "waiting", all}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<CLXDriveModelPtr> rows;
        for (const QString& id : all)
            rows << row(id, id);
        list(rows);
        QList<CLXDriveModelPtr> items;
        QString key;
        for (const QString& id : c.batchIDs) {
            items << rows[int(all.indexOf(id))];
            key += id + (QString::fromLatin1(c.type) == "copy" ? "" : "_");
        }
        key += QStringLiteral("_") + c.type;
        const CLXBatchPromptModelPtr model = batch(key, items);
        for (const Step& step : c.steps) {
            report(c.type, step.id, step.success);
            ASSERT_TRUE(model->promptView);
            EXPECT_EQ(model->promptView->textString(), step.banner) << step.id;
            EXPECT_EQ(names(view->dataSourAryM()), step.rowsAfter) << step.id;
            EXPECT_EQ(names(view->listModel()->models()), step.rowsAfter);
        }
        // A failed item can be used again; items still listed are no longer busy once reported.
        for (const Step& step : c.steps) {
            if (!step.success && all.contains(step.id)) {
                EXPECT_FALSE(rows[int(all.indexOf(step.id))]->isForbiddden()) << step.id;
            }
        }
        EXPECT_EQ(model->promptView->promptEnum() == 1, c.bannerFailed);
        // The ended batch goes 1.5 s after its last report, a running one stays.
        const bool ended = model->currutCount + model->failCount >= model->totalCount;
        if (ended) {
            EXPECT_TRUE(waitUntil([&] { return !view->promptDic().contains(key); }));
        } else {
            view->promptDic().remove(key);
        }
    }
}

TEST_F(FolderBatchResultsTest, AnIDThatIsPartOfAnotherBatchsKeyCountsInItsOwnBatch)
{
    struct Case {
        const char* name;
        const char* type;
        QList<CLXDriveModelPtr> rows;
        QString shortKey, longKey;  // batches of rows[0] and rows[1]
        QString reported;           // the id rows[0] reports with
    };
    const std::vector<Case> cases{
        {"pCloud f12 and f123 deleted", "delete", {row("f12", "x.txt"), row("f123", "y.txt")}, "f12_delete",
         "f123_delete", "f12"},
        {"Dropbox /a and /a/b moved", "move",
         {row("id:1", "a", "dropbox", "/a", true), row("id:2", "b", "dropbox", "/a/b", true)}, "/a__move", "/a/b__move",
         "/a"},
        {"copies of f12 and f123", "copy", {row("f12", "x.txt"), row("f123", "y.txt")}, "f12_copy", "f123_copy", "f12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list(c.rows);
        const auto longer = batch(c.longKey, {c.rows[1]}, "elsewhere");
        const auto shorter = batch(c.shortKey, {c.rows[0]}, "elsewhere");
        report(c.type, c.reported, true);
        EXPECT_EQ(shorter->currutCount, 1);
        EXPECT_EQ(longer->currutCount, 0);
        EXPECT_TRUE(longer->repeatArray.isEmpty());
        EXPECT_TRUE(c.rows[1]->isForbiddden()) << "the other batch's item is untouched";
        // The longer id counts in its own batch.
        report(c.type, c.type == QString("move") ? "/a/b" : "f123", true);
        EXPECT_EQ(longer->currutCount, 1);
        EXPECT_EQ(shorter->currutCount, 1);
        view->promptDic().clear();
    }
    // Star batches share the matching: "f12" is not counted in "f123_star".
    list({row("f12", "x.txt"), row("f123", "y.txt")});
    const auto star = batch("f123_star", {view->dataSourAryM()[1]});
    EXPECT_EQ(view->batchKeyContaining("f12", "_star"), QString());
    EXPECT_EQ(view->batchKeyContaining("f123", "_star"), "f123_star");
    EXPECT_EQ(view->batchKeyContaining("f123", "_cancelStar"), QString());
    EXPECT_EQ(view->batchKeyContaining("f123", "_delete"), QString());
}

TEST_F(FolderBatchResultsTest, DestinationsOnTheOpenPathGainTheItems)
{
    // The root (level 1, folder "0") with a folder E and two files.
    const auto folderE = row("E", "E", "pcloud", {}, true);
    const auto a = row("a", "a.txt"), b = row("b", "b.txt"), m = row("m", "m.txt");
    list({folderE, a, b, m});
    ASSERT_EQ(view->oldFileidDic().value(1), "0");

    // A copy into the folder its source is listed in adds nothing (the source's id is there).
    batch("a_copy", {a}, "0");
    report("copy", "a", true, {{"targetID", "a-copy"}});
    EXPECT_EQ(names(view->dataSourAryM()), QStringList({"E", "a.txt", "b.txt", "m.txt"}));
    EXPECT_FALSE(a->isForbiddden());

    // A move whose destination is the folder shown: it leaves and comes back once.
    batch("m__move", {m}, "0");
    report("move", "m", true);
    EXPECT_EQ(names(view->dataSourAryM()), QStringList({"E", "a.txt", "b.txt", "m.txt"}));
    EXPECT_EQ(names(view->tempDic().value(1)), QStringList({"E", "a.txt", "b.txt", "m.txt"}));

    // Into E, which is not listed yet: the root's rows go, nothing else changes.
    batch("b__move", {b}, "E");
    report("move", "b", true);
    EXPECT_EQ(names(view->dataSourAryM()), QStringList({"E", "a.txt", "m.txt"}));
    EXPECT_EQ(names(view->tempDic().value(1)), QStringList({"E", "a.txt", "m.txt"}));

    // The three batches end 1.5 s after their reports (and would act on the rows shown then).
    EXPECT_TRUE(waitUntil([&] { return view->promptDic().isEmpty(); }));

    // Enter the empty folder E: the no-data page. A copy of a.txt (started at the root)
    // into it shows the list again before the copy is added.
    view->collectionViewDoubleClick(folderE);
    list({});
    ASSERT_EQ(view->content(), View::Content::NoData);
    ASSERT_EQ(view->oldFileidDic().value(2), "E");
    auto copyModel = std::make_shared<CLXBatchPromptModel>();
    copyModel->totalCount = 1;
    copyModel->targetFileID = "E";
    copyModel->targetPath = "/E";
    view->promptDic().insert("a_copy", CLXBatchEntry{copyModel, {a}, 1, {}});
    report("copy", "a", true, {{"targetID", "a-in-E"}});
    EXPECT_EQ(view->content(), View::Content::List);
    ASSERT_EQ(view->dataSourAryM().size(), 1);
    const auto copy = view->dataSourAryM().first();
    EXPECT_EQ(copy->itemIDOrPath(), "a-in-E");
    EXPECT_EQ(copy->filePath(), "/E");
    EXPECT_EQ(copy->fileName(), "a.txt");
    EXPECT_EQ(names(view->tempDic().value(2)), QStringList({"a.txt"}));

    // Deleting the last row: 1.5 s after the end the no-data page shows.
    batch("a-in-E_delete", {copy});
    QElapsedTimer sinceReport;
    sinceReport.start();
    report("delete", "a-in-E", true);
    EXPECT_TRUE(view->dataSourAryM().isEmpty());
    // A loaded machine can take longer than the pause to apply the report.
    if (sinceReport.elapsed() < 1200) {
        EXPECT_EQ(view->content(), View::Content::List);
    }
    EXPECT_TRUE(waitUntil([&] { return !view->promptDic().contains("a-in-E_delete"); }));
    EXPECT_EQ(view->content(), View::Content::NoData);

    // A listing of the folder shown that comes in before the turn's arrivals are in: listed once.
    const auto n = row("n", "n.txt");
    batch("n__move", {n}, "E");
    view->driveBatchRequestWithSuccess({{"type", "move"}, {"deleteItem", "n"}}, false);
    list({row("n", "n.txt")});
    applied();
    EXPECT_EQ(names(view->dataSourAryM()), QStringList({"n.txt"}));
    EXPECT_EQ(view->listModel()->models().size(), 1);
}

TEST_F(FolderBatchResultsTest, RowsLeaveInPlaceKeepingTheSelection)
{
    QList<CLXDriveModelPtr> rows;
    for (int i = 0; i < 6; ++i)
        rows << row(QString::number(i), QStringLiteral("f%1").arg(i));
    list(rows);
    view->collectionView()->setSelectionIndexes({4, 5});
    int resets = 0;
    QObject::connect(view->listModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    batch("1_2__delete", {rows[1], rows[2]});
    report("delete", "1", true);
    report("delete", "2", true);
    EXPECT_EQ(resets, 0);
    // The selected rows moved up with their items.
    EXPECT_EQ(view->selectedModels(), QList<CLXDriveModelPtr>({rows[4], rows[5]}));
    // A report without a type or of another kind changes nothing.
    report("rename", "3", true);
    report(QString(), "3", true);
    EXPECT_EQ(view->dataSourAryM().size(), 4);
}

TEST_F(FolderBatchResultsTest, OneTurnsScatteredRowsLeaveTogetherKeepingSelectionAndScroll)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "list" : "grid");
        view->showViewMode(mode);
        QList<CLXDriveModelPtr> rows;
        for (int i = 0; i < 300; ++i)
            rows << row(QString::number(i), QStringLiteral("f%1").arg(i));
        list(rows);
        ASSERT_TRUE(waitUntil([&] { return !view->listModel()->isFilling(); }));
        QAbstractItemView* shown = mode == 0 ? static_cast<QAbstractItemView*>(view->itemTableView())
                                             : static_cast<QAbstractItemView*>(view->collectionView());
        // The grid lays its tiles out on a later turn.
        ASSERT_TRUE(waitUntil([&] {
            shown->scrollTo(view->listModel()->index(150, 0), QAbstractItemView::PositionAtTop);
            return shown->verticalScrollBar()->value() > 0;
        }));
        const int scrolled = shown->verticalScrollBar()->value();
        view->collectionView()->setSelectionIndexes({7, 250, 251});
        int resets = 0;
        const auto counted = QObject::connect(view->listModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        // Every third of the first 120 rows (40 runs), reported in one turn.
        QList<CLXDriveModelPtr> gone;
        QString key;
        for (int i = 0; i < 120; i += 3) {
            gone << rows[i];
            key += rows[i]->itemIDOrPath() + u'_';
        }
        batch(key + QStringLiteral("_delete"), gone);
        for (const auto& item : gone) {
            view->driveBatchRequestWithSuccess(
                {{"type", "delete"}, {"deleteItem", item->itemIDOrPath()}}, false);
        }
        EXPECT_TRUE(view->hasPendingRows());
        applied();
        QObject::disconnect(counted);
        QList<CLXDriveModelPtr> left = rows;
        for (const auto& item : gone)
            left.removeOne(item);
        EXPECT_EQ(view->dataSourAryM(), left);
        EXPECT_EQ(view->listModel()->models(), left);
        EXPECT_EQ(view->tempDic().value(1), left);
        EXPECT_EQ(view->itemTableView()->verticalHeader()->count(), left.size());
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(view->selectedModels(), QList<CLXDriveModelPtr>({rows[7], rows[250], rows[251]}));
        EXPECT_EQ(shown->verticalScrollBar()->value(), scrolled);
        // The batch ends 1.5 s later (and clears the selection then): before the next case.
        EXPECT_TRUE(waitUntil([&] { return view->promptDic().isEmpty(); }));
    }
}
