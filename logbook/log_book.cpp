#include "log_book.h"

#include "accessibility.h"
#include "control_builders.h"
#include "data_places.h"
#include "design_fonts.h"
#include "handed_call_sign.h"
#include "host_services.h"
#include "picture_loading.h"
#include "screen_placement.h"
#include "station_label.h"
#include "store_messages.h"
#include "twips.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringListModel>

namespace {

constexpr int ClientWidth = 5175; // twips
constexpr int ClientHeight = 1815; // twips

using colours::Blue;
using colours::Grey;
using colours::LightGrey;
using colours::PaleYellow;
using colours::Yellow;

QFrame *makeFrame(QWidget *parent, const char *name, QRect geometry)
{
    auto *frame = placeChild<QFrame>(parent, name, geometry);
    frame->setFrameShape(QFrame::NoFrame);
    fillBackground(frame, Grey);
    return frame;
}

QLineEdit *makeBox(QWidget *parent, const char *name, QRect geometry)
{
    auto *box = placeChild<QLineEdit>(parent, name, geometry);
    box->setFont(tahoma(8.25));
    setColours(box, Blue, PaleYellow);
    return box;
}

} // namespace

LogBookWindow::LogBookWindow()
    : LogBookWindow(logBookFile())
{
}

LogBookWindow::LogBookWindow(const LogBookFile &file)
    : FormWindow(Name)
    , store_(file.path)
{
    setWindowTitle(QStringLiteral("Log Book"));
    setWindowIcon(iconOf(QStringLiteral(":/logbook/floppy.png"), QStringLiteral(":/logbook/floppy16.png")));
    setWindowFlags(FixedWindowFlags);
    fillBackground(this, Grey);
    // An installed program keeps the file in the user's data folder, not beside the program: say
    // where it is. Every control without a tip of its own shows the window's.
    QString tip = QStringLiteral("Log book file: %1").arg(QDir::toNativeSeparators(store_.path()));
    if (!file.copiedFrom.isEmpty())
        tip += QStringLiteral("\nCopied on this first use from %1, which is left as it was.")
                   .arg(QDir::toNativeSeparators(file.copiedFrom));
    setToolTip(tip);
    // A screen reader names the window by its title and gives the file only when asked for more.
    accessibility::describe(this, QStringLiteral("Log Book"), tip);

    buildDetailsFrame();
    buildAddFrame();

    describeControls();
    setClosesOnEscape(true);
    // Reading order: the list and its three boxes, then the add box with Add and Save; Delete, which
    // loses a station, comes last.
    const QList<QWidget *> tabOrder {cboName, txtIcNo, txtAddress, txtTel, Text1, cmdNew, cmdSave, cmdDelete};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // activated comes from the operator (mouse, keys, wheel); the window's own selections call the
    // selection step themselves.
    connect(cboName, &QComboBox::activated, this, &LogBookWindow::stationChosen);
    connect(cmdNew, &QPushButton::clicked, this, &LogBookWindow::cmdNew_Click);
    // Enter in the add box adds the call sign typed there.
    connect(Text1, &QLineEdit::returnPressed, cmdNew, &QPushButton::click);
    connect(cmdSave, &QPushButton::clicked, this, &LogBookWindow::cmdSave_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &LogBookWindow::cmdDelete_Click);
    Text1->installEventFilter(this);

    setFixedSize(twips(ClientWidth), twips(ClientHeight));
}

