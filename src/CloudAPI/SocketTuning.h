#pragma once
// QNetworkAccessManager leaves Nagle's algorithm on for its HTTP connections (it
// never sets TCP_NODELAY) and gives no access to its sockets. The tail of every
// request body then waits for the server's delayed acknowledgement, about 40 ms a
// request: most of a chunk's time on a fast link. The engine turns the delay off
// at the level of the process's own file descriptors once a connection is open.

#include <QtGlobal>

namespace SocketTuning {

// Sets TCP_NODELAY on each connected TCP socket of this process whose peer port is
// `peerPort` and that still delays; returns how many it changed. Sockets accepted
// by a server here (their peer port is the client's) and other kinds of
// descriptor are left alone. Safe from any thread.
int disableSendDelayToPort(quint16 peerPort);

// Whether a descriptor is a TCP socket with TCP_NODELAY set.
bool sendsWithoutDelay(int fd);

} // namespace SocketTuning
