// Saves one station over and over, as fast as it can, printing the number of each save once it has
// returned. The crash test kills it at some moment and looks at what the file holds.
#include "contacts_store.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    ContactsStore store(QString::fromLocal8Bit(argv[1]));
    const QList<StationRecord> records = store.records();
    if (records.isEmpty() || records.first().callSign != QStringLiteral("K1ABC"))
        return 1;
    const StationRecord station = records.first();
    std::optional<StationDetails> read = store.details(station);
    if (!read)
        return 1;
    for (int save = 1;; ++save) {
        const QString value = QStringLiteral("save %1").arg(save);
        const StationDetails written {value, value, value};
        if (store.save(station, *read, written) != SaveOutcome::Saved)
            return 1;
        read = written;
        std::printf("%d\n", save);
        std::fflush(stdout);
    }
}
