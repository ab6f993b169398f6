// Start-up of the program: core services, the cloud services, then the window.
#include "SoftUpdate/CLXLogManager.h"
#include "core/CLXSoftWareInfo.h"
#include "core/EmulatorTrust.h"
#include "providers/CloudServices.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXApplication.h"
#include "ui/shell/DemoScene.h"
#include "ui/shell/ProgramPages.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    CLXApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nubelink"));
    InterfaceStartup::start();

    CLXLogManager& log = CLXLogManager::singleton();
    CLXSoftWareInfo& info = CLXSoftWareInfo::singleton();
    // The demonstration's emulator serves some content hosts over TLS with its own
    // certificate, trusted only while every endpoint is on this machine.
    switch (EmulatorTrust::trustFromEnvironment()) {
    case EmulatorTrust::Result::NotAsked:
        break;
    case EmulatorTrust::Result::Trusted:
        log.writeInfoLog(QStringLiteral("the emulator's certificate is trusted"));
        break;
    case EmulatorTrust::Result::EndpointsNotLocal:
        log.writeWarnLog(QStringLiteral("the emulator's certificate is ignored: endpoints are not on this machine"));
        break;
    case EmulatorTrust::Result::UnusableCertificate:
        log.writeWarnLog(QStringLiteral("the emulator's certificate is ignored: not a usable certificate"));
        break;
    }
    CloudServices::registerAll();
    ProgramPages::registerPageFactories();
    log.writeInfoLog(QStringLiteral("%1 %2, first run: %3")
                         .arg(info.productName(), info.version(), info.isFirstRun() ? "yes" : "no"));

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &delegate, [&delegate] {
        if (delegate.applicationShouldTerminateAfterLastWindowClosed())
            QCoreApplication::quit();
    });
    delegate.applicationDidFinishLaunching();

    // NUBELINK_SCREENSHOT=<file.png>: writes a picture of the screen once the window
    // is up (3 s, or NUBELINK_SCREENSHOT_DELAY_MS), then quits (used by
    // scripts/screenshot.sh and scripts/screenshot-signin.sh under Xvfb).
    const QString screenshot = qEnvironmentVariable("NUBELINK_SCREENSHOT");
    // NUBELINK_DEMO_SCENE: a scripted moment (ui/shell/DemoScene.h), pictured when it shows.
    if (!DemoScene::requested().isEmpty()) {
        if (!DemoScene::start(delegate, screenshot))
            CLXLogManager::singleton().writeInfoLog(QStringLiteral("unknown demo scene"));
    } else if (!screenshot.isEmpty()) {
        bool given = false;
        const int delay = qEnvironmentVariableIntValue("NUBELINK_SCREENSHOT_DELAY_MS", &given);
        QTimer::singleShot(given && delay > 0 ? delay : 3000, &app, [screenshot] {
            QScreen* screen = QGuiApplication::primaryScreen();
            const bool saved = screen && screen->grabWindow(0).save(screenshot, "PNG");
            CLXLogManager::singleton().writeInfoLog(saved ? QStringLiteral("screenshot written")
                                                          : QStringLiteral("screenshot failed"));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
