/*
 * Relays loopback TCP connections from one listening port to one of two backend ports, choosing
 * the backend from the first request head each client sends. listen() starts an acceptor thread,
 * and that thread starts one detached relay thread per client. Each relay thread reads up to the
 * blank line ending the head, connects to the socket port or the HTTP port according to
 * isSocketUpgrade, forwards the head and then pumps bytes both ways. The Impl is shared through
 * shared_ptr by the FrontDoor, the acceptor and every relay thread, and its mutex guards the open
 * descriptor set, the running count and the stopping flag. stop() sets stopping, shuts every
 * tracked descriptor and the listener, joins the acceptor and then waits for running to reach
 * zero.
 */
#include "emulator/FrontDoor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace fakecloud {

namespace {

// Limit on the bytes gathered before a backend is chosen. The read loop checks it before each
// recv, so one recv can push the head up to 16 KiB past it. A head with no blank line is still
// judged and relayed on what arrived.
constexpr size_t kMaxHead = 64 * 1024;

// Works on a copy. The unsigned char cast keeps tolower defined for bytes above 127.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Strips only spaces and tabs from both ends, e.g. " Upgrade\t" gives "Upgrade". An empty or
// all-blank string gives an empty string.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Loops because send may take only part of the buffer. EINTR retries, while an error or a
// zero-byte send gives false. MSG_NOSIGNAL turns a write to a closed peer into an error instead of
// a SIGPIPE.
bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies both ways until both sides have finished sending (or one fails).
void pump(int a, int b)
{
    std::string buffer(256 * 1024, '\0');
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    const int other[2] = {b, a};
    // Counts the directions still open. A side that reaches end of stream gets fd -1, which poll
    // then ignores.
    int reading = 2;
    while (reading > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR also lead to recv, so the end or the error is read out instead
            // of being polled again without end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            // A receive error ends both directions at once; relay then closes both descriptors.
            if (n < 0)
                return;
            if (n == 0) {
                // One side is done sending: pass the end on, keep the other direction.
                ::shutdown(other[i], SHUT_WR);
                fds[i].fd = -1;
                --reading;
                continue;
            }
            if (!sendAll(other[i], buffer.data(), size_t(n)))
                return;
        }
    }
}

} // namespace

// Shared state. enable_shared_from_this lets each detached relay thread hold the Impl until its
// last step, even after the FrontDoor is gone.
struct FrontDoor::Impl : std::enable_shared_from_this<Impl> {
    int httpPort = 0;
    int socketPort = 0;
    std::string prefix;
    // -1 means not listening; listen() and stop() both test it.
    int listenFd = -1;
    // The bound port read back with getsockname, so a request for port 0 reports the port actually
    // picked.
    int port = 0;
    std::thread acceptor;

    std::mutex mutex;
    std::condition_variable idle;
    std::set<int> open;  // descriptors of relayed connections, both ends
    // Relay threads not yet finished. stop() waits on idle until it is zero.
    int running = 0;
    bool stopping = false;

    void acceptLoop();
    void relay(int client);
    // Registers a descriptor so that stop() can cut it; false (and closed) when stopping.
    bool track(int fd);
    void untrackAndClose(int fd);
};

bool FrontDoor::Impl::track(int fd)
{
    std::lock_guard lock(mutex);
    // Tested under the same lock that stop() holds while cutting descriptors, so each descriptor
    // is either cut by stop() or refused here.
    if (stopping) {
        ::close(fd);
        return false;
    }
    open.insert(fd);
    return true;
}

void FrontDoor::Impl::untrackAndClose(int fd)
{
    std::lock_guard lock(mutex);
    // Erases and closes under the lock, so stop() never shuts down a descriptor number after it
    // has been closed and possibly reused.
    open.erase(fd);
    ::close(fd);
}

void FrontDoor::Impl::acceptLoop()
{
    for (;;) {
        // Blocks until a client arrives. stop() shuts down the listening socket, which makes this
        // call fail and ends the loop.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // the listening socket was shut down
        }
        {
            // Registers the client and counts its relay before the thread starts, so stop() both
            // cuts it and waits for it.
            std::lock_guard lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            open.insert(fd);
            ++running;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // The captured shared_ptr keeps the Impl alive for the detached thread.
        std::thread([self = shared_from_this(), fd] { self->relay(fd); }).detach();
    }
}