void LogBookWindow::buildDetailsFrame()
{
    Frame1 = makeFrame(this, "Frame1", twipsRect(60, -30, 3915, 1785));
    Label1 = makeLabel(Frame1, "Label1", QStringLiteral("Call Sign :"), twipsRect(225, 285, 795, 195), Yellow,
        tahoma(8.25, true));
    cboName = placeChild<QComboBox>(Frame1, "cboName", twipsRect(1020, 240, 2775, 315));
    // A plain list of strings: a long log is handed over in one piece instead of item by item.
    callSigns_ = new QStringListModel(cboName);
    cboName->setModel(callSigns_);
    cboName->setEditable(false);
    cboName->setInsertPolicy(QComboBox::NoInsert);
    cboName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboName->setMaxVisibleItems(8);
    // Every item has the same height; without this the drop-down measures each of a long log's items.
    if (auto *view = qobject_cast<QListView *>(cboName->view()))
        view->setUniformItemSizes(true);
    cboName->setFont(tahoma(8.25));
    setColours(cboName, Blue, PaleYellow);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("Name :"), twipsRect(450, 645, 570, 195), Yellow,
        tahoma(8.25, true));
    txtIcNo = makeBox(Frame1, "txtIcNo", twipsRect(1005, 615, 2775, 285));
    Label3 = makeLabel(Frame1, "Label3", QStringLiteral("Location :"), twipsRect(210, 1020, 810, 195), Yellow,
        tahoma(8.25, true));
    txtAddress = makeBox(Frame1, "txtAddress", twipsRect(1005, 990, 2775, 285));
    Label4 = makeLabel(Frame1, "Label4", QStringLiteral("Frequency :"), twipsRect(45, 1380, 975, 195), Yellow,
        tahoma(8.25, true));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The label reaches past the box's left edge; its right-aligned text keeps clear of the box.
    Label4->setContentsMargins(0, 0, 5, 0);
    txtTel = makeBox(Frame1, "txtTel", twipsRect(1005, 1350, 2775, 285));
}

void LogBookWindow::buildAddFrame()
{
    Frame2 = makeFrame(this, "Frame2", twipsRect(4005, -30, 1110, 1785));
    Label5 = makeLabel(Frame2, "Label5", QStringLiteral("call sign :"), twipsRect(105, 105, 915, 195), Yellow,
        tahoma(8.25, true));
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Text1 = makeBox(Frame2, "Text1", twipsRect(75, 300, 930, 240));
    Text1->setAlignment(Qt::AlignCenter);
    // Each rectangle lies behind its button, 45 twips beyond it on every side.
    Shape1 = new Shape(Frame2, "Shape1", twipsRect(75, 585, 930, 360), std::nullopt, LightGrey);
    Shape3 = new Shape(Frame2, "Shape3", twipsRect(75, 975, 930, 360), std::nullopt, LightGrey);
    Shape2 = new Shape(Frame2, "Shape2", twipsRect(75, 1365, 930, 360), std::nullopt, LightGrey);
    cmdNew = makeButton(Frame2, "cmdNew", QStringLiteral("Add"), twipsRect(120, 630, 855, 285));
    cmdDelete = makeButton(Frame2, "cmdDelete", QStringLiteral("Delete"), twipsRect(120, 1020, 855, 285));
    cmdSave = makeButton(Frame2, "cmdSave", QStringLiteral("Save"), twipsRect(120, 1410, 855, 285));
}

void LogBookWindow::describeControls()
{
    using accessibility::describe;
    describe(Frame1, QStringLiteral("Station"));
    describe(cboName, QStringLiteral("Call sign"));
    describe(txtIcNo, QStringLiteral("Name"));
    describe(txtAddress, QStringLiteral("Location"));
    describe(txtTel, QStringLiteral("Frequency"));
    describe(Frame2, QStringLiteral("New station"));
    describe(Text1, QStringLiteral("New call sign"));
    // Each caption belongs to its box. The list is named by a label of its own (see describe).
    Label2->setBuddy(txtIcNo);
    Label3->setBuddy(txtAddress);
    Label4->setBuddy(txtTel);
    Label5->setBuddy(Text1);
}

template <typename Operation> bool LogBookWindow::withStore(Operation operation)
{
    try {
        operation();
        return true;
    } catch (const StoreError &error) {
        const StoreMessage message = storeMessage(error.problem());
        host().messageBox(message.text, message.title, HostServices::MessageIcon::None);
        return false;
    }
}

