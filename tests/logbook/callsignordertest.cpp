/*
 * Checks CallSignOrder under three default locales in two ways: sorted on a whole list, and
 * insertPosition used to grow a list one entry at a time, given the current size and a callback
 * that reads the entry at an index. Both results must match one order, in which case is ignored, a
 * capital form comes before its lower-case twin, duplicates stay and digits come first.
 */
#include "call_sign_order.h"

#include <QTest>

// The call-sign list's order: the list built in one go and the list grown one Add at a time agree.
class CallSignOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void sortsIgnoringCaseWithCapitalsFirst_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("English") << "en_US";
        QTest::newRow("German") << "de_DE";
    }
    void sortsIgnoringCaseWithCapitalsFirst()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        const CallSignOrder order;
        const QStringList stored {
            "W1AW", "k1abc", "K1ABC", "dl1abc", "W1AW", "9A1A", "DL1ABC", "ve3xyz", "K1AB"};
        const QStringList expected {
            "9A1A", "DL1ABC", "dl1abc", "K1AB", "K1ABC", "k1abc", "ve3xyz", "W1AW", "W1AW"};
        QCOMPARE(order.sorted(stored), expected);

        QStringList grown;
        for (const QString &callSign : stored)
            grown.insert(order.insertPosition(callSign, static_cast<int>(grown.size()),
                             [&grown](int i) { return grown.at(i); }),
                callSign);
        QCOMPARE(grown, expected);
        // Restores the C locale for whatever runs next.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(CallSignOrderTest)
#include "callsignordertest.moc"
