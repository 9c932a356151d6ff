#include "accessibility.h"
#include "log_book.h"
#include "main_window.h"
#include "qt_host_services.h"
#include "scratch_user_data.h"
#include "store_fixture.h"
#include "test_environment.h"
#include "twips.h"
#include "window_controls.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include <unistd.h>

using fixture::Record;

Q_DECLARE_METATYPE(QList<Record>)

namespace {

const Record K1abc {
    QStringLiteral("K1ABC"), QStringLiteral("Ann"), QStringLiteral("Boston"), QStringLiteral("14.205")};
const Record K1abcAgain {
    QStringLiteral("K1ABC"), QStringLiteral("Bob"), QStringLiteral("Maine"), QStringLiteral("7.040")};
const Record W1aw {QStringLiteral("W1AW"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The Log Book window driven as the operator drives it, over a store file in a scratch folder.
class LogBookWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        path_ = QDir(env_->folder()).filePath(QStringLiteral("contacts.mdb"));
        loadMainWindow();
        defineLogBookWindow();
    }
    void cleanup() { env_.reset(); }

    void firstOpeningCreatesAnEmptyStore()
    {
        control<QLineEdit>(Form1(), "Text1")->setText(QStringLiteral("DL1ABC"));
        LogBookWindow *hl = open();
        QVERIFY(hl->isVisible());
        QCOMPARE(hl->windowTitle(), QStringLiteral("Log Book"));
        QCOMPARE(fixture::fieldsOf(path_).size(), 4);
        QCOMPARE(combo()->count(), 0);
        QCOMPARE(combo()->currentIndex(), -1);
        QCOMPARE(boxes(), (QStringList {"", "", ""}));
        QCOMPARE(box("Text1")->text(), QStringLiteral("DL1ABC"));
        QCOMPARE(env_->host().calls, QStringList());
        QVERIFY(QFile::exists(QStringLiteral(":/logbook/floppy.png")));
        QVERIFY(QFile::exists(QStringLiteral(":/logbook/floppy16.png")));
        QVERIFY(!(hl->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void closingAndReopeningLoadsAFreshCentredWindow()
    {
        control<QLineEdit>(Form1(), "Text1")->setText(QStringLiteral("DL1ABC"));
        LogBookWindow *hl = open();
        hl->move(0, 0);
        typeInto("Text1", QStringLiteral("K1ABC"));
        click("cmdNew");
        hl->close();
        QVERIFY(!Forms::instance().isLoaded(LogBookWindow::Name));

        hl = open();
        QCOMPARE(itemsOf(combo()), QStringList {"K1ABC"});
        QCOMPARE(box("Text1")->text(), QStringLiteral("DL1ABC"));
        const QRect screen = hl->screen()->geometry();
        QVERIFY(qAbs(hl->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(hl->frameGeometry().center().y() - screen.center().y()) <= 1);
    }

    void anOpenLogBookKeepsItsOwnCallSign()
    {
        control<QLineEdit>(Form1(), "Text1")->setText(QStringLiteral("DL1ABC"));
        LogBookWindow *hl = open();
        typeInto("Text1", QStringLiteral("K1ABC"));
        control<QLineEdit>(Form1(), "Text1")->setText(QStringLiteral("W1AW"));
        QCOMPARE(open(), hl);
        QCOMPARE(box("Text1")->text(), QStringLiteral("K1ABC"));
    }

    void layoutFollowsTheDesign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twipsGeometry");
        QTest::newRow("Frame1") << "Frame1"
                                << "HL" << QRect(60, -30, 3915, 1785);
        QTest::newRow("Label1") << "Label1"
                                << "Frame1" << QRect(225, 285, 795, 195);
        QTest::newRow("cboName") << "cboName"
                                 << "Frame1" << QRect(1020, 240, 2775, 315);
        QTest::newRow("txtIcNo") << "txtIcNo"
                                 << "Frame1" << QRect(1005, 615, 2775, 285);
        QTest::newRow("txtAddress") << "txtAddress"
                                    << "Frame1" << QRect(1005, 990, 2775, 285);
        QTest::newRow("Label4") << "Label4"
                                << "Frame1" << QRect(45, 1380, 975, 195);
        QTest::newRow("txtTel") << "txtTel"
                                << "Frame1" << QRect(1005, 1350, 2775, 285);
        QTest::newRow("Frame2") << "Frame2"
                                << "HL" << QRect(4005, -30, 1110, 1785);
        QTest::newRow("Text1") << "Text1"
                               << "Frame2" << QRect(75, 300, 930, 240);
        QTest::newRow("Shape3") << "Shape3"
                                << "Frame2" << QRect(75, 975, 930, 360);
        QTest::newRow("cmdNew") << "cmdNew"
                                << "Frame2" << QRect(120, 630, 855, 285);
        QTest::newRow("cmdDelete") << "cmdDelete"
                                   << "Frame2" << QRect(120, 1020, 855, 285);
        QTest::newRow("cmdSave") << "cmdSave"
                                 << "Frame2" << QRect(120, 1410, 855, 285);
    }
    void layoutFollowsTheDesign()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, twipsGeometry);
        LogBookWindow *hl = open();
        QCOMPARE(hl->size(), QSize(twips(5175), twips(1815)));
        auto *widget = hl->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(),
            twipsRect(twipsGeometry.x(), twipsGeometry.y(), twipsGeometry.width(), twipsGeometry.height()));
    }

    void tabVisitsTheAddBoxThenAddSaveAndDeleteLast()
    {
        LogBookWindow *hl = open();
        QStringList visited;
        QWidget *widget = control<QComboBox>(hl, "cboName");
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                visited << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != control<QComboBox>(hl, "cboName"));
        // Reading order: the add box above Add and Save; Delete, which loses a station, last.
        QCOMPARE(visited,
            (QStringList {
                "cboName", "txtIcNo", "txtAddress", "txtTel", "Text1", "cmdNew", "cmdSave", "cmdDelete"}));
    }

