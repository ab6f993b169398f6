// The emulator as a program: `fakecloud [--demo] [--port N] [--https]` serves every
// emulated service on 127.0.0.1 until it is interrupted or terminated, and prints its
// base address first (the value for NUBELINK_ENDPOINTS). With --demo it serves a demo
// user with linked drives, and prints that user's e-mail and fresh password next.
#include "emulator/Demo.h"
#include "emulator/DropboxService.h"
#include "emulator/Emulator.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

int usage()
{
    std::cerr << "usage: fakecloud [--demo] [--port N] [--https]\n"
                 "  FAKECLOUD_DOWNLOAD_PACE_MS=N: Dropbox downloads pause N ms every 16 KiB\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Blocked before any thread exists, so that only the waiting thread below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    int port = 0;
    bool demo = false;
    fakecloud::Emulator::Options options;
    options.recordRequests = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || value < 0 || value > 65535) {
                std::cerr << "fakecloud: bad port " << argv[i] << "\n";
                return 2;
            }
            port = int(value);
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--https") {
            options.https = true;
        } else {
            return usage();
        }
    }

    QCoreApplication app(argc, argv);
    fakecloud::Emulator emulator(options);
    fakecloud::DemoUser user;
    if (demo)
        user = fakecloud::seedDemo(emulator);
    // Slow downloads, so that a transfer can be seen under way.
    const int pace = qEnvironmentVariableIntValue("FAKECLOUD_DOWNLOAD_PACE_MS");
    if (pace > 0) {
        if (auto* dropbox = dynamic_cast<fakecloud::DropboxService*>(emulator.provider("dropbox")))
            dropbox->setDownloadPace(std::chrono::milliseconds(pace));
    }
    if (!emulator.start(port)) {
        std::cerr << "fakecloud: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << emulator.baseUrl() << std::endl;
    if (demo) {
        std::cout << "Demo account: " << user.email << "\n"
                  << "Demo password: " << user.password << std::endl;
    }
    if (options.https)
        std::cout << "Task socket: " << emulator.taskSocketUrl() << std::endl;

    std::thread waiter([&stopSignals, &app] {
        int received = 0;
        sigwait(&stopSignals, &received);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    waiter.join();
    emulator.stop();
    return 0;
}
