#pragma once

#include "audio_block.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Live audio from the PulseAudio server (or PipeWire's PulseAudio server) through libpulse's
// asynchronous API. Everything libpulse does runs on its own thread; the blocks go to a handler
// called on that thread, and what the operator is told arrives on the owner's thread by signal, so
// a sound server that is missing, slow or gone never holds up the thread that owns the capture.
//
// Each block is stamped with the UTC time of its first sample: the clock's reading when the block
// is taken, less the stream's reported latency (how long the oldest sample not yet read has been
// waiting since the source took it), smoothed over the blocks so the stamps run on evenly.
//
// When there is no server, or the source vanishes, it says "audio source lost: ..." and tries again
// every retry interval until the source is back.
class PulseCapture : public QObject
{
    Q_OBJECT
public:
    // UTC microseconds since 1970.
    using Clock = std::function<qint64()>;
    // Called on libpulse's thread with each block as it comes.
    using BlockHandler = std::function<void(const AudioBlock &block)>;

    explicit PulseCapture(QObject *parent = nullptr);
    // Stops the capture and waits for libpulse's thread.
    ~PulseCapture() override;
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

    // Set before start().
    void setClock(Clock clock);
    void setBlockHandler(BlockHandler handler);
    void setRetryMs(int ms); // 2000 unless set

    // Captures from the named source (a name from the server's list, e.g. a monitor of an output
    // "….monitor"), or from the server's default source when the name is empty.
    void start(const QString &source);
    void stop();

signals:
    // The source is recording: its name as the server gives it.
    void sourceFound(const QString &name);
    // "audio source lost: ..." with what went wrong; capture is tried again.
    void sourceLost(const QString &message);

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

// One input the server offers.
struct AudioSource
{
    QString name; // what the capture is given
    QString description; // what the operator reads
    bool monitor = false; // the monitor of an output
};

// Asks the server for its list of sources, without waiting: listed() brings them, or failed() why
// not (no server, within the timeout).
class PulseSourceList : public QObject
{
    Q_OBJECT
public:
    explicit PulseSourceList(QObject *parent = nullptr);
    ~PulseSourceList() override;
    void request(int timeoutMs = 3000);

signals:
    void listed(const QList<AudioSource> &sources);
    void failed(const QString &message);

private:
    struct Query;
    std::unique_ptr<Query> query_;
};

// The text a lost source is told by.
[[nodiscard]] QString audioSourceLostText(const QString &reason);
