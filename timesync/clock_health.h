#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QTimer;

// How good the PC clock is, as the last measurements say, for the sign on the clock icon: the last
// offset and when it was measured, and the drift between two measurements with no step between.
// Kept in the user's settings (group "clock"), so the drift survives a restart. Also counts out the
// periodic checks the operator may ask for (clock/checkMinutes, never more often than every 15 min).
class ClockHealth : public QObject
{
    Q_OBJECT
public:
    // Undetermined: the measurement's own error bound leaves open which of the others it is.
    enum class Sign { None, Unknown, Good, Fair, Poor, Undetermined };

    static constexpr double GoodMs = 100; // FT8 operators' preference
    static constexpr double FairMs = 500; // about the most FT8 and FT4 decode with
    static constexpr qint64 StaleAfterSecs = 24 * 3600;
    static constexpr qint64 DriftAfterSecs = 10 * 60;
    static constexpr int ShortestCheckMinutes = 15;
    // Only measurements this good feed the drift: a coarser one (a Time-protocol reply, good to a
    // second) would drown the few milliseconds per hour a drift is made of.
    static constexpr double DriftBoundMs = 50;

    explicit ClockHealth(QObject *parent = nullptr);

    // A check or a sync measured offsetNs (positive: the clock is behind), true to within
    // errorBoundNs, at `at`; the drift it gives, once the first precise measurement since the last
    // step lies 10 minutes back.
    std::optional<double> checked(std::int64_t offsetNs, const QDateTime &at, std::int64_t errorBoundNs = 0);
    // A sync set the clock at `at`, right to within errorBoundNs. A precise setting starts the drift
    // afresh from here; a coarse one leaves it to start at the next precise measurement.
    void stepped(const QDateTime &at, std::int64_t errorBoundNs = 0, bool precise = true);

    [[nodiscard]] Sign sign(const QDateTime &now) const;
    // Last offset, when, the drift once known, and what the system says of its own time keeping.
    [[nodiscard]] QString summary(const QDateTime &now, const std::optional<bool> &systemKeepsTime,
        const std::optional<double> &kernelErrorMs) const;
    [[nodiscard]] std::optional<double> lastOffsetMs() const;
    [[nodiscard]] double lastErrorBoundMs() const;
    [[nodiscard]] std::optional<double> driftMsPerHour() const;

    // Minutes between periodic checks, 0 when off (the default: nothing leaves the machine unasked).
    [[nodiscard]] static int checkMinutes();
    // Starts or stops the periodic checks as the settings say; checkDue() fires at each.
    void followCheckSetting();

signals:
    void changed();
    void checkDue();

private:
    QTimer *periodic_ = nullptr;
};
