// The folder dialogs with large inputs: the move dialog expanding a folder of
// 10,000 subfolders while 1,000 of them are the items being moved, and the upload
// preparation of one chosen folder of 100,000 files for two targets. Each figure is
// the longest the main thread stays busy in one go while the work runs.
//
//   bench_dialog_stalls [subfolders] [files]
// Target on the build machine: no stall over 50 ms.

#include "StallMeter.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXBaseManager.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnalysisEntity.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXMoveAlertViewController.h"
#include "ui/pages/CLXBaseViewController.h"


#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

bool runUntil(const std::function<bool()>& done, int timeoutMs = 600000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterfaceStartup::start();
    CLXAnimation::setDurationScale(0);
    const int folders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    bool ok = true;

    // ---- The move dialog
    auto manager = CLXBaseManager::create<LargeFolderManager>(nullptr);
    QList<CLXDriveModelPtr> moved;
    for (int i = 0; i < folders; ++i) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setFileName(QStringLiteral("Folder %1").arg(i, 5, 10, QLatin1Char('0')));
        m->setItemIDOrPath(QStringLiteral("id-%1").arg(i));
        m->setIsFolder(true);
        m->setFileTypeEnum(FileTypeCode::Folder);
        manager->rows << m;
        if (i % (folders / std::min(folders, 1000)) == 0 && moved.size() < 1000)
            moved << m;
    }
    QWidget window;
    window.resize(900, 640);
    auto* host = new CLXAlertSuperView(&window);
    host->setGeometry(window.rect());
    window.show();
    CLXMoveAlertViewController dialog;
    QElapsedTimer clock;
    {
        StallMeter meter;
        clock.start();
        dialog.showMoveDestinationWith(manager, host, QStringLiteral("0"), moved, true, [](const CLXDriveModelPtr&) {});
        // The root lists a second after opening; its answer arrives at once.
        const bool listed = runUntil([&] { return dialog.rootItem()->hasLoadchid(); });
        runUntil([&] { return clock.elapsed() > 1500; });
        std::printf("move dialog: %d subfolders, %lld moved, %lld shown, longest stall %lld ms\n", folders,
                    static_cast<long long>(moved.size()), static_cast<long long>(dialog.rootItem()->children().size()),
                    static_cast<long long>(meter.longest()));
        ok = ok && listed && meter.longest() <= 50;
    }
    dialog.clickCancel();

    // ---- The upload preparation
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("Chosen"));
    QDir().mkpath(chosen);
    for (int i = 0; i < files; ++i) {
        const QString sub = QStringLiteral("%1/d%2").arg(chosen).arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(sub);
        QFile file(QStringLiteral("%1/f%2.txt").arg(sub).arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
    {
        auto entity = CLXBaseViewController::makeAnalysisEntity();
        std::atomic<bool> done = false;
        std::atomic<int> handOvers = 0;
        StallMeter meter;
        clock.restart();
        const QStringList paths{chosen};
        const std::weak_ptr<CLXAnalysisEntity> weak = entity;
        Dispatch::dispatchGlobal([paths, weak, &done, &handOvers] {
            const DriveItemList rows = CLXBaseViewController::prepareUploadRows(paths, weak);
            // Two targets, each with its own copies, handed over on the main thread.
            for (int target = 0; target < 2; ++target) {
                DriveItemList copies;
                for (const auto& item : rows) {
                    auto copy = std::make_shared<CLXDriveModel>();
                    copy->setLocalPath(std::static_pointer_cast<CLXDriveModel>(item)->localPath());
                    copies.push_back(copy);
                }
                Dispatch::dispatchMain([copies, &handOvers] { handOvers += int(copies.size()); });
            }
            Dispatch::dispatchMain([&done] { done = true; });
        });
        const bool finished = runUntil([&] { return done.load(); });
        runUntil([&] { return entity->itemCount() == files; }, 5000);
        std::printf("upload preparation: %d files counted in %lld ms, %d hand-overs, longest stall %lld ms\n",
                    entity->itemCount(), static_cast<long long>(clock.elapsed()), handOvers.load(),
                    static_cast<long long>(meter.longest()));
        ok = ok && finished && entity->itemCount() == files && meter.longest() <= 50;
    }
    return ok ? 0 : 1;
}
