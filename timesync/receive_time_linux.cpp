#include "receive_time.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace ReceiveTime {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

// The kernel's own real-time clock, asked past the C library: the stamp is in the kernel's time,
// and a program run under libfaketime (the accuracy benchmark) must measure the age in the same.
std::int64_t kernelRealtimeNs()
{
    timespec now {};
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

} // namespace

bool enable(qintptr socketDescriptor)
{
    const int on = 1;
    return setsockopt(int(socketDescriptor), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

std::optional<std::int64_t> ageOfNextDatagramNs(qintptr socketDescriptor)
{
    // One byte is peeked: the stamp comes with it, and the datagram stays for the socket to read.
    char byte = 0;
    iovec data {&byte, 1};
    // Room for the stamp beside the packet information and hop limit Qt asks for on its sockets.
    alignas(cmsghdr) char control[256] = {};
    msghdr message {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(int(socketDescriptor), &message, MSG_PEEK | MSG_DONTWAIT) < 0)
        return std::nullopt;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp {};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        const std::int64_t age
            = kernelRealtimeNs() - (std::int64_t(stamp.tv_sec) * NsPerSecond + stamp.tv_nsec);
        // A step of the clock between stamp and reading makes nonsense of the difference.
        if (age < 0 || age > 10 * NsPerSecond)
            return std::nullopt;
        return age;
    }
    return std::nullopt;
}

} // namespace ReceiveTime
