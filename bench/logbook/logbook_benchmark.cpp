// Times the Log Book over a store of 100,000 stations: opening the window, selecting a call sign
// near the end of the table, Add, Save and Delete, and the store's own reads underneath them.
// Run: logbook_benchmark [folder for the store]   (a scratch folder in /tmp when none is given)
#include "contacts_store.h"
#include "controls.h"
#include "log_book.h"
#include "main_window.h"
#include "recording_host_services.h"
#include "sqlite_database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Stations = 100'000;
constexpr int Rounds = 5;

// A call sign shaped like a real one: prefix, digit, suffix; some in lower case as operators type them.
QString callSign(int n)
{
    static const char *const prefixes[] = {"K", "W", "N", "DL", "G", "VE", "JA", "EA", "I", "OH", "VK", "PY"};
    QString suffix;
    for (int v = n / 120, i = 0; i < 3; ++i, v /= 26)
        suffix.prepend(QLatin1Char(static_cast<char>('A' + v % 26)));
    QString sign = QString::fromLatin1(prefixes[n % 12]) + QString::number(n / 12 % 10) + suffix;
    return n % 7 == 0 ? sign.toLower() : sign;
}

void fill(const QString &path)
{
    ContactsStore(path).BuildDB();
    SqliteDatabase db(path, SqliteDatabase::OpenMode::ExistingFile);
    SqliteTransaction transaction(db);
    SqliteStatement insert(db, "INSERT INTO Contacts (Name, ICQ, Address, Phone) VALUES (?1, ?2, ?3, ?4)");
    for (int n = 0; n < Stations; ++n) {
        insert.bind(1, callSign(n)).bind(2, QStringLiteral("Operator %1").arg(n));
        insert.bind(3, QStringLiteral("Town %1").arg(n % 977)).bind(4, QStringLiteral("14.%1").arg(n % 350));
        insert.run();
        insert.reset();
    }
    transaction.commit();
}

// Runs the step a few times and prints the fastest and the median time in milliseconds.
void time(const char *what, const std::function<void()> &setUp, const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int round = 0; round < Rounds; ++round) {
        if (setUp)
            setUp();
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-46s min %8.2f ms   median %8.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerBundledFonts();

    QTemporaryDir scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/logbook-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/logbook-XXXXXX"));
    auto *recorder = new RecordingHostServices(scratch.path());
    setHost(std::unique_ptr<HostServices>(recorder));
    const QString path = ContactsStore::defaultPath();

    QElapsedTimer filling;
    filling.start();
    fill(path);
    std::printf("store of %d stations in %s: filled in %lld ms, %lld KiB\n", Stations, qPrintable(path),
        filling.elapsed(), QFileInfo(path).size() / 1024);

    ContactsStore store(path);
    const QString nearEnd = callSign(Stations - 3);
    QStringList names;
    time("store: read every call sign", {}, [&] { names = store.callSigns(); });
    time("store: sort the call signs", {}, [&] { (void)CallSignOrder().sorted(names); });
    time("store: first match near the end", {}, [&] { (void)store.firstMatch(nearEnd); });
    time("store: first match, no such call sign", {},
        [&] { (void)store.firstMatch(QStringLiteral("ZZ9ZZZ")); });

    defineMainWindow();
    defineLogBookWindow();
    Forms::instance().Load(QStringLiteral("Form1"));
    const auto logBook = [] { return Forms::instance().get<LogBookWindow>(QStringLiteral("HL")); };

    time(
        "window: open (BuildDB, LoadDB, select first)",
        [&] {
            if (FormWindow *open = Forms::instance().existing(QStringLiteral("HL"))) {
                Forms::instance().unload(open);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        },
        [] {
            Forms::instance().Load(QStringLiteral("HL"));
            QCoreApplication::processEvents();
        });
    LogBookWindow *hl = logBook();
    time("window: LoadDB (read, sort, fill, select first)", {}, [&] { hl->LoadDB(); });
    time(
        "window: select a call sign near the table's end", [&] { hl->cboName->setCurrentText(nearEnd); },
        [&] { hl->cboName_Click(); });
    int added = 0;
    time(
        "window: Add", [&] { hl->Text1->setText(QStringLiteral("ZZ%1ZZ").arg(added++)); },
        [&] { hl->cmdNew_Click(); });
    time(
        "window: Save", [&] { hl->txtTel->setText(QStringLiteral("21.0%1").arg(added++)); },
        [&] { hl->cmdSave_Click(); });
    time(
        "window: Delete (and rebuild the list)", [&] { hl->cboName->setCurrentText(nearEnd); },
        [&] { hl->cmdDelete_Click(); });
    std::printf("list holds %d call signs; %lld messages shown\n", hl->cboName->count(),
        static_cast<long long>(recorder->calls.size()));
    Forms::instance().reset();
    return recorder->calls.isEmpty() ? 0 : 1;
}
