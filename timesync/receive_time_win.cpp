#include "receive_time.h"

// Windows stamps received datagrams only on some adapters and through another interface; the
// reading when the loop wakes is used.
namespace ReceiveTime {

bool enable(qintptr)
{
    return false;
}

std::optional<std::int64_t> ageOfNextDatagramNs(qintptr)
{
    return std::nullopt;
}

} // namespace ReceiveTime
