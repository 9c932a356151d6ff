#include "call_sign_order.h"

#include <algorithm>
#include <vector>

namespace {

// Sorts by a key computed once per call sign (a long log makes per-comparison work costly); equal
// keys fall back to the call signs' code points, and equal call signs keep their input order.
template <typename Key, typename MakeKey, typename CompareKeys>
QList<qsizetype> orderByKey(const QStringList &callSigns, MakeKey makeKey, CompareKeys compareKeys)
{
    std::vector<std::pair<Key, qsizetype>> entries;
    entries.reserve(static_cast<std::size_t>(callSigns.size()));
    for (qsizetype i = 0; i < callSigns.size(); ++i)
        entries.emplace_back(makeKey(callSigns.at(i)), i);
    std::sort(entries.begin(), entries.end(), [&](const auto &a, const auto &b) {
        const int order = compareKeys(a.first, b.first);
        if (order != 0)
            return order < 0;
        const int tie = QString::compare(callSigns.at(a.second), callSigns.at(b.second), Qt::CaseSensitive);
        return tie != 0 ? tie < 0 : a.second < b.second;
    });
    QList<qsizetype> positions;
    positions.reserve(callSigns.size());
    for (const auto &entry : entries)
        positions.append(entry.second);
    return positions;
}

} // namespace

CallSignOrder::CallSignOrder()
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool CallSignOrder::before(const QString &a, const QString &b) const
{
    const int order = collator_.compare(a, b);
    if (order != 0)
        return order < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QStringList CallSignOrder::sorted(QStringList callSigns) const
{
    QStringList result;
    result.reserve(callSigns.size());
    for (const qsizetype position : order(callSigns))
        result.append(callSigns.at(position));
    return result;
}

QList<qsizetype> CallSignOrder::order(const QStringList &callSigns) const
{
    if (collator_.locale().language() == QLocale::C) {
        // The C locale compares code points without the collation engine, and its sort keys would
        // not fold case: fold each call sign once instead.
        return orderByKey<QString>(
            callSigns, [](const QString &s) { return s.toCaseFolded(); },
            [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive); });
    }
    return orderByKey<QCollatorSortKey>(
        callSigns, [this](const QString &s) { return collator_.sortKey(s); },
        [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b); });
}
