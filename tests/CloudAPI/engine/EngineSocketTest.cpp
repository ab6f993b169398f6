// Connections that carry request bodies send without Nagle's delay; other sockets
// of the process keep their options.

#include "EngineTestSupport.h"

#include "CloudAPI/SocketTuning.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <vector>

namespace {

// This process's TCP sockets whose peer is on `port`.
std::vector<int> socketsToPort(quint16 port)
{
    std::vector<int> found;
    DIR* dir = opendir("/dev/fd");
    if (!dir)
        return found;
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (fd != dirfd(dir) && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            found.push_back(fd);
    }
    closedir(dir);
    return found;
}

struct Connected {
    QTcpSocket client;
    QTcpSocket* accepted = nullptr;
};

void connectTo(QTcpServer& server, Connected& pair)
{
    pair.client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(pair.client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    pair.accepted = server.nextPendingConnection();
    ASSERT_NE(pair.accepted, nullptr);
}

} // namespace

TEST(EngineSocket, SendDelayGoesOnlyFromClientSocketsToThePort)
{
    QTcpServer target;
    QTcpServer other;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    Connected toTarget;
    Connected toOther;
    connectTo(target, toTarget);
    connectTo(other, toOther);
    for (const auto* socket : {&toTarget.client, toTarget.accepted, &toOther.client, toOther.accepted})
        ASSERT_FALSE(SocketTuning::sendsWithoutDelay(int(socket->socketDescriptor())));

    EXPECT_EQ(SocketTuning::disableSendDelayToPort(target.serverPort()), 1);
    EXPECT_TRUE(SocketTuning::sendsWithoutDelay(int(toTarget.client.socketDescriptor())));
    // The server's end (its peer port is the client's), and a connection elsewhere.
    EXPECT_FALSE(SocketTuning::sendsWithoutDelay(int(toTarget.accepted->socketDescriptor())));
    EXPECT_FALSE(SocketTuning::sendsWithoutDelay(int(toOther.client.socketDescriptor())));
    EXPECT_FALSE(SocketTuning::sendsWithoutDelay(int(toOther.accepted->socketDescriptor())));
    // Once is enough.
    EXPECT_EQ(SocketTuning::disableSendDelayToPort(target.serverPort()), 0);
    // Not a socket, or not TCP.
    EXPECT_FALSE(SocketTuning::sendsWithoutDelay(0));
    EXPECT_FALSE(SocketTuning::sendsWithoutDelay(-1));
}

TEST(EngineSocket, ConnectionOfAnUploadSendsWithoutDelay)
{
    fakecloud::FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    answer(cloud, "*", "/up/.*", 200, "{}");
    const quint16 port = quint16(cloud.port());

    // A body of several pieces, as bytes and from a file.
    auto bytes = probe(cloud, "up/bytes", RequestMethod::Put);
    bytes->setResumableUploadBodyData(QByteArray(300000, 'u'));
    EXPECT_EQ(runToEnd(bytes)->successes, 1);
    ASSERT_EQ(cloud.requestsTo("/up/bytes").size(), 1u);
    EXPECT_EQ(cloud.requestsTo("/up/bytes").front().body.size(), 300000u);

    // The engine keeps its connection to the emulator open; every socket that goes
    // there now sends at once.
    const std::vector<int> sockets = socketsToPort(port);
    ASSERT_FALSE(sockets.empty());
    for (const int fd : sockets)
        EXPECT_TRUE(SocketTuning::sendsWithoutDelay(fd)) << "descriptor " << fd;
}
