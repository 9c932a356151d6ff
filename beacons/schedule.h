#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Reading a band's schedule file and deciding when its entries fall due.
//
// A schedule line reads "h:mm:ss CALL": characters 3-7 are the minute and second at which the
// entry falls due in every hour, character 8 is a separator, and the call sign runs from
// character 9 to the end. The monitor keeps each line as an item "h:mm:ss - CALL", so in an item
// the due time is characters 3-7 and the call sign starts at character 11.

// Splits a schedule file into lines. A line ends at a carriage return, optionally followed by a
// line feed; a line feed on its own is part of the line. The last line needs no line end.
[[nodiscard]] QStringList scheduleLines(const QByteArray &fileText);

// The schedule item built from one line: characters 1-7 (all of a shorter line), " - ", then the
// line from character 9 on.
[[nodiscard]] QString scheduleItemFromLine(const QString &line);

// The items built from the lines of a schedule file's text, in file order.
[[nodiscard]] QStringList scheduleItems(const QByteArray &fileText);

// The largest schedule file that is read: bytes and lines. A real schedule holds 360 lines in a few
// kilobytes; the limits leave room for far more, and keep a stray or hostile file from holding up
// the monitor or filling the memory.
inline constexpr qint64 MaxScheduleFileBytes = qint64 {4} << 20;
inline constexpr qsizetype MaxScheduleLines = 100'000;

// The items of a schedule file in file order, or nothing when the file cannot be read or is over
// one of the limits above.
[[nodiscard]] std::optional<QStringList> readScheduleFile(const QString &path);

// "mm:ss" of a moment in local time: the key that the items' due times are compared with.
[[nodiscard]] QString dueTimeKey(const QDateTime &moment);

// Characters 3-7 of an item: its due minute and second.
[[nodiscard]] QString itemDueTime(const QString &item);
// The item from character 11 on: the call sign it names.
[[nodiscard]] QString itemCallSign(const QString &item);
// Whether the item falls due at the moment whose key is given.
[[nodiscard]] bool isDue(const QString &item, const QString &key);
// Whether the text can be a due-time key: minute and second, 00 to 59 each, joined by a colon.
[[nodiscard]] bool isDueTimeKey(const QString &text);

// For each due-time key at which some item falls due, the position of the last such item: lets a
// tick find the item due now without walking the whole list. Items that can never fall due are
// left out, so the index holds at most one entry per second of the hour.
using DueIndex = QHash<QString, qsizetype>;
[[nodiscard]] DueIndex lastDueItems(const QStringList &items);

// The text of band `band`'s schedule file (0 = 14.100 ... 4 = 28.200): one hour of ten-second
// slots, "h:mm:ss CALL" per line, each line ended by CR LF.
[[nodiscard]] QByteArray scheduleFileText(int band);
