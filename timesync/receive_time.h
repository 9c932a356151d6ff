#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>

// When a datagram really arrived. Read when the event loop wakes, the time of a reply is late by
// however long the UI thread was busy; the kernel stamps each datagram as it comes in.
namespace ReceiveTime {

// Asks the kernel to stamp the datagrams that arrive on the socket; false where it cannot.
bool enable(qintptr socketDescriptor);
// How long ago the kernel received the next datagram waiting on the socket, without reading it;
// nothing where the kernel keeps no stamp (then the reading when the loop wakes is all there is).
[[nodiscard]] std::optional<std::int64_t> ageOfNextDatagramNs(qintptr socketDescriptor);

} // namespace ReceiveTime
