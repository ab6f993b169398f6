#include "CloudAPI/SocketTuning.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#endif

namespace SocketTuning {

#ifdef Q_OS_UNIX

namespace {

bool peerPort(int fd, quint16& port)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
    else if (peer.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
    else
        return false;
    return true;
}

} // namespace

bool sendsWithoutDelay(int fd)
{
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

int disableSendDelayToPort(quint16 port)
{
    // "/dev/fd" lists this process's descriptors on Linux and macOS alike.
    DIR* dir = opendir("/dev/fd");
    if (!dir)
        return 0;
    const int own = dirfd(dir);
    int changed = 0;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        quint16 peer = 0;
        if (!peerPort(int(fd), peer) || peer != port)
            continue;
        int delayed = 0;
        length = sizeof delayed;
        if (getsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &delayed, &length) != 0 || delayed != 0)
            continue;
        const int on = 1;
        if (setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0)
            ++changed;
    }
    closedir(dir);
    return changed;
}

#else

bool sendsWithoutDelay(int)
{
    return false;
}

int disableSendDelayToPort(quint16)
{
    return 0;
}

#endif

} // namespace SocketTuning
