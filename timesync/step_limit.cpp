#include "step_limit.h"

#include "host_services.h"

#include <QObject>
#include <QPointer>

#include <cmath>

namespace StepLimit {

bool exceeds(std::int64_t offsetNs)
{
    return offsetNs > PanicThresholdNs || offsetNs < -PanicThresholdNs;
}

QString stepText(std::int64_t offsetNs)
{
    const double magnitude = std::fabs(static_cast<double>(offsetNs));
    const auto tenths = static_cast<std::int64_t>(std::llround(magnitude / 100'000'000.0));
    const std::int64_t seconds = tenths / 10;
    const std::int64_t days = seconds / 86'400;
    const std::int64_t hours = seconds / 3600 % 24;
    const std::int64_t minutes = seconds / 60 % 60;
    QString text;
    if (days > 0)
        text += QStringLiteral("%1 d ").arg(days);
    if (days > 0 || hours > 0)
        text += QStringLiteral("%1 h ").arg(hours);
    if (seconds >= 60)
        text += QStringLiteral("%1 min ").arg(minutes);
    text += QStringLiteral("%1.%2 s ").arg(seconds % 60).arg(tenths % 10);
    return text + (offsetNs < 0 ? QStringLiteral("behind") : QStringLiteral("ahead"));
}

namespace {

// "2 h 0 min 3.4 s ahead of", "3.0 s behind", to go before "the PC clock".
QString relativeTo(std::int64_t offsetNs)
{
    return stepText(offsetNs) + (offsetNs < 0 ? QString() : QStringLiteral(" of"));
}

} // namespace

QString question(const QString &server, std::int64_t offsetNs, const QDateTime &serverUtc)
{
    return QStringLiteral("The time server %1 says it is %2 UTC.\n\n"
                          "That is %3 this PC's clock, more than the 1000 s a synchronisation "
                          "changes the clock by without asking.\n\n"
                          "Set the PC clock to the server's time?")
        .arg(server, serverUtc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), relativeTo(offsetNs));
}

void confirm(SyncTrigger trigger, const QString &server, std::int64_t offsetNs, const QDateTime &serverUtc,
    QObject *receiver, const Log &log, const std::function<void(bool)> &proceed, const Log &reason)
{
    if (!exceeds(offsetNs)) {
        proceed(true);
        return;
    }
    (reason ? reason : log)(
        QStringLiteral("   the server is %1 the PC clock: more than 1000 s").arg(relativeTo(offsetNs)));
    if (trigger == SyncTrigger::Automatic) {
        log(QStringLiteral("   an automatic sync never steps the clock by more than 1000 s; "
                           "a sync by hand asks first"));
        proceed(false);
        return;
    }
    log(QStringLiteral("   asking the operator before setting the clock"));
    const QPointer<QObject> guard(receiver);
    host().askOperator(question(server, offsetNs, serverUtc), receiver, [guard, log, proceed](bool yes) {
        if (!guard)
            return;
        log(yes ? QStringLiteral("   the operator said yes: the clock is set")
                : QStringLiteral("   the operator said no: the clock is left as it is"));
        proceed(yes);
    });
}

} // namespace StepLimit
