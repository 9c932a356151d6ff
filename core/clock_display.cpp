#include "clock_display.h"

namespace {

// The format with every run of `letter` replaced by `with`; with `andBlanks`, the blanks on either
// side of each run go as well.
QString replaceRuns(const QString &format, QChar letter, QStringView with, bool andBlanks)
{
    QString result;
    result.reserve(format.size());
    for (qsizetype at = 0; at < format.size();) {
        if (format.at(at) != letter) {
            result += format.at(at++);
            continue;
        }
        while (andBlanks && !result.isEmpty() && result.back().isSpace())
            result.chop(1);
        while (at < format.size() && format.at(at) == letter)
            ++at;
        while (andBlanks && at < format.size() && format.at(at).isSpace())
            ++at;
        result += with;
    }
    return result;
}

// The first character between two fields of a format such as "M/d/yy" or "HH:mm:ss".
QString separatorIn(const QString &format, const QString &fallback)
{
    bool inQuote = false;
    bool seenField = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (c.isLetter())
            seenField = true;
        else if (seenField)
            return QString(c);
    }
    return fallback;
}

// The short date form with the year in four digits ("M/d/yy" -> "M/d/yyyy").
QString shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format = replaceRuns(format, QLatin1Char('y'), u"yyyy", false);
    return format;
}

// The long time form without the time-zone name that some locales add.
QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format = replaceRuns(format, QLatin1Char('t'), u"", true);
    // Put back the blank between the seconds and the AM/PM marker if the zone sat between them.
    format.replace(QLatin1String("sA"), QLatin1String("s A"));
    format.replace(QLatin1String("sa"), QLatin1String("s a"));
    return format.trimmed();
}

} // namespace

QLocale regionalLocale()
{
    const QLocale system;
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

QString timeSeparator(const QLocale &locale)
{
    return separatorIn(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

bool writesMonthFirst(const QLocale &locale)
{
    bool inQuote = false;
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        else if (!inQuote && c.isLetter())
            return c == QLatin1Char('M') || c == QLatin1Char('L');
    }
    return false;
}

ClockFormat clockFormat(const QLocale &locale)
{
    return {locale, shortDateFormat(locale), longTimeFormat(locale), timeSeparator(locale),
        writesMonthFirst(locale)};
}

QString localDateTimeText(const QDateTime &localNow, const ClockFormat &format)
{
    return format.locale.toString(localNow.date(), format.shortDate) + QLatin1Char(' ')
        + format.locale.toString(localNow.time(), format.longTime);
}

ClockTexts clockTexts(const QDateTime &now, const ClockFormat &format)
{
    // One reading, whole seconds: the local text and the UTC text always show the same instant.
    const qint64 seconds = now.toSecsSinceEpoch();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);

    const QString &ts = format.timeSeparator;
    const QTime t = utc.time();
    auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const QString hms = twoDigits(t.hour()) + ts + twoDigits(t.minute()) + ts + twoDigits(t.second());
    const QDate d = utc.date();
    const QString year = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    // Month first only where the region reads dates so, and then as the United States writes them:
    // elsewhere "7.4.2004" reads as the 7th of April.
    const QString date = format.monthFirst
        ? QString::number(d.month()) + QLatin1Char('/') + QString::number(d.day()) + QLatin1Char('/') + year
        : year + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day());
    return {localDateTimeText(local, format), date + QStringLiteral("  ") + hms, hms};
}
