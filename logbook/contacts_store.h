#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// Why the log book could not do what was asked; the window words it for the operator. The store's
// file and the boxes are as they were before the request.
struct StoreProblem
{
    enum class Kind {
        Unusable, // the file is there but is not a log book that can be worked on
        NotCreated, // the file could not be made
        NotChecked, // whether anything is at the path could not be found out
        TooLong, // a value is longer than its field holds
    };
    // What is wrong with the file (Unusable, NotCreated).
    enum class Cause {
        None,
        NotADatabase,
        Damaged,
        Locked,
        ReadOnly,
        Denied,
        DiskFull,
        CannotOpen,
        CannotReadWrite,
        Refused, // any other refusal of the database engine
        Folder, // a folder stands at the path
        NoTable, // the file has no table "Contacts"
        MissingFields, // the table lacks the fields named in missingFields
    };
    // The request a value was refused for (TooLong).
    enum class Request { Add, Save };

    Kind kind = Kind::Unusable;
    Cause cause = Cause::None;
    QString path;
    // The database engine's own message (causes from the engine).
    QString engineMessage;
    // The system's error number and its text, when the system gave one (0 and empty otherwise).
    int systemError = 0;
    QString systemMessage;
    QStringList missingFields;
    // The refused value's field (0 call sign, 1 name, 2 location, 3 frequency), its length, and
    // what the operator asked for.
    int field = 0;
    qsizetype length = 0;
    Request request = Request::Add;
};

class StoreError : public std::runtime_error
{
public:
    explicit StoreError(StoreProblem problem);

    [[nodiscard]] const StoreProblem &problem() const { return problem_; }

private:
    StoreProblem problem_;
};

// The three values stored with a call sign, as the table holds them ("-" for an empty value).
struct StationDetails
{
    QString icq; // the operator's name
    QString address; // the station's location
    QString phone; // the frequency, free text

    friend bool operator==(const StationDetails &, const StationDetails &) = default;
};

// One record of the table: its rowid, which is its own for as long as it exists, and its call sign.
// Records with equal call signs are told apart by their rows.
struct StationRecord
{
    qint64 row = 0;
    QString callSign;

    friend bool operator==(const StationRecord &, const StationRecord &) = default;
};

// What a save did.
enum class SaveOutcome {
    Saved,
    ChangedElsewhere, // the record no longer holds the values it was read with: nothing was written
    Gone, // the record is no longer in the table: nothing was written
};

// The log book's stations in table "Contacts" (Name, ICQ, Address, Phone) of one database file.
// The file is opened on first use and stays open; every change is one committed transaction, so a
// crash leaves either the old or the new record. Records are reached by their rows, so of two
// stations with the same call sign each is read, saved and deleted as itself; a change another
// program made since the records were listed is noticed (readings) and never written over. A file
// that is not a usable log book is reported and never written, truncated or rebuilt; a file marked
// read-only is read but never written.
class ContactsStore
{
public:
    // The size of every field, in characters.
    static constexpr int FieldSize = 100;
    // Stands for an empty value in ICQ, Address and Phone.
    static constexpr QStringView Placeholder = u"-";

    explicit ContactsStore(QString path);
    ~ContactsStore();
    ContactsStore(const ContactsStore &) = delete;
    ContactsStore &operator=(const ContactsStore &) = delete;

    [[nodiscard]] const QString &path() const { return path_; }

    // True when something answers at the path, false when nothing is there or the path's folder is
    // missing; any other failure of the test throws StoreError.
    [[nodiscard]] static bool exists(const QString &path);

    // Creates the file with an empty table when it is absent; an existing file is left alone.
    void create();
    // Opens and checks the file without reading or writing any record.
    void check() const;

    // Every call sign, one per record, in the table's own (insertion) order.
    [[nodiscard]] QStringList callSigns() const;
    // Appends a new station with "-" in its three other fields.
    void append(const QString &callSign);

    // Every record, in the table's own (insertion) order.
    [[nodiscard]] QList<StationRecord> records() const;
    // The details of one record; none when it is gone or its row now holds another call sign.
    [[nodiscard]] std::optional<StationDetails> details(const StationRecord &record) const;
    // Appends a new station with "-" in its three other fields and returns its record.
    StationRecord add(const QString &callSign);
    // Writes the three values into the record, but only while it still holds the values it was read
    // with (read): another program's change since then is never overwritten.
    SaveOutcome save(const StationRecord &record, const StationDetails &read, const StationDetails &details);
    // Deletes the record, and only that one; false when it is gone.
    bool remove(const StationRecord &record);

    // How many times the records have been read from the file. It moves on with callSigns, and
    // when another program's change made the store read them again: a list built from an earlier
    // reading may then be out of date.
    [[nodiscard]] quint64 readings() const;

private:
    struct Connection;
    // The open file, opened and checked on first use; a failure leaves nothing open and throws.
    Connection &connection() const;
    // Runs an operation on the open file; a database failure closes it and is reported as StoreError.
    template <typename Operation> auto withConnection(Operation operation) const;

    QString path_;
    mutable std::unique_ptr<Connection> connection_;
    mutable quint64 readings_ = 0;
};
