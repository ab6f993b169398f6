// Start-up of the program. The window arrives with the interface layers; until
// then the program brings up its core (folders, settings, log) and its cloud
// services, and exits cleanly.
#include "SoftUpdate/CLXLogManager.h"
#include "core/CLXSoftWareInfo.h"
#include "core/TempHelper.h"
#include "CloudAPI/providers/CloudServices.h"
#include "ui/controls/InterfaceStartup.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nubelink"));
    InterfaceStartup::start();

    CLXLogManager& log = CLXLogManager::singleton();
    CLXSoftWareInfo& info = CLXSoftWareInfo::singleton();
    log.writeInfoLog(QStringLiteral("Product start"));
    CloudServices::registerAll();
    log.writeInfoLog(QStringLiteral("%1 %2, first run: %3")
                         .arg(info.productName(), info.version(), info.isFirstRun() ? "yes" : "no"));

    // Temporary files never outlive a run.
    QDir(TempHelper::getAppTempPath()).removeRecursively();
    log.writeErrorLog(QStringLiteral("product normal exit"));
    return 0;
}
