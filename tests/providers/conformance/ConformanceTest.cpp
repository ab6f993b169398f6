// What every provider drive and its manager do alike, each against its own service's
// emulator: listing, search, new folders, renames, multi-item operations, thumbnails,
// downloads, uploads, token renewal and refusal, and a full account.
#include "ConformanceSuite.h"
#include "support/TestWait.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "providers/common/ProviderDrive.h"
#include "core/LocalizedText.h"
#include "hub/CLXCloudManager.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <atomic>
#include <set>

namespace {

// The set drops duplicate names, so a test comparing it with the seeded names must also check the
// row count.
std::set<QString> namesOf(const CLXDriveModelList& rows)
{
    std::set<QString> names;
    for (const auto& row : rows)
        names.insert(row->fileName());
    return names;
}

// An item with no such key adds an empty string to the set.
std::set<QString> referencesOf(const QVariantList& items, const char* key)
{
    std::set<QString> out;
    for (const auto& item : items)
        out.insert(item.toMap().value(QString::fromLatin1(key)).toString());
    return out;
}

// True for an empty list too; used to check that no per-item report called itself the last one.
bool noneComplete(const std::vector<bool>& flags)
{
    return std::none_of(flags.begin(), flags.end(), [](bool flag) { return flag; });
}

} // namespace

TEST_P(ProviderConformance, ListsTwelveHundredEntriesAcrossPages)
{
    std::set<QString> seeded{"Inner"};
    seedFolder("/Big/Inner");
    // 1200 files plus the Inner folder make 1201 entries, more than one page for any page size
    // under 1201.
    for (int i = 0; i < 1200; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        seedFile("/Big/" + name, "entry " + std::to_string(i));
        seeded.insert(QString::fromStdString(name));
    }
    const Item empty = seedFolder("/Empty");
    const QString big = harness->folderReference(itemAt("/Big"));
    // Requests made while seeding are cleared, so only the listing's own requests are counted
    // below.
    cloud.clearRequests();

    // The screen's listing: one report holding every entry, each a row of this drive.
    const CLXDriveModelList rows = listFolder(big);
    ASSERT_EQ(rows.size(), 1201);
    EXPECT_EQ(namesOf(rows), seeded);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const auto& r) { return r->driveID().toStdString() != driveID; }),
              0);
    const auto inner = rowNamed(rows, "Inner");
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->isFolder());
    EXPECT_EQ(inner->itemIDOrPath(), harness->rowID(itemAt("/Big/Inner")));
    harness->expectRowOf(*inner, itemAt("/Big/Inner"));
    const auto file = rowNamed(rows, "file7.txt");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isFolder());
    // The content "entry 7" is 7 bytes long.
    EXPECT_EQ(file->fileSize(), 7);
    EXPECT_EQ(file->itemIDOrPath(), harness->rowID(itemAt("/Big/file7.txt")));
    // The display name is the file name without its extension.
    EXPECT_EQ(file->displayName(), "file7");
    harness->expectRowOf(*file, itemAt("/Big/file7.txt"));
    // The number of pages is 1201 divided by the page size, rounded up. With a page of 500 that is
    // (1201 + 499) / 500 = 3; a page size of 0 means one request.
    const size_t pages = quirks.listingPageSize > 0 ? (1201 + quirks.listingPageSize - 1) / quirks.listingPageSize : 1;
    EXPECT_EQ(requestCount(quirks.listingRoutes), pages);

    // Nothing else follows that one report: a later listing's report comes next.
    EXPECT_TRUE(listFolder(harness->folderReference(empty)).isEmpty());
    // One report for /Big and one for /Empty; a third report would mean the paged listing reported
    // more than once.
    EXPECT_EQ(screen->reports.size(), 2u);

    // The whole listing a folder transfer walks, waited for on a background thread.
    auto provider = std::dynamic_pointer_cast<ProviderDrive>(drive);
    ASSERT_TRUE(provider);
    auto entries = std::make_shared<QVariantList>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The listing runs on a global dispatch queue. The shared pointers keep the result and the
    // flag alive there, and the atomic flag is what the test thread polls.
    Dispatch::dispatchGlobal([provider, big, entries, done] {
        *entries = provider->parseListDic(provider->getList(big));
        *done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done->load(); }));
    EXPECT_EQ(entries->size(), 1201);
}

TEST_P(ProviderConformance, SearchFindsEveryMatchPageByPage)
{
    std::set<QString> expected;
    // Odd i go to /Trips and even i to /Trips/2019, so matches come from two folders. The two
    // files seeded after the loop do not contain the word and must not be found.
    for (int i = 0; i < 120; ++i) {
        const std::string name = "holiday " + std::to_string(i) + ".jpg";
        seedFile((i % 2 ? "/Trips/" : "/Trips/2019/") + name, "x");
        expected.insert(QString::fromStdString(name));
    }
    seedFile("/Trips/work plan.txt", "x");
    seedFile("/Notes/budget.pdf", "x");

    auto search = std::make_shared<ConformanceSearch>();
    manager->setSearchDelegete(search);
    std::set<QString> found;
    QString token;
    // With pages of 100, the 120 matches come back as 100 and then 20, after which the token is
    // empty. The cap of 10 ends the loop if a service keeps handing out tokens.
    for (int page = 0; page < 10; ++page) {
        manager->searchContent("holiday", "100", token);
        // answers counts pages plus failures, so after each request it should be exactly one more
        // than the page index.
        ASSERT_TRUE(waitUntil([&] { return search->answers() == size_t(page + 1); }));
        ASSERT_EQ(search->failures, 0) << "page " << page;
        for (const auto& row : search->pages.back()) {
            // A false second means the same name came back on an earlier page.
            EXPECT_TRUE(found.insert(row->fileName()).second) << "twice: " << row->fileName().toStdString();
            EXPECT_EQ(row->fileTypeEnum(), FileTypeCode::Image);
            EXPECT_EQ(row->driveID().toStdString(), driveID);
        }
        const QVariant next = search->tokens.back();
        if (!next.isValid() || next.toString().isEmpty())
            break;
        token = next.toString();
    }
    EXPECT_EQ(found, expected);
    ASSERT_EQ(search->pages.size(), 2u);
    EXPECT_EQ(search->pages[0].size(), 100);

    // No hit: an empty page or a failed one, never rows.
    manager->searchContent("zebra", "100", "");
    ASSERT_TRUE(waitUntil([&] { return search->answers() == 3; }));
    if (search->pages.size() == 3) {
        EXPECT_TRUE(search->pages.back().isEmpty());
    }
}

