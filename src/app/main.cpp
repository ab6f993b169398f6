// Start-up of the program: core services, the cloud services, then the window.
#include "SoftUpdate/CLXLogManager.h"
#include "core/CLXSoftWareInfo.h"
#include "CloudAPI/providers/CloudServices.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/shell/AppDelegate.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nubelink"));
    InterfaceStartup::start();

    CLXLogManager& log = CLXLogManager::singleton();
    CLXSoftWareInfo& info = CLXSoftWareInfo::singleton();
    CloudServices::registerAll();
    log.writeInfoLog(QStringLiteral("%1 %2, first run: %3")
                         .arg(info.productName(), info.version(), info.isFirstRun() ? "yes" : "no"));

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
