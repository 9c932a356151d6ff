#include "fuzz_check.h"
#include "schedule.h"

#include <QDateTime>
#include <QSet>

// Any bytes as a schedule file: the lines split at the documented line ends and give the text
// back, the items have their documented shape, and the index of due items finds the same item as
// a walk over the whole list would.

namespace {

// The text with every CR LF pair made a lone CR: with that, a CR is exactly a line end.
QByteArray crLineEnds(const QByteArray &text)
{
    QByteArray plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        plain += text[i];
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return plain;
}

void checkLines(const QByteArray &text, const QStringList &lines)
{
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
    // Lines joined at CRs, plus the end of the last line when it had one, give the text back.
    const QByteArray plain = crLineEnds(text);
    QByteArray joined = lines.join(QLatin1Char('\r')).toLatin1();
    if (plain.endsWith('\r'))
        joined += '\r';
    FUZZ_CHECK(joined == plain);
}

void checkItem(const QString &line, const QString &item)
{
    const qsizetype head = qMin<qsizetype>(line.size(), 7);
    FUZZ_CHECK(item.size() == head + 3 + qMax<qsizetype>(0, line.size() - 8));
    FUZZ_CHECK(item.left(head) == line.left(head));
    FUZZ_CHECK(item.mid(head, 3) == QLatin1String(" - "));
    FUZZ_CHECK(itemCallSign(item) == line.mid(8));
    if (line.size() >= 7)
        FUZZ_CHECK(itemDueTime(item) == line.mid(2, 5));
    FUZZ_CHECK(isDue(item, itemDueTime(item)));
}

bool looksLikeKey(const QString &text)
{
    auto digits = [&](qsizetype at) {
        return text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('5')
            && text[at + 1] >= QLatin1Char('0') && text[at + 1] <= QLatin1Char('9');
    };
    return text.size() == 5 && digits(0) && text[2] == QLatin1Char(':') && digits(3);
}

void checkIndex(const QStringList &items, const DueIndex &index, const QString &key)
{
    // Every entry names the last item due at its key.
    for (auto at = index.cbegin(); at != index.cend(); ++at) {
        FUZZ_CHECK(looksLikeKey(at.key()));
        FUZZ_CHECK(at.value() >= 0 && at.value() < items.size());
        FUZZ_CHECK(isDue(items[at.value()], at.key()));
    }
    // Walking back from the end, the first item seen at each key is the one the index names.
    QSet<QString> seen;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString due = itemDueTime(items[i]);
        FUZZ_CHECK(isDueTimeKey(due) == looksLikeKey(due));
        if (!isDueTimeKey(due) || seen.contains(due))
            continue;
        seen.insert(due);
        FUZZ_CHECK(index.value(due, -1) == i);
    }
    FUZZ_CHECK(seen.size() == index.size());

    // The tick's question, both ways: which item is due at this key.
    qsizetype walked = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (isDue(items[i], key))
            walked = i;
    }
    FUZZ_CHECK(index.value(key, -1) == walked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = scheduleLines(text);
    checkLines(text, lines);

    const QStringList items = scheduleItems(text);
    FUZZ_CHECK(items.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(items[i] == scheduleItemFromLine(lines[i]));
        checkItem(lines[i], items[i]);
    }

    // A moment taken from the first bytes; mid-January noon has no daylight-saving change anywhere.
    const int minute = size > 0 ? data[0] % 60 : 0;
    const int second = size > 1 ? data[1] % 60 : 0;
    const QString key = dueTimeKey(QDateTime(QDate(2004, 1, 15), QTime(12, minute, second)));
    FUZZ_CHECK(key
        == QStringLiteral("%1:%2").arg(minute, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0')));
    FUZZ_CHECK(isDueTimeKey(key));
    checkIndex(items, lastDueItems(items), key);
    return 0;
}