TEST_P(ProviderConformance, NewFolderAndANameThatIsTaken)
{
    seedFolder("/Work");
    auto first = std::make_shared<CLXDriveModel>();
    manager->createFolder("New", harness->root(), first);
    const auto created = waitForReport(DriveEvent::NewFolder, 1);
    ASSERT_TRUE(created && created->complete);
    ASSERT_TRUE(exists("/New"));
    EXPECT_TRUE(itemAt("/New").isFolder);
    // The row in the report is the same object the test passed in, so the manager fills in the
    // caller's model rather than making a new one.
    EXPECT_EQ(DriveResultList::rowAt(created->list.value(0)), first);
    EXPECT_EQ(first->fileName(), "New");
    EXPECT_TRUE(first->isFolder());
    EXPECT_EQ(first->itemIDOrPath(), harness->rowID(itemAt("/New")));
    EXPECT_EQ(first->driveID().toStdString(), driveID);
    harness->expectRowOf(*first, itemAt("/New"));

    auto second = std::make_shared<CLXDriveModel>();
    manager->createFolder("New", harness->root(), second);
    const auto clash = waitForReport(DriveEvent::NewFolder, 2);
    ASSERT_TRUE(clash);
    const auto rootNames = harness->childNames("/");
    const auto named = [&](const std::string& name) { return std::count(rootNames.begin(), rootNames.end(), name); };
    // Each provider declares what it does with a second folder under a taken name; Box declares
    // Refused.
    switch (quirks.folderClash) {
    case conformance::Quirks::FolderClash::Renamed:
        EXPECT_TRUE(clash->complete);
        EXPECT_EQ(second->fileName().toStdString(), quirks.renamedFolder);
        EXPECT_EQ(named("New"), 1);
        ASSERT_EQ(named(quirks.renamedFolder), 1);
        EXPECT_EQ(second->itemIDOrPath(), harness->rowID(itemAt("/" + quirks.renamedFolder)));
        harness->expectRowOf(*second, itemAt("/" + quirks.renamedFolder));
        break;
    case conformance::Quirks::FolderClash::Duplicated:
        EXPECT_TRUE(clash->complete);
        EXPECT_EQ(named("New"), 2);
        EXPECT_NE(second->itemIDOrPath(), first->itemIDOrPath());
        break;
    case conformance::Quirks::FolderClash::Refused:
        EXPECT_FALSE(clash->complete);
        EXPECT_EQ(named("New"), 1);
        break;
    }

    // Inside a folder, named by its reference.
    auto inner = std::make_shared<CLXDriveModel>();
    manager->createFolder("Inner", harness->folderReference(itemAt("/Work")), inner);
    const auto nested = waitForReport(DriveEvent::NewFolder, 3);
    ASSERT_TRUE(nested && nested->complete);
    ASSERT_TRUE(exists("/Work/Inner"));
    EXPECT_EQ(inner->itemIDOrPath(), harness->rowID(itemAt("/Work/Inner")));
    harness->expectRowOf(*inner, itemAt("/Work/Inner"));

    // One usage event per creation.
    ASSERT_TRUE(waitForOperateHits(3));
    const auto hits = operateHits();
    ASSERT_EQ(hits.size(), 3u);
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].param("ea"), "New Folder");
        // Only the second creation (index 1) can have failed, and only when the provider refuses
        // the clash. rfind at 0 checks the prefix of the label.
        const bool refused = i == 1 && quirks.folderClash == conformance::Quirks::FolderClash::Refused;
        EXPECT_EQ(hits[i].param("el").rfind(refused ? "Failed---" : "Success", 0), 0u) << hits[i].param("el");
    }
}

TEST_P(ProviderConformance, RenameKeepsTheItemAndTellsTheAccountServer)
{
    const Item file = seedFile("/R/old name.txt", "kept bytes");
    const Item folder = seedFolder("/R/Sub");
    seedFile("/R/Sub/inside.txt", "inner bytes");
    const CLXDriveModelList rows = listFolder(harness->folderReference(itemAt("/R")));
    const auto fileRow = rowNamed(rows, "old name.txt");
    const auto folderRow = rowNamed(rows, "Sub");
    ASSERT_TRUE(fileRow && folderRow);

    // The row from the listing is handed in, so a successful rename must update that same row in
    // place.
    manager->reName("new name.md", {harness->operationItem(file)}, fileRow);
    const auto renamed = waitForReport(DriveEvent::Rename, 1);
    ASSERT_TRUE(renamed && renamed->complete);
    EXPECT_EQ(DriveResultList::rowsOf(renamed->list), CLXDriveModelList{fileRow});
    EXPECT_EQ(fileRow->fileName(), "new name.md");
    EXPECT_EQ(fileRow->displayName(), "new name");
    EXPECT_FALSE(exists("/R/old name.txt"));
    // The id is unchanged, so the rename kept the item rather than making a new one.
    EXPECT_EQ(itemAt("/R/new name.md").id, file.id);
    EXPECT_EQ(harness->content("/R/new name.md"), "kept bytes");
    harness->expectRowOf(*fileRow, itemAt("/R/new name.md"));

    manager->reName("Sub2", {harness->operationItem(folder)}, folderRow);
    const auto folderRenamed = waitForReport(DriveEvent::Rename, 2);
    ASSERT_TRUE(folderRenamed && folderRenamed->complete);
    EXPECT_EQ(folderRow->fileName(), "Sub2");
    EXPECT_EQ(folderRow->displayName(), "Sub2");
    harness->expectRowOf(*folderRow, itemAt("/R/Sub2"));
    EXPECT_FALSE(exists("/R/Sub"));
    EXPECT_EQ(itemAt("/R/Sub2").id, folder.id);
    EXPECT_EQ(harness->content("/R/Sub2/inside.txt"), "inner bytes");

    // A missing item: the rename fails and nothing is reported for it.
    auto ghostRow = std::make_shared<CLXDriveModel>();
    // An id the service does not know; the third rename report must be a failure.
    manager->reName("x.txt", {harness->operationItem(Item{"no-such-item", "/R/ghost.txt", false})}, ghostRow);
    const auto missing = waitForReport(DriveEvent::Rename, 3);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->complete);

    // Each rename that went through is told to the file-change sync, by the item's id.
    ASSERT_TRUE(waitForFileChanges(2));
    std::set<std::string> changed;
    for (const auto& record : account->fileChangeRecords()) {
        EXPECT_EQ(record.kind, "synchronize");
        EXPECT_EQ(record.driveId, driveID);
        changed.insert(record.pathId);
    }
    EXPECT_EQ(changed, (std::set<std::string>{file.id, folder.id}));
    ASSERT_TRUE(waitForOperateHits(3));
    const auto hits = operateHits();
    EXPECT_EQ(hits[0].param("ea"), "Rename");
    EXPECT_EQ(hits[0].param("el"), "Success");
    // hits[2] is the usage event of the ghost rename, whose label starts with the failure prefix.
    EXPECT_EQ(hits[2].param("el").rfind("Failed---", 0), 0u);
    EXPECT_EQ(account->fileChangeRecords().size(), 2u);
}

