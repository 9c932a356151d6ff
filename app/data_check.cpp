#include "data_check.h"

#include "beacon_monitor_form.h"
#include "beacon_table.h"
#include "command_line.h"
#include "data_places.h"
#include "log_book.h"
#include "program.h"
#include "qt_host_services.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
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

int checkData(QApplication &app, QTextStream &out, QTextStream &errors)
{
    setHost(std::make_unique<PrintingHostServices>(errors));
    startProgram(app);

    Forms::instance().Load(BeaconMonitor::Name);
    Form3()->Command2->click(); // the first band, 14.100 MHz
    const int lines = Form3()->List1->count();
    out << "beacon schedule: " << lines << " lines from " << readOnlyDataFile(bands().at(0).fileName)
        << Qt::endl;

    Forms::instance().Load(LogBookWindow::Name);
    const QString logBook = logBookFilePath();
    const bool logBookThere = QFileInfo(logBook).isFile();
    out << "log book: " << logBook << (logBookThere ? "" : " (missing)") << Qt::endl;

    Forms::instance().CloseAll();
    return lines == ScheduleLines && logBookThere ? 0 : CheckFailedStatus;
}
