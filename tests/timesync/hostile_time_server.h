#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A time server on 127.0.0.1 that misbehaves, on a thread of its own so that the client's event loop
// carries nothing but the client. It serves one connection with blocking, flow-controlled sends: the
// plan's bytes in chunks, each followed by a pause, then it closes, resets (RST) or keeps the
// connection open until it is destroyed. It stops as soon as the client goes away.
class HostileTimeServer : public QThread
{
public:
    enum class Ending { Close, Reset, StayOpen };

    struct Plan
    {
        QByteArray bytes; // sent in order, repeated until total bytes have gone out
        qint64 total = 0; // -1: until the client goes away
        int chunk = 64 * 1024;
        int pauseMs = 0; // after every chunk
        Ending ending = Ending::Close;
    };

    explicit HostileTimeServer(Plan plan)
        : plan_(std::move(plan))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        start();
    }

    ~HostileTimeServer() override
    {
        finish();
        if (listener_ >= 0)
            ::close(listener_);
    }

    // Stops serving: a connection still open is closed as the plan ends it.
    void finish()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        woken_.notify_all();
        wait();
    }

    // 0 when the server could not listen.
    [[nodiscard]] quint16 port() const { return port_; }
    // Bytes the client has been given so far.
    [[nodiscard]] qint64 sent() const { return sent_; }

protected:
    void run() override
    {
        const int peer = acceptOne();
        if (peer < 0)
            return;
        serve(peer);
        if (plan_.ending == Ending::StayOpen)
            pause(-1);
        if (plan_.ending == Ending::Reset) {
            const linger abortive {1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(peer);
    }

private:
    int acceptOne()
    {
        while (!stopRequested()) {
            pollfd waiting {listener_, POLLIN, 0};
            if (::poll(&waiting, 1, PollMs) > 0)
                return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return -1;
    }

    void serve(int peer)
    {
        QByteArray chunk(plan_.chunk, '\0');
        qint64 position = 0;
        while ((plan_.total < 0 || position < plan_.total) && !stopRequested()) {
            const qint64 size
                = plan_.total < 0 ? plan_.chunk : std::min<qint64>(plan_.chunk, plan_.total - position);
            for (qint64 i = 0; i < size; ++i)
                chunk[i] = plan_.bytes.at((position + i) % plan_.bytes.size());
            if (!sendAll(peer, chunk.constData(), size))
                return;
            position += size;
            if (plan_.pauseMs > 0 && !pause(plan_.pauseMs))
                return;
        }
    }

    // Blocks while the client does not read, but never past a stop.
    bool sendAll(int peer, const char *data, qint64 size)
    {
        while (size > 0) {
            pollfd writable {peer, POLLOUT, 0};
            if (::poll(&writable, 1, PollMs) <= 0) {
                if (stopRequested())
                    return false;
                continue;
            }
            const ssize_t written = ::send(peer, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (written <= 0)
                return false; // the client has gone
            data += written;
            size -= written;
            sent_ += written;
        }
        return true;
    }

    // Waits ms (forever when negative); false when the server is being stopped.
    bool pause(int ms)
    {
        std::unique_lock lock(mutex_);
        if (ms < 0)
            woken_.wait(lock, [this] { return stopping_; });
        else
            woken_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
        return !stopping_;
    }

    bool stopRequested()
    {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    static constexpr int PollMs = 20;

    Plan plan_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<qint64> sent_ = 0;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stopping_ = false;
};

Q_DECLARE_METATYPE(HostileTimeServer::Plan)