TEST_P(ProviderConformance, BatchedDeleteReportsEveryItemAndSumsUpOnce)
{
    const int m = row->batchSize;
    // One more item than a batch holds gives (n + m - 1) / m = 2 batches for any batch size of 1
    // or more. With m = 20 there are 21 items in 2 batches.
    const int n = m + 1;
    QVariantList items;
    for (int i = 0; i < n; ++i)
        items.append(harness->operationItem(seedFile("/D/f" + std::to_string(i) + ".txt", "delete me")));
    seedFile("/D/keep.txt", "stays");
    const size_t batches = size_t((n + m - 1) / m);

    manager->deleteDriveItem(items);
    // Every item gets its own success or failure report before the batch totals are checked.
    ASSERT_TRUE(waitUntil([&] { return screen->itemSuccesses.size() + screen->itemFailures.size() == size_t(n); }));
    ASSERT_TRUE(waitForReport(DriveEvent::Delete, batches));
    EXPECT_TRUE(screen->itemFailures.empty());
    EXPECT_TRUE(noneComplete(screen->itemFlags));
    std::set<QString> reported;
    for (const auto& report : screen->itemSuccesses) {
        EXPECT_EQ(report.value("type"), "delete");
        reported.insert(report.value("deleteItem").toString());
    }
    EXPECT_EQ(reported, referencesOf(items, "itemIDOrPath"));
    // The screen hears once per batch, each time with the items it asked for.
    for (const auto& report : screen->reports) {
        EXPECT_TRUE(report.complete);
        EXPECT_EQ(report.list, items);
    }
    EXPECT_EQ(harness->childNames("/D"), std::vector<std::string>{"keep.txt"});
    // One 1000 ms pause is asked for per batch; the callback set in SetUp records it but waits
    // only for running batches to end.
    EXPECT_EQ(pausesAsked(), std::vector<std::chrono::milliseconds>(batches, std::chrono::milliseconds(1000)));

    ASSERT_TRUE(waitForOperateHits(1));
    ASSERT_EQ(operateHits().size(), 1u);
    EXPECT_EQ(operateHits()[0].param("ea"), "Delete");
    // The label carries the counts as "Success---" followed by n, "---" and n again; for 21 items
    // that is "Success---21---21". There is a single event for all the batches.
    EXPECT_EQ(operateHits()[0].param("el"), "Success---" + std::to_string(n) + "---" + std::to_string(n));
    ASSERT_TRUE(waitForFileChanges(size_t(n)));
    std::set<QString> changed;
    for (const auto& record : account->fileChangeRecords())
        changed.insert(QString::fromStdString(record.pathId));
    // Each deleted item is told to the file-change sync under its own reference.
    EXPECT_EQ(changed, referencesOf(items, "itemIDOrPath"));
    EXPECT_EQ(screen->reportsOf(DriveEvent::Delete), batches);
}

TEST_P(ProviderConformance, BatchedCopyLeavesTheSourcesAndCopiesFolders)
{
    // batchSize + 1 files plus the Album folder, so the copy spans more than one batch.
    const int n = row->batchSize + 1;
    QVariantList items;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        items.append(harness->operationItem(seedFile("/C/" + names.back(), "copy " + std::to_string(i))));
    }
    items.append(harness->operationItem(seedFolder("/C/Album")));
    seedFile("/C/Album/pic.txt", "in the album");
    const Item target = seedFolder("/Target");

    manager->copyToNewParentIDOrPath(harness->folderReference(target), items);
    ASSERT_TRUE(waitForOperateHits(1));
    // The file inside the copied folder is the deepest part of the copy, so waiting for it comes
    // first.
    ASSERT_TRUE(waitUntil([&] { return exists("/Target/Album/pic.txt"); }));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(harness->content("/Target/" + names[size_t(i)]), "copy " + std::to_string(i));
        EXPECT_EQ(harness->content("/C/" + names[size_t(i)]), "copy " + std::to_string(i));
        // The copy has a different id from its source, so it is a new item and not a move.
        EXPECT_NE(itemAt("/Target/" + names[size_t(i)]).id, itemAt("/C/" + names[size_t(i)]).id);
    }
    EXPECT_EQ(harness->content("/Target/Album/pic.txt"), "in the album");
    EXPECT_TRUE(exists("/C/Album/pic.txt"));

    // A service that copies in the background reports each item when its copy has ended.
    EXPECT_TRUE(waitUntil([&] { return !screen->itemSuccesses.empty(); }));
    EXPECT_TRUE(screen->itemFailures.empty());
    EXPECT_TRUE(noneComplete(screen->itemFlags));
    for (const auto& report : screen->itemSuccesses)
        EXPECT_EQ(report.value("type"), "copy");
    // Copy reports carry rows of the copies.
    ASSERT_GE(screen->reportsOf(DriveEvent::Copy), 1u);
    std::set<QString> copied;
    for (const auto& name : names)
        copied.insert(QString::fromStdString(name));
    copied.insert("Album");
    copied.insert("pic.txt");
    for (const auto& report : screen->reports) {
        EXPECT_TRUE(report.complete);
        for (const auto& copy : DriveResultList::rowsOf(report.list)) {
            EXPECT_TRUE(copied.count(copy->fileName())) << copy->fileName().toStdString();
            // Only rows of top-level copies can be found directly under /Target; the nested
            // pic.txt row gets no field check.
            if (const auto top = harness->find("/Target/" + copy->fileName().toStdString())) {
                harness->expectRowOf(*copy, *top);
            }
        }
    }
    ASSERT_EQ(operateHits().size(), 1u);
    EXPECT_EQ(operateHits()[0].param("ea"), "Copy");
    EXPECT_EQ(operateHits()[0].param("el").rfind("Success---", 0), 0u) << operateHits()[0].param("el");
    EXPECT_TRUE(account->fileChangeRecords().empty());  // copies are not told to the file-change sync
}

