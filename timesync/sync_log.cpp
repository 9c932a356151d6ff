#include "sync_log.h"

namespace syncLog {

Outcome outcomeOf(const QString &line)
{
    const QString text = line.trimmed();
    if (text == SuccessLine || text == AgreesLine || text == LateSuccessLine || text.startsWith(CheckedPrefix))
        return Outcome::Success;
    // A socket error, the setter's refusal, and every line that ends an exchange without a clock
    // change; the program writes the last in both spellings.
    if (text.startsWith(ErrorPrefix.trimmed()) || text.startsWith(NotSetPrefix.trimmed())
        || text.endsWith(NotSynchronised) || text.endsWith(NotSynchronized))
        return Outcome::Failure;
    return Outcome::None;
}

QString spokenOutcome(const QString &line)
{
    const QString text = line.trimmed();
    switch (outcomeOf(line)) {
    case Outcome::None:
        return QString();
    case Outcome::Success:
        return text == SuccessLine ? QStringLiteral("clock set") : text;
    case Outcome::Failure:
        break;
    }
    const QString notSet = NotSetPrefix.trimmed();
    if (text.startsWith(notSet))
        return text;
    QString reason = text;
    for (const QString &ending : {NotSynchronised, NotSynchronized}) {
        if (reason.endsWith(ending))
            reason.chop(ending.size());
    }
    // What is left of "<reason> - Clock not synchronised" is the reason, without its joint.
    while (!reason.isEmpty() && QStringLiteral(" -:;,.").contains(reason.back()))
        reason.chop(1);
    if (reason.isEmpty())
        return notSet.chopped(1);
    return notSet + QLatin1Char(' ') + reason;
}

} // namespace syncLog