void FrontDoor::Impl::relay(int client)
{
    std::string head;
    char buffer[16 * 1024];
    // Bytes that follow the blank line in the same recv stay in head and are forwarded with it, so
    // none are lost.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // End of stream or an error ends the read. Whatever arrived is still judged.
        if (n <= 0)
            break;
        head.append(buffer, size_t(n));
    }
    // A client that closed without sending anything gets no backend connection.
    if (!head.empty()) {
        const int backend = connectLoopback(isSocketUpgrade(head, prefix) ? socketPort : httpPort);
        // Once stop() has begun, track() closes the backend and the client is dropped without
        // relaying.
        if (backend >= 0 && track(backend)) {
            if (sendAll(backend, head.data(), head.size()))
                pump(client, backend);
            untrackAndClose(backend);
        }
    }
    // The running count drops only after both descriptors are closed, so stop() returns with no
    // relayed descriptor left open.
    untrackAndClose(client);
    std::lock_guard lock(mutex);
    --running;
    idle.notify_all();
}

FrontDoor::FrontDoor(int httpPort, int socketPort, std::string socketPrefix) : d(std::make_shared<Impl>())
{
    d->httpPort = httpPort;
    d->socketPort = socketPort;
    d->prefix = std::move(socketPrefix);
}

FrontDoor::~FrontDoor()
{
    stop();
}

bool FrontDoor::listen(int port)
{
    // A second listen while already listening is refused.
    if (d->listenFd >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // SO_REUSEADDR lets a restart bind a port that still has connections in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return false;
    }
    d->listenFd = fd;
    d->port = ntohs(address.sin_port);
    {
        std::lock_guard lock(d->mutex);
        // Clears stopping, so a FrontDoor that was stopped can listen again.
        d->stopping = false;
    }
    d->acceptor = std::thread([impl = d] { impl->acceptLoop(); });
    return true;
}

int FrontDoor::port() const
{
    return d->port;
}

void FrontDoor::stop()
{
    // Does nothing when not listening, so the destructor's call after an explicit stop() is
    // harmless.
    if (d->listenFd < 0)
        return;
    {
        // Cuts the relays first. Each pump then sees its recv return and ends, and its thread
        // closes both ends.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        for (const int fd : d->open)
            ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(d->listenFd, SHUT_RDWR);
    // The listener was shut down just before, so accept fails and the acceptor returns, which lets
    // this join finish.
    if (d->acceptor.joinable())
        d->acceptor.join();
    ::close(d->listenFd);
    d->listenFd = -1;
    std::unique_lock lock(d->mutex);
    // Connections accepted meanwhile were cut by their own check of `stopping`.
    for (const int fd : d->open)
        ::shutdown(fd, SHUT_RDWR);
    // Waits for every relay thread to close its descriptors and lower running.
    d->idle.wait(lock, [this] { return d->running == 0; });
}

// Takes the request line up to the first CRLF, which must start with exactly GET. The query is
// dropped from the target before matching; with prefix "/ws", the targets "/ws" and "/ws/a?x=1"
// match and "/wsx" does not. Header lines are then scanned up to the first empty one. The result
// is true for an Upgrade field, whose name is matched after trimming and in any case, when its
// value contains websocket in any case.
bool FrontDoor::isSocketUpgrade(const std::string& head, const std::string& prefix)
{
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space = requestLine.find(' ');
    if (space == std::string::npos || requestLine.substr(0, space) != "GET")
        return false;
    const size_t targetEnd = requestLine.find(' ', space + 1);
    const std::string target = requestLine.substr(space + 1, targetEnd == std::string::npos ? std::string::npos
                                                                                           : targetEnd - space - 1);
    const std::string path = target.substr(0, target.find('?'));
    if (path != prefix && path.rfind(prefix + "/", 0) != 0)
        return false;
    size_t start = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (start < head.size()) {
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.empty())
            break;
        const size_t colon = line.find(':');
        if (colon != std::string::npos && lower(trimmed(line.substr(0, colon))) == "upgrade" &&
            lower(line.substr(colon + 1)).find("websocket") != std::string::npos)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return false;
}

} // namespace fakecloud