TEST_P(ProviderConformance, BatchedMoveKeepsTheItemsAndTheirIds)
{
    const int m = row->batchSize;
    const int n = m + 2;
    QVariantList items;
    std::vector<Item> moved;
    // The loop seeds n - 1 = m + 1 files, and the folder below makes n = m + 2 items. With m = 20
    // that is 22 items in 2 batches; with m = 1 it is 3 items in 3 batches.
    for (int i = 0; i + 1 < n; ++i) {
        moved.push_back(seedFile("/M/f" + std::to_string(i) + ".txt", "move " + std::to_string(i)));
        items.append(harness->operationItem(moved.back()));
    }
    moved.push_back(seedFolder("/M/Box"));
    items.append(harness->operationItem(moved.back()));
    seedFile("/M/Box/in.txt", "boxed");
    const Item target = seedFolder("/Moved");
    const size_t batches = size_t((n + m - 1) / m);

    manager->moveToNewParent(harness->folderReference(target), items);
    ASSERT_TRUE(waitUntil([&] { return screen->itemSuccesses.size() + screen->itemFailures.size() == size_t(n); }));
    ASSERT_TRUE(waitForReport(DriveEvent::Move, batches));
    EXPECT_TRUE(screen->itemFailures.empty());
    EXPECT_TRUE(noneComplete(screen->itemFlags));
    std::set<QString> reported;
    for (const auto& report : screen->itemSuccesses) {
        EXPECT_EQ(report.value("type"), "move");
        // A move's per-item report names its source reference under "deleteItem"; this is compared
        // with the items' from-references.
        reported.insert(report.value("deleteItem").toString());
    }
    EXPECT_EQ(reported, referencesOf(items, "fromItemIDOrPath"));

    std::set<QString> movedIDs;
    for (const Item& item : moved) {
        const Item now = itemAt("/Moved/" + item.name());
        // The id is unchanged, so the item was moved and not copied.
        EXPECT_EQ(now.id, item.id) << item.path;
        EXPECT_FALSE(exists(item.path));
        movedIDs.insert(harness->rowID(now));
    }
    EXPECT_EQ(harness->content("/Moved/Box/in.txt"), "boxed");
    EXPECT_EQ(harness->content("/Moved/f0.txt"), "move 0");
    // The screen hears once per batch, with ids of moved items.
    for (const auto& report : screen->reports) {
        EXPECT_TRUE(report.complete);
        // Batch reports of a move list the moved items' row ids; each must belong to an item of
        // this move.
        for (const auto& id : report.list)
            EXPECT_TRUE(movedIDs.count(id.toString())) << id.toString().toStdString();
    }
    EXPECT_EQ(pausesAsked(), std::vector<std::chrono::milliseconds>(batches, std::chrono::milliseconds(1000)));
    ASSERT_TRUE(waitForOperateHits(1));
    ASSERT_EQ(operateHits().size(), 1u);
    EXPECT_EQ(operateHits()[0].param("ea"), "Move to");
    EXPECT_EQ(operateHits()[0].param("el"), "Success---" + std::to_string(n) + "---" + std::to_string(n));
    EXPECT_TRUE(account->fileChangeRecords().empty());
}

TEST_P(ProviderConformance, RootTakesCopiesAndMoves)
{
    const Item copied = seedFile("/Deep/Er/copy me.txt", "copied to the top");
    const Item moved = seedFile("/Deep/Er/move me.txt", "moved to the top");
    const Item folder = seedFolder("/Deep/Er/Kept");
    seedFile("/Deep/Er/Kept/in.txt", "inside");

    manager->copyToNewParentIDOrPath(harness->root(), {harness->operationItem(copied)});
    ASSERT_TRUE(waitUntil([&] { return exists("/copy me.txt"); }));
    EXPECT_EQ(harness->content("/copy me.txt"), "copied to the top");
    EXPECT_EQ(harness->content("/Deep/Er/copy me.txt"), "copied to the top");

    manager->moveToNewParent(harness->root(), {harness->operationItem(moved), harness->operationItem(folder)});
    ASSERT_TRUE(waitUntil([&] { return exists("/move me.txt") && exists("/Kept/in.txt"); }));
    EXPECT_EQ(itemAt("/move me.txt").id, moved.id);
    EXPECT_EQ(itemAt("/Kept").id, folder.id);
    EXPECT_EQ(harness->content("/Kept/in.txt"), "inside");
    EXPECT_FALSE(exists("/Deep/Er/move me.txt"));
    EXPECT_FALSE(exists("/Deep/Er/Kept"));
    // One copy and two moves give at least three per-item reports.
    ASSERT_TRUE(waitUntil([&] { return screen->itemSuccesses.size() + screen->itemFailures.size() >= 3; }));
    EXPECT_TRUE(screen->itemFailures.empty());
}

