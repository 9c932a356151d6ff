#include "sync_log.h"

namespace syncLog {

Outcome outcomeOf(const QString &line)
{
    const QString text = line.trimmed();
    if (text == SuccessLine || text.startsWith(CheckedPrefix))
        return Outcome::Success;
    // A socket error, the setter's refusal, and every line that ends an exchange without a clock
    // change; the program writes the last in both spellings.
    if (text.startsWith(ErrorPrefix.trimmed()) || text.startsWith(NotSetPrefix.trimmed())
        || text.endsWith(NotSynchronised) || text.endsWith(NotSynchronized))
        return Outcome::Failure;
    return Outcome::None;
}

} // namespace syncLog
