#pragma once

#include <QString>

#include <optional>

// A time server as the operator names it: "host", "host:port", an IPv6 address alone ("::1") or in
// brackets with a port ("[::1]:123").
struct ServerAddress
{
    QString host;
    std::optional<quint16> port; // only when one was named
};

// The server named by `text` (spaces around it ignored); nothing when it names none: no host, a
// colon with no port after it, a port that is not a number from 1 to 65535, or an open bracket.
[[nodiscard]] std::optional<ServerAddress> parseServerAddress(const QString &text);

// A host and port written as the operator names them, "host:port", an IPv6 address in brackets
// ("[::1]:123"), so that parseServerAddress reads it back.
[[nodiscard]] QString serverAddressText(const QString &host, quint16 port);