TEST_P(ProviderConformance, EmptyItemListsSendNothing)
{
    const Item file = seedFile("/E/a.txt", "a");
    cloud.clearRequests();
    CallbackRecorder none;
    drive->deleteFilesOrFolders({}, none.success(), none.fail());
    drive->copyToNewParentIDOrPath(harness->root(), {}, none.success(), none.fail());
    drive->moveToNewParentIDOrPath(harness->root(), {}, none.success(), none.fail());
    drive->reName("x.txt", {}, none.success(), none.fail());

    // A real operation behind them shows they have long finished.
    CallbackRecorder recorder;
    drive->deleteFilesOrFolders({harness->operationItem(file)}, recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
    EXPECT_TRUE(recorder.last().success);
    EXPECT_EQ(none.count(), 0u);
    // The only request that reached the provider belongs to the real delete, so none of the empty
    // calls sent anything.
    EXPECT_EQ(providerRequests().size(), 1u);
    // A single pause means a single batch, from the real delete; the empty lists made no batch.
    EXPECT_EQ(pausesAsked().size(), 1u);
    EXPECT_FALSE(exists("/E/a.txt"));
}

TEST_P(ProviderConformance, ThumbnailIsASmallerCopyOfThePicture)
{
    seedFile("/Pics/photo.jpg", pictureBytes(400, 300, "JPEG"));
    seedFile("/Pics/notes.txt", "words");
    const CLXDriveModelList rows = listFolder(harness->folderReference(itemAt("/Pics")));
    const auto photo = rowNamed(rows, "photo.jpg");
    ASSERT_TRUE(photo);

    manager->matchingSqlite(photo, 1);
    ASSERT_TRUE(waitUntil([&] { return photo->loadingImage() == 2; }));
    ASSERT_FALSE(photo->thumbnilData().isEmpty());
    // The row keeps the first bytes; the rest went to the drive's image folder.
    const QByteArray bytes = photo->thumbnilData() + readFile(photo->thumbnilPath());
    const QImage thumbnail = QImage::fromData(bytes);
    ASSERT_FALSE(thumbnail.isNull());
    // The width must shrink, while the height may stay as it was.
    EXPECT_LT(thumbnail.width(), 400);
    EXPECT_LE(thumbnail.height(), 300);
    // It shows the picture: the yellow quarter at the top left, blue at the bottom right.
    if (!quirks.thumbnailShowsThePicture)
        return;
    // The pixels sit one and two pixels in from opposite corners, inside the yellow and blue
    // areas. The bounds leave room for compression: yellow (240,200,40) must read red above 180
    // and blue below 120, and blue (30,120,200) must read blue above 150 and red below 90.
    const QColor corner = thumbnail.pixelColor(1, 1);
    const QColor opposite = thumbnail.pixelColor(thumbnail.width() - 2, thumbnail.height() - 2);
    EXPECT_GT(corner.red(), 180);
    EXPECT_LT(corner.blue(), 120);
    EXPECT_GT(opposite.blue(), 150);
    EXPECT_LT(opposite.red(), 90);
}

TEST_P(ProviderConformance, DownloadContinuesFromThePartialFile)
{
    const std::string bytes = randomBytes(300000, 6);
    const std::string whole = randomBytes(5000, 7);
    seedFile("/Dl/resume.bin", bytes);
    seedFile("/Dl/whole.bin", whole);
    const CLXDriveModelList rows = listFolder(harness->folderReference(itemAt("/Dl")));
    const auto resumed = rowNamed(rows, "resume.bin");
    const auto fresh = rowNamed(rows, "whole.bin");
    ASSERT_TRUE(resumed && fresh);
    // 100000 of the 300000 bytes are already in the partial file, so the download must ask for
    // "bytes=100000-".
    writeFile(downloadDir + "/resume.bin.kwp-downloading", bytes.substr(0, 100000));
    resumed->setDownloadPath(downloadDir);
    fresh->setDownloadPath(downloadDir);
    cloud.clearRequests();

    drive->downloadItems({resumed, fresh});
    ASSERT_TRUE(waitForFinalState(resumed));
    ASSERT_TRUE(waitForFinalState(fresh));
    EXPECT_EQ(resumed->state(), TransferState::Downloaded);
    EXPECT_EQ(fresh->state(), TransferState::Downloaded);
    EXPECT_EQ(readFile(downloadDir + "/resume.bin"), bytesOf(bytes));
    EXPECT_EQ(readFile(downloadDir + "/whole.bin"), bytesOf(whole));
    EXPECT_EQ(resumed->fileSize(), 300000);
    // Only the two finished files remain, so the partial file was renamed or removed once
    // complete.
    EXPECT_EQ(QDir(downloadDir).entryList(QDir::Files), (QStringList{"resume.bin", "whole.bin"}));

    // Only the missing part was asked for, of the host that gives the bytes (a call that
    // is redirected there may carry the same range).
    const auto ranges = [&] {
        std::vector<std::string> out;
        for (const auto& request : cloud.requestsTo(quirks.downloadRoutes)) {
            if (!request.header("range").empty())
                out.push_back(request.header("range"));
        }
        return out;
    };
    // whole.bin had no partial file, so its request carries no range; the only range seen is the
    // resumed one.
    EXPECT_EQ(ranges(), std::vector<std::string>{"bytes=100000-"});

    // A download cut off halfway fails and keeps what arrived; the next one asks for the rest.
    const std::string cutBytes = randomBytes(400000, 8);
    seedFile("/Dl/cut.bin", cutBytes);
    const auto cut = rowNamed(listFolder(harness->folderReference(itemAt("/Dl"))), "cut.bin");
    ASSERT_TRUE(cut);
    cut->setDownloadPath(downloadDir);
    fakecloud::Fault halfway;
    // passThrough lets the service answer, and dropMidBody cuts the body partway, so some bytes
    // reach the partial file.
    halfway.passThrough = true;
    halfway.dropMidBody = true;
    cloud.injectFault("*", quirks.downloadRoutes, halfway);
    cloud.clearRequests();
    drive->downloadItems({cut});
    ASSERT_TRUE(waitForFinalState(cut));
    EXPECT_EQ(cut->state(), TransferState::DownloadFailed);
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/cut.bin"));
    const qint64 kept = QFileInfo(downloadDir + "/cut.bin.kwp-downloading").size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 400000);
    // The first download of cut.bin started with no partial file and so sent no range.
    EXPECT_TRUE(ranges().empty());

    // Asked again at once, as a retry would: it starts from where the first one stopped.
    drive->downloadItems({cut});
    ASSERT_TRUE(waitForFinalState(cut));
    EXPECT_EQ(cut->state(), TransferState::Downloaded);
    EXPECT_EQ(readFile(downloadDir + "/cut.bin"), bytesOf(cutBytes));
    // The retry starts from the kept length; if 150000 bytes had been kept, the range would be
    // "bytes=150000-".
    EXPECT_EQ(ranges(), std::vector<std::string>{"bytes=" + std::to_string(kept) + "-"});
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/cut.bin.kwp-downloading"));
}

