#include "schedule.h"

#include "beacon_table.h"

#include <QFile>

namespace {
const QString ItemSeparator = QStringLiteral(" - ");
}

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
    return line.left(7) + ItemSeparator + line.mid(8);
}

std::optional<QStringList> readScheduleFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList items;
    for (const QString &line : scheduleLines(text))
        items << scheduleItemFromLine(line);
    return items;
}

QString dueTimeKey(const QDateTime &moment)
{
    return moment.toLocalTime().time().toString(QStringLiteral("mm:ss"));
}

QString itemDueTime(const QString &item)
{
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

QByteArray scheduleFileText(int band)
{
    QByteArray text;
    constexpr int SlotsPerHour = 3600 / SlotSeconds;
    for (int slot = 0; slot < SlotsPerHour; ++slot) {
        const int seconds = slot * SlotSeconds;
        const QString line = QStringLiteral("%1:%2:%3 %4")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                 .arg(beacons().at(beaconAtSlot(band, slot)).callSign);
        text += line.toLatin1() + "\r\n";
    }
    return text;
}
