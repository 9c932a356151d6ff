#include "data_check.h"

#include "beacon_table.h"
#include "command_line.h"
#include "contacts_store.h"
#include "data_places.h"
#include "log_book.h"
#include "qt_host_services.h"
#include "schedule.h"
#include "store_messages.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The desktop's services, except that a message goes to the error stream: nobody is there to
// close a box.
class PrintingHostServices : public QtHostServices
{
public:
    explicit PrintingHostServices(QTextStream &errors)
        : errors_(errors)
    {
    }
    void messageBox(const QString &text, const QString &title, MessageIcon) override
    {
        errors_ << title << ": " << text << Qt::endl;
    }

private:
    QTextStream &errors_;
};

// Every line of an hour's schedule: one beacon every 10 seconds.
constexpr int ScheduleLines = 360;

} // namespace

int checkData(QTextStream &out, QTextStream &errors)
{
    // Together they name the user's data folder of an installed program, as for the windows.
    QCoreApplication::setOrganizationName(QStringLiteral("Sparvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Sparvane"));
    setHost(std::make_unique<PrintingHostServices>(errors));

    const QString schedulePath = readOnlyDataFile(bands().at(0).fileName); // 14.100 MHz
    const std::optional<QStringList> schedule = readScheduleFile(schedulePath);
    const qsizetype lines = schedule ? schedule->size() : 0;
    out << "beacon schedule: " << lines << " lines from " << schedulePath << Qt::endl;

    const QString logBook = logBookFilePath();
    bool logBookUsable = false;
    try {
        ContactsStore store(logBook);
        store.create(); // only when there is none yet
        store.check();
        logBookUsable = true;
    } catch (const StoreError &error) {
        const StoreMessage message = storeMessage(error.problem());
        host().messageBox(message.text, message.title, HostServices::MessageIcon::None);
    }
    out << "log book: " << logBook << (logBookUsable ? "" : " (missing)") << Qt::endl;

    return lines == ScheduleLines && logBookUsable ? 0 : CheckFailedStatus;
}
