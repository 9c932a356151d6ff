#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A stand-in time server on 127.0.0.1 that follows a script per connection: send some bytes,
// hold until the test says go on, close, or keep the connection open when the script runs out.
class ScriptedTimeServer : public QObject
{
public:
    struct Step
    {
        enum Kind { Send, Hold, Close } kind = Send;
        QByteArray bytes;
    };
    using Script = QList<Step>;

    static Step send(const QByteArray &bytes) { return {Step::Send, bytes}; }
    static Step hold() { return {Step::Hold, {}}; }
    static Step close() { return {Step::Close, {}}; }

    // One script per connection in the order they come; the last serves any further ones.
    explicit ScriptedTimeServer(QList<Script> scripts)
        : scripts_(std::move(scripts))
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *peer = server_.nextPendingConnection()) {
                const Script script = scripts_.at(std::min<qsizetype>(accepted_, scripts_.size() - 1));
                ++accepted_;
                run(peer, script, 0);
            }
        });
    }

    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    [[nodiscard]] int accepted() const { return accepted_; }
    [[nodiscard]] int held() const { return int(held_.size()); }

    // The connection held longest goes on with its script.
    void resume()
    {
        if (!held_.isEmpty())
            held_.takeFirst()();
    }

private:
    void run(QPointer<QTcpSocket> peer, const Script &script, qsizetype from)
    {
        for (qsizetype i = from; i < script.size() && peer; ++i) {
            const Step &step = script.at(i);
            switch (step.kind) {
            case Step::Send:
                peer->write(step.bytes);
                peer->flush();
                break;
            case Step::Close:
                peer->disconnectFromHost();
                return;
            case Step::Hold:
                held_ << [this, peer, script, i] { run(peer, script, i + 1); };
                return;
            }
        }
    }

    QTcpServer server_;
    QList<Script> scripts_;
    QList<std::function<void()>> held_;
    int accepted_ = 0;
};

Q_DECLARE_METATYPE(ScriptedTimeServer::Step)