TEST_P(ProviderConformance, AFolderTransferWithAFolderRefusedInsideEndsFailedNamingIt)
{
    // Download: the top listing passes, the sub-folder's listing is refused.
    seedFile("/Top/a.txt", "a");
    seedFile("/Top/Sub/b.txt", "b");
    const auto top = rowNamed(listFolder(harness->root()), "Top");
    ASSERT_TRUE(top);
    top->setDownloadPath(downloadDir);
    // skip = 1 lets the listing of Top through; the next 50 listings, that of Sub and any retries
    // of it, are refused.
    fakecloud::Fault refused{400, R"({"error": "refused"})"};
    refused.skip = 1;
    refused.count = 50;
    cloud.injectFault("*", quirks.listingRoutes, refused);
    drive->downloadItems({top});
    ASSERT_TRUE(waitForFinalState(top));
    cloud.clearFaults();
    EXPECT_EQ(top->state(), TransferState::DownloadFailed);
    EXPECT_EQ(top->failureReason(), LocalizedText("TransferControl_FolderListFailedTxt").replace("%@", "Sub"));
    // Even a.txt is missing, so the failed sub-folder listing stops the folder before any of its
    // files is written.
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/Top/a.txt"));
    // The drive's queues must empty before the upload half starts, so that it begins with no
    // transfer left over.
    ASSERT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));

    // Upload: a sub-folder the service will not create fails the folder, naming it.
    const std::string refusedName = quirks.refusedFolderName.empty() ? "Sub" : quirks.refusedFolderName;
    const QString local = localDir + "/Trip";
    QDir().mkpath(local + "/" + QString::fromStdString(refusedName));
    writeFile(local + "/a.txt", "a");
    writeFile(local + "/" + QString::fromStdString(refusedName) + "/b.txt", "b");
    // When the provider names a folder name it refuses by itself, no fault is injected. Otherwise
    // skip = 1 lets Trip be created and refuses the next folder creation, the sub-folder's.
    if (quirks.refusedFolderName.empty()) {
        fakecloud::Fault refusal{400, R"({"error": {"code": 400, "message": "Bad Request"}})"};
        refusal.skip = 1;
        cloud.injectFault(quirks.createFolderMethod, quirks.createFolderRoute, refusal);
    }
    auto trip = localItem(local, harness->root());
    trip->setIsFolder(true);
    drive->uploadItems({trip});
    ASSERT_TRUE(waitForFinalState(trip));
    cloud.clearFaults();
    EXPECT_EQ(trip->state(), TransferState::UploadFailed);
    EXPECT_EQ(trip->failureReason(),
              LocalizedText("TransferControl_FolderRefusedTxt").replace("%@", QString::fromStdString(refusedName)));
    // What was made stays; nothing of the folder went up.
    EXPECT_TRUE(exists("/Trip"));
    EXPECT_FALSE(exists("/Trip/a.txt"));
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
}

TEST_P(ProviderConformance, UploadsSmallAndChunkedFiles)
{
    const Item folder = seedFolder("/Up");
    const QString parent = harness->folderReference(folder);
    const auto upload = [&](const QString& name, const std::string& bytes, const QString& into) {
        const QString path = localDir + "/" + name;
        writeFile(path, bytes);
        auto item = localItem(path, into);
        drive->uploadItems({item});
        EXPECT_TRUE(waitForFinalState(item, 300000)) << name.toStdString();
        EXPECT_EQ(item->state(), TransferState::Uploaded) << name.toStdString();
        return item;
    };

    const size_t before = requestCount(quirks.uploadRoutes);
    const auto small = upload("small.txt", "abc", parent);
    EXPECT_EQ(harness->content("/Up/small.txt"), "abc");
    EXPECT_EQ(small->itemIDOrPath(), harness->rowID(itemAt("/Up/small.txt")));
    const size_t smallRequests = requestCount(quirks.uploadRoutes) - before;
    EXPECT_GE(smallRequests, 1u);

    const auto atRoot = upload("top.txt", "at the root", harness->root());
    EXPECT_EQ(harness->content("/top.txt"), "at the root");

    const int64_t chunk = quirks.uploadChunkSize;
    // With no chunk size the file is 3 MiB, sent whole. With a chunk size c it is 2c + 12345
    // bytes, which needs 3 pieces.
    const int64_t size = chunk > 0 ? 2 * chunk + 12345 : 3 * 1024 * 1024;
    const std::string bytes = randomBytes(size_t(size), 21);
    const size_t beforeBig = requestCount(quirks.uploadRoutes);
    const auto big = upload("big.bin", bytes, parent);
    const auto stored = harness->content("/Up/big.bin");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), bytes.size());
    EXPECT_TRUE(*stored == bytes);
    EXPECT_EQ(big->itemIDOrPath(), harness->rowID(itemAt("/Up/big.bin")));
    // The upload request count has a lower bound only, since a chunked upload may also need calls
    // to open or close its session.
    const size_t pieces = chunk > 0 ? size_t((size + chunk - 1) / chunk) : 1;
    EXPECT_GE(requestCount(quirks.uploadRoutes) - beforeBig, pieces);
    if (chunk > 0) {
        EXPECT_GT(requestCount(quirks.uploadRoutes) - beforeBig, smallRequests);
    }

    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
    ASSERT_TRUE(waitUntil([&] {
            size_t n = 0;
            for (const auto& hit : cloud.requestsTo("/analytics/collect"))
                n += hit.param("ec") == "Upload" ? 1 : 0;
            // Three uploads went through (small, top and big), so exactly three Upload usage
            // events are expected.
            return n == 3;
        }));
    for (const auto& hit : cloud.requestsTo("/analytics/collect")) {
        if (hit.param("ec") == "Upload") {
            EXPECT_EQ(hit.param("ea"), "Upload File");
            EXPECT_EQ(hit.param("el").rfind("Success---", 0), 0u) << hit.param("el");
        }
    }
}

TEST_P(ProviderConformance, ExpiredTokenIsRenewedBeforeTheAccountCall)
{
    // The token expired a while ago: the provider refuses it, and the drive knows.
    const qint64 past = QDateTime::currentSecsSinceEpoch() - 30;
    // The account server's record expires 30 s in the past and the drive holds the same expiry, so
    // the drive must renew before it calls the provider.
    account->setProviderToken(driveID, initialToken, past);
    drive->setExpirationDate(QDateTime::fromSecsSinceEpoch(past));
    ASSERT_FALSE(account->isProviderTokenValid(driveID, initialToken));
    int posts = 0;
    observers.add(CloudHubNotification::RefreshLoginCloud, [&](const Notification& n) {
        if (n.sender == drive.get())
            ++posts;
    });
    cloud.clearRequests();

    manager->getAccount();
    ASSERT_TRUE(waitUntil([&] { return posts >= 1; }));
    const auto linked = account->linkedDrive(driveID);
    ASSERT_TRUE(linked);
    EXPECT_NE(linked->token, initialToken);
    EXPECT_EQ(drive->accessToken().toStdString(), linked->token);
    EXPECT_GT(drive->expirationDate(), QDateTime::currentDateTimeUtc().addSecs(60));
    EXPECT_EQ(account->refreshCount(driveID), 1);

    // The renewal came first; the provider only ever saw the new token.
    const auto all = cloud.requests();
    ASSERT_FALSE(all.empty());
    // The refresh is the first request recorded after the clear, ahead of any provider call.
    EXPECT_NE(all.front().path.find("/refresh"), std::string::npos) << all.front().path;
    const auto toProvider = providerRequests();
    ASSERT_FALSE(toProvider.empty());
    for (const auto& request : toProvider)
        EXPECT_EQ(request.header("authorization"), "Bearer " + linked->token) << request.path;

    // The token record is kept where the provider keeps one.
    auto probe = row->makeDrive();
    // The probe drive reads the stored record; whether it finds one must match what the provider's
    // row says it writes.
    EXPECT_EQ(probe->driveGetAccessTokenKey(QString::fromStdString(driveID)), row->writesTokenRecord);
    if (row->writesTokenRecord) {
        EXPECT_EQ(probe->accessToken().toStdString(), linked->token);
    }

    // Fresh now: the next check runs at once, without asking the account server.
    auto provider = std::dynamic_pointer_cast<ProviderDrive>(drive);
    ASSERT_TRUE(provider);
    bool atOnce = false;
    provider->performActionWithFreshTokens([&](TokenRefreshOutcome o) { atOnce = o == TokenRefreshOutcome::Refreshed; });
    // atOnce is read right after the call, so with a fresh token the callback has run before
    // performActionWithFreshTokens returns.
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(refreshRequests().size(), 1u);
}

