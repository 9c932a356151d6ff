#pragma once

#include <QCollator>
#include <QStringList>

// The order of the call-sign list as an operator reads it: by the user's locale, ignoring case;
// call signs that differ only in case stand next to each other, capitals first, and equal call signs
// keep one item each.
class CallSignOrder
{
public:
    CallSignOrder();

    // True when a belongs before b.
    [[nodiscard]] bool before(const QString &a, const QString &b) const;
    // The list in this order, sorted in one go.
    [[nodiscard]] QStringList sorted(QStringList callSigns) const;
    // The positions of the call signs in this order: the first is where the first item comes from.
    // Equal call signs keep their input order.
    [[nodiscard]] QList<qsizetype> order(const QStringList &callSigns) const;
    // Where a new call sign goes among count sorted items read through itemAt: after every item that
    // does not sort after it.
    template <typename ItemAt>
    [[nodiscard]] int insertPosition(const QString &callSign, int count, ItemAt itemAt) const
    {
        int low = 0;
        int high = count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (before(callSign, itemAt(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

private:
    QCollator collator_;
};
