#pragma once

#include <QStringList>
#include <QTest>

// The three ways an exchange that would step the clock by more than 1000 s ends, as rows of a
// _data() table with the columns automatic, yes, ending (the log from the first line on the step)
// and calls (the recording host's). `far` is that first line, `set` the lines of a set clock and
// `setCall` the host's record of it.
inline void addLargeStepRows(const QString &far, const QStringList &set, const QString &setCall)
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QStringList>("calls");
    const QString asking = QStringLiteral("   asking the operator before setting the clock");
    const QString refused = QStringLiteral("Step refused. Clock not synchronized");
    QTest::newRow("by hand, yes") << false << true
                                  << QStringList {far, asking,
                                         QStringLiteral("   the operator said yes: the clock is set")}
            + set << QStringList {QStringLiteral("ask"), setCall};
    QTest::newRow("by hand, no") << false << false
                                 << QStringList {far, asking,
                                        QStringLiteral("   the operator said no: the clock is left as it is"),
                                        refused}
                                 << QStringList {QStringLiteral("ask")};
    // Nobody is there to say yes, whatever the recording host would answer.
    QTest::newRow("automatic") << true << true
                               << QStringList {far,
                                      QStringLiteral(
                                          "   an automatic sync never steps the clock by more than 1000 s; "
                                          "a sync by hand asks first"),
                                      refused}
                               << QStringList();
}
