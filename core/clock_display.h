#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// What the clock shows for one reading of the time: the local date and time in the regional forms,
// the UTC date and time, and the UTC time alone for the caption (which the taskbar shows).
struct ClockTexts
{
    QString local; // regional short date, one blank, regional long time: "7/16/2004 5:03:09 PM"
    // "M/D/YYYY  HH:MM:SS" where the region writes dates month first ("7/16/2004  22:03:09"), else
    // ISO 8601's date ("2004-07-16  22:03:09"); the regional time separator either way.
    QString utc;
    QString caption; // "HH:MM:SS": "22:03:09"
};

// The regional settings to format with: the system's, or the United States forms where the system
// gives none (the C/POSIX locale). Read through Qt's default locale, which is the system's unless a
// test has set another with QLocale::setDefault.
[[nodiscard]] QLocale regionalLocale();

// The regional forms the clock writes with, worked out once rather than at every tick.
struct ClockFormat
{
    QLocale locale;
    QString shortDate; // with a four-digit year: "M/d/yyyy"
    QString longTime; // without a time-zone name: "h:mm:ss AP"
    QString timeSeparator; // ":"
    // The region writes dates month first (the United States): the UTC date is written M/D/YYYY.
    // Elsewhere that order reads as day/month, so the UTC date is written YYYY-MM-DD instead.
    bool monthFirst = true;
};
[[nodiscard]] ClockFormat clockFormat(const QLocale &locale);

[[nodiscard]] QString localDateTimeText(const QDateTime &localNow, const ClockFormat &format);
[[nodiscard]] ClockTexts clockTexts(const QDateTime &now, const ClockFormat &format);

// Whether the regional short date form begins with the month ("M/d/yy").
[[nodiscard]] bool writesMonthFirst(const QLocale &locale);
// The separator the regional settings put between time fields.
[[nodiscard]] QString timeSeparator(const QLocale &locale);
