#pragma once

#include <QStringList>

// The public time servers the server box offers, in their fixed order. Each one's operator documents
// both services the program may ask of it: the Time protocol (RFC 868, TCP port 37) and NTP (UDP 123).
// Hosts that dropped the Time protocol, never offered it or only tolerate it for now (NRC's, PTB's,
// TU Berlin's, FAU's, INRiM's ntp1) are left out; INRiM offers both on time.inrim.it.
[[nodiscard]] inline QStringList timeServers()
{
    return {
        QStringLiteral("time-a-b.nist.gov"), // NIST, Boulder, Colorado
        QStringLiteral("time-b-b.nist.gov"), // NIST, Boulder, Colorado
        QStringLiteral("time-c-b.nist.gov"), // NIST, Boulder, Colorado
        QStringLiteral("utcnist.colorado.edu"), // University of Colorado, Boulder
        QStringLiteral("time-a-wwv.nist.gov"), // NIST, WWV, Fort Collins, Colorado
        QStringLiteral("time-a-g.nist.gov"), // NIST, Gaithersburg, Maryland (for New York City)
        QStringLiteral("time-b-g.nist.gov"), // NIST, Gaithersburg, Maryland (for Washington, DC)
        QStringLiteral("time-b-wwv.nist.gov"), // NIST, WWV, Fort Collins (for San Jose, California)
        QStringLiteral("time.nist.gov"), // NIST's round robin over all its servers
        QStringLiteral("time.inrim.it"), // INRiM, Turin, Italy
        QStringLiteral("time-c-g.nist.gov"), // NIST, Gaithersburg, Maryland
        QStringLiteral("time-d-g.nist.gov"), // NIST, Gaithersburg, Maryland
        QStringLiteral("time-e-g.nist.gov"), // NIST, Gaithersburg, Maryland
        QStringLiteral("time-c-wwv.nist.gov"), // NIST, WWV, Fort Collins, Colorado
        QStringLiteral("time-d-b.nist.gov"), // NIST, Boulder, Colorado
        QStringLiteral("time-e-b.nist.gov"), // NIST, Boulder, Colorado
        QStringLiteral("utcnist2.colorado.edu"), // University of Colorado, Boulder
    };
}

// The entry the box shows at start (the ninth).
inline constexpr int ShownTimeServer = 8;