TEST_P(ProviderConformance, ARequestSentBeforeARenewalGoesAgainWithTheNewToken)
{
    // The account call renews the token while a listing or a download is on its way with
    // the old one, which the service stops taking as soon as the renewal is in.
    const std::string bytes = randomBytes(70000, 5);
    seedFile("/Listed.bin", bytes);
    std::vector<std::pair<std::string, std::string>> roads{{"listing", quirks.listingRoutes}};
    // Upload roads are left out here; they have their own test below.
    for (const auto& road : quirks.tokenRoads) {
        if (!road.upload)
            roads.emplace_back(road.name, road.route);
    }
    for (const auto& [name, route] : roads) {
        SCOPED_TRACE(name);
        const bool listing = name == "listing";
        std::shared_ptr<DownLoadAndUploadItem> item;
        const QString folder = downloadDir + "/" + QString::fromStdString(name);
        if (!listing) {
            const auto row = rowNamed(listFolder(harness->root()), "Listed.bin");
            ASSERT_TRUE(row);
            QDir().mkpath(folder);
            row->setDownloadPath(folder);
            item = row;
        }
        const int refreshes = account->refreshCount(driveID);
        auto gate = std::make_shared<fakecloud::FaultGate>();
        fakecloud::Fault held;
        // passThrough with a gate holds the request at the service until the gate opens, then
        // handles it normally.
        held.passThrough = true;
        held.gate = gate;
        cloud.injectFault("*", route, held);
        cloud.clearRequests();

        const size_t listed = screen->reportsOf(DriveEvent::FolderListing);
        if (listing)
            manager->recursiveDirectoryContentsDics(harness->root(), false);
        else
            drive->downloadItems({item});
        HeldRenewal renewal;
        ASSERT_NO_FATAL_FAILURE(renewWhileHeld(gate, renewal));

        if (listing) {
            const auto report = waitForReport(DriveEvent::FolderListing, listed + 1);
            ASSERT_TRUE(report);
            ASSERT_TRUE(report->complete);
            EXPECT_TRUE(rowNamed(DriveResultList::rowsOf(report->list), "Listed.bin"));
        } else {
            ASSERT_TRUE(waitForFinalState(item));
            EXPECT_EQ(item->state(), TransferState::Downloaded);
            EXPECT_EQ(readFile(folder + "/Listed.bin"), bytesOf(bytes));
        }
        // Refused once with the old token, then sent with the new one; no second renewal.
        const auto requests = cloud.requestsTo(route);
        // Exactly two requests: the held one carrying the old token and its resend carrying the
        // new one.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].header("authorization"), "Bearer " + renewal.sent);
        EXPECT_EQ(requests[1].header("authorization"), "Bearer " + renewal.renewed);
        // A single renewal: the refusal of the held request did not start a second one.
        EXPECT_EQ(account->refreshCount(driveID), refreshes + 1);
        EXPECT_EQ(drive->accessToken().toStdString(), renewal.renewed);
    }
    // No refused-token notice was posted, since every renewal succeeded.
    EXPECT_TRUE(tokenNotices.empty());
}

TEST_P(ProviderConformance, AnUploadRequestSentBeforeARenewalGoesAgainWithTheNewToken)
{
    // As above, for each request of an upload that carries the token: held at the service
    // until the account call has renewed the token, then refused for the old one.
    int n = 0;
    for (const auto& road : quirks.uploadTokenRoads) {
        SCOPED_TRACE(road.name);
        const QString name = QStringLiteral("renewed%1.bin").arg(++n);
        const std::string bytes = randomBytes(size_t(road.size), 40 + n);
        writeFile(localDir + "/" + name, bytes);
        auto item = localItem(localDir + "/" + name, harness->root());
        const int refreshes = account->refreshCount(driveID);
        auto gate = std::make_shared<fakecloud::FaultGate>();
        fakecloud::Fault held;
        held.passThrough = true;
        held.gate = gate;
        // road.skip lets that many earlier requests on the route through before the gate holds
        // one.
        held.skip = road.skip;
        cloud.injectFault(road.method, road.route, held);
        if (!road.goneRoute.empty()) {
            fakecloud::Fault gone;
            gone.status = 404;
            cloud.injectFault(road.goneMethod, road.goneRoute, gone);
        }
        cloud.clearRequests();

        drive->uploadItems({item});
        HeldRenewal renewal;
        ASSERT_NO_FATAL_FAILURE(renewWhileHeld(gate, renewal));

        ASSERT_TRUE(waitForFinalState(item));
        EXPECT_EQ(item->state(), TransferState::Uploaded);
        EXPECT_TRUE(harness->content("/" + name.toStdString()) == bytes);
        // One file, under its own name: the refused request made nothing.
        size_t copies = 0;
        for (const auto& row : listFolder(harness->root()))
            copies += row->fileName().startsWith(QStringLiteral("renewed%1").arg(n)) ? 1 : 0;
        EXPECT_EQ(copies, 1u);
        std::vector<fakecloud::RecordedRequest> requests;
        for (const auto& request : cloud.requestsTo(road.route)) {
            if (request.method == road.method)
                requests.push_back(request);
        }
        // The held request sits at index road.skip and its resend right after it, so at least skip
        // + 2 requests are needed.
        ASSERT_GE(requests.size(), size_t(road.skip) + 2);
        EXPECT_EQ(requests[size_t(road.skip)].header("authorization"), "Bearer " + renewal.sent);
        EXPECT_EQ(requests[size_t(road.skip) + 1].header("authorization"), "Bearer " + renewal.renewed);
        EXPECT_EQ(account->refreshCount(driveID), refreshes + 1);
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
    }
    EXPECT_TRUE(tokenNotices.empty());
}

