// The emulator as a program: `fakecloud --port N [--https]` serves on 127.0.0.1
// until it is interrupted or terminated, and prints its base address first.
#include "emulator/FakeCloud.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    int port = 0;
    fakecloud::FakeCloud::Options options;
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
        } else if (arg == "--https") {
            options.https = true;
        } else {
            std::cerr << "usage: fakecloud [--port N] [--https]\n";
            return 2;
        }
    }

    // Blocked before the server's threads exist, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    fakecloud::FakeCloud cloud(options);
    if (!cloud.start(port)) {
        std::cerr << "fakecloud: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << cloud.baseUrl() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    cloud.stop();
    return 0;
}
