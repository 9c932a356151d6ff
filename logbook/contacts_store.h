#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A reason the log book could not do what was asked, worded for the operator. The store's file and
// the boxes are as they were before the request.
class StoreError : public std::runtime_error
{
public:
    StoreError(QString title, QString text);

    [[nodiscard]] const QString &title() const { return title_; }
    [[nodiscard]] const QString &text() const { return text_; }

private:
    QString title_;
    QString text_;
};

// The three values stored with a call sign, as the table holds them ("-" for an empty value).
struct StationDetails
{
    QString icq; // the operator's name
    QString address; // the station's location
    QString phone; // the frequency, free text

    friend bool operator==(const StationDetails &, const StationDetails &) = default;
};

// The log book's stations in table "Contacts" (Name, ICQ, Address, Phone) of one database file.
// Every operation opens the file, works and closes it again; every change is one committed
// transaction, so a crash leaves either the old or the new record. A file that is not a usable log
// book is reported and never written, truncated or rebuilt.
class ContactsStore
{
public:
    // The size of every field, in characters.
    static constexpr int FieldSize = 100;
    // Stands for an empty value in ICQ, Address and Phone.
    static constexpr QStringView Placeholder = u"-";

    explicit ContactsStore(QString path);

    // "contacts.mdb" in the application folder.
    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] const QString &path() const { return path_; }

    // True when something answers at the path, false when nothing is there or the path's folder is
    // missing; any other failure of the test throws StoreError.
    [[nodiscard]] static bool FileExists(const QString &path);

    // Creates the file with an empty table when it is absent; an existing file is left alone.
    void BuildDB();

    // Every call sign, one per record, in the table's own (insertion) order.
    [[nodiscard]] QStringList callSigns() const;
    // The first record, in table order, whose call sign equals the key exactly (case-sensitive).
    [[nodiscard]] std::optional<StationDetails> firstMatch(const QString &callSign) const;
    // Appends a new station with "-" in its three other fields.
    void append(const QString &callSign);
    // Writes the three values into the first record with the call sign; false when there is none.
    bool updateFirstMatch(const QString &callSign, const StationDetails &details);
    // Deletes the first record with the call sign, and only that one; false when there is none.
    bool deleteFirstMatch(const QString &callSign);

private:
    QString path_;
};
