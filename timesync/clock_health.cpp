#include "clock_health.h"

#include "clock_verdict.h"
#include "user_settings.h"

#include <QTimer>

#include <cmath>

namespace {

const QString OffsetKey = QStringLiteral("clock/lastOffsetMs");
const QString BoundKey = QStringLiteral("clock/lastErrorBoundMs");
const QString MeasuredKey = QStringLiteral("clock/lastMeasuredAt");
const QString BaseOffsetKey = QStringLiteral("clock/driftBaseOffsetMs");
const QString BaseAtKey = QStringLiteral("clock/driftBaseAt");
const QString DriftKey = QStringLiteral("clock/driftMsPerHour");
const QString CheckMinutesKey = QStringLiteral("clock/checkMinutes");

QString signedMs(double ms)
{
    return (ms < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::fabs(ms), 'f', 1);
}

} // namespace

ClockHealth::ClockHealth(QObject *parent)
    : QObject(parent)
    , periodic_(new QTimer(this))
{
    connect(periodic_, &QTimer::timeout, this, &ClockHealth::checkDue);
}

std::optional<double> ClockHealth::checked(std::int64_t offsetNs, const QDateTime &at, std::int64_t errorBoundNs)
{
    std::optional<double> drift;
    const double offsetMs = double(offsetNs) / 1e6;
    const double boundMs = double(errorBoundNs) / 1e6;
    QSettings s = userSettings();
    s.setValue(OffsetKey, offsetMs);
    s.setValue(BoundKey, boundMs);
    s.setValue(MeasuredKey, at.toUTC());
    const QDateTime baseAt = s.value(BaseAtKey).toDateTime();
    if (boundMs > DriftBoundMs) {
        // Too coarse to say anything of the drift.
    } else if (!baseAt.isValid()) {
        s.setValue(BaseOffsetKey, offsetMs);
        s.setValue(BaseAtKey, at.toUTC());
    } else if (baseAt.secsTo(at) >= DriftAfterSecs) {
        const double hours = double(baseAt.msecsTo(at)) / 3'600'000.0;
        drift = (offsetMs - s.value(BaseOffsetKey).toDouble()) / hours;
        s.setValue(DriftKey, *drift);
    }
    emit changed();
    return drift;
}

void ClockHealth::stepped(const QDateTime &at, std::int64_t errorBoundNs, bool precise)
{
    QSettings s = userSettings();
    s.setValue(OffsetKey, 0.0);
    s.setValue(BoundKey, double(errorBoundNs) / 1e6);
    s.setValue(MeasuredKey, at.toUTC());
    // A step starts the drift afresh; the last figure stays until a new one is measured. After a
    // coarse step the clock is not known to be at zero, so the next precise measurement starts it.
    if (precise) {
        s.setValue(BaseOffsetKey, 0.0);
        s.setValue(BaseAtKey, at.toUTC());
    } else {
        s.remove(BaseOffsetKey);
        s.remove(BaseAtKey);
    }
    emit changed();
}

double ClockHealth::lastErrorBoundMs() const
{
    return userSettings().value(BoundKey, 0.0).toDouble();
}

std::optional<double> ClockHealth::lastOffsetMs() const
{
    const QVariant value = userSettings().value(OffsetKey);
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

std::optional<double> ClockHealth::driftMsPerHour() const
{
    const QVariant value = userSettings().value(DriftKey);
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

ClockHealth::Sign ClockHealth::sign(const QDateTime &now) const
{
    const std::optional<double> offset = lastOffsetMs();
    if (!offset)
        return Sign::None;
    const QDateTime at = userSettings().value(MeasuredKey).toDateTime();
    // A measurement from "later" than now means the clock was set back since: it is as fresh as can be.
    if (!at.isValid() || at.secsTo(now) > StaleAfterSecs)
        return Sign::Unknown;
    const double bound = lastErrorBoundMs();
    const ClockVerdict good = clockVerdict(*offset, bound, GoodMs);
    const ClockVerdict fair = clockVerdict(*offset, bound, FairMs);
    if (good == ClockVerdict::Within)
        return Sign::Good;
    if (fair == ClockVerdict::Outside)
        return Sign::Poor;
    if (good == ClockVerdict::Outside && fair == ClockVerdict::Within)
        return Sign::Fair;
    return Sign::Undetermined;
}

QString ClockHealth::summary(const QDateTime &now, const std::optional<bool> &systemKeepsTime,
    const std::optional<double> &kernelErrorMs) const
{
    QStringList lines;
    if (const std::optional<double> offset = lastOffsetMs()) {
        const QDateTime at = userSettings().value(MeasuredKey).toDateTime().toUTC();
        const double bound = lastErrorBoundMs();
        const QString within
            = bound > 0 ? QStringLiteral(" \u00B1 %1").arg(QString::number(bound, 'f', 1)) : QString();
        const QString when = at.secsTo(now) < 0 ? QStringLiteral("just now")
            : at.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))
                + (sign(now) == Sign::Unknown ? QStringLiteral(", too long ago to go by") : QString());
        lines << QStringLiteral("Last offset %1%2 ms (%3), measured %4")
                     .arg(signedMs(*offset), within,
                         *offset < 0 ? QStringLiteral("the clock was ahead")
                                     : QStringLiteral("the clock was behind"),
                         when);
        if (sign(now) == Sign::Undetermined)
            lines << QStringLiteral("Whether the clock is within %1 ms is undetermined: the measurement "
                                    "is good only to %2 ms")
                         .arg(QString::number(GoodMs, 'f', 0), QString::number(bound, 'f', 1));
    } else {
        lines << QStringLiteral("Not measured yet");
    }
    if (const std::optional<double> drift = driftMsPerHour())
        lines << QStringLiteral("Drift %1 ms per hour").arg(signedMs(*drift));
    if (systemKeepsTime) {
        QString system = *systemKeepsTime ? QStringLiteral("The system keeps its own time")
                                          : QStringLiteral("The system does not keep its own time");
        if (*systemKeepsTime && kernelErrorMs)
            system += QStringLiteral(" (the kernel estimates its error at %1 ms)")
                          .arg(QString::number(*kernelErrorMs, 'f', 1));
        lines << system;
    }
    return lines.join(QLatin1Char('\n'));
}

int ClockHealth::checkMinutes()
{
    const int minutes = userSettings().value(CheckMinutesKey, 0).toInt();
    return minutes <= 0 ? 0 : std::max(minutes, ShortestCheckMinutes);
}

void ClockHealth::followCheckSetting()
{
    const int minutes = checkMinutes();
    if (minutes == 0) {
        periodic_->stop();
        return;
    }
    periodic_->start(minutes * 60'000);
}