void LogBookWindow::Form_Load()
{
    // A fresh window starts with the call sign the main window handed over in its add box.
    Text1->setText(handedCallSign::take());
    show();
    centreOnScreen(this);
    if (BuildDB())
        LoadDB();
}

bool LogBookWindow::BuildDB()
{
    return withStore([this] { store_.create(); });
}

void LogBookWindow::LoadDB(bool selectFirstItem)
{
    cboName->clear();
    rows_.clear();
    calls_.clear();
    shown_.reset();
    QList<StationRecord> records;
    if (!withStore([&] { records = store_.records(); }))
        return;
    QStringList callSigns;
    QList<qint64> rows;
    callSigns.reserve(records.size());
    rows.reserve(records.size());
    for (StationRecord &record : records) {
        callSigns.append(std::move(record.callSign));
        rows.append(record.row);
    }
    records.clear();
    const QList<qsizetype> order = order_.order(callSigns);
    calls_.reserve(order.size());
    rows_.reserve(order.size());
    for (const qsizetype position : order) {
        calls_.append(callSigns.at(position));
        rows_.append(rows.at(position));
    }
    listedReading_ = store_.readings();
    callSigns_->setStringList(calls_);
    // Equal call signs sort next to each other: each group is told apart once.
    for (qsizetype i = 1; i < calls_.size(); ++i)
        if (calls_.at(i) == calls_.at(i - 1) && (i == 1 || calls_.at(i - 2) != calls_.at(i)))
            relabel(calls_.at(i));
    if (selectFirstItem)
        selectFirst();
    else
        cboName->setCurrentIndex(-1);
}

void LogBookWindow::selectFirst()
{
    if (cboName->count() == 0)
        return;
    cboName->setCurrentIndex(0);
    cboName_Click();
}

std::optional<StationRecord> LogBookWindow::chosenRecord() const
{
    const int index = cboName->currentIndex();
    if (index < 0 || index >= rows_.size())
        return std::nullopt;
    return StationRecord {rows_.at(index), calls_.at(index)};
}

void LogBookWindow::cboName_Click()
{
    const std::optional<StationRecord> record = chosenRecord();
    if (!record)
        return;
    std::optional<StationDetails> station;
    if (!withStore([&] { station = store_.details(*record); }))
        return;
    if (station)
        showStation(*record, *station);
    else
        shown_.reset();
    blankPlaceholders();
}

void LogBookWindow::showStation(const StationRecord &record, const StationDetails &details)
{
    txtIcNo->setText(details.icq);
    txtAddress->setText(details.address);
    txtTel->setText(details.phone);
    shown_ = Shown {record.row, details};
    readdable_.clear();
}

void LogBookWindow::blankPlaceholders()
{
    for (QLineEdit *box : {txtIcNo, txtAddress, txtTel})
        if (box->text() == ContactsStore::Placeholder)
            box->clear();
}

void LogBookWindow::cmdNew_Click()
{
    if (Text1->text().isEmpty())
        return;
    // Add empties the boxes for the new station: the shown station's edits are not lost unasked.
    if (readdable_ != Text1->text() && holdsUnsavedEdits()) {
        askToSaveThen([this] { addStation(); });
        return;
    }
    addStation();
}