    void listsCallSignsSortedIgnoringCaseAndShowsTheFirst()
    {
        QVERIFY(fixture::writeStore(
            path_, {W1aw, {"k1abc", "Cy", "-", "3.5"}, K1abc, {"dl1abc", "-", "-", "-"}, W1aw}));
        open();
        QCOMPARE(itemsOf(combo()),
            (QStringList {"dl1abc", "K1ABC", "k1abc", "W1AW (no details)", "W1AW (no details)"}));
        QCOMPARE(combo()->currentIndex(), 0);
        QCOMPARE(boxes(), (QStringList {"", "", ""}));
        choose(2);
        QCOMPARE(boxes(), (QStringList {"Cy", "", "3.5"}));
    }

    void equalCallSignsEachShowTheirOwnRecord()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, K1abcAgain, {"K1ABC", "Cy", "-", "-"}}));
        open();
        // Each shows what tells it apart: location and frequency, or else the name.
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC (Boston, 14.205)", "K1ABC (Maine, 7.040)", "K1ABC (Cy)"}));
        QCOMPARE(boxes(), K1abc.mid(1));
        choose(1);
        QCOMPARE(boxes(), K1abcAgain.mid(1));
        choose(0);
        QCOMPARE(boxes(), K1abc.mid(1));
    }

    // Two stations with one call sign: what is done to the second never reaches the first.
    void savingTheSecondOfTwoEqualCallSignsLeavesTheFirst()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, K1abcAgain}));
        open();
        choose(1);
        typeInto("txtIcNo", QStringLiteral("Bea"));
        typeInto("txtAddress", QStringLiteral("Ohio"));
        click("cmdSave");
        QCOMPARE(fixture::readStore(path_), (QList<Record> {K1abc, {"K1ABC", "Bea", "Ohio", "7.040"}}));
        QVERIFY(env_->host().calls.isEmpty());
        // The list tells the saved station apart by its new location.
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC (Boston, 14.205)", "K1ABC (Ohio, 7.040)"}));
    }

    void deletingTheSecondOfTwoEqualCallSignsKeepsTheFirst()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, K1abcAgain}));
        open();
        choose(1);
        QCOMPARE(boxes(), K1abcAgain.mid(1));
        env_->host().operatorSays = true;
        click("cmdDelete");
        QCOMPARE(env_->host().questions, QStringList {"Delete the station K1ABC (Maine, 7.040)?"});
        QCOMPARE(fixture::readStore(path_), QList<Record> {K1abc});
        QCOMPARE(itemsOf(combo()), QStringList {"K1ABC"});
        QCOMPARE(boxes(), K1abc.mid(1));
    }

    void selectingACallSignWithoutRecordKeepsTheBoxes()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        open();
        // Another program takes W1AW out behind the window's back.
        QVERIFY(fixture::writeBytes(path_, {}) && QFile::remove(path_));
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        env_->host().saveAnswer = HostServices::SaveAnswer::Discard;
        box("txtIcNo")->setText(QStringLiteral("-"));
        choose(1);
        QCOMPARE(boxes(), (QStringList {"", "Boston", "14.205"}));
    }

    void addingIgnoresAnEmptyAddBox()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        open();
        box("Text1")->clear();
        click("cmdNew");
        QCOMPARE(combo()->count(), 1);
        QCOMPARE(fixture::readStore(path_), QList<Record> {K1abc});
    }

    void addedStationIsSelectedWithEmptyBoxesAndCanBeSaved()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        open();
        typeInto("Text1", QStringLiteral("aa1b"));
        click("cmdNew");
        QCOMPARE(itemsOf(combo()), (QStringList {"aa1b", "K1ABC", "W1AW"}));
        QCOMPARE(combo()->currentText(), QStringLiteral("aa1b"));
        QCOMPARE(boxes(), (QStringList {"", "", ""}));
        QCOMPARE(box("Text1")->text(), QStringLiteral("aa1b"));
        QCOMPARE(fixture::readStore(path_).last(), (Record {"aa1b", "-", "-", "-"}));

        typeInto("txtIcNo", QStringLiteral("Pat"));
        typeInto("txtTel", QStringLiteral("-"));
        click("cmdSave");
        QCOMPARE(fixture::readStore(path_).last(), (Record {"aa1b", "Pat", "-", "-"}));
        QCOMPARE(boxes(), (QStringList {"Pat", "", ""}));
        QCOMPARE(itemsOf(combo()).size(), 3);
    }

    void addingAStoredCallSignAgainGivesItItsOwnRecord()
    {
        const Record w1awDetails {"W1AW", "Hiram", "Newington", "14.047"};
        QVERIFY(fixture::writeStore(path_, {w1awDetails, K1abc}));
        open();
        typeInto("Text1", QStringLiteral("W1AW"));
        click("cmdNew");
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC", "W1AW (Newington, 14.047)", "W1AW (no details)"}));
        QCOMPARE(combo()->currentIndex(), 2);
        QCOMPARE(boxes(), (QStringList {"", "", ""}));

        // Saving the new station writes the new record; the stored one keeps its details.
        typeInto("txtIcNo", QStringLiteral("Second"));
        click("cmdSave");
        const Record second {"W1AW", "Second", "-", "-"};
        QCOMPARE(fixture::readStore(path_), (QList<Record> {w1awDetails, K1abc, second}));
        QVERIFY(env_->host().calls.isEmpty());

        // Each item shows, saves and deletes its own record.
        choose(1);
        QCOMPARE(boxes(), w1awDetails.mid(1));
        choose(2);
        QCOMPARE(boxes(), (QStringList {"Second", "", ""}));
        typeInto("txtAddress", QStringLiteral("Hartford"));
        click("cmdSave");
        QCOMPARE(fixture::readStore(path_),
            (QList<Record> {w1awDetails, K1abc, {"W1AW", "Second", "Hartford", "-"}}));
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC", "W1AW (Newington, 14.047)", "W1AW (Hartford)"}));
        choose(1);
        env_->host().operatorSays = true;
        click("cmdDelete");
        QCOMPARE(fixture::readStore(path_), (QList<Record> {K1abc, {"W1AW", "Second", "Hartford", "-"}}));
        // The one left with its call sign is shown as the call sign alone.
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC", "W1AW"}));
        choose(1);
        QCOMPARE(boxes(), (QStringList {"Second", "Hartford", ""}));
    }

    void aSaveNeverUndoesAnotherCopysChangeUnseen()
    {
        QVERIFY(fixture::writeStore(path_, {{"AA1A", "-", "Paris", "-"}, W1aw}));
        open();
        QCOMPARE(boxes(), (QStringList {"", "Paris", ""}));

        // Another copy of the program, on the same file, saves a name and a frequency for AA1A.
        ContactsStore otherCopy(path_);
        const StationRecord aa1a = otherCopy.records().at(0);
        QCOMPARE(otherCopy.save(aa1a, {"-", "Paris", "-"}, {"Alice", "Paris", "14.2"}), SaveOutcome::Saved);

        // This window still shows the old boxes; a location typed here is not saved over that change,
        // and the operator is told what changed and keeps what was typed.
        typeInto("txtAddress", QStringLiteral("Boston"));
        click("cmdSave");
        QCOMPARE(fixture::readStore(path_), (QList<Record> {{"AA1A", "Alice", "Paris", "14.2"}, W1aw}));
        QCOMPARE(env_->host().calls.size(), 1);
        const QString message = env_->host().calls.first();
        QVERIFY2(
            message.contains(QStringLiteral("AA1A was changed by another program")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("Nothing has been saved")));
        QVERIFY2(message.contains(QStringLiteral("Name: was empty, is now \"Alice\"")), qPrintable(message));
        QVERIFY2(
            message.contains(QStringLiteral("Frequency: was empty, is now \"14.2\"")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Location:")), qPrintable(message));
        QCOMPARE(boxes(), (QStringList {"", "Boston", ""}));

        // Having seen the message, the operator saves again: what the boxes hold goes in.
        typeInto("txtIcNo", QStringLiteral("Alice"));
        click("cmdSave");
        QCOMPARE(fixture::readStore(path_), (QList<Record> {{"AA1A", "Alice", "Boston", "-"}, W1aw}));
        QCOMPARE(env_->host().calls.size(), 1);
        QCOMPARE(boxes(), (QStringList {"Alice", "Boston", ""}));
    }

    void aStationDeletedElsewhereIsReportedAndCanBeAddedAgain()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        open();
        ContactsStore otherCopy(path_);
        QVERIFY(otherCopy.remove(otherCopy.records().at(0)));
        typeInto("txtTel", QStringLiteral("7.1"));
        click("cmdSave");
        QCOMPARE(fixture::readStore(path_), QList<Record> {W1aw});
        QCOMPARE(env_->host().calls.size(), 1);
        const QString message = env_->host().calls.first();
        QVERIFY2(message.contains(QStringLiteral("K1ABC has been deleted by another program")),
            qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("changed")), qPrintable(message));
        QCOMPARE(itemsOf(combo()), QStringList {"W1AW"});
        QCOMPARE(combo()->currentIndex(), -1);
        QCOMPARE(boxes(), (QStringList {"Ann", "Boston", "7.1"}));
        QCOMPARE(box("Text1")->text(), QStringLiteral("K1ABC"));

        // Add stores the station again with what the boxes hold.
        click("cmdNew");
        QCOMPARE(fixture::readStore(path_), (QList<Record> {W1aw, {"K1ABC", "Ann", "Boston", "7.1"}}));
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC", "W1AW"}));
        QCOMPARE(combo()->currentIndex(), 0);
        QCOMPARE(boxes(), (QStringList {"Ann", "Boston", "7.1"}));
        QCOMPARE(env_->host().calls.size(), 1);

        // It is an ordinary station again: a later Add of a new call sign starts with empty boxes.
        typeInto("Text1", QStringLiteral("N0NEW"));
        click("cmdNew");
        QCOMPARE(boxes(), (QStringList {"", "", ""}));
        QCOMPARE(fixture::readStore(path_).last(), (Record {"N0NEW", "-", "-", "-"}));
    }

    void saveAndDeleteWithNothingSelectedTouchNothing()
    {
        QVERIFY(fixture::writeStore(path_, {}));
        const QByteArray before = fixture::bytesOf(path_);
        open();
        typeInto("txtIcNo", QStringLiteral("Ann"));
        click("cmdSave");
        click("cmdDelete");
        QCOMPARE(fixture::bytesOf(path_), before);
        QCOMPARE(combo()->count(), 0);
        QCOMPARE(boxes(), (QStringList {"Ann", "", ""}));
    }

    void deletingTheOnlyStationLeavesItsTextsShown()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        open();
        env_->host().operatorSays = true;
        click("cmdDelete");
        QCOMPARE(fixture::readStore(path_), QList<Record> {});
        QCOMPARE(combo()->count(), 0);
        QCOMPARE(combo()->currentIndex(), -1);
        QCOMPARE(boxes(), K1abc.mid(1));
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes deletes") << true;
        QTest::newRow("no keeps the station") << false;
    }
    void deletingAsksFirst()
    {
        QFETCH(bool, yes);
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        open();
        env_->host().operatorSays = yes;
        click("cmdDelete");
        QCOMPARE(env_->host().questions, QStringList {"Delete the station K1ABC?"});
        QCOMPARE(fixture::readStore(path_), yes ? (QList<Record> {W1aw}) : (QList<Record> {K1abc, W1aw}));
        QCOMPARE(itemsOf(combo()), yes ? QStringList {"W1AW"} : (QStringList {"K1ABC", "W1AW"}));
        QCOMPARE(boxes(), yes ? (QStringList {"", "", ""}) : K1abc.mid(1));
    }

    void editsAreSavedDiscardedOrKeptAsTheOperatorSays_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        const auto save = int(HostServices::SaveAnswer::Save);
        const auto discard = int(HostServices::SaveAnswer::Discard);
        const auto cancel = int(HostServices::SaveAnswer::Cancel);
        for (const char *trigger : {"choose", "escape", "close", "add"}) {
            QTest::addRow("%s, save", trigger) << trigger << "Anna" << save;
            QTest::addRow("%s, discard", trigger) << trigger << "Anna" << discard;
            QTest::addRow("%s, cancel", trigger) << trigger << "Anna" << cancel;
            // Text typed back to what is stored is no change: nothing is asked.
            QTest::addRow("%s, unchanged", trigger) << trigger << "Ann" << cancel;
        }
    }
    void editsAreSavedDiscardedOrKeptAsTheOperatorSays()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        LogBookWindow *hl = open();
        typeInto("txtIcNo", typed);
        typeInto("Text1", QStringLiteral("N0NEW"));
        env_->host().saveAnswer = HostServices::SaveAnswer(answer);
        if (trigger == "choose") {
            combo()->setFocus();
            QTest::keyClick(combo(), Qt::Key_Down);
        } else if (trigger == "escape") {
            QTest::keyClick(box("txtIcNo"), Qt::Key_Escape);
        } else if (trigger == "close") {
            hl->close();
        } else {
            click("cmdNew");
        }
        const bool changed = typed != K1abc.at(1);
        const bool saved = changed && answer == int(HostServices::SaveAnswer::Save);
        const bool goesOn = !changed || answer != int(HostServices::SaveAnswer::Cancel);
        QCOMPARE(env_->host().questions,
            changed ? QStringList {"Save the changes to K1ABC?"} : QStringList {});
        QList<Record> stored {{"K1ABC", saved ? "Anna" : "Ann", "Boston", "14.205"}, W1aw};
        if (trigger == "add" && goesOn)
            stored << Record {"N0NEW", "-", "-", "-"};
        QCOMPARE(fixture::readStore(path_), stored);
        const bool closing = trigger == "escape" || trigger == "close";
        QCOMPARE(Forms::instance().isLoaded(LogBookWindow::Name), !(closing && goesOn));
        if (closing && goesOn)
            return;
        if (!goesOn) {
            QCOMPARE(combo()->currentText(), QStringLiteral("K1ABC"));
            QCOMPARE(boxes(), (QStringList {typed, "Boston", "14.205"}));
        } else {
            QCOMPARE(combo()->currentText(), trigger == "add" ? QStringLiteral("N0NEW") : QStringLiteral("W1AW"));
            QCOMPARE(boxes(), (QStringList {"", "", ""}));
        }
    }

    // The questions as the desktop asks them: in a box of the Log Book's own, told to a screen
    // reader, the safe answer by Enter and Escape, all from the keyboard.
    void questionsComeInTheWindowWithTheSafeAnswerFirst()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        LogBookWindow *hl = open();
        setHost(std::make_unique<QtHostServices>());
        QSignalSpy told(&accessibility::Announcements::instance(), &accessibility::Announcements::told);
        QPushButton *deleteButton = hl->findChild<QPushButton *>(QStringLiteral("cmdDelete"));

        deleteButton->setFocus();
        QTest::keyClick(deleteButton, Qt::Key_Return);
        QMessageBox *question = openQuestion(hl);
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Delete the station K1ABC?"));
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.last().at(1).toString(), QStringLiteral("Delete the station K1ABC?"));
        QTest::keyClick(question, Qt::Key_Return);
        QTRY_VERIFY(!openQuestion(hl));
        QCOMPARE(fixture::readStore(path_), (QList<Record> {K1abc, W1aw}));

        QTest::keyClick(deleteButton, Qt::Key_Space);
        question = openQuestion(hl);
        QVERIFY(question);
        QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
        QTRY_COMPARE(fixture::readStore(path_), QList<Record> {W1aw});

        typeInto("txtTel", QStringLiteral("14.047"));
        QTest::keyClick(box("txtTel"), Qt::Key_Escape);
        question = openQuestion(hl);
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Save the changes to W1AW?"));
        QCOMPARE(told.last().at(1).toString(), QStringLiteral("Save the changes to W1AW?"));
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::Save));
        QTest::keyClick(question, Qt::Key_Escape);
        QTRY_VERIFY(!openQuestion(hl));
        QVERIFY(Forms::instance().isLoaded(LogBookWindow::Name));
        QCOMPARE(boxes(), (QStringList {"", "", "14.047"}));

        hl->close();
        question = openQuestion(hl);
        QVERIFY(question);
        QTest::keyClick(question, Qt::Key_Return);
        QTRY_VERIFY(!Forms::instance().isLoaded(LogBookWindow::Name));
        QCOMPARE(fixture::readStore(path_), (QList<Record> {{"W1AW", "-", "-", "14.047"}}));
    }

    void enterInTheAddBoxAdds()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        open();
        typeInto("Text1", QStringLiteral("N0NEW"));
        QTest::keyClick(box("Text1"), Qt::Key_Return);
        QCOMPARE(fixture::readStore(path_), (QList<Record> {K1abc, {"N0NEW", "-", "-", "-"}}));
        QCOMPARE(combo()->currentText(), QStringLiteral("N0NEW"));
    }

    void eachCaptionLabelsItsBoxAndKeepsClearOfIt_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("box");
        QTest::newRow("name") << "Label2" << "txtIcNo";
        QTest::newRow("location") << "Label3" << "txtAddress";
        QTest::newRow("frequency") << "Label4" << "txtTel";
        QTest::newRow("new call sign") << "Label5" << "Text1";
    }
    void eachCaptionLabelsItsBoxAndKeepsClearOfIt()
    {
        QFETCH(QString, label);
        QFETCH(QString, box);
        LogBookWindow *hl = open();
        auto *caption = hl->findChild<QLabel *>(label);
        auto *field = hl->findChild<QLineEdit *>(box);
        QCOMPARE(caption->buddy(), field);
        if (!(caption->alignment() & Qt::AlignRight))
            return; // short text from the left edge, well clear of the box
        // Text set against the right edge ends before its box begins.
        const int textEnd = caption->x() + caption->contentsRect().right();
        QVERIFY2(textEnd < field->x(),
            qPrintable(QStringLiteral("text ends at %1, box starts at %2").arg(textEnd).arg(field->x())));
    }

    void theFileIsInTheDescriptionNotTheName()
    {
        LogBookWindow *hl = open();
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(hl);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Log Book"));
        QVERIFY2(window->text(QAccessible::Description).contains(QDir::toNativeSeparators(path_)),
            qPrintable(window->text(QAccessible::Description)));
    }

    void clickIntoTheAddBoxEmptiesIt()
    {
        control<QLineEdit>(Form1(), "Text1")->setText(QStringLiteral("DL1ABC"));
        open();
        QTest::mouseClick(box("Text1"), Qt::LeftButton);
        QCOMPARE(box("Text1")->text(), QString());
    }

    void refusesTooLongTextsAndKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::newRow("call sign") << "Text1"
                                   << "cmdNew"
                                   << "Call Sign";
        QTest::newRow("name") << "txtIcNo"
                              << "cmdSave"
                              << "Name";
        QTest::newRow("location") << "txtAddress"
                                  << "cmdSave"
                                  << "Location";
        QTest::newRow("frequency") << "txtTel"
                                   << "cmdSave"
                                   << "Frequency";
    }
    void refusesTooLongTextsAndKeepsWhatWasTyped()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, button);
        QFETCH(QString, label);
        QVERIFY(fixture::writeStore(path_, {K1abc}));
        const QByteArray before = fixture::bytesOf(path_);
        open();
        const QString tooLong(101, QLatin1Char('x'));
        box(boxName)->setText(tooLong);
        const QStringList shown = boxes();
        click(button);
        QCOMPARE(fixture::bytesOf(path_), before);
        QCOMPARE(box(boxName)->text(), tooLong);
        QCOMPARE(boxes(), shown);
        QCOMPARE(itemsOf(combo()), QStringList {"K1ABC"});
        QCOMPARE(env_->host().calls.size(), 1);
        QVERIFY2(
            env_->host().calls.first().contains(QStringLiteral("The %1 is 101 characters long").arg(label)),
            qPrintable(env_->host().calls.first()));
    }

    void unusableStoreIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content"); // file bytes, a schema prefixed "sql:", or "folder"
        QTest::newRow("garbage") << QByteArray("not a database at all\n").repeated(100);
        QTest::newRow("older Access file") << fixture::jetHeader();
        QTest::newRow("no Contacts table") << QByteArray("sql:CREATE TABLE Other (Name TEXT)");
        QTest::newRow("field missing")
            << QByteArray("sql:CREATE TABLE Contacts (Name TEXT, ICQ TEXT, Phone TEXT)");
        QTest::newRow("folder") << QByteArray("folder");
        QTest::newRow("unreadable") << QByteArray("unreadable");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("random bytes") << randomBytes(64 * 1024);
        QTest::newRow("random bytes behind a database header")
            << QByteArray("SQLite format 3\0", 16) + randomBytes(16 * 1024);
        QTest::newRow("truncated store") << QByteArray("truncated");
    }
    void unusableStoreIsReportedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        if (content == "folder") {
            QVERIFY(QDir(env_->folder()).mkdir(QStringLiteral("contacts.mdb")));
        } else if (content == "unreadable") {
            if (geteuid() == 0)
                QSKIP("file permissions do not bind the superuser");
            QVERIFY(fixture::writeStore(path_, {K1abc}));
        } else if (content.startsWith("sql:")) {
            QVERIFY(fixture::writeStore(path_, {}, content.mid(4).constData()));
        } else if (content == "truncated") {
            QVERIFY(fixture::writeStore(path_, QList<Record>(3000, K1abc)));
            const QByteArray whole = fixture::bytesOf(path_);
            QVERIFY(fixture::writeBytes(path_, whole.left(whole.size() / 2)));
        } else {
            QVERIFY(fixture::writeBytes(path_, content));
        }
        const QByteArray before = fixture::bytesOf(path_);
        if (content == "unreadable")
            QVERIFY(QFile::setPermissions(path_, QFileDevice::Permissions()));

        control<QLineEdit>(Form1(), "Text1")->setText(QStringLiteral("K1ABC"));
        LogBookWindow *hl = open();
        QVERIFY(hl->isVisible());
        QCOMPARE(combo()->count(), 0);
        QCOMPARE(box("Text1")->text(), QStringLiteral("K1ABC"));
        QCOMPARE(env_->host().calls.size(), 1);
        QVERIFY2(env_->host().calls.first().startsWith(
                     QStringLiteral("message Error|The log book file \"") + path_),
            qPrintable(env_->host().calls.first()));

        // The window stays usable; each attempt to write is refused the same way.
        click("cmdNew");
        click("cmdSave");
        QCOMPARE(env_->host().calls.size(), 3);
        QCOMPARE(combo()->count(), 0);
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(fixture::bytesOf(path_), before);
        QCOMPARE(QDir(env_->folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("contacts.mdb")});
    }

    void aStoreMarkedReadOnlyIsShownButNeverWritten()
    {
        QVERIFY(fixture::writeStore(path_, {K1abc, W1aw}));
        const QByteArray before = fixture::bytesOf(path_);
        QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

        open();
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC", "W1AW"}));
        QCOMPARE(boxes(), K1abc.mid(1));
        QVERIFY(env_->host().calls.isEmpty());

        box("Text1")->setText(QStringLiteral("N0NEW"));
        click("cmdNew");
        typeInto("txtTel", QStringLiteral("7.1"));
        click("cmdSave");
        env_->host().operatorSays = true;
        click("cmdDelete");
        QCOMPARE(env_->host().calls.size(), 4);
        QCOMPARE(env_->host().calls.takeAt(2), QStringLiteral("ask"));
        for (const QString &call : std::as_const(env_->host().calls))
            QVERIFY2(call.startsWith(QStringLiteral("message Error|"))
                    && call.contains(QStringLiteral("read-only")),
                qPrintable(call));
        QCOMPARE(itemsOf(combo()), (QStringList {"K1ABC", "W1AW"}));
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(fixture::bytesOf(path_), before);
    }

    void aFolderWhereTheStoreCannotBeMadeIsReported_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("the program's folder is read-only") << true;
        QTest::newRow("the program's folder is missing") << false;
    }

    void aFolderWhereTheStoreCannotBeMadeIsReported()
    {
        QFETCH(bool, readOnly);
        // The log book can go neither beside the program nor to the user's data folder, where a file
        // stands in the folder's place.
        ScratchUserData userData;
        QVERIFY(QDir().mkpath(QFileInfo(userData.path()).path()));
        QVERIFY(fixture::writeBytes(userData.path(), "not a folder"));
        QString folder = env_->folder();
        if (readOnly) {
            if (geteuid() == 0)
                QSKIP("file permissions do not bind the superuser; the suite's run as an ordinary user "
                      "makes this case, the missing folder makes the same refusal here");
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            folder = QDir(folder).filePath(QStringLiteral("missing"));
        }
        auto recording = std::make_unique<RecordingHostServices>(folder);
        RecordingHostServices &host = *recording;
        setHost(std::move(recording));
        LogBookWindow *hl = open();
        QFile::setPermissions(
            env_->folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(hl->isVisible());
        QVERIFY(!QFile::exists(path_));
        QCOMPARE(host.calls.size(), 1);
        QVERIFY2(host.calls.first().contains(QStringLiteral("cannot be created"))
                && host.calls.first().contains(QDir::toNativeSeparators(userData.path())),
            qPrintable(host.calls.first()));
    }

private:
    static QByteArray randomBytes(int size)
    {
        QRandomGenerator generator(20261212);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = static_cast<char>(generator.bounded(256));
        return bytes;
    }
    // The question box open over the window, if any.
    static QMessageBox *openQuestion(QWidget *window)
    {
        QMessageBox *box = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QMessageBox *candidate : window->findChildren<QMessageBox *>())
                if (candidate->isVisible())
                    box = candidate;
            return box != nullptr;
        }, 200);
        return box;
    }
    // Opens the log book as the operator does, with the main window's Log Book button.
    LogBookWindow *open()
    {
        QTest::mouseClick(Form1()->findChild<QPushButton *>(QStringLiteral("Command11")), Qt::LeftButton);
        return qobject_cast<LogBookWindow *>(Forms::instance().existing(LogBookWindow::Name));
    }
    LogBookWindow *window() const { return Forms::instance().get<LogBookWindow>(LogBookWindow::Name); }
    QComboBox *combo() const { return window()->findChild<QComboBox *>(QStringLiteral("cboName")); }
    QLineEdit *box(const QString &name) const { return window()->findChild<QLineEdit *>(name); }
    QStringList boxes() const
    {
        return {box(QStringLiteral("txtIcNo"))->text(), box(QStringLiteral("txtAddress"))->text(),
            box(QStringLiteral("txtTel"))->text()};
    }
    void click(const QString &button) const
    {
        QTest::mouseClick(window()->findChild<QPushButton *>(button), Qt::LeftButton);
    }
    void typeInto(const QString &name, const QString &text) const
    {
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }
    // Picks an item with the keyboard, as the operator would.
    void choose(int index) const
    {
        QComboBox *list = combo();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), index);
    }

    std::unique_ptr<TestEnvironment> env_;
    QString path_;
};

QTEST_MAIN(LogBookWindowTest)
#include "logbookwindowtest.moc"
