#include "handed_call_sign.h"

#include <utility>

namespace {

// Windows live on the GUI thread only, so one plain value serves.
QString &handed()
{
    static QString callSign;
    return callSign;
}

} // namespace

namespace handedCallSign {

void hand(const QString &callSign)
{
    handed() = callSign;
}

QString take()
{
    return std::exchange(handed(), QString());
}

} // namespace handedCallSign
