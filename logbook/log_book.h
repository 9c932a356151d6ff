#pragma once

#include "call_sign_order.h"
#include "contacts_store.h"
#include "forms.h"

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class Shape;
struct LogBookFile;

// The Log Book window "HL": a sorted list of call signs, the stored details of the chosen station,
// and buttons that add, save and delete stations in the contacts store.
class LogBookWindow : public FormWindow
{
    Q_OBJECT
public:
    static inline const QString &Name = formNames::LogBook;

    LogBookWindow();

    void Form_Load() override;
    // Edits not yet saved are not thrown away without the operator's word.
    [[nodiscard]] bool readyToClose() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LogBookWindow(const LogBookFile &file);

    // The store's routines the window runs.
    bool BuildDB();
    // Fills the list from the store and, unless told otherwise, chooses and shows its first station.
    void LoadDB(bool selectFirstItem = true);

    // The controls, named as in the design.
    QFrame *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cboName = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtIcNo = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtAddress = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *txtTel = nullptr;
    QFrame *Frame2 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Text1 = nullptr;
    Shape *Shape1 = nullptr;
    QPushButton *cmdNew = nullptr;
    Shape *Shape3 = nullptr;
    QPushButton *cmdDelete = nullptr;
    Shape *Shape2 = nullptr;
    QPushButton *cmdSave = nullptr;

    // Click handlers.
    void cboName_Click();
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void Text1_Click();

    // The operator chose the list item at index: its station is shown, once the edits of the one
    // shown so far are saved or given up.
    void stationChosen(int index);
    void addStation();
    // Saves the boxes into the chosen station; true when they were written.
    bool saveChosen();
    void deleteStation(const StationRecord &record);
    // True when the boxes hold texts other than those of the station they show.
    [[nodiscard]] bool holdsUnsavedEdits() const;
    // Asks whether to save the shown station's edits, and runs proceed after Save (once saved) or
    // Discard; Cancel leaves everything as it is.
    void askToSaveThen(std::function<void()> proceed);
    // The list's text for each item with this call sign, afresh.
    void relabel(const QString &callSign);
    [[nodiscard]] QString labelOf(qint64 row) const;

    void describeControls();
    void buildDetailsFrame();
    void buildAddFrame();
    void selectFirst();
    // The record the chosen list item stands for; none when nothing is chosen.
    [[nodiscard]] std::optional<StationRecord> chosenRecord() const;
    // True when a record is chosen; otherwise only checks that the store can be used.
    bool choiceOrStoreCheck(const std::optional<StationRecord> &record);
    // Fills the boxes with a record's details and remembers them as what the operator was shown.
    void showStation(const StationRecord &record, const StationDetails &details);
    void blankPlaceholders();
    // The boxes' texts as a save writes them, "-" for an empty box.
    [[nodiscard]] StationDetails typedDetails() const;
    // A save refused because another program changed or deleted the station: the boxes keep what the
    // operator typed, and the message says what happened.
    void refusedAsChanged(const StationRecord &record);
    void refusedAsGone(const StationRecord &record);
    // The lines of a message naming each value another program changed.
    // Without the values shown before, the stored ones are listed.
    [[nodiscard]] static QString changesBetween(
        const std::optional<StationDetails> &before, const StationDetails &now);
    // Runs a store operation; a failure is shown to the operator and leaves the window as it was.
    template <typename Operation> bool withStore(Operation operation);

    QStringListModel *callSigns_ = nullptr;
    ContactsStore store_;
    CallSignOrder order_;
    // The store's reading the list was built from.
    quint64 listedReading_ = 0;
    // The record behind each list item and its call sign, in the list's order: equal call signs are
    // separate records.
    QList<qint64> rows_;
    QStringList calls_;
    // A question about the shown station's edits is open.
    bool asking_ = false;
    // The record whose stored details the boxes were last filled with, and those details.
    struct Shown
    {
        qint64 row = 0;
        StationDetails details;
    };
    std::optional<Shown> shown_;
    // The call sign of a station deleted elsewhere that Add stores again with the boxes' texts.
    QString readdable_;
};

// The log book's file: "contacts.mdb" beside the program in a build or portable folder, in the
// user's data folder when the program is installed or its folder cannot be written (see
// writableDataFile). When the user's data folder has no log book yet and the program's folder holds
// one (a portable copy in a folder the user may only read), that one is copied over on first use, so
// the operator's stations come along; the original is never changed.
struct LogBookFile
{
    QString path;
    QString copiedFrom; // the file copied to path just now, empty when nothing was copied
};
[[nodiscard]] LogBookFile logBookFile();
[[nodiscard]] QString logBookFilePath();

// Registers the Log Book window "HL" with the window registry.
void defineLogBookWindow();
