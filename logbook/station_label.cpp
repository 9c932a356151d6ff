#include "station_label.h"

QString stationLabel(const QString &callSign, const std::optional<StationDetails> &sharedCallSign)
{
    if (!sharedCallSign)
        return callSign;
    const auto given = [](const QString &value) { return !value.isEmpty() && value != ContactsStore::Placeholder; };
    QStringList parts;
    for (const QString &value : {sharedCallSign->address, sharedCallSign->phone})
        if (given(value))
            parts << value;
    if (parts.isEmpty() && given(sharedCallSign->icq))
        parts << sharedCallSign->icq;
    if (parts.isEmpty())
        parts << QStringLiteral("no details");
    return QStringLiteral("%1 (%2)").arg(callSign, parts.join(QStringLiteral(", ")));
}