TEST_P(ProviderConformance, ATransferWhoseTokenExpiredRenewsItOnceAndGoesOn)
{
    if (quirks.tokenRoads.empty())
        GTEST_SKIP() << "no transfer roads named for this provider";
    const Item folder = seedFolder("/Tok");
    const std::string bytes = randomBytes(70000, 9);
    seedFile("/Tok/down.bin", bytes);
    int n = 0;
    // Each road runs twice: first with a renewal that succeeds, then with one the account server
    // refuses. Every run uses its own file name.
    for (const bool refused : {false, true}) {
        for (const auto& road : quirks.tokenRoads) {
            SCOPED_TRACE(road.name + (refused ? ", renewal refused" : ", renewed"));
            const QString name = QStringLiteral("t%1.bin").arg(++n);
            std::shared_ptr<DownLoadAndUploadItem> item;
            if (road.upload) {
                writeFile(localDir + "/" + name, bytes);
                item = localItem(localDir + "/" + name, harness->folderReference(folder));
            } else {
                const auto row = rowNamed(listFolder(harness->folderReference(folder)), "down.bin");
                ASSERT_TRUE(row);
                row->setDownloadPath(downloadDir + "/" + name);
                QDir().mkpath(downloadDir + "/" + name);
                item = row;
            }
            const int refreshes = account->refreshCount(driveID);
            const size_t notices = tokenNotices.size();
            // Refusing the login token makes the account server turn down the renewal.
            if (refused)
                account->refuseToken(loginToken);
            fakecloud::Fault expired;
            expired.status = 401;
            expired.body = quirks.expiredTokenBody;
            cloud.injectFault(road.method, road.route, expired);
            if (road.upload)
                drive->uploadItems({item});
            else
                drive->downloadItems({item});
            ASSERT_TRUE(waitForFinalState(item));
            cloud.clearFaults();
            // A successful run renews once; a refused run does not change the count.
            EXPECT_EQ(account->refreshCount(driveID), refreshes + (refused ? 0 : 1));
            if (refused) {
                EXPECT_EQ(item->state(), road.upload ? TransferState::UploadFailed : TransferState::DownloadFailed);
                // Each refused renewal posts one token notice.
                ASSERT_TRUE(waitUntil([&] { return tokenNotices.size() == notices + 1; }));
                continue;
            }
            EXPECT_EQ(tokenNotices.size(), notices);
            if (road.upload) {
                EXPECT_EQ(item->state(), TransferState::Uploaded);
                EXPECT_EQ(harness->content("/Tok/" + name.toStdString()), bytes);
            } else {
                EXPECT_EQ(item->state(), TransferState::Downloaded);
                EXPECT_EQ(readFile(downloadDir + "/" + name + "/down.bin"), bytesOf(bytes));
            }
        }
    }
}

TEST_P(ProviderConformance, RefusedTokenPostsRefreshTokenInvalid)
{
    const Item file = seedFile("/T/a.txt", "a");
    // Renewed elsewhere: the token the drive holds is no longer accepted, and the account
    // server refuses a renewal too (a drive that renews on a refusal asks it once).
    account->setProviderToken(driveID, "pt-rotated", QDateTime::currentSecsSinceEpoch() + 3600);
    account->refuseToken(loginToken);

    CallbackRecorder recorder;
    drive->deleteFilesOrFolders({harness->operationItem(file)}, recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
    EXPECT_FALSE(recorder.last().success);
    EXPECT_EQ(recorder.last().response->responseCode(), DriveResponseCode::TokenInvalid);
    ASSERT_TRUE(waitUntil([&] { return !screen->itemFailures.empty(); }));
    EXPECT_TRUE(screen->itemSuccesses.empty());
    // The failure report names the item by the harness's reference.
    EXPECT_EQ(screen->itemFailures[0].value("deleteItem"), harness->reference(file));
    if (quirks.refusedTokenNotice) {
        ASSERT_EQ(tokenNotices.size(), 1u);
        EXPECT_EQ(tokenNotices[0], static_cast<const void*>(drive.get()));
    } else {
        EXPECT_TRUE(tokenNotices.empty());
    }
    EXPECT_TRUE(exists("/T/a.txt"));
    EXPECT_TRUE(account->fileChangeRecords().empty());
    // The drive still holds its initial token, since the renewal was refused.
    EXPECT_EQ(drive->accessToken().toStdString(), initialToken);
}

TEST_P(ProviderConformance, FullStorageRefusesUploadsAndCopiesWithTheQuotaNotice)
{
    const Item file = seedFile("/S/a.txt", "abc");
    const Item target = seedFolder("/S/To");
    std::vector<QVariantMap> notices;
    observers.add(DriveNotification::StorageQuotaExceeded, [&](const Notification& n) {
        EXPECT_EQ(n.sender, static_cast<const void*>(drive.get()));
        notices.push_back(n.userInfo);
    });
    harness->setStorageFull(true);

    CallbackRecorder copy;
    drive->copyToNewParentIDOrPath(harness->folderReference(target), {harness->operationItem(file)}, copy.success(),
                                   copy.fail());
    ASSERT_TRUE(copy.waitFor(1, testWaitBoundMs()));
    // A copy that ends in the background may answer its callback before the quota refusal, so the
    // response is checked only when copies finish at once.
    if (!quirks.copyEndsInBackground) {
        EXPECT_FALSE(copy.last().success);
        EXPECT_EQ(copy.last().response->responseCode(), DriveResponseCode::StorageQuotaExceeded);
    }
    EXPECT_FALSE(exists("/S/To/a.txt"));
    // The copy's refusal gives one quota notice and one per-item failure report.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1 && screen->itemFailures.size() == 1; }));
    EXPECT_EQ(notices[0].value(DriveNotification::StorageQuotaExceededKey), row->quotaWord);

    const QString local = localDir + "/full.txt";
    writeFile(local, "no room");
    auto upload = localItem(local, harness->folderReference(itemAt("/S")));
    drive->uploadItems({upload});
    ASSERT_TRUE(waitForFinalState(upload));
    EXPECT_EQ(upload->state(), TransferState::UploadFailed);
    EXPECT_FALSE(exists("/S/full.txt"));
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));

    // Room again, and the same upload asked for again: it goes through.
    harness->setStorageFull(false);
    // The same item is uploaded again after it failed, as a retry would do.
    drive->uploadItems({upload});
    ASSERT_TRUE(waitForFinalState(upload));
    EXPECT_EQ(upload->state(), TransferState::Uploaded);
    EXPECT_EQ(harness->content("/S/full.txt"), "no room");
    // The second notice comes from the upload refused earlier; the retried upload added none.
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].value(DriveNotification::StorageQuotaExceededKey), row->quotaWord);
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
}
