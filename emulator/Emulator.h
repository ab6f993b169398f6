#pragma once
// Every emulated service on one base address, as the program reaches them when it
// is pointed at an emulator: the account server and its web pages, history,
// favourites and shares, sync tasks and their WebSocket, the generic content host,
// and each provider's API. In HTTP mode one public port carries the task WebSocket
// as well (under the task prefix); in HTTPS mode the socket keeps a port of its own.
//
// Provider routes accept the current token of any linked drive of their service; the
// task routes and socket belong to signed-in users. Start and stop on a thread that
// runs a Qt event loop: the task socket lives there.

#include "emulator/AccountServer.h"
#include "emulator/ContentHost.h"
#include "emulator/ContentService.h"
#include "emulator/FakeCloud.h"
#include "emulator/ICloudService.h"
#include "emulator/ProviderEmulator.h"
#include "emulator/TaskService.h"
#include "emulator/TaskSocketServer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakecloud {

class FrontDoor;

class Emulator {
public:
    struct Options {
        bool https = false;
        // Off for a long-running emulator, whose requests nobody inspects.
        bool recordRequests = true;
    };

    Emulator();
    explicit Emulator(Options options);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool start(int port = 0);
    void stop();
    // The base address to point the program at ("http://127.0.0.1:<port>").
    std::string baseUrl() const;
    // Where the task socket answers: below the base in HTTP mode, its own port in HTTPS mode.
    std::string taskSocketUrl() const;

    FakeCloud& cloud() { return *m_cloud; }
    AccountServer& account() { return *m_account; }
    ContentService& content() { return *m_content; }
    TaskService& tasks() { return *m_tasks; }
    TaskSocketServer& taskSocket() { return *m_taskSocket; }
    contenthost::ContentHost& contentHost() { return *m_contentHost; }
    // A provider's adapter by its service word; null for a provider the emulator lacks.
    ProviderEmulator* provider(const std::string& serviceWord) const;
    // The Apple ID and iCloud web services (Apple IDs are not linked through the account server).
    ICloudService& icloud() { return *m_icloud; }
    // Keeps an object (a demonstration's helper) for as long as the emulator lives;
    // such objects go first, while every service still stands.
    void attach(std::shared_ptr<void> object) { m_attachments.push_back(std::move(object)); }

private:
    Options m_options;
    std::unique_ptr<FakeCloud> m_cloud;
    std::unique_ptr<AccountServer> m_account;
    std::unique_ptr<ContentService> m_content;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<TaskSocketServer> m_taskSocket;
    std::shared_ptr<contenthost::ContentHost> m_contentHost;
    std::map<std::string, std::shared_ptr<ProviderEmulator>> m_providers;
    std::shared_ptr<ICloudService> m_icloud;
    std::unique_ptr<FrontDoor> m_frontDoor;
    std::vector<std::shared_ptr<void>> m_attachments;
};

} // namespace fakecloud