void LogBookWindow::addStation()
{
    const QString callSign = Text1->text();
    if (callSign.isEmpty())
        return;
    // A station deleted elsewhere while the operator edited it is added back with what the boxes hold.
    const bool readding = readdable_ == callSign;
    readdable_.clear();
    const StationDetails typed = typedDetails();
    // The record goes first: if the store refuses it, the list and the boxes stay as they were.
    StationRecord added;
    if (!withStore([&] { added = store_.add(callSign); }))
        return;
    const int position = order_.insertPosition(callSign, int(calls_.size()), [this](int index) { return calls_.at(index); });
    rows_.insert(position, added.row);
    calls_.insert(position, callSign);
    cboName->insertItem(position, callSign);
    cboName->setCurrentIndex(position);
    if (readding) {
        const QString empty = ContactsStore::Placeholder.toString();
        const StationDetails placeholders {empty, empty, empty};
        shown_ = Shown {added.row, placeholders};
        SaveOutcome saved = SaveOutcome::Gone;
        if (withStore([&] { saved = store_.save(added, placeholders, typed); })
            && saved == SaveOutcome::Saved)
            shown_ = Shown {added.row, typed};
        blankPlaceholders();
        relabel(callSign);
        return;
    }
    cboName_Click();
    txtIcNo->clear();
    txtAddress->clear();
    txtTel->clear();
    relabel(callSign);
    accessibility::announce(this, QStringLiteral("%1 added").arg(callSign));
}

StationDetails LogBookWindow::typedDetails() const
{
    const auto valueOf = [](const QLineEdit *box) {
        return box->text().isEmpty() ? ContactsStore::Placeholder.toString() : box->text();
    };
    return {valueOf(txtIcNo), valueOf(txtAddress), valueOf(txtTel)};
}

bool LogBookWindow::choiceOrStoreCheck(const std::optional<StationRecord> &record)
{
    // With nothing chosen nothing is written, but the store is still opened: a file that cannot be
    // used is reported at every step, as it is when there is a station to act on.
    if (!record)
        withStore([this] { store_.check(); });
    return record.has_value();
}

void LogBookWindow::cmdSave_Click()
{
    saveChosen();
}

bool LogBookWindow::saveChosen()
{
    const std::optional<StationRecord> record = chosenRecord();
    if (!choiceOrStoreCheck(record))
        return false;
    const StationDetails details = typedDetails();
    // What the boxes were filled with: the store writes only while the record still holds it.
    const bool read = shown_ && shown_->row == record->row;
    SaveOutcome outcome = SaveOutcome::ChangedElsewhere;
    if (read && !withStore([&] { outcome = store_.save(*record, shown_->details, details); }))
        return false;
    switch (outcome) {
    case SaveOutcome::Saved:
        shown_ = Shown {record->row, details};
        blankPlaceholders();
        relabel(record->callSign);
        accessibility::announce(this, QStringLiteral("%1 saved").arg(record->callSign));
        return true;
    case SaveOutcome::ChangedElsewhere:
        refusedAsChanged(*record);
        return false;
    case SaveOutcome::Gone:
        refusedAsGone(*record);
        return false;
    }
    return false;
}

void LogBookWindow::refusedAsChanged(const StationRecord &record)
{
    std::optional<StationDetails> stored;
    if (!withStore([&] { stored = store_.details(record); }))
        return;
    if (!stored) {
        refusedAsGone(record);
        return;
    }
    std::optional<StationDetails> before;
    if (shown_ && shown_->row == record.row)
        before = shown_->details;
    host().messageBox(QStringLiteral("%1 was changed by another program after it was shown here.\n%2\n"
                                     "Nothing has been saved. The boxes keep what you typed; press Save "
                                     "again to write it over that change.")
                          .arg(record.callSign, changesBetween(before, *stored)),
        QStringLiteral("Log Book"), HostServices::MessageIcon::Information);
    // The operator has now been told what the log book holds: the next Save is made knowing it.
    shown_ = Shown {record.row, *stored};
    blankPlaceholders();
}

void LogBookWindow::refusedAsGone(const StationRecord &record)
{
    host().messageBox(QStringLiteral("%1 has been deleted by another program.\n\nNothing has been saved. "
                                     "The boxes keep what you typed; press Add to store %1 again with it.")
                          .arg(record.callSign),
        QStringLiteral("Log Book"), HostServices::MessageIcon::Information);
    // The list is read afresh without choosing a station, so the boxes keep their texts.
    LoadDB(false);
    Text1->setText(record.callSign);
    readdable_ = record.callSign;
}

