#include "forms.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

// A window that writes its reactions into a shared journal.
class JournalForm : public FormWindow
{
public:
    JournalForm(const QString &name, QStringList &journal, bool failsToUnload = false)
        : FormWindow(name)
        , journal_(journal)
        , failsToUnload_(failsToUnload)
    {
    }
    void Form_Load() override { journal_ << QStringLiteral("load ") + formName(); }
    void Form_QueryUnload() override
    {
        journal_ << QStringLiteral("unload ") + formName();
        if (failsToUnload_)
            throw std::runtime_error("close reaction failed");
    }

private:
    QStringList &journal_;
    bool failsToUnload_;
};

// The main window's close reaction: unload everything, itself included, from inside its own request.
class HubForm : public JournalForm
{
public:
    using JournalForm::JournalForm;
    void Form_QueryUnload() override
    {
        JournalForm::Form_QueryUnload();
        Forms::instance().CloseAll();
    }
};

} // namespace

class FormsTest : public QObject
{
    Q_OBJECT

private:
    QStringList journal;

    void define(const QString &name, bool failsToUnload = false)
    {
        Forms::instance().define(
            name, [this, name, failsToUnload] { return new JournalForm(name, journal, failsToUnload); });
    }

private slots:
    void init() { journal.clear(); }

    void firstReferenceCreatesOneInstance()
    {
        TestEnvironment env;
        define(QStringLiteral("Form2"));
        FormWindow *first = Forms::instance().get(QStringLiteral("Form2"));
        QVERIFY(first);
        QCOMPARE(Forms::instance().get(QStringLiteral("Form2")), first);
        QVERIFY(!Forms::instance().isLoaded(QStringLiteral("Form2")));
        QVERIFY(journal.isEmpty());
    }

    void loadingRunsTheLoadReactionOnce()
    {
        TestEnvironment env;
        define(QStringLiteral("Form2"));
        FormWindow *form = Forms::instance().Load(QStringLiteral("Form2"));
        QCOMPARE(Forms::instance().Load(QStringLiteral("Form2")), form);
        QCOMPARE(journal, QStringList {QStringLiteral("load Form2")});
        QCOMPARE(Forms::instance().loaded(), QList<FormWindow *> {form});
    }

    void unloadingDiscardsTheInstance()
    {
        TestEnvironment env;
        define(QStringLiteral("Form2"));
        QPointer<FormWindow> first = Forms::instance().Load(QStringLiteral("Form2"));
        first->Unload();
        QVERIFY(!Forms::instance().isLoaded(QStringLiteral("Form2")));
        QVERIFY(!Forms::instance().existing(QStringLiteral("Form2")));
        QTRY_VERIFY(first.isNull());
        FormWindow *second = Forms::instance().Load(QStringLiteral("Form2"));
        QVERIFY(second);
        QCOMPARE(journal,
            (QStringList {
                QStringLiteral("load Form2"), QStringLiteral("unload Form2"), QStringLiteral("load Form2")}));
    }

    void closeBoxRunsTheCloseReactionAndUnloads()
    {
        TestEnvironment env;
        define(QStringLiteral("Form4"));
        FormWindow *form = Forms::instance().Load(QStringLiteral("Form4"));
        form->show();
        form->close();
        QCOMPARE(journal.last(), QStringLiteral("unload Form4"));
        QVERIFY(!Forms::instance().isLoaded(QStringLiteral("Form4")));
    }

    void closeAllUnloadsNewestFirstPastAFailure()
    {
        TestEnvironment env;
        Forms::instance().define(
            QStringLiteral("Form1"), [this] { return new HubForm(QStringLiteral("Form1"), journal); });
        define(QStringLiteral("Form2"));
        define(QStringLiteral("HL"), true);
        define(QStringLiteral("Form3"));
        define(QStringLiteral("Form4"));
        QSignalSpy ended(&Forms::instance(), &Forms::allUnloaded);
        for (const char *name : {"Form1", "Form2", "HL", "Form3", "Form4"})
            Forms::instance().Load(QString::fromLatin1(name));
        journal.clear();

        Forms::instance().existing(QStringLiteral("Form1"))->close();

        QCOMPARE(journal,
            (QStringList {QStringLiteral("unload Form1"), QStringLiteral("unload Form4"),
                QStringLiteral("unload Form3"), QStringLiteral("unload HL"),
                QStringLiteral("unload Form2")}));
        QVERIFY(Forms::instance().loaded().isEmpty());
        QCOMPARE(ended.count(), 1);
    }
};

QTEST_MAIN(FormsTest)
#include "formstest.moc"
