/*
 * Keeps the record of how good the clock is. checked(), stepped() and changedUnmeasured() each
 * replace parts of the record, then write the whole record through save() and emit changed().
 * sign() and summary() work from predicted(), which moves the last offset on by the drift and
 * widens its bound with the measurement's age. Each measurement carries an Anchor, so that holds()
 * can later tell whether the clock was stepped behind the record's back. The constructor runs
 * load() once, and followCheckSetting() starts or stops the timer whose timeout emits checkDue().
 */
#include "clock_health.h"

#include "clock_verdict.h"
#include "kernel_time.h"
#include "settings_writer.h"
#include "user_settings.h"
#include "wall_clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The last measurement and the drift base each take a group of five keys (offset, bound, time,
// distance, boot). load's measurement lambda reads a group in that order and save's store lambda
// writes it in the same order.
const QString OffsetKey = QStringLiteral("clock/lastOffsetMs");
const QString BoundKey = QStringLiteral("clock/lastErrorBoundMs");
const QString MeasuredKey = QStringLiteral("clock/lastMeasuredAt");
const QString DistanceKey = QStringLiteral("clock/lastDistanceNs");
const QString BootKey = QStringLiteral("clock/lastBootId");
const QString ChangedSinceKey = QStringLiteral("clock/changedSinceMeasured");
const QString BaseOffsetKey = QStringLiteral("clock/driftBaseOffsetMs");
const QString BaseBoundKey = QStringLiteral("clock/driftBaseErrorBoundMs");
const QString BaseAtKey = QStringLiteral("clock/driftBaseAt");
const QString BaseDistanceKey = QStringLiteral("clock/driftBaseDistanceNs");
const QString BaseBootKey = QStringLiteral("clock/driftBaseBootId");
const QString DriftKey = QStringLiteral("clock/driftMsPerHour");
const QString DriftErrorKey = QStringLiteral("clock/driftErrorMsPerHour");
const QString CheckMinutesKey = QStringLiteral("clock/checkMinutes");

