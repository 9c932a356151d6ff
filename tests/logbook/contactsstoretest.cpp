/*
 * Tests ContactsStore against real SQLite files in a fresh temporary folder for each test. The
 * files are written and read back with the fixture helpers, so the checks compare the file's own
 * rows or bytes rather than the store's view of them. records lists StationRecord values, each
 * pairing a row with the call sign read there; details, save and remove act only while that row
 * still holds that exact call sign. save is given the values the caller read and refuses with
 * ChangedElsewhere when the file holds others. Failures arrive as StoreError, whose problem
 * storeMessage turns into the title and text the operator reads.
 */
#include "contacts_store.h"
#include "store_fixture.h"
#include "store_messages.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include <sqlite3.h>
#include <unistd.h>

using fixture::Record;

// Needed so that QList<Record> and StoreProblem can be data-driven columns read with QFETCH.
Q_DECLARE_METATYPE(QList<Record>)
Q_DECLARE_METATYPE(StoreProblem)

namespace {

// A Record is the call sign followed by the three detail columns. K1abc and K1abcAgain share a
// call sign but differ in details, k1abcLower differs from them only in case, and W1aw holds the
// "-" placeholders an appended station gets.
const Record K1abc {
    QStringLiteral("K1ABC"), QStringLiteral("Ann"), QStringLiteral("Boston"), QStringLiteral("14.205")};
const Record K1abcAgain {
    QStringLiteral("K1ABC"), QStringLiteral("Bob"), QStringLiteral("Maine"), QStringLiteral("7.040")};
const Record k1abcLower {
    QStringLiteral("k1abc"), QStringLiteral("Cy"), QStringLiteral("Ohio"), QStringLiteral("3.5")};
const Record W1aw {QStringLiteral("W1AW"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};

// Drops the call sign at index 0 and keeps columns 1 to 3 in file order.
StationDetails detailsOf(const Record &record)
{
    return {record.at(1), record.at(2), record.at(3)};
}

} // namespace

// The contacts store on its own: creation, records reached by their rows, writes, and files it must
// refuse.
class ContactsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Assigning a new folder deletes the previous test's folder and everything in it. path_ is
    // only a name here; no file exists yet.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        path_ = dir_->filePath(QStringLiteral("contacts.mdb"));
    }

    void createsMissingFileWithTheFourTextFields()
    {
        ContactsStore store(path_);
        // Building the store makes no file; only create does.
        QVERIFY(!ContactsStore::exists(path_));
        store.create();
        QVERIFY(ContactsStore::exists(path_));
        // The new table has the four columns, each typed TEXT.
        QCOMPARE(fixture::fieldsOf(path_),
            (QStringList {QStringLiteral("Name TEXT"), QStringLiteral("ICQ TEXT"),
                QStringLiteral("Address TEXT"), QStringLiteral("Phone TEXT")}));
        QCOMPARE(store.callSigns(), QStringList());
        // The new file opens again at once and takes a station.
        store.append(QStringLiteral("K1ABC"));
        // An appended station gets "-" in each of its three detail columns.
        QCOMPARE(fixture::readStore(path_), (QList<Record> {{"K1ABC", "-", "-", "-"}}));
    }

    void readsExistingFilesWithoutChangingThem_data()
    {
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QByteArray>("schema");
        QTest::newRow("empty table") << QList<Record> {} << QByteArray(fixture::ContactsTable);
        QTest::newRow("one record") << QList<Record> {K1abc} << QByteArray(fixture::ContactsTable);
        // VARCHAR(100) columns and an extra Notes column are still accepted as a log book.
        QTest::newRow("sized text fields and more")
            << QList<Record> {K1abc, k1abcLower}
            << QByteArray("CREATE TABLE Contacts (Name VARCHAR(100), ICQ VARCHAR(100), Address VARCHAR(100), "
                          "Phone VARCHAR(100), Notes TEXT)");
    }
    void readsExistingFilesWithoutChangingThem()
    {
        QFETCH(QList<Record>, records);
        QFETCH(QByteArray, schema);
        QVERIFY(fixture::writeStore(path_, records, schema.constData()));
        // Captured so the final comparison can prove that reading, failed lookups and even create
        // wrote nothing at all.
        const QByteArray before = fixture::bytesOf(path_);

        ContactsStore store(path_);
        // On an existing file, create leaves it as it is.
        store.create();
        QStringList names;
        for (const Record &record : records)
            names << record.first();
        QCOMPARE(store.callSigns(), names);
        const QList<StationRecord> listed = store.records();
        QCOMPARE(listed.size(), records.size());
        for (qsizetype n = 0; n < records.size(); ++n) {
            QCOMPARE(listed.at(n).callSign, records.at(n).first());
            QCOMPARE(store.details(listed.at(n)), detailsOf(records.at(n)));
        }
        // A station the file does not hold, at a row that holds another one if any: nothing is
        // found, saved or deleted.
        const StationRecord absent {listed.isEmpty() ? 1 : listed.first().row, QStringLiteral("N0CALL")};
        // The row may hold K1ABC, but a listing is only valid with the call sign it was read with.
        QVERIFY(!store.details(absent));
        // A save is refused as Gone, not ChangedElsewhere, because no record matches.
        QCOMPARE(store.save(absent, detailsOf(K1abc), detailsOf(K1abc)), SaveOutcome::Gone);
        QVERIFY(!store.remove(absent));

        // The file is byte for byte what the fixture wrote.
        QCOMPARE(fixture::bytesOf(path_), before);
    }

    // Each operation works on the one record at the row, and only while that row holds exactly the
    // call sign it was listed with.
    void touchesOnlyTheRecordWithItsExactCallSign_data()
    {
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<int>("at"); // the record whose row is asked for, -1 for a row not in the table
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("match");

        // Matching is exact: case matters, trailing spaces are not trimmed, and an empty call sign
        // matches nothing.
        QTest::newRow("one record") << QList<Record> {K1abc} << 0 << "K1ABC" << true;
        // The second K1ABC is at index 2, so the save and the delete must land on K1abcAgain and
        // leave the first K1ABC untouched.
        QTest::newRow("same call sign twice")
            << QList<Record> {W1aw, K1abc, K1abcAgain} << 2 << "K1ABC" << true;
        QTest::newRow("lower case") << QList<Record> {K1abc, k1abcLower} << 1 << "k1abc" << true;
        QTest::newRow("lower case is another station")
            << QList<Record> {K1abc, k1abcLower} << 0 << "k1abc" << false;
        QTest::newRow("upper case is another station")
            << QList<Record> {k1abcLower, K1abc} << 0 << "K1ABC" << false;
        QTest::newRow("no trimming") << QList<Record> {K1abc} << 0 << "K1ABC " << false;
        QTest::newRow("empty table") << QList<Record> {} << -1 << "K1ABC" << false;
        QTest::newRow("empty call sign") << QList<Record> {K1abc} << 0 << "" << false;
    }
    void touchesOnlyTheRecordWithItsExactCallSign()
    {
        QFETCH(QList<Record>, records);
        QFETCH(int, at);
        QFETCH(QString, key);
        QFETCH(bool, match);
        QVERIFY(fixture::writeStore(path_, records));
        ContactsStore store(path_);
        const QList<StationRecord> listed = store.records();
        // With an empty table, row 1 stands in for a row that holds nothing.
        const StationRecord record {at >= 0 ? listed.at(at).row : 1, key};
        const StationDetails read = at >= 0 ? detailsOf(records.at(at)) : detailsOf(K1abc);

        const std::optional<StationDetails> found = store.details(record);
        QCOMPARE(found.has_value(), match);
        if (found)
            QCOMPARE(*found, read);

        // The spaces around " Rome " must be kept as given, since the expected row uses the edited
        // values unchanged.
        const StationDetails edited {QStringLiteral("Dora"), QStringLiteral("-"), QStringLiteral(" Rome ")};
        // The same match decides whether the save succeeds and, below, whether the delete does.
        QCOMPARE(store.save(record, read, edited), match ? SaveOutcome::Saved : SaveOutcome::Gone);
        QList<Record> expected = records;
        if (match)
            expected[at] = Record {records.at(at).first(), edited.icq, edited.address, edited.phone};
        QCOMPARE(fixture::readStore(path_), expected);

        // Removing takes out only the matched row; the expected list drops exactly that index.
        QCOMPARE(store.remove(record), match);
        if (match)
            expected.removeAt(at);
        QCOMPARE(fixture::readStore(path_), expected);
    }

    void appendsStationsWithPlaceholdersInTableOrder()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        ContactsStore store(path_);
        // Appended call signs keep their case and go at the end in table order, not in sorted
        // order.
        store.append(QStringLiteral("aa1aa"));
        store.append(QStringLiteral("K1ABC"));
        QCOMPARE(store.callSigns(), (QStringList {"K1ABC", "aa1aa", "K1ABC"}));
        QCOMPARE(fixture::readStore(path_).last(), (Record {"K1ABC", "-", "-", "-"}));
        // The first K1ABC keeps its own details.
        const QList<StationRecord> listed = store.records();
        // Appending a second K1ABC does not touch the first one's details.
        QCOMPARE(store.details(listed.at(0)), detailsOf(K1abc));
        QCOMPARE(store.details(listed.at(2)), (StationDetails {"-", "-", "-"}));
        // After a delete, the next new station still comes last.
        QVERIFY(store.remove(listed.at(1)));
        store.append(QStringLiteral("zz9zz"));
        QCOMPARE(store.callSigns(), (QStringList {"K1ABC", "K1ABC", "zz9zz"}));
    }

    // Deleting one of several records with the same call sign leaves each of the others reachable
    // with its own details, whichever is deleted first.
    void deletingEqualCallSignsOneByOneLeavesEachOtherReachable()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw, K1abcAgain, k1abcLower}));
        ContactsStore store(path_);
        // add returns the new row's StationRecord, equal to the one records lists last, so it can
        // be used without listing again.
        const StationRecord added = store.add(QStringLiteral("K1ABC"));
        const QList<StationRecord> listed = store.records();
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed.at(4), added);
        const StationRecord first = listed.at(0);
        const StationRecord second = listed.at(2);

        // Removes the second K1ABC first, then the first one, then the added one; each remaining
        // K1ABC keeps its own details.
        QVERIFY(store.remove(second));
        QCOMPARE(store.details(second), std::nullopt);
        QCOMPARE(store.details(first), detailsOf(K1abc));
        QCOMPARE(store.details(added), (StationDetails {"-", "-", "-"}));
        QVERIFY(store.remove(first));
        QCOMPARE(store.details(first), std::nullopt);
        QCOMPARE(store.details(added), (StationDetails {"-", "-", "-"}));
        QVERIFY(store.remove(added));
        // A second delete of the same record finds nothing and reports false.
        QVERIFY(!store.remove(added));
        QVERIFY(!store.remove(first));
        // The lower-case k1abc is a different station and survives all three deletes.
        QCOMPARE(fixture::readStore(path_), (QList<Record> {W1aw, k1abcLower}));
    }

    // Another program writes to the file while the store has it open: in place, or by replacing it.
    void eachRecordIsReachedByItsOwnRow()
    {
        // Two K1ABC records with different details, separated by W1AW.
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw, K1abcAgain}));
        ContactsStore store(path_);
        const QList<StationRecord> records = store.records();
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).callSign, QStringLiteral("K1ABC"));
        QCOMPARE(records.at(2).callSign, QStringLiteral("K1ABC"));
        // Equal call signs still get distinct rows, which is how each is told apart.
        QVERIFY(records.at(0).row != records.at(2).row);
        QCOMPARE(store.details(records.at(0)), detailsOf(K1abc));
        QCOMPARE(store.details(records.at(2)), detailsOf(K1abcAgain));

        const StationDetails edited {"Eve", "Erie", "3.7"};
        QCOMPARE(store.save(records.at(2), detailsOf(K1abcAgain), edited), SaveOutcome::Saved);
        QCOMPARE(fixture::readStore(path_), (QList<Record> {K1abc, W1aw, {"K1ABC", "Eve", "Erie", "3.7"}}));
        QVERIFY(store.remove(records.at(0)));
        QVERIFY(!store.remove(records.at(0)));
        QCOMPARE(fixture::readStore(path_), (QList<Record> {W1aw, {"K1ABC", "Eve", "Erie", "3.7"}}));
        // What is left is still reached by its own row.
        QCOMPARE(store.records(), (QList<StationRecord> {records.at(1), records.at(2)}));
        QCOMPARE(store.details(records.at(2)), edited);

        // Adding a second W1AW must not move the listed W1AW to another row.
        const StationRecord added = store.add(QStringLiteral("W1AW"));
        QCOMPARE(store.details(added), (StationDetails {"-", "-", "-"}));
        QCOMPARE(store.details(records.at(1)), detailsOf(W1aw));
        // A row that now holds another call sign is not the record that was listed.
        QCOMPARE(store.details({records.at(1).row, QStringLiteral("K1ABC")}), std::nullopt);
    }

    void saveWritesOnlyOverTheValuesItWasGiven()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        // Two stores on the same file stand for two open copies of the program.
        ContactsStore mine(path_);
        ContactsStore otherCopy(path_);
        const StationRecord k1abc = mine.records().at(0);
        const StationDetails read = *mine.details(k1abc);
        const StationRecord theirs = otherCopy.records().at(0);
        // The other copy changes the Address column from Boston to Salem.
        QCOMPARE(otherCopy.save(theirs, detailsOf(K1abc), {"Ann", "Salem", "14.205"}), SaveOutcome::Saved);
        const QByteArray before = fixture::bytesOf(path_);

        // mine still holds the values it read before that change, so the whole save is refused,
        // including its Phone change, and the file's bytes stay as they were.
        QCOMPARE(mine.save(k1abc, read, {"Ann", "Boston", "7.0"}), SaveOutcome::ChangedElsewhere);
        QCOMPARE(fixture::bytesOf(path_), before);
        QCOMPARE(mine.details(k1abc), (StationDetails {"Ann", "Salem", "14.205"}));

        QVERIFY(otherCopy.remove(theirs));
        // Once the other copy deletes the record, the same save reports Gone.
        QCOMPARE(mine.save(k1abc, read, {"Ann", "Boston", "7.0"}), SaveOutcome::Gone);
        QCOMPARE(fixture::readStore(path_), QList<Record> {W1aw});
    }

    void followsChangesMadeByAnotherProgram_data()
    {
        QTest::addColumn<bool>("replaceFile");
        QTest::newRow("changed in place") << false;
        QTest::newRow("file replaced") << true;
    }
    void followsChangesMadeByAnotherProgram()
    {
        QFETCH(bool, replaceFile);
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        ContactsStore store(path_);
        QCOMPARE(store.callSigns(), (QStringList {"K1ABC", "W1AW"}));
        const StationRecord w1aw = store.records().at(1);
        // The store's reading count before the file changes behind its back.
        const quint64 reading = store.readings();

        // Either the file is deleted and written anew, or a second SQLite connection rewrites the
        // rows in place.
        if (replaceFile) {
            QVERIFY(QFile::remove(path_));
            QVERIFY(fixture::writeStore(path_, {K1abcAgain, K1abc}));
        } else {
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open(path_.toUtf8().constData(), &other), SQLITE_OK);
            QVERIFY(fixture::execute(other, QStringLiteral("DELETE FROM Contacts")));
            QVERIFY(fixture::execute(other,
                QStringLiteral("INSERT INTO Contacts VALUES ('K1ABC', 'Bob', 'Maine', '7.040'), "
                               "('K1ABC', 'Ann', 'Boston', '14.205')")));
            sqlite3_close(other);
        }

        // W1AW's row now holds another station: the listed W1AW is neither read nor deleted, and the
        // delete that finds the change tells a list built before it that it is out of date.
        QCOMPARE(store.details(w1aw), std::nullopt);
        QVERIFY(!store.remove(w1aw));
        // The count grew, showing that the store read the file again.
        QVERIFY(store.readings() > reading);
        const QList<StationRecord> now = store.records();
        QCOMPARE(now.size(), 2);
        QCOMPARE(now.at(0).callSign, QStringLiteral("K1ABC"));
        // Row order now puts K1abcAgain first, so its details are Bob's.
        QCOMPARE(store.details(now.at(0)), detailsOf(K1abcAgain));
        QVERIFY(store.remove(now.at(0)));
        // Only the second K1ABC, Ann's, is left.
        QCOMPARE(fixture::readStore(path_), (QList<Record> {K1abc}));
    }

    void refusesTextsLongerThanTheFieldSize_data()
    {
        QTest::addColumn<int>("field"); // 0 call sign (append), 1-3 the details (save)
        QTest::addColumn<QString>("label");
        QTest::newRow("call sign") << 0 << "Call Sign";
        QTest::newRow("name") << 1 << "Name";
        QTest::newRow("location") << 2 << "Location";
        QTest::newRow("frequency") << 3 << "Frequency";
    }
    void refusesTextsLongerThanTheFieldSize()
    {
        QFETCH(int, field);
        QFETCH(QString, label);
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        const QByteArray before = fixture::bytesOf(path_);
        ContactsStore store(path_);
        // longest has FieldSize characters and tooLong one more; the messages below expect 101 and
        // 100.
        const QString longest(ContactsStore::FieldSize, QLatin1Char('x'));
        const QString tooLong = longest + QLatin1Char('y');

        const auto write = [&](const QString &text) {
            if (field == 0) {
                store.append(text);
                return;
            }
            // For a detail field one column of K1abc is replaced, and the save is given K1abc's
            // own values as read, which match the file, so only the length can cause a refusal.
            Record record = K1abc;
            record[field] = text;
            store.save(store.records().at(0), detailsOf(K1abc), detailsOf(record));
        };
        try {
            write(tooLong);
            QFAIL("a text of 101 characters was taken");
        } catch (const StoreError &error) {
            QVERIFY2(storeMessage(error.problem())
                         .text.contains(QStringLiteral("The %1 is 101 characters long").arg(label)),
                qPrintable(storeMessage(error.problem()).text));
            QVERIFY(storeMessage(error.problem()).text.contains(QStringLiteral("at most 100 characters")));
        }
        // The refused write changed nothing in the file.
        QCOMPARE(fixture::bytesOf(path_), before);

        write(longest);
        // A text of exactly FieldSize characters is accepted and lands in the last row.
        QVERIFY(fixture::readStore(path_).last().contains(longest));
    }

    // A file that is not a usable log book is reported by every operation and never written.
    void reportsUnusableFilesAndLeavesThemAlone_data()
    {
        QTest::addColumn<QByteArray>("content"); // file bytes, or a schema prefixed "sql:", or "folder"
        QTest::addColumn<QString>("reason");
        // SQLite treats a zero-length file as an empty database, so the empty file is reported for
        // its missing table, not as garbage.
        QTest::newRow("garbage") << QByteArray("these are not the bytes of a database\n").repeated(200)
                                 << "not a log book database";
        QTest::newRow("older Access file") << fixture::jetHeader() << "not a log book database";
        QTest::newRow("empty file") << QByteArray() << "no table \"Contacts\"";
        QTest::newRow("other table") << QByteArray("sql:CREATE TABLE Stations (Name TEXT)")
                                     << "no table \"Contacts\"";
        QTest::newRow("field missing")
            << QByteArray("sql:CREATE TABLE Contacts (Name TEXT, ICQ TEXT, Address TEXT)")
            << "lacks the field(s) \"Phone\"";
        // A folder sits where the file should be.
        QTest::newRow("folder") << QByteArray("folder") << "is a folder";
    }
    void reportsUnusableFilesAndLeavesThemAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // Builds whichever kind of unusable file the row describes at path_.
        if (content == "folder")
            QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("contacts.mdb")));
        else if (content.startsWith("sql:"))
            QVERIFY(fixture::writeStore(path_, {}, content.mid(4).constData()));
        else
            QVERIFY(fixture::writeBytes(path_, content));
        const QByteArray before = fixture::bytesOf(path_);

        ContactsStore store(path_);
        store.create(); // an existing file is used as it is
        // Row 1 with K1ABC, the listing such a file would give if it were readable.
        const StationRecord listedK1abc {1, QStringLiteral("K1ABC")};
        // Every read and write operation is tried in turn, and each must throw.
        const QList<std::function<void()>> operations {
            [&] { (void)store.callSigns(); },
            [&] { (void)store.records(); },
            [&] { (void)store.details(listedK1abc); },
            [&] { store.append(QStringLiteral("K1ABC")); },
            [&] { store.save(listedK1abc, detailsOf(K1abc), detailsOf(K1abcAgain)); },
            [&] { store.remove(listedK1abc); },
        };
        for (const auto &operation : operations) {
            try {
                operation();
                QFAIL("an unusable file was used");
            } catch (const StoreError &error) {
                QCOMPARE(storeMessage(error.problem()).title, QStringLiteral("Error"));
                QVERIFY2(storeMessage(error.problem()).text.contains(reason),
                    qPrintable(storeMessage(error.problem()).text));
                // The message names the file's path so the operator can find it.
                QVERIFY2(storeMessage(error.problem()).text.contains(path_),
                    qPrintable(storeMessage(error.problem()).text));
            }
        }
        QCOMPARE(fixture::bytesOf(path_), before);
        // No journal or other side file appears beside the log book.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList {QStringLiteral("contacts.mdb")});
    }

    // Every refusal in the very words the operator reads, whatever part of the store found it.
    void wordsEachRefusal_data()
    {
        QTest::addColumn<StoreProblem>("problem");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        using Kind = StoreProblem::Kind;
        using Cause = StoreProblem::Cause;
        // Fills in the kind, the cause and a fixed path; each row then sets the remaining fields
        // its message uses.
        const auto problemOf = [](Kind kind, Cause cause) {
            StoreProblem problem;
            problem.kind = kind;
            problem.cause = cause;
            problem.path = QStringLiteral("/logs/contacts.mdb");
            return problem;
        };
        StoreProblem locked = problemOf(Kind::Unusable, Cause::Locked);
        locked.engineMessage = QStringLiteral("database is locked");
        // Unusable messages end with the note that the file has been left as it is, and the
        // engine's text goes in brackets.
        QTest::newRow("locked")
            << locked << "Error"
            << "The log book file \"/logs/contacts.mdb\" cannot be used: the file is locked by "
               "another program; close it and try again (database is locked).\n\n"
               "The file has been left as it is.";
        StoreProblem unopened = problemOf(Kind::NotCreated, Cause::CannotOpen);
        unopened.engineMessage = QStringLiteral("unable to open");
        unopened.systemError = 20;
        unopened.systemMessage = QStringLiteral("Not a directory");
        // For a file that cannot be created, the engine's text and the system message are joined
        // by ": ", and no closing note follows.
        QTest::newRow("not created")
            << unopened << "Error"
            << "The log book file \"/logs/contacts.mdb\" cannot be created: the file cannot "
               "be opened (unable to open: Not a directory).";
        StoreProblem fields = problemOf(Kind::Unusable, Cause::MissingFields);
        fields.missingFields = QStringList {QStringLiteral("ICQ"), QStringLiteral("Phone")};
        // Missing field names are each quoted and joined with ", ".
        QTest::newRow("missing fields")
            << fields << "Error"
            << "The log book file \"/logs/contacts.mdb\" cannot be used: its table "
               "\"Contacts\" lacks the field(s) \"ICQ\", \"Phone\".\n\n"
               "The file has been left as it is.";
        StoreProblem unchecked = problemOf(Kind::NotChecked, Cause::None);
        unchecked.systemError = 13;
        unchecked.systemMessage = QStringLiteral("Permission denied");
        // A file that could not be checked puts the system error number and message first.
        QTest::newRow("not checked")
            << unchecked << "Error"
            << "Error Number: 13\n\r Permission denied\n\nThe log book file "
               "\"/logs/contacts.mdb\" could not be checked; it has been left as it is.";
        StoreProblem tooLong = problemOf(Kind::TooLong, Cause::None);
        tooLong.field = 2;
        tooLong.length = 101;
        tooLong.request = StoreProblem::Request::Save;
        // field 2 is worded as Location, and this refusal has its own title instead of "Error".
        QTest::newRow("too long")
            << tooLong << "Log Book"
            << "The Location is 101 characters long; the log book keeps at most 100 "
               "characters in each field.\n\nPlease shorten it. Nothing has been saved.";
    }
    void wordsEachRefusal()
    {
        QFETCH(StoreProblem, problem);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const StoreMessage message = storeMessage(problem);
        QCOMPARE(message.title, title);
        QCOMPARE(message.text, text);
    }

    void reportsAFileLockedByAnotherProgram()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(path_.toUtf8().constData(), &other), SQLITE_OK);
        // The other connection holds an exclusive lock until the ROLLBACK below.
        QVERIFY(fixture::execute(other, QStringLiteral("BEGIN EXCLUSIVE")));
        ContactsStore store(path_);
        try {
            store.append(QStringLiteral("W1AW"));
            QFAIL("wrote into a locked file");
        } catch (const StoreError &error) {
            QVERIFY2(storeMessage(error.problem()).text.contains(QStringLiteral("locked by another program")),
                qPrintable(storeMessage(error.problem()).text));
        }
        QVERIFY(fixture::execute(other, QStringLiteral("ROLLBACK")));
        sqlite3_close(other);
        // After the lock is released, the file still holds only K1abc, so the refused append left
        // no trace.
        QCOMPARE(fixture::readStore(path_), QList<Record> {K1abc});
    }

    void reportsAFileThatCannotBeCreated()
    {
        // The application folder's place is taken by a plain file, so nothing can be made inside it.
        const QString blocked = dir_->filePath(QStringLiteral("program"));
        // A plain file named "program" stands where the folder should be.
        QVERIFY(fixture::writeBytes(blocked, "x"));
        const QString path = blocked + QStringLiteral("/contacts.mdb");
        QVERIFY(!ContactsStore::exists(path));
        try {
            ContactsStore(path).create();
            QFAIL("reported a store that was never made");
        } catch (const StoreError &error) {
            QCOMPARE(storeMessage(error.problem()).title, QStringLiteral("Error"));
            QVERIFY2(storeMessage(error.problem()).text.contains(QStringLiteral("cannot be created")),
                qPrintable(storeMessage(error.problem()).text));
        }
        // The blocking file's content is left as it was.
        QCOMPARE(fixture::bytesOf(blocked), QByteArray("x"));
    }

    void reportsFilesItMayNotRead_data()
    {
        QTest::addColumn<bool>("lockFolder"); // else the file itself
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreadable file") << false << "cannot be opened";
        QTest::newRow("folder that cannot be searched") << true << "Error Number: 13";
    }
    void reportsFilesItMayNotRead()
    {
        QFETCH(bool, lockFolder);
        QFETCH(QString, reason);
        // The superuser passes these permission checks, so the refusal could not be provoked.
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        const QString folder = dir_->filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/contacts.mdb");
        QVERIFY(fixture::writeStore(path, {K1abc}));
        const QString locked = lockFolder ? folder : path;
        // Removes every permission from either the file itself or its folder.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        ContactsStore store(path);
        try {
            store.create();
            (void)store.callSigns();
            QFAIL("read a file it may not read");
        } catch (const StoreError &error) {
            QVERIFY2(storeMessage(error.problem()).text.contains(reason),
                qPrintable(storeMessage(error.problem()).text));
        }
        // Permissions are given back so the file can be read below and the temporary folder can be
        // removed.
        QVERIFY(QFile::setPermissions(
            locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(fixture::readStore(path), QList<Record> {K1abc});
    }

    // A save is one transaction: a process killed at any moment leaves a sound file holding either
    // the old or the new values of all three fields, and every save that returned is kept.
    void aKilledSaveLeavesOldOrNewValues()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        // Three rounds, each killed after a different random number of returned saves.
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            writer.start(
                QCoreApplication::applicationDirPath() + QStringLiteral("/contactsstore_writer"), {path_});
            QVERIFY(writer.waitForStarted());
            // Between 2 and 24 returned saves, since the upper bound is exclusive.
            const int killAfter = QRandomGenerator::global()->bounded(2, 25);
            int lastSaved = 0;
            // Keeps reading the numbers the writer prints, up to 20 seconds, until at least
            // killAfter saves have returned.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    // Each printed line is the number of a save that has already returned; only
                    // the latest one is kept.
                    while (writer.canReadLine())
                        lastSaved = writer.readLine().trimmed().toInt();
                    return lastSaved >= killAfter;
                }(),
                20000);
            writer.kill();
            QVERIFY(writer.waitForFinished());

            // Opening the store again rolls back whatever the killed save left half-done.
            ContactsStore reopened(path_);
            const QList<StationRecord> listed = reopened.records();
            QVERIFY(!listed.isEmpty());
            const std::optional<StationDetails> station = reopened.details(listed.first());
            QVERIFY(station);
            QCOMPARE(fixture::integrityOf(path_), QStringLiteral("ok"));
            // The writer puts one value in all three fields, so any mix of old and new values
            // would show up as unequal fields.
            QCOMPARE(station->address, station->icq);
            QCOMPARE(station->phone, station->icq);
            // "save 17".mid(5) gives 17. The value found may be newer than the last number read,
            // but never older, since a number is printed only after its save returned.
            QVERIFY2(station->icq.mid(5).toInt() >= lastSaved, qPrintable(station->icq));
            // W1aw, which the writer never touches, is still the last row.
            QCOMPARE(fixture::readStore(path_).last(), W1aw);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

QTEST_GUILESS_MAIN(ContactsStoreTest)
#include "contactsstoretest.moc"
