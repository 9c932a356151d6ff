#pragma once

#include <QtGlobal>

// Tells a server's reset of a TCP connection from its orderly close. Qt's socket reads both as the
// server closing; only the connection's own state afterwards tells them apart, so the watch holds a
// second descriptor of the connection from connect to close. One file per platform behind this
// header; where the platform cannot tell, a reset reads as a close.
class ConnectionResetWatch
{
public:
    ConnectionResetWatch() = default;
    ConnectionResetWatch(const ConnectionResetWatch &) = delete;
    ConnectionResetWatch &operator=(const ConnectionResetWatch &) = delete;
    ~ConnectionResetWatch() { release(); }

    // Starts watching the connected socket with this descriptor.
    void watch(qintptr socketDescriptor);
    // True when the watched connection was reset by the server; asked once the socket has disconnected.
    [[nodiscard]] bool wasReset() const;
    // Lets go of the connection; safe to call when nothing is watched.
    void release();

private:
    qintptr held_ = -1;
};
