/*
 * Builds every emulated service around one FakeCloud and exposes them on one base address. The
 * constructor creates the cloud first and hands it by reference to the account, content, task,
 * provider and iCloud services, wiring each token check to the account server. In HTTPS mode
 * start() binds the cloud on the requested port; in HTTP mode it puts the cloud on a free port
 * behind a FrontDoor that also forwards the task socket prefix. stop() undoes either path and
 * clears the advertised address.
 */
#include "emulator/Emulator.h"

#include "emulator/FrontDoor.h"
#include "emulator/Providers.h"
#include "emulator/ServicePrefixes.h"

namespace fakecloud {

Emulator::Emulator() : Emulator(Options{}) {}

Emulator::Emulator(Options options) : m_options(options)
{
    FakeCloud::Options cloudOptions;
    cloudOptions.https = options.https;
    cloudOptions.recordRequests = options.recordRequests;
    m_cloud = std::make_unique<FakeCloud>(cloudOptions);
    // The account server must exist before the content service and the token validators below,
    // which all refer to it.
    m_account = std::make_unique<AccountServer>(*m_cloud);
    m_content = std::make_unique<ContentService>(*m_cloud, *m_account);
    m_tasks = std::make_unique<TaskService>(*m_cloud);
    AccountServer* account = m_account.get();
    // The lambda holds a raw pointer; m_tasks is declared after m_account, so it is destroyed
    // first and never sees a dangling pointer.
    m_tasks->setTokenValidator([account](const std::string& token) { return account->isTokenValid(token); });
    TaskSocketServer::Options socketOptions;
    socketOptions.secure = options.https;
    m_taskSocket = std::make_unique<TaskSocketServer>(socketOptions);
    m_contentHost = contenthost::registerContentHost(*m_cloud);
    for (const ProviderKind& kind : providerKinds()) {
        std::shared_ptr<ProviderEmulator> provider = kind.install(*m_cloud);
        // The word is copied into the lambda, so each provider accepts only tokens linked for its
        // own service.
        const std::string word = kind.serviceWord;
        provider->setTokenValidator([account, word](const std::string& token) {
            return account->isProviderTokenValidForService(word, token);
        });
        m_providers[word] = std::move(provider);
    }
    m_icloud = ICloudService::install(*m_cloud);
    // History, favourites and shares read their items in the drives' own files.
    m_content->setItemLookup([this](const std::string& service, const std::string& idOrPath) {
        ProviderEmulator* provider = this->provider(service);
        return provider ? provider->describeItem(idOrPath) : std::nullopt;
    });
}

Emulator::~Emulator()
{
    stop();
}

bool Emulator::start(int port)
{
    if (m_options.https) {
        // A TLS stream cannot be judged by its first request: the socket keeps its own port.
        if (!m_cloud->start(port) || !m_taskSocket->listen()) {
            stop();
            return false;
        }
        return true;
    }
    // The cloud takes a free port; the port the caller asked for goes to the front door.
    if (!m_cloud->start(0) || !m_taskSocket->listen()) {
        stop();
        return false;
    }
    m_frontDoor = std::make_unique<FrontDoor>(m_cloud->port(), m_taskSocket->port(), prefixes::kTaskServer);
    if (!m_frontDoor->listen(port)) {
        stop();
        return false;
    }
    m_cloud->setAdvertisedBaseUrl("http://127.0.0.1:" + std::to_string(m_frontDoor->port()));
    return true;
}

void Emulator::stop()
{
    if (m_frontDoor) {
        m_frontDoor->stop();
        m_frontDoor.reset();
    }
    // Also runs from the destructor and after a failed start. Resetting the front door lets a
    // second call do no harm to it.
    m_taskSocket->refuseConnections();
    m_cloud->stop();
    m_cloud->setAdvertisedBaseUrl({});
}

std::string Emulator::baseUrl() const
{
    return m_cloud->advertisedBaseUrl();
}

std::string Emulator::taskSocketUrl() const
{
    if (m_options.https)
        return m_taskSocket->url().toStdString();
    // Before start, or after stop, the port in this address reads 0.
    return "ws://127.0.0.1:" + std::to_string(m_frontDoor ? m_frontDoor->port() : 0) + prefixes::kTaskServer;
}

ProviderEmulator* Emulator::provider(const std::string& serviceWord) const
{
    const auto it = m_providers.find(serviceWord);
    return it == m_providers.end() ? nullptr : it->second.get();
}

} // namespace fakecloud