// One decimal, signed; a zero is neither ahead nor behind, and reads +0.0.
QString signedMs(double ms)
{
    // Rounding the magnitude first keeps a tiny negative from reading "-0.0": -0.04 gives "0.0"
    // and so "+0.0", while -1.26 gives "-1.3".
    const QString digits = QString::number(std::fabs(ms), 'f', 1);
    if (digits == QLatin1String("0.0"))
        return QStringLiteral("+0.0");
    return (ms < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

QString msText(double ms)
{
    return QString::number(ms, 'f', 1);
}

} // namespace

// Against the clock that counts a suspend too: a laptop that slept has not had its clock stepped.
ClockHealth::Anchor ClockHealth::Anchor::now()
{
    // The distance is the time of day less bootTimeNs, taken together with the boot id, so a later
    // now() can be compared against it.
    const WallClock &clock = wallClock();
    return {clock.nowNs() - clock.bootTimeNs(), machineBootId()};
}

bool ClockHealth::Anchor::holds() const
{
    const Anchor current = now();
    // Slewing leaves the distance nearly unchanged. A move of 6,000,000 ns is beyond StepAfterNs,
    // so holds() is false. A different boot id makes it false whatever the move.
    const std::int64_t moved = current.distanceNs - distanceNs;
    return bootId == current.bootId && moved <= StepAfterNs && moved >= -StepAfterNs;
}

ClockHealth::ClockHealth(QObject *parent)
    : QObject(parent)
    , periodic_(new QTimer(this))
{
    // The timer only runs once followCheckSetting() starts it. Until then, the connection has
    // nothing to deliver.
    connect(periodic_, &QTimer::timeout, this, &ClockHealth::checkDue);
    load();
}

void ClockHealth::load()
{
    // Read through the writer, which answers with what was written even before it reaches the disk.
    const auto read = [](const QString &key) { return settingsWriter::value(key); };
    const auto measurement = [&read](const QString &offset, const QString &bound, const QString &at,
                                 const QString &distance, const QString &boot) -> std::optional<Measurement> {
        // A group with no offset or no valid time gives no measurement. A negative or missing
        // bound becomes 0. The anchor is set only when the distance converts and a boot id is
        // stored, so a record written without anchors loads with none.
        const QVariant value = read(offset);
        const QDateTime when = read(at).toDateTime();
        if (!value.isValid() || !when.isValid())
            return std::nullopt;
        Measurement m {value.toDouble(), std::max(0.0, read(bound).toDouble()), when.toUTC(), {}};
        bool known = false;
        const qint64 ns = read(distance).toLongLong(&known);
        if (known && read(boot).isValid())
            m.anchor = Anchor {ns, read(boot).toByteArray()};
        return m;
    };
    record_.last = measurement(OffsetKey, BoundKey, MeasuredKey, DistanceKey, BootKey);
    record_.changedSince = read(ChangedSinceKey).toBool();
    record_.driftBase = measurement(BaseOffsetKey, BaseBoundKey, BaseAtKey, BaseDistanceKey, BaseBootKey);
    // A missing drift key leaves the drift unknown rather than zero.
    if (const QVariant drift = read(DriftKey); drift.isValid())
        record_.driftMsPerHour = drift.toDouble();
    record_.driftErrorMsPerHour = std::max(0.0, read(DriftErrorKey).toDouble());
}

// The record goes out as a whole, off the UI thread: a sync's measurement and its step cost the
// exchange no file writes.
void ClockHealth::save() const
{
    QList<settingsWriter::Change> changes;
    const auto store = [&changes](const std::optional<Measurement> &m, const QString &offset,
                           const QString &bound, const QString &at, const QString &distance, const QString &boot) {
        // Every key of the group is written each time. An absent measurement or anchor writes an
        // invalid QVariant in its place, so an earlier stored value does not linger beside a newer
        // one.
        const bool anchored = m && m->anchor;
        changes << settingsWriter::Change {offset, m ? QVariant(m->offsetMs) : QVariant()}
                << settingsWriter::Change {bound, m ? QVariant(m->errorBoundMs) : QVariant()}
                << settingsWriter::Change {at, m ? QVariant(m->at) : QVariant()}
                << settingsWriter::Change {distance, anchored ? QVariant(qlonglong(m->anchor->distanceNs)) : QVariant()}
                << settingsWriter::Change {boot, anchored ? QVariant(m->anchor->bootId) : QVariant()};
    };
    store(record_.last, OffsetKey, BoundKey, MeasuredKey, DistanceKey, BootKey);
    changes << settingsWriter::Change {ChangedSinceKey, record_.changedSince};
    store(record_.driftBase, BaseOffsetKey, BaseBoundKey, BaseAtKey, BaseDistanceKey, BaseBootKey);
    // The drift keys are written only while a drift is known. Nothing in this class ever clears a
    // known drift.
    if (record_.driftMsPerHour)
        changes << settingsWriter::Change {DriftKey, *record_.driftMsPerHour}
                << settingsWriter::Change {DriftErrorKey, record_.driftErrorMsPerHour};
    settingsWriter::write(changes);
}

std::optional<double> ClockHealth::checked(std::int64_t offsetNs, const QDateTime &at, std::int64_t errorBoundNs)
{
    std::optional<double> drift;
    // Nanoseconds become milliseconds here: 12,345,678 ns gives 12.345678 ms. Even a coarse
    // measurement replaces `last`; only the drift ignores it.
    const Measurement now {double(offsetNs) / 1e6, double(errorBoundNs) / 1e6, at.toUTC(), Anchor::now()};
    record_.last = now;
    record_.changedSince = false;
    // A base from before a step nobody accounted for would turn the step into a drift.
    const bool baseHolds = record_.driftBase && record_.driftBase->anchor && record_.driftBase->anchor->holds();
    // There are four outcomes. A coarse measurement leaves the base alone. With no holding base,
    // this one becomes the base and gives no drift. A base under 10 minutes old is kept, with no
    // drift yet. An older base gives the drift. The base is not moved afterwards, so each later
    // drift spans the whole time back to it.
    if (now.errorBoundMs > DriftBoundMs) {
        // Too coarse to say anything of the drift.
    } else if (!baseHolds) {
        record_.driftBase = now;
    } else if (record_.driftBase->at.secsTo(now.at) >= DriftAfterSecs) {
        // Base 2 ms and now 5 ms, 90 minutes apart: hours is 1.5, so the drift is 2 ms per hour.
        // With bounds 10 and 5, the drift error is 15 / 1.5 = 10 ms per hour.
        const double hours = double(record_.driftBase->at.msecsTo(now.at)) / 3'600'000.0;
        drift = (now.offsetMs - record_.driftBase->offsetMs) / hours;
        record_.driftMsPerHour = drift;
        record_.driftErrorMsPerHour = (now.errorBoundMs + record_.driftBase->errorBoundMs) / hours;
    }
    save();
    emit changed();
    return drift;
}

void ClockHealth::stepped(const QDateTime &at, std::int64_t errorBoundNs, bool precise)
{
    // Read after the step: from here on the time of day stands where the step put it.
    const Measurement set {0.0, double(errorBoundNs) / 1e6, at.toUTC(), Anchor::now()};
    record_.last = set;
    record_.changedSince = false;
    // A step starts the drift afresh; the last figure stays until a new one is measured. After a
    // coarse step the clock is not known to be at zero, so the next precise measurement starts it.
    if (precise)
        record_.driftBase = set;
    else
        record_.driftBase.reset();
    save();
    emit changed();
}

void ClockHealth::changedUnmeasured(const QDateTime &at)
{
    // The time of the change is not recorded. Dropping the base makes the next precise measurement
    // start the drift, while the drift figure itself is kept.
    Q_UNUSED(at)
    record_.changedSince = true;
    record_.driftBase.reset();
    save();
    emit changed();
}

bool ClockHealth::steppedSinceLast() const
{
    if (!record_.last)
        return false;
    // A measurement without an anchor can only count as stepped through changedSince.
    return record_.changedSince || (record_.last->anchor && !record_.last->anchor->holds());
}

qint64 ClockHealth::ageSecs(const QDateTime &now) const
{
    // A measurement from "later" than now means the clock was set back since: it is as fresh as can be.
    return record_.last ? std::max<qint64>(0, record_.last->at.secsTo(now)) : 0;
}

std::optional<ClockHealth::Prediction> ClockHealth::predicted(const QDateTime &now) const
{
    if (!record_.last)
        return std::nullopt;
    const Measurement &last = *record_.last;
    // The bound grows by AgeingMsPerHour, 54 ms per hour. Last 3 ± 2 ms, 4 hours old, drift 1.5 ±
    // 0.5 ms per hour: offset 3 + 6 = 9 ms, bound 2 + 216 + 2 = 220 ms.
    const double hours = std::max<qint64>(0, last.at.msecsTo(now)) / 3'600'000.0;
    Prediction p {last.offsetMs, last.errorBoundMs + AgeingMsPerHour * hours};
    if (record_.driftMsPerHour) {
        p.offsetMs += *record_.driftMsPerHour * hours;
        p.errorBoundMs += record_.driftErrorMsPerHour * hours;
    }
    return p;
}

double ClockHealth::lastErrorBoundMs() const
{
    return record_.last ? record_.last->errorBoundMs : 0.0;
}

std::optional<double> ClockHealth::lastOffsetMs() const
{
    return record_.last ? std::optional<double>(record_.last->offsetMs) : std::nullopt;
}

std::optional<double> ClockHealth::driftMsPerHour() const
{
    return record_.driftMsPerHour;
}

ClockHealth::Sign ClockHealth::sign(const QDateTime &now) const
{
    const std::optional<Prediction> p = predicted(now);
    if (!p)
        return Sign::None;
    // Staleness and an unaccounted step are checked before any verdict, so an old record never
    // shows Good.
    if (ageSecs(now) > StaleAfterSecs || steppedSinceLast())
        return Sign::Unknown;
    // Offset 80 ± 30 gives Undetermined, since 110 exceeds 100 but 50 does not. Offset 300 ± 50 is
    // outside 100 and within 500, so it gives Fair. Offset 300 ± 250 is undetermined against both,
    // so it gives Undetermined.
    const ClockVerdict good = clockVerdict(p->offsetMs, p->errorBoundMs, GoodMs);
    const ClockVerdict fair = clockVerdict(p->offsetMs, p->errorBoundMs, FairMs);
    if (good == ClockVerdict::Within)
        return Sign::Good;
    if (fair == ClockVerdict::Outside)
        return Sign::Poor;
    // Certainly off by more than 100 ms is not good, however far beyond it the truth may lie.
    if (good == ClockVerdict::Outside)
        return Sign::Fair;
    return Sign::Undetermined;
}

QString ClockHealth::summary(const QDateTime &now, const std::optional<bool> &systemKeepsTime,
    const std::optional<double> &kernelErrorMs) const
{
    QStringList lines;
    if (const std::optional<Prediction> p = predicted(now)) {
        const Measurement &last = *record_.last;
        const Sign shown = sign(now);
        // The first line shows the last measurement's own offset and bound. The predicted figures
        // appear only in the line below.
        const QString within
            = last.errorBoundMs > 0 ? QStringLiteral(" \u00B1 %1").arg(msText(last.errorBoundMs)) : QString();
        const QString offset = signedMs(last.offsetMs);
        // The direction follows the sign convention: a negative offset means the clock was ahead.
        // A value that rounds to zero gets no direction.
        const QString direction = offset == QLatin1String("+0.0") ? QString()
            : last.offsetMs < 0 ? QStringLiteral(" (the clock was ahead)")
                                : QStringLiteral(" (the clock was behind)");
        // A measurement time later than now means the clock was set back since, and it reads as
        // "just now".
        const QString when = last.at.secsTo(now) < 0 ? QStringLiteral("just now")
            : last.at.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))
                + (ageSecs(now) > StaleAfterSecs ? QStringLiteral(", too long ago to go by") : QString());
        lines << QStringLiteral("Last offset %1%2 ms%3, measured %4").arg(offset, within, direction, when);
        if (steppedSinceLast())
            lines << QStringLiteral("The clock has been changed since; measure again before going by it");
        else if (ageSecs(now) >= DriftAfterSecs && ageSecs(now) <= StaleAfterSecs)
            lines << QStringLiteral("Predicted now %1 \u00B1 %2 ms, from the drift and the measurement's age")
                         .arg(signedMs(p->offsetMs), msText(p->errorBoundMs));
        const QString good = QString::number(GoodMs, 'f', 0);
        if (shown == Sign::Undetermined)
            lines << QStringLiteral("Whether the clock is within %1 ms is undetermined: the measurement "
                                    "is good only to %2 ms")
                         .arg(good, msText(p->errorBoundMs));
        else if (shown == Sign::Fair && clockVerdict(p->offsetMs, p->errorBoundMs, FairMs) != ClockVerdict::Within)
            lines << QStringLiteral("The clock is off by more than %1 ms; whether by more than %2 ms is "
                                    "undetermined: the measurement is good only to %3 ms")
                         .arg(good, QString::number(FairMs, 'f', 0), msText(p->errorBoundMs));
    } else {
        lines << QStringLiteral("Not measured yet");
    }
    // The drift is listed even with no measurement, since it survives in the record apart from
    // `last`.
    if (const std::optional<double> drift = driftMsPerHour())
        lines << QStringLiteral("Drift %1 ms per hour").arg(signedMs(*drift));
    if (systemKeepsTime) {
        QString system = *systemKeepsTime ? QStringLiteral("The system keeps its own time")
                                          : QStringLiteral("The system does not keep its own time");
        // The kernel's estimate is shown only when the system says it keeps its own time.
        if (*systemKeepsTime && kernelErrorMs)
            system += QStringLiteral(" (the kernel estimates its error at %1 ms)").arg(msText(*kernelErrorMs));
        lines << system;
    }
    return lines.join(QLatin1Char('\n'));
}

int ClockHealth::checkMinutes()
{
    const int minutes = userSettings().value(CheckMinutesKey, 0).toInt();
    // A stored 5 becomes 15, while 0, a negative value or a missing key turns the checks off. A
    // stored 30 stays 30.
    return minutes <= 0 ? 0 : std::max(minutes, ShortestCheckMinutes);
}

void ClockHealth::followCheckSetting()
{
    const int minutes = checkMinutes();
    if (minutes == 0) {
        periodic_->stop();
        return;
    }
    // start() restarts the interval from now. 15 minutes gives 900,000 ms.
    periodic_->start(minutes * 60'000);
}
