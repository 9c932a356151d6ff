// Saves one station over and over, as fast as it can, printing the number of each save once it has
// returned. The crash test kills it at some moment and looks at what the file holds.
#include "contacts_store.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    ContactsStore store(QString::fromLocal8Bit(argv[1]));
    for (int save = 1;; ++save) {
        const QString value = QStringLiteral("save %1").arg(save);
        if (!store.updateFirstMatch(QStringLiteral("K1ABC"), {value, value, value}))
            return 1;
        std::printf("%d\n", save);
        std::fflush(stdout);
    }
}
