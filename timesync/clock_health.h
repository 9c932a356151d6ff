#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QTimer;

// How good the PC clock is, as the last measurements say, for the sign on the clock icon: the last
// offset and when it was measured, and the drift between two measurements with no step between.
// The verdict is on what they predict for now: the offset moved on by the drift, and its error
// bound grown with the measurement's age. Kept in memory and in the user's settings (group "clock"),
// so the record survives a restart. Also counts out the periodic checks the operator may ask for
// (clock/checkMinutes, never more often than every 15 min).
class ClockHealth : public QObject
{
    Q_OBJECT
public:
    // Undetermined: the measurement's own error bound leaves open which of the others it is.
    // Unknown: the measurement is too old, or the clock has been changed since it was taken.
    enum class Sign { None, Unknown, Good, Fair, Poor, Undetermined };

    static constexpr double GoodMs = 100; // FT8 operators' preference
    static constexpr double FairMs = 500; // about the most FT8 and FT4 decode with
    static constexpr qint64 StaleAfterSecs = 24 * 3600;
    static constexpr qint64 DriftAfterSecs = 10 * 60;
    static constexpr int ShortestCheckMinutes = 15;
    // Only measurements this good feed the drift: a coarser one (a Time-protocol reply, good to
    // half a second) would drown the few milliseconds per hour a drift is made of.
    static constexpr double DriftBoundMs = 50;
    // How fast a measurement's error bound grows with its age beyond what the drift's own
    // uncertainty adds: 15 ppm, the frequency tolerance NTP and chrony allow a clock.
    static constexpr double AgeingMsPerHour = 15e-6 * 3'600'000;
    // How far the time of day may move against the clock that never jumps before the record counts
    // it as a step: NTP's slewing moves both alike, and only a step moves one against the other.
    static constexpr std::int64_t StepAfterNs = 5'000'000;

    explicit ClockHealth(QObject *parent = nullptr);

    // A check or a sync measured offsetNs (positive: the clock is behind), true to within
    // errorBoundNs, at `at`; the drift it gives, once the first precise measurement since the last
    // step lies 10 minutes back. A step the program did not make in between (by a time service, a
    // person, a late answer) starts the drift afresh.
    std::optional<double> checked(std::int64_t offsetNs, const QDateTime &at, std::int64_t errorBoundNs = 0);
    // A sync set the clock at `at`, right to within errorBoundNs. A precise setting starts the drift
    // afresh from here; a coarse one leaves it to start at the next precise measurement.
    void stepped(const QDateTime &at, std::int64_t errorBoundNs = 0, bool precise = true);
    // The clock was changed at `at` by an amount nobody measured afterwards (a setter's late answer):
    // the record no longer tells how good the clock is until the next measurement.
    void changedUnmeasured(const QDateTime &at);

    // The offset and its error bound as the record predicts them at `now`.
    struct Prediction
    {
        double offsetMs = 0;
        double errorBoundMs = 0;
    };
    [[nodiscard]] std::optional<Prediction> predicted(const QDateTime &now) const;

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
    // Where the time of day stood from the clock that never jumps (and counts a suspend), on which
    // boot: a later reading that stands elsewhere means the clock has been stepped in between.
    struct Anchor
    {
        std::int64_t distanceNs = 0;
        QByteArray bootId;

        [[nodiscard]] static Anchor now();
        [[nodiscard]] bool holds() const;
    };
    struct Measurement
    {
        double offsetMs = 0;
        double errorBoundMs = 0;
        QDateTime at; // UTC
        std::optional<Anchor> anchor; // none in a record kept before anchors were
    };
    struct Record
    {
        std::optional<Measurement> last;
        bool changedSince = false; // the clock was changed after `last` by an unmeasured amount
        std::optional<Measurement> driftBase;
        std::optional<double> driftMsPerHour;
        double driftErrorMsPerHour = 0;
    };

    // Whether the clock may have been stepped since `last` without the record knowing.
    [[nodiscard]] bool steppedSinceLast() const;
    [[nodiscard]] qint64 ageSecs(const QDateTime &now) const;
    void load();
    void save() const;

    Record record_;
    QTimer *periodic_ = nullptr;
};
