/*
 * Builds each conformance case's world and the helpers its tests call. SetUp installs the
 * harness's emulator into the fake cloud and links a drive through the account server. It makes
 * the emulator ask that server whether a token is good, then builds the drive and manager from the
 * provider's registry row and wires the manager to the recording screen. Seeding goes straight to
 * the emulator, while listings, reports and transfers go through the manager or drive and are
 * waited for by polling. The pause list is shared by the fixture and the drive's batch-pause
 * callback and is read and written only under its own mutex.
 */
#include "ConformanceSuite.h"
#include "support/TestWait.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "providers/common/ProviderDrive.h"
#include "emulator/ServicePrefixes.h"
#include "hub/CLXCloudManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <thread>

void ProviderConformance::SetUp()
{
    ProviderTestEnvironment::SetUp();
    harness = GetParam().make();
    quirks = harness->quirks();
    row = ProviderRegistry::find(harness->serviceWord());
    // A failed ASSERT here only leaves SetUp; gtest then skips the test body, so nothing below
    // runs with a null row or maker.
    ASSERT_TRUE(row && row->makeDrive && row->makeManager) << "no table row for " << harness->serviceWord().toStdString();

    emulator = harness->install(cloud);
    ASSERT_TRUE(emulator);
    driveID = linkDrive(harness->serviceWord().toStdString(), initialToken);
    fakecloud::AccountServer* server = account.get();
    const std::string id = driveID;
    // The emulator takes a token only while the account server does, so a renewal on the account
    // server at once makes the service refuse the old token; the held-renewal tests depend on
    // that.
    emulator->setTokenValidator([server, id](const std::string& token) { return server->isProviderTokenValid(id, token); });

    // A token record an earlier provider's case left under the same drive id is not this one's.
    row->makeDrive()->driveRemoveAccessTokenKey(QString::fromStdString(driveID));

    // As the account session makes a drive of a linked-drive record, and the hub its manager.
    drive = row->makeDrive();
    ASSERT_TRUE(drive);
    // The expiry is an hour ahead, so no renewal happens before the first call unless a test moves
    // the expiry into the past.
    prepare(*drive, driveID, initialToken, QDateTime::currentDateTimeUtc().addSecs(3600));
    drive->setDriveType(harness->serviceWord());
    drive->setDriveName(harness->serviceWord() + " drive");
    // The callback holds the Pauses block by shared pointer and the drive only weakly, because the
    // drive stores the callback and a strong capture would have the drive own a pointer to itself.
    auto pauses = m_pauses;
    std::weak_ptr<BaseDrive> weak = drive;
    drive->setBatchPause([pauses, weak](std::chrono::milliseconds pause) {
        {
            std::lock_guard lock(pauses->mutex);
            pauses->asked.push_back(pause);
        }
        // What the second's pause gives in practice: the batch just handed over has ended
        // before the next one goes (the batching step holds the drive meanwhile).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 2 ms for up to 30 s until no batch is running, and stops early once the
        // drive is gone.
        while (std::chrono::steady_clock::now() < until) {
            const auto drive = weak.lock();
            if (!drive || drive->runningBatchCount() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    manager = row->makeManager(drive);
    ASSERT_TRUE(manager);
    manager->setDelegate(screen);
    // Only drives built on ProviderDrive get their file sync renewed; other drive types skip this
    // step.
    if (auto provider = std::dynamic_pointer_cast<ProviderDrive>(drive))
        provider->renewFileSync();

    ASSERT_TRUE(temp.isValid());
    downloadDir = temp.path() + "/downloads";
    localDir = temp.path() + "/local";
    QDir().mkpath(downloadDir);
    QDir().mkpath(localDir);
}

void ProviderConformance::TearDown()
{
    // The manager was made from the drive, so it goes first, and the base environment is torn down
    // last.
    manager.reset();
    drive.reset();
    ProviderTestEnvironment::TearDown();
}

// ---------------------------------------------------------------- seeding

conformance::Item ProviderConformance::seedFolder(const std::string& path)
{
    // The emulator gives an empty id when seeding fails; EXPECT rather than ASSERT lets the test
    // go on, and the item then carries that empty id.
    const std::string id = emulator->addFolder(path);
    EXPECT_FALSE(id.empty()) << path;
    return {id, path, true};
}

conformance::Item ProviderConformance::seedFile(const std::string& path, const std::string& bytes)
{
    const std::string id = emulator->addFileWithContent(path, bytes, "2016-03-04T09:15:00Z");
    EXPECT_FALSE(id.empty()) << path;
    return {id, path, false};
}

conformance::Item ProviderConformance::itemAt(const std::string& path) const
{
    const auto found = harness->find(path);
    EXPECT_TRUE(found) << "nothing at " << path;
    // On a miss the failure is already recorded, and a default Item lets the caller carry on.
    return found.value_or(Item{});
}

// ---------------------------------------------------------------- through the manager

CLXDriveModelList ProviderConformance::listFolder(const QString& folderReference)
{
    // Counting the earlier listing reports first makes the wait below catch the report of this
    // request, not one already in the list.
    const size_t before = screen->reportsOf(DriveEvent::FolderListing);
    manager->recursiveDirectoryContentsDics(folderReference, false);
    const auto report = waitForReport(DriveEvent::FolderListing, before + 1);
    if (!report || !report->complete) {
        ADD_FAILURE() << "listing " << folderReference.toStdString() << " failed";
        return {};
    }
    return DriveResultList::rowsOf(report->list);
}

CLXDriveModelPtr ProviderConformance::rowNamed(const CLXDriveModelList& rows, const QString& name)
{
    for (const auto& row : rows) {
        if (row->fileName() == name)
            return row;
    }
    ADD_FAILURE() << "no row named " << name.toStdString();
    return nullptr;
}

std::optional<ConformanceScreen::Report> ProviderConformance::waitForReport(DriveEvent event, size_t count)
{
    // Returns a copy of the count-th report of that event, counted from 1. With reports [Listing,
    // NewFolder, Listing], a count of 2 for Listing gives the third entry.
    if (!waitUntil([&] { return screen->reportsOf(event) >= count; }))
        return std::nullopt;
    size_t seen = 0;
    for (const auto& report : screen->reports) {
        if (report.event == event && ++seen == count)
            return report;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- renewals

void ProviderConformance::renewWhileHeld(const std::shared_ptr<fakecloud::FaultGate>& gate, HeldRenewal& out)
{
    // Only a renewal notice sent by this fixture's drive counts; notices from other senders are
    // ignored.
    bool posted = false;
    NotificationObservers watch;
    watch.add(CloudHubNotification::RefreshLoginCloud, [&](const Notification& n) {
        posted = posted || n.sender == drive.get();
    });
    // The gate must hold the request before the token is read, so that sent is the token the held
    // request actually carries.
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1; }));
    out.sent = drive->accessToken().toStdString();
    // An expiry one second in the past makes the account call renew the token before it goes out.
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-1));
    manager->getAccount();
    ASSERT_TRUE(waitUntil([&] { return posted; }));
    out.renewed = drive->accessToken().toStdString();
    // These checks make sure the held request will be refused once it goes on: the drive's token
    // has changed, and the account server has dropped the old one.
    ASSERT_NE(out.renewed, out.sent);
    ASSERT_FALSE(account->isProviderTokenValid(driveID, out.sent));
    // The gate opens only after the renewal, so the held request reaches the service carrying the
    // stale token.
    gate->open();
}

// ---------------------------------------------------------------- transfers

std::shared_ptr<CLXDriveModel> ProviderConformance::localItem(const QString& localPath, const QString& parent) const
{
    auto item = std::make_shared<CLXDriveModel>();
    item->setLocalPath(localPath);
    item->setFileName(QFileInfo(localPath).fileName());
    item->setUploadParent(parent);
    item->setIsFolder(false);
    return item;
}

bool ProviderConformance::waitForFinalState(const std::shared_ptr<DownLoadAndUploadItem>& item, int ms)
{
    // qWaitFor keeps the Qt event loop running while it polls, so transfer callbacks queued on it
    // can move the state forward.
    return QTest::qWaitFor([&] { return isFinalTransferState(item->state()); }, ms);
}

// ---------------------------------------------------------------- observations

std::vector<fakecloud::RecordedRequest> ProviderConformance::providerRequests() const
{
    std::vector<fakecloud::RecordedRequest> out;
    for (const auto& request : cloud.requests()) {
        // rfind at position 0 is a starts-with test; requests to the account server and the
        // analytics collector are dropped.
        if (request.path.rfind(fakecloud::prefixes::kAccountApi, 0) == 0 ||
            request.path.rfind(fakecloud::prefixes::kAnalytics, 0) == 0)
            continue;
        out.push_back(request);
    }
    return out;
}

std::vector<std::chrono::milliseconds> ProviderConformance::pausesAsked() const
{
    std::lock_guard lock(m_pauses->mutex);
    // Returns a copy taken under the lock, so the caller never reads the list while the callback
    // appends to it.
    return m_pauses->asked;
}

bool ProviderConformance::waitForOperateHits(size_t count) const
{
    return waitUntil([&] { return operateHits().size() >= count; });
}

// ---------------------------------------------------------------- bytes

std::string ProviderConformance::pictureBytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QPainter painter(&image);
    // Yellow covers the top-left quarter of the blue picture: for 400x300 that is x 0–199 and y
    // 0–149. The thumbnail test checks its corners against this layout.
    painter.fillRect(0, 0, width / 2, height / 2, QColor(240, 200, 40));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

QByteArray ProviderConformance::readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ProviderConformance::writeFile(const QString& path, const std::string& bytes)
{
    // Parent folders are made first. A failed ASSERT only returns from this helper, and the
    // calling test carries on.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}
