// The sync task editor with a source folder of 100,000 files: the folder is
// expanded (its listing arrives at once), then checked. The figure is the longest
// the main thread stays busy in one go while each step runs.
//
//   bench_sync_editor_stalls [files]
// Target on the build machine: no stall over 50 ms.

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "StallMeter.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXBaseManager.h"
#include "hub/CLXCloudManager.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/sync/CLXSyncAlertViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps the event loop turning for ms milliseconds, at most 5 ms of processing per call, so timers
// and paints queued meanwhile are handled.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterfaceStartup::start();
    CLXAnimation::setDurationScale(0);
    // A missing count gives 100,000; a non-number or a value below 1 gives 1.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    auto drive = std::make_shared<BaseDrive>();
    drive->setDriveID(QStringLiteral("large"));
    drive->setDriveType(QStringLiteral("dropbox"));
    drive->setDisplayName(QStringLiteral("Large"));
    auto manager = CLXBaseManager::create<LargeFolderManager>(drive);
    for (int i = 0; i < files; ++i) {
        auto m = std::make_shared<CLXDriveModel>();
        // Zero-padded to six digits: 42 becomes "file 000042.txt".
        m->setFileName(QStringLiteral("file %1.txt").arg(i, 6, 10, QLatin1Char('0')));
        m->setItemIDOrPath(QStringLiteral("/big/file %1.txt").arg(i));
        m->setDriveID(drive->driveID());
        m->setFileTypeEnum(FileTypeCode(1));
        manager->rows << m;
    }
    // The drive is listed and its manager filed under the drive's id.
    CLXCloudManager::singleton().driveManager()->setDriveArray({drive});
    CLXCloudManager::singleton().cloudManagerDic().insert(drive->driveID(), manager);

    QWidget window;
    window.resize(900, 640);
    auto* host = new CLXAlertSuperView(&window);
    host->setGeometry(window.rect());
    window.show();
    CLXSyncAlertViewController editor;

    qint64 expandStall = 0;
    qint64 checkStall = 0;
    // All clouds: the root stays closed until it is opened.
    editor.showSyncAlertViewWithBaseManager(nullptr, {}, host, nullptr);
    // A second for the editor to show; this time is not measured.
    runFor(1000);
    {
        StallMeter meter;
        const auto first = editor.sourceCloudArr().first();
        editor.changeDriveState(first, nullptr);
        QElapsedTimer clock;
        clock.start();
        // Waits until the root holds every file or 120 seconds have passed; 303 then adds half a
        // second for the paints that follow.
        while (first->children().size() < files && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        runFor(500);
        expandStall = meter.longest();
    }
    // Read again after the expand, once the root's children are in.
    const auto root = editor.sourceCloudArr().first();
    {
        StallMeter meter;
        // Lays out the rows so the root's cell exists before it is looked up.
        editor.sourceTree()->layoutRowViews();
        auto* cell = qobject_cast<CLXSyncOutCellView*>(
            editor.sourceTree()->viewForIndex(editor.sourceModel()->indexOf(root.get())));
        // Without a cell nothing is checked, and the selection count below is not raised.
        if (cell) {
            // As a click does: the box is turned on first, then the editor is told of it.
            cell->checkButton()->setState(1);
            editor.cellSelectClick(cell->checkButton(), cell);
        }
        runFor(1000);
        checkStall = meter.longest();
    }
    // Passes only with every file listed, exactly one selected entry and both stalls at 50 ms or
    // less.
    const bool ok = root->children().size() == files && editor.selectedAryM().size() == 1 && expandStall <= 50
                    && checkStall <= 50;
    std::printf("sync editor: %d files, %lld listed, longest stall expanding %lld ms, checking %lld ms\n", files,
                static_cast<long long>(root->children().size()), static_cast<long long>(expandStall),
                static_cast<long long>(checkStall));
    CLXCloudManager::singleton().cloudManagerDic().clear();
    return ok ? 0 : 1;
}
