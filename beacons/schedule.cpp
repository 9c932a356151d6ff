/*
 * Turns a band's schedule file into items and answers which item is due at a given moment. Bytes
 * are split at carriage returns into Latin-1 lines, each rewritten as an item with " - " in place
 * of character 8. The due time and call sign are then read at fixed offsets, and lastDueItems
 * indexes them by "mm:ss" key for a tick to look up. readScheduleFile bounds the input before
 * splitting it, and scheduleFileText writes the file that this reading expects.
 */
#include "schedule.h"

#include "beacon_table.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString ItemSeparator = QStringLiteral(" - ");
}

// "a\r\nb\rc\n" gives "a", "b" and "c\n"; a final CR adds no empty line, and empty text gives no
// lines.
QStringList scheduleLines(const QByteArray &fileText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = fileText.size();
    while (start < size) {
        const qsizetype cr = fileText.indexOf('\r', start);
        if (cr < 0) {
            lines << QString::fromLatin1(fileText.mid(start));
            break;
        }
        lines << QString::fromLatin1(fileText.mid(start, cr - start));
        start = cr + 1;
        if (start < size && fileText.at(start) == '\n')
            ++start;
    }
    return lines;
}

QString scheduleItemFromLine(const QString &line)
{
    // "0:00:10 CALL" becomes "0:00:10 - CALL"; a short line "0:00" becomes "0:00 - ".
    return line.left(7) + ItemSeparator + line.mid(8);
}

QStringList scheduleItems(const QByteArray &fileText)
{
    QStringList items = scheduleLines(fileText);
    for (QString &line : items)
        line = scheduleItemFromLine(line);
    return items;
}

std::optional<QStringList> readScheduleFile(const QString &path)
{
    // Only a plain file: opening a pipe would wait for a writer, a device might never end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit tells an oversized file (or an endless device) from one that fits.
    const QByteArray text = file.read(MaxScheduleFileBytes + 1);
    if (file.error() != QFileDevice::NoError || text.size() > MaxScheduleFileBytes)
        return std::nullopt;
    // Every line but the last ends at a CR: counting them first keeps the split cheap.
    if (text.count('\r') > MaxScheduleLines)
        return std::nullopt;
    QStringList items = scheduleItems(text);
    if (items.size() > MaxScheduleLines)
        return std::nullopt;
    return items;
}

QString dueTimeKey(const QDateTime &moment)
{
    // Only minute and second are kept, so a key repeats every hour.
    return moment.toLocalTime().time().toString(QStringLiteral("mm:ss"));
}

QString itemDueTime(const QString &item)
{
    // For "0:00:10 - CALL" this gives "00:10"; the offsets hold for a one-digit hour.
    return item.mid(2, 5);
}

QString itemCallSign(const QString &item)
{
    return item.mid(10);
}

bool isDue(const QString &item, const QString &key)
{
    return itemDueTime(item) == key;
}

bool isDueTimeKey(const QString &text)
{
    auto isSixtieth = [&text](qsizetype at) {
        const QChar tens = text.at(at);
        const QChar units = text.at(at + 1);
        return tens >= QLatin1Char('0') && tens <= QLatin1Char('5') && units >= QLatin1Char('0')
            && units <= QLatin1Char('9');
    };
    // The size is tested first, so the at() calls never read past the text.
    return text.size() == 5 && isSixtieth(0) && text.at(2) == QLatin1Char(':') && isSixtieth(3);
}

DueIndex lastDueItems(const QStringList &items)
{
    DueIndex index;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString due = itemDueTime(items.at(i));
        if (isDueTimeKey(due))
            index.insert(due, i);
    }
    return index;
}

QByteArray scheduleFileText(int band)
{
    QByteArray text;
    constexpr int SlotsPerHour = 3600 / SlotSeconds;
    for (int slot = 0; slot < SlotsPerHour; ++slot) {
        const int seconds = slot * SlotSeconds;
        // Slot 7 of ten-second slots is 70 seconds, "0:01:10"; the hour stays 0 because every slot
        // falls within one hour.
        const QString line = QStringLiteral("%1:%2:%3 %4")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                 .arg(beacons().at(beaconAtSlot(band, slot)).callSign);
        text += line.toLatin1() + "\r\n";
    }
    return text;
}
