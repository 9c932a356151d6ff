#include "store_messages.h"

#include <QDir>

namespace {

using Cause = StoreProblem::Cause;

// The fields as the operator sees them in the window, in the table's order.
constexpr const char *FieldLabels[] = {"Call Sign", "Name", "Location", "Frequency"};

// What the database engine found wrong with the file, in words an operator can act on.
QString engineReason(Cause cause)
{
    switch (cause) {
    case Cause::NotADatabase:
        return QStringLiteral("it is not a log book database (it may be in an older or foreign format, "
                              "such as an Access file)");
    case Cause::Damaged:
        return QStringLiteral("the file is damaged");
    case Cause::Locked:
        return QStringLiteral("the file is locked by another program; close it and try again");
    case Cause::ReadOnly:
        return QStringLiteral("the file or its folder is read-only");
    case Cause::Denied:
        return QStringLiteral("access to the file is denied");
    case Cause::DiskFull:
        return QStringLiteral("the disk is full");
    case Cause::CannotOpen:
        return QStringLiteral("the file cannot be opened");
    case Cause::CannotReadWrite:
        return QStringLiteral("the file cannot be read or written");
    default:
        return QStringLiteral("the database engine refused it");
    }
}

// What is wrong with the file.
QString reasonFor(const StoreProblem &problem)
{
    switch (problem.cause) {
    case Cause::Folder:
        return QStringLiteral("it is a folder, not a database file");
    case Cause::NoTable:
        return QStringLiteral("it has no table \"Contacts\"");
    case Cause::MissingFields: {
        QStringList quoted;
        for (const QString &field : problem.missingFields)
            quoted << QLatin1Char('"') + field + QLatin1Char('"');
        return QStringLiteral("its table \"Contacts\" lacks the field(s) %1")
            .arg(quoted.join(QStringLiteral(", ")));
    }
    default:
        break;
    }
    QString detail = problem.engineMessage;
    if (problem.systemError != 0)
        detail += QStringLiteral(": ") + problem.systemMessage;
    return engineReason(problem.cause) + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace

StoreMessage storeMessage(const StoreProblem &problem)
{
    const QString errorTitle = QStringLiteral("Error");
    const QString file = QDir::toNativeSeparators(problem.path);
    switch (problem.kind) {
    case StoreProblem::Kind::Unusable:
        return {errorTitle,
            QStringLiteral("The log book file \"%1\" cannot be used: %2.\n\n"
                           "The file has been left as it is.")
                .arg(file, reasonFor(problem))};
    case StoreProblem::Kind::NotCreated:
        return {errorTitle,
            QStringLiteral("The log book file \"%1\" cannot be created: %2.").arg(file, reasonFor(problem))};
    case StoreProblem::Kind::NotChecked:
        return {errorTitle,
            QStringLiteral("Error Number: %1\n\r %2\n\nThe log book file \"%3\" could not be "
                           "checked; it has been left as it is.")
                .arg(problem.systemError)
                .arg(problem.systemMessage, file)};
    case StoreProblem::Kind::TooLong:
        break;
    }
    return {QStringLiteral("Log Book"),
        QStringLiteral("The %1 is %2 characters long; the log book keeps at most %3 characters "
                       "in each field.\n\nPlease shorten it. %4")
            .arg(QString::fromLatin1(FieldLabels[problem.field]))
            .arg(problem.length)
            .arg(ContactsStore::FieldSize)
            .arg(problem.request == StoreProblem::Request::Add ? QStringLiteral("Nothing has been added.")
                                                               : QStringLiteral("Nothing has been saved."))};
}
