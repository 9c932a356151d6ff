// Times the Log Book over a store of 100,000 stations: opening the window, selecting a call sign
// near the end of the table, Add, Save and Delete. Each is set beside a reference done with SQLite
// alone on the same file: reading every call sign for the opening, and for the others the plain
// statement (a first-match scan, one-row INSERT, UPDATE and DELETE transactions) on an open file.
// Run: logbook_benchmark [folder for the store]   (a scratch folder in /tmp when none is given)
// Prints a readable line per step and "RESULT <key> <ms>" lines (medians).
#include "bench_support.h"

#include "contacts_store.h"
#include "design_fonts.h"
#include "log_book.h"
#include "recording_host_services.h"
#include "sqlite_database.h"
#include "window_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Stations = 100'000;
constexpr int Rounds = 21;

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
    ContactsStore(path).create();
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

// Runs the step a number of times; prints and reports the median in milliseconds.
double time(const char *key, const char *what, int rounds, const std::function<void()> &setUp,
    const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        if (setUp)
            setUp();
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double median = bench::median(ms);
    std::printf(
        "%-52s median %8.3f ms  (min %.3f, %d rounds)\n", what, median, bench::percentile(ms, 0), rounds);
    bench::result(key, median);
    return median;
}

void runStatement(SqliteDatabase &db, const char *sql, const std::function<void(SqliteStatement &)> &bind)
{
    SqliteTransaction transaction(db);
    SqliteStatement statement(db, sql);
    bind(statement);
    statement.run();
    transaction.commit();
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
    const QString path = logBookFilePath();
    fill(path);
    std::printf("store of %d stations, %lld KiB\n", Stations, QFileInfo(path).size() / 1024);

    defineLogBookWindow();
    const QString nearEnd = callSign(Stations - 3);
    const auto close = [] {
        if (FormWindow *open = Forms::instance().existing(LogBookWindow::Name)) {
            Forms::instance().unload(open);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    time("logbook_open_ms", "window: open (create if absent, list, select first)", 11, close, [] {
        Forms::instance().Load(LogBookWindow::Name);
        QCoreApplication::processEvents();
    });
    auto *hl = Forms::instance().get<LogBookWindow>(LogBookWindow::Name);
    time(
        "logbook_select_ms", "window: select a call sign near the table's end", Rounds,
        [&] { control<QComboBox>(hl, "cboName")->setCurrentText(nearEnd); },
        [&] {
            emit control<QComboBox>(hl, "cboName")
                ->activated(control<QComboBox>(hl, "cboName")->currentIndex());
        });
    int added = 0;
    time(
        "logbook_add_ms", "window: Add", Rounds,
        [&] { control<QLineEdit>(hl, "Text1")->setText(QStringLiteral("ZZ%1ZZ").arg(added++)); },
        [&] { control<QPushButton>(hl, "cmdNew")->click(); });
    time(
        "logbook_save_ms", "window: Save", Rounds,
        [&] { control<QLineEdit>(hl, "txtTel")->setText(QStringLiteral("21.0%1").arg(added++)); },
        [&] { control<QPushButton>(hl, "cmdSave")->click(); });
    int deleted = Stations;
    recorder->operatorSays = true; // "Delete the station ...?": yes
    time(
        "logbook_delete_ms", "window: Delete", Rounds,
        [&] { control<QComboBox>(hl, "cboName")->setCurrentText(callSign(--deleted)); },
        [&] { control<QPushButton>(hl, "cmdDelete")->click(); });
    const int listed = control<QComboBox>(hl, "cboName")->count();
    close();

    // The references: SQLite alone, on the same file.
    time("logbook_open_ref_ms", "SQLite: open the file and read every call sign", 11, {}, [&] {
        SqliteDatabase db(path, SqliteDatabase::OpenMode::ExistingFile);
        SqliteStatement read(db, "SELECT Name FROM Contacts ORDER BY rowid");
        QStringList names;
        while (read.step())
            names << read.text(0);
    });
    SqliteDatabase db(path, SqliteDatabase::OpenMode::ExistingFile);
    time("logbook_select_ref_ms", "SQLite: first record with a call sign near the end", Rounds, {}, [&] {
        SqliteStatement scan(
            db, "SELECT ICQ, Address, Phone FROM Contacts WHERE Name = ?1 ORDER BY rowid LIMIT 1");
        scan.bind(1, callSign(Stations - 50));
        (void)scan.step();
    });
    time("logbook_add_ref_ms", "SQLite: INSERT one record", Rounds, {}, [&] {
        runStatement(db, "INSERT INTO Contacts (Name, ICQ, Address, Phone) VALUES ('QQ1QQ', '-', '-', '-')",
            [](SqliteStatement &) {});
    });
    time("logbook_save_ref_ms", "SQLite: UPDATE one record by rowid", Rounds, {}, [&] {
        runStatement(db, "UPDATE Contacts SET Phone = ?1 WHERE rowid = ?2", [&](SqliteStatement &s) {
            s.bind(1, QStringLiteral("7.0%1").arg(added++)).bind(2, qint64 {1000});
        });
    });
    qint64 row = 500;
    time("logbook_delete_ref_ms", "SQLite: DELETE one record by rowid", Rounds, {}, [&] {
        runStatement(
            db, "DELETE FROM Contacts WHERE rowid = ?1", [&](SqliteStatement &s) { s.bind(1, row++); });
    });

    // The deletions' questions were answered; any message shown is a failure.
    const auto messages = std::count_if(recorder->calls.cbegin(), recorder->calls.cend(),
        [](const QString &call) { return call.startsWith(QLatin1String("message ")); });
    std::printf("list held %d call signs at the end; %lld messages shown\n", listed,
        static_cast<long long>(messages));
    Forms::instance().reset();
    return messages == 0 ? 0 : 1;
}
