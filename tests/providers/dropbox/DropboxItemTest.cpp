// The Dropbox drive's item operations against the emulator: where new folders,
// renames, copies and moves land, the usage events, the file-change reports, and
// busy-with-writes retries. Batches, refused tokens and a full account are in the
// conformance suite (../conformance).
#include "DropboxTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDriveAPI.h"

#include <functional>

namespace {

QVariantMap relocationItem(const std::string& path)
{
    return {{"fromItemIDOrPath", QString::fromStdString(path)}};
}

} // namespace

TEST_F(DropboxTest, NewFoldersLandUnderTheirParentAndClashesAreRenamed)
{
    CallbackRecorder atRoot;
    drive->createFolder("New", "0", true, atRoot.success(), atRoot.fail());
    ASSERT_TRUE(atRoot.waitFor(1));
    ASSERT_TRUE(atRoot.last().success);
    EXPECT_EQ(content(atRoot).value("metadata").toMap().value("path_display"), "/New");
    EXPECT_EQ(bodiesTo("2/files/create_folder_v2").back(), (QJsonObject{{"path", "/New"}, {"autorename", true}}));

    CallbackRecorder again;
    drive->createFolder("New", "0", true, again.success(), again.fail());
    ASSERT_TRUE(again.waitFor(1));
    EXPECT_EQ(content(again).value("metadata").toMap().value("name"), "New (1)");
    EXPECT_TRUE(service->entryAt("/New (1)"));

    CallbackRecorder clash;
    drive->createFolder("New", "0", false, clash.success(), clash.fail());
    ASSERT_TRUE(clash.waitFor(1));
    EXPECT_FALSE(clash.last().success);
    EXPECT_EQ(clash.last().response->content().toString(), "path");

    CallbackRecorder nested;
    drive->createFolder("Inner", "/New", false, nested.success(), nested.fail());
    ASSERT_TRUE(nested.waitFor(1));
    EXPECT_TRUE(service->entryAt("/New/Inner"));

    ASSERT_TRUE(waitUntil([&] { return operateHits().size() == 4; }));
    // Each hit is its own request: they may arrive in any order.
    QStringList labels;
    for (const auto& hit : operateHits()) {
        EXPECT_EQ(hit.param("ea"), "New Folder");
        labels << QString::fromStdString(hit.param("el"));
    }
    labels.sort();
    EXPECT_EQ(labels, QStringList({"Failed---409---path", "Success", "Success", "Success"}));
}

TEST_F(DropboxTest, RenameLandsBesideTheItemAndReportsItsIdToFileSync)
{
    const std::string id = service->addFile("/A/b.txt", 5);
    service->addFile("/A/taken.txt", 5);
    auto rename = [&](const QString& path, const QString& newName) {
        CallbackRecorder recorder;
        drive->reName(newName, {QVariantMap{{"itemIDOrPath", path}, {"itemID", QString::fromStdString(id)}, {"isFolder", 0}}},
                      recorder.success(), recorder.fail());
        EXPECT_TRUE(recorder.waitFor(1));
        return recorder;
    };

    const CallbackRecorder first = rename("/A/b.txt", "c.txt");
    ASSERT_TRUE(first.last().success);
    EXPECT_EQ(content(first).value("metadata").toMap().value("path_display"), "/A/c.txt");
    EXPECT_EQ(bodiesTo("2/files/move_v2").back(),
              (QJsonObject{{"from_path", "/A/b.txt"}, {"to_path", "/A/c.txt"}, {"autorename", true}}));
    EXPECT_EQ(service->entryAt("/A/c.txt")->id, id);
    ASSERT_TRUE(waitForFileChanges(1));
    EXPECT_EQ(account->fileChangeReports()[0], "synchronize " + driveID + " " + id);
    EXPECT_EQ(fileChanges()[0].value("is_folder"), false);

    // A final full stop is dropped; a taken name is renamed as the service renames.
    rename("/A/c.txt", "d.");
    EXPECT_TRUE(service->entryAt("/A/d"));
    rename("/A/d", "taken.txt");
    EXPECT_TRUE(service->entryAt("/A/taken (1).txt"));

    const CallbackRecorder missing = rename("/A/gone.txt", "x.txt");
    EXPECT_FALSE(missing.last().success);
    ASSERT_TRUE(waitUntil([&] { return operateHits().size() == 4; }));
    EXPECT_EQ(operateHits()[0].param("ea"), "Rename");
    EXPECT_EQ(operateHits()[0].param("el"), "Success");
    EXPECT_EQ(operateHits()[3].param("el"), "Failed---409---from_lookup");
    ASSERT_TRUE(waitForFileChanges(3));
    EXPECT_EQ(account->fileChangeReports().size(), 3u);  // only successful renames
}