QString LogBookWindow::changesBetween(const std::optional<StationDetails> &before, const StationDetails &now)
{
    const auto shown = [](const QString &value) {
        return value == ContactsStore::Placeholder ? QStringLiteral("empty")
                                                   : QStringLiteral("\"%1\"").arg(value);
    };
    QString lines;
    const auto compare = [&](const QString &label, const QString *was, const QString &is) {
        if (!was)
            lines += QStringLiteral("\n%1 %2").arg(label, shown(is));
        else if (*was != is)
            lines += QStringLiteral("\n%1 was %2, is now %3").arg(label, shown(*was), shown(is));
    };
    compare(QStringLiteral("Name:"), before ? &before->icq : nullptr, now.icq);
    compare(QStringLiteral("Location:"), before ? &before->address : nullptr, now.address);
    compare(QStringLiteral("Frequency:"), before ? &before->phone : nullptr, now.phone);
    return lines + QLatin1Char('\n');
}

void LogBookWindow::cmdDelete_Click()
{
    const std::optional<StationRecord> record = chosenRecord();
    if (!choiceOrStoreCheck(record))
        return;
    // Nothing brings a deleted station back: the operator says so first, No being the default.
    host().askOperator(QStringLiteral("Delete the station %1?").arg(labelOf(record->row)), this,
        [this, record = *record](bool yes) {
            if (yes)
                deleteStation(record);
        });
}

void LogBookWindow::deleteStation(const StationRecord &record)
{
    const int current = int(rows_.indexOf(record.row));
    if (current < 0)
        return;
    bool deleted = false;
    if (!withStore([&] { deleted = store_.remove(record); }))
        return;
    if (deleted)
        accessibility::announce(this, QStringLiteral("%1 deleted").arg(record.callSign));
    // The list is what the store holds less the deleted station, unless another program changed
    // the file meanwhile: then it is read afresh.
    if (!deleted || store_.readings() != listedReading_) {
        LoadDB();
        return;
    }
    rows_.removeAt(current);
    calls_.removeAt(current);
    callSigns_->removeRow(current);
    shown_.reset();
    relabel(record.callSign);
    selectFirst();
}

void LogBookWindow::relabel(const QString &callSign)
{
    QList<int> same;
    for (qsizetype i = 0; i < calls_.size(); ++i)
        if (calls_.at(i) == callSign)
            same << int(i);
    for (const int index : std::as_const(same)) {
        std::optional<StationDetails> details;
        if (same.size() > 1) {
            const StationRecord record {rows_.at(index), callSign};
            if (!withStore([&] { details = store_.details(record); }) || !details)
                details = StationDetails {};
        }
        callSigns_->setData(callSigns_->index(index), stationLabel(callSign, details));
    }
}

void LogBookWindow::Text1_Click()
{
    Text1->clear();
}

bool LogBookWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Text1_Click();
    return FormWindow::eventFilter(watched, event);
}

LogBookFile logBookFile()
{
    const QString name = QStringLiteral("\\contacts.mdb");
    const QString path = writableDataFile(name);
    const QString besideProgram = applicationFile(name);
    if (path == besideProgram || QFileInfo::exists(path) || !QFileInfo(besideProgram).isFile())
        return {path, {}};
    // Copied under another name first, so that a copy cut short is never taken for the log book.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(besideProgram, part) || !QFile::rename(part, path)) {
        QFile::remove(part);
        // The stations must not vanish behind a new, empty log book: the original is used where it
        // is, and whatever stops it being written is reported when it is.
        return {besideProgram, {}};
    }
    // The copy is the user's own, whatever the original's permissions were.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {path, besideProgram};
}

QString logBookFilePath()
{
    return logBookFile().path;
}

void defineLogBookWindow()
{
    Forms::instance().define(LogBookWindow::Name, [] { return new LogBookWindow; });
}
