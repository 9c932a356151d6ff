#pragma once

#include <QStringList>

// The public Time-protocol (RFC 868, TCP port 37) servers the server box offers, in their fixed order.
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
        QStringLiteral("time.nrc.ca"), // National Research Council Canada, Ottawa
        QStringLiteral("ntp1.fau.de"), // Friedrich-Alexander-Universität Erlangen
        QStringLiteral("ntp2.fau.de"), // Friedrich-Alexander-Universität Erlangen
        QStringLiteral("ntp3.fau.de"), // Friedrich-Alexander-Universität Erlangen
        QStringLiteral("ntps1-0.cs.tu-berlin.de"), // Technische Universität Berlin
        QStringLiteral("ntp1.inrim.it"), // INRIM, Turin, Italy
        QStringLiteral("ptbtime1.ptb.de"), // PTB, Braunschweig
        QStringLiteral("ptbtime2.ptb.de"), // PTB, Braunschweig
    };
}

// The entry the box shows at start (the ninth).
inline constexpr int ShownTimeServer = 8;