TEST_F(DropboxTest, CopiesAndMovesLandWhereAsked)
{
    service->addFile("/A/b.txt", 5);
    service->addFile("/A/m.txt", 5);
    const std::string target = service->addFolder("/C");

    CallbackRecorder toRoot;
    drive->copyToNewParentIDOrPath("0", {relocationItem("/A/b.txt")}, toRoot.success(), toRoot.fail());
    ASSERT_TRUE(toRoot.waitFor(1));
    EXPECT_TRUE(service->entryAt("/b.txt"));
    EXPECT_EQ(bodiesTo("2/files/copy_v2").back().value("to_path"), "/b.txt");

    CallbackRecorder toFolder;
    drive->copyToNewParentIDOrPath("/C", {relocationItem("/A/b.txt")}, toFolder.success(), toFolder.fail());
    ASSERT_TRUE(toFolder.waitFor(1));
    EXPECT_TRUE(service->entryAt("/C/b.txt"));

    // By the target's id; the name is taken there by now, so the copy is renamed.
    CallbackRecorder byId;
    drive->copyToNewParentIDOrPath(QString::fromStdString(target), {relocationItem("/A/b.txt")}, byId.success(),
                                   byId.fail());
    ASSERT_TRUE(byId.waitFor(1));
    // "to_path" is always a path: the target's id is resolved to its path first.
    EXPECT_EQ(bodiesTo("2/files/copy_v2").back().value("to_path"), "/C/b.txt");
    const auto renamed = service->entryAt("/C/b (1).txt");
    ASSERT_TRUE(renamed);
    ASSERT_EQ(reports->successes.size(), 3u);
    const QVariantMap report = reports->successes.back();
    EXPECT_EQ(report.value("type"), "copy");
    EXPECT_EQ(report.value("deleteItem"), "/A/b.txt");
    EXPECT_EQ(report.value("targetID").toString().toStdString(), renamed->id);
    EXPECT_EQ(report.value("targetPath"), "/C/b (1).txt");

    CallbackRecorder move;
    drive->moveToNewParentIDOrPath("/C", {relocationItem("/A/m.txt")}, move.success(), move.fail());
    ASSERT_TRUE(move.waitFor(1));
    EXPECT_TRUE(service->entryAt("/C/m.txt"));
    EXPECT_FALSE(service->entryAt("/A/m.txt"));
    EXPECT_EQ(reports->successes.back(), (QVariantMap{{"deleteItem", "/A/m.txt"}, {"type", "move"}}));
    EXPECT_TRUE(account->fileChangeReports().empty());  // copies and moves are not reported there

    ASSERT_TRUE(waitUntil([&] { return operateHits().size() == 4; }));
    EXPECT_EQ(operateHits()[0].param("ea"), "Copy");
    EXPECT_EQ(operateHits()[0].param("el"), "Success---1---1");
    EXPECT_EQ(operateHits()[3].param("ea"), "Move to");
}

