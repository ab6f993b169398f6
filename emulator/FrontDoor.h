#pragma once
// One public loopback port in front of the emulator's HTTP server and its task
// WebSocket server, so that a program pointed at one base address reaches both (the
// HTTP library has no WebSocket side). Each connection is judged by its first
// request: a WebSocket upgrade under the socket prefix is relayed to the socket
// server, anything else to the HTTP server. Bytes pass unchanged; plain TCP only.

#include <memory>
#include <string>

namespace fakecloud {

class FrontDoor {
public:
    FrontDoor(int httpPort, int socketPort, std::string socketPrefix);
    ~FrontDoor();
    FrontDoor(const FrontDoor&) = delete;
    FrontDoor& operator=(const FrontDoor&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(int port = 0);
    int port() const;
    // Stops accepting and cuts every relayed connection; returns once all have ended.
    void stop();

    // Whether a request head (request line and header fields) asks for a WebSocket
    // under `prefix`: a GET of the prefix itself or below it with "Upgrade: websocket".
    static bool isSocketUpgrade(const std::string& head, const std::string& prefix);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace fakecloud
