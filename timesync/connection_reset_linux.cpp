#include "connection_reset.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

void ConnectionResetWatch::watch(qintptr socketDescriptor)
{
    release();
    held_ = ::fcntl(int(socketDescriptor), F_DUPFD_CLOEXEC, 0);
}

bool ConnectionResetWatch::wasReset() const
{
    // After an orderly close the connection waits for this end to close too; after a reset it is gone.
    tcp_info info {};
    socklen_t size = sizeof info;
    return held_ >= 0 && ::getsockopt(int(held_), IPPROTO_TCP, TCP_INFO, &info, &size) == 0
        && info.tcpi_state == TCP_CLOSE;
}

void ConnectionResetWatch::release()
{
    if (held_ >= 0)
        ::close(int(held_));
    held_ = -1;
}