TEST_F(DropboxTest, RowsNamedByIdAndNamesHoldingIdColonLandByPath)
{
    const std::string madrid = service->addFile("/Trips/Madrid: trip.txt", 3);
    const std::string day = service->addFile("/Trips/Madrid: day.txt", 3);
    const std::string plan = service->addFile("/Trips/plan.txt", 3);
    const auto idOf = [](const std::string& id) { return QString::fromStdString(id); };

    const struct {
        const char* name;
        std::function<void(CallbackRecorder&)> run;
        const char* route;
        const char* fromPath;  // as sent; empty: the row's id
        const char* toPath;
        const char* lands;
    } rows[] = {
        {"rename by id",
         [&](CallbackRecorder& r) {
             drive->reName("Madrid: day 2.txt",
                           {QVariantMap{{"itemIDOrPath", idOf(day)}, {"itemID", idOf(day)}, {"isFolder", 0}}},
                           r.success(), r.fail());
         },
         "2/files/move_v2", "/Trips/Madrid: day.txt", "/Trips/Madrid: day 2.txt", "/Trips/Madrid: day 2.txt"},
        {"copy by id into the root",
         [&](CallbackRecorder& r) {
             drive->copyToNewParentIDOrPath("0", {QVariantMap{{"fromItemIDOrPath", idOf(madrid)}}}, r.success(),
                                            r.fail());
         },
         "2/files/copy_v2", "", "/Madrid: trip.txt", "/Madrid: trip.txt"},
        {"move by path, a name with \"id:\" in it, into the root",
         [&](CallbackRecorder& r) {
             drive->moveToNewParentIDOrPath("0", {relocationItem("/Trips/Madrid: trip.txt")}, r.success(), r.fail());
         },
         "2/files/move_v2", "/Trips/Madrid: trip.txt", "/Madrid: trip.txt", "/Madrid: trip (1).txt"},
        {"move by id into a folder named by id",
         [&](CallbackRecorder& r) {
             drive->moveToNewParentIDOrPath(idOf(service->addFolder("/Later")),
                                            {QVariantMap{{"fromItemIDOrPath", idOf(plan)}}}, r.success(), r.fail());
         },
         "2/files/move_v2", "", "/Later/plan.txt", "/Later/plan.txt"},
    };
    // The copy into the root is made first, so the move of the same name is renamed there.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CallbackRecorder recorder;
        row.run(recorder);
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_TRUE(recorder.last().success);
        const QJsonObject body = bodiesTo(row.route).back();
        if (*row.fromPath)
            EXPECT_EQ(body.value("from_path").toString().toStdString(), row.fromPath);
        else
            EXPECT_TRUE(body.value("from_path").toString().startsWith("id:"));
        EXPECT_EQ(body.value("to_path").toString().toStdString(), row.toPath);
        EXPECT_TRUE(service->entryAt(row.lands)) << row.lands;
    }
    EXPECT_EQ(service->entryAt("/Trips/Madrid: day 2.txt")->id, day);
    EXPECT_EQ(service->entryAt("/Later/plan.txt")->id, plan);
}

TEST_F(DropboxTest, BusyWritesAreRetriedAndThenFailNeverDone)
{
    // Restored at the end: a later test reads the usual longest pause.
    const ScopedRetryBackoff quick(std::chrono::milliseconds(10), std::chrono::milliseconds(50), 3);
    service->addFile("/W/a.txt", 1);
    const QVariantList renameItem{QVariantMap{{"itemIDOrPath", "/W/a.txt"}, {"itemID", "id:x"}, {"isFolder", 0}}};

    // Busy a few times: the retries carry it through.
    cloud.injectFault("POST", ".*/move_v2", fakecloud::DropboxService::writeContentionFault(2));
    CallbackRecorder recovered;
    drive->reName("b.txt", renameItem, recovered.success(), recovered.fail());
    ASSERT_TRUE(recovered.waitFor(1));
    EXPECT_TRUE(recovered.last().success);
    EXPECT_TRUE(service->entryAt("/W/b.txt"));
    EXPECT_EQ(cloud.requestsTo(".*/move_v2").size(), 3u);
    ASSERT_TRUE(waitForFileChanges(1));

    // Busy for good: it fails after the retries, and nothing is reported as done.
    cloud.clearRequests();
    cloud.injectFault("POST", ".*/move_v2", fakecloud::DropboxService::writeContentionFault(20));
    const QVariantList again{QVariantMap{{"itemIDOrPath", "/W/b.txt"}, {"itemID", "id:x"}, {"isFolder", 0}}};
    CallbackRecorder refused;
    drive->reName("c.txt", again, refused.success(), refused.fail());
    ASSERT_TRUE(refused.waitFor(1));
    EXPECT_FALSE(refused.last().success);
    EXPECT_NE(refused.last().response->responseCode(), DriveResponseCode::Success);
    EXPECT_EQ(refused.last().response->content().toString(), "too_many_write_operations");
    EXPECT_EQ(cloud.requestsTo(".*/move_v2").size(), 4u);
    EXPECT_TRUE(service->entryAt("/W/b.txt"));
    EXPECT_EQ(account->fileChangeReports().size(), 1u);  // the first rename only

    // In a batch: the item is reported failed and not counted.
    cloud.clearFaults();
    cloud.injectFault("POST", ".*/delete_v2", fakecloud::DropboxService::writeContentionFault(20));
    CallbackRecorder batch;
    drive->deleteFilesOrFolders({QVariantMap{{"itemIDOrPath", "/W/b.txt"}}}, batch.success(), batch.fail());
    ASSERT_TRUE(batch.waitFor(1));
    EXPECT_FALSE(batch.last().success);
    EXPECT_TRUE(reports->successes.empty());
    ASSERT_EQ(reports->failures.size(), 1u);
    EXPECT_EQ(reports->failures[0].value("deleteItem"), "/W/b.txt");
    EXPECT_TRUE(service->entryAt("/W/b.txt"));
}
