#pragma once

#include <QDateTime>

#include <memory>

// The one place the program reads the time of day, so tests can set it.
class WallClock
{
public:
    virtual ~WallClock() = default;
    [[nodiscard]] virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

// A clock that stands still until the test moves it.
class FixedClock : public WallClock
{
public:
    explicit FixedClock(QDateTime at)
        : at_(std::move(at))
    {
    }
    [[nodiscard]] QDateTime now() const override { return at_; }
    void set(const QDateTime &at) { at_ = at; }
    void advance(qint64 msecs) { at_ = at_.addMSecs(msecs); }

private:
    QDateTime at_;
};

WallClock &wallClock();
void setWallClock(std::unique_ptr<WallClock> clock);
