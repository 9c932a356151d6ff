/*
 * Checks the lookup code's address functions: the search address each engine caption builds from a
 * call sign, the engine the selector moves to next, and the fixed link, e-mail and grid-utility
 * addresses. Data rows give exact expected strings. The second search test parses each result back
 * with QUrl in strict mode to prove that typed text can never change the host, path, query or
 * fragment. Every function takes plain values, so no test needs a window and the cases run in any
 * order.
 */
#include "lookup_address.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

// The addresses the call-sign search and the links hand to the desktop.
class LookupAddressTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a caption, the typed text and the exact address expected; an empty expected
    // address is what a caption that is not recognised gives.
    void buildsTheEngineAddressForTheCallSign_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("callSign");
        QTest::addColumn<QString>("address");

        // clang-format off
        QTest::newRow("qrz") << "QRZ" << "N0CALL" << "https://www.qrz.com/detail/N0CALL";
        QTest::newRow("qrz small letters") << "QRZ" << "k5abc" << "https://www.qrz.com/detail/k5abc";
        // A slash in the call sign becomes %2F, so "W5XYZ/P" stays one path segment instead of
        // reaching a deeper page.
        QTest::newRow("qrz portable") << "QRZ" << "W5XYZ/P" << "https://www.qrz.com/detail/W5XYZ%2FP";
        QTest::newRow("hamcall") << "HamCall" << "N0CALL" << "https://hamcall.net/cgi-bin/do_hamcall?entry=N0CALL";
        QTest::newRow("hamcall small letters, prefix") << "HamCall" << "ve3/w5xyz" << "https://hamcall.net/cgi-bin/do_hamcall?entry=ve3%2Fw5xyz";
        QTest::newRow("ulsq still understood") << "ULSQ" << "N0CALL" << "http://www.wm7d.net/perl/ulsquery1.pl?callsign=N0CALL";
        // Spaces are kept, not trimmed: three spaces become three %20 escapes after the path.
        QTest::newRow("only spaces") << "QRZ" << "   " << "https://www.qrz.com/detail/%20%20%20";
        QTest::newRow("spaces inside") << "HamCall" << " K5A B" << "https://hamcall.net/cgi-bin/do_hamcall?entry=%20K5A%20B";
        // The characters that would start a query or a fragment are escaped, so "?x=1#top" stays
        // inside the path segment.
        QTest::newRow("query and fragment in a path") << "QRZ" << "W1AW?x=1#top" << "https://www.qrz.com/detail/W1AW%3Fx%3D1%23top";
        // The & and = are escaped, so the typed text cannot add a second entry key.
        QTest::newRow("second query key") << "HamCall" << "W1AW&entry=K1ABC" << "https://hamcall.net/cgi-bin/do_hamcall?entry=W1AW%26entry%3DK1ABC";
        // The percent sign itself becomes %25; without that, the "%41" already in the text would
        // be read back as an escape instead of literal characters.
        QTest::newRow("percent sign") << "QRZ" << "100%41" << "https://www.qrz.com/detail/100%2541";
        QTest::newRow("plus sign") << "HamCall" << "K5+1" << "https://hamcall.net/cgi-bin/do_hamcall?entry=K5%2B1";
        // Characters outside ASCII are written as their UTF-8 bytes, each percent-encoded.
        QTest::newRow("non-ascii") << "QRZ" << QStringLiteral("DL1\u00C4B") << "https://www.qrz.com/detail/DL1%C3%84B";
        // An empty call sign still gives the engine's page prefix, not an empty string.
        QTest::newRow("empty call sign") << "QRZ" << "" << "https://www.qrz.com/detail/";
        // Captions are matched exactly, so a lower-case spelling, an unknown name and an empty
        // caption all give an empty address.
        QTest::newRow("caption case matters") << "qrz" << "N0CALL" << "";
        QTest::newRow("unknown caption") << "Google" << "N0CALL" << "";
        QTest::newRow("empty caption") << "" << "N0CALL" << "";
        // clang-format on
    }
    void buildsTheEngineAddressForTheCallSign()
    {
        QFETCH(QString, engine);
        QFETCH(QString, callSign);
        QFETCH(QString, address);
        QCOMPARE(lookup::lookupAddress(engine, callSign), address);
    }

    // Whatever is typed, the address opens the engine's page for exactly that text: same host, same
    // path, the call sign as the one query value or the last part of the path.
    void carriesTheCallSignWithoutLettingItChangeThePage_data()
    {
        QTest::addColumn<QString>("callSign");
        // The texts hold slashes, spaces, query and fragment marks, separators, percent and plus
        // signs, markup, quotes and a backslash; each becomes its own row, named by the text
        // itself.
        for (const char *text : {"N0CALL", "w5xyz/p", "  ", " K5A B ", "W1AW?x=1#top", "W1AW&entry=K1ABC",
                 "a=b;c", "50%", "K5+1", "<script>", "\"quoted\"", "back\\slash"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void carriesTheCallSignWithoutLettingItChangeThePage()
    {
        QFETCH(QString, callSign);

        // In StrictMode any character a URL may not hold unescaped leaves the QUrl invalid, and
        // the next check catches that.
        const QUrl qrz(lookup::lookupAddress(lookup::Qrz, callSign), QUrl::StrictMode);
        QVERIFY2(qrz.isValid(), qPrintable(qrz.errorString()));
        QCOMPARE(qrz.host(), QStringLiteral("www.qrz.com"));
        // Decoding the path and comparing it with "/detail/" plus the text proves that the call
        // sign comes back unchanged.
        QCOMPARE(qrz.path(QUrl::FullyDecoded), QStringLiteral("/detail/") + callSign);
        // One segment after "/detail/", whatever slashes the call sign holds.
        QCOMPARE(qrz.path(QUrl::FullyEncoded).count(QLatin1Char('/')), 2);
        QVERIFY(!qrz.hasQuery());
        QVERIFY(!qrz.hasFragment());

        const QUrl hamCall(lookup::lookupAddress(lookup::HamCall, callSign), QUrl::StrictMode);
        QVERIFY2(hamCall.isValid(), qPrintable(hamCall.errorString()));
        QCOMPARE(hamCall.host(), QStringLiteral("hamcall.net"));
        QCOMPARE(hamCall.path(), QStringLiteral("/cgi-bin/do_hamcall"));
        QVERIFY(!hamCall.hasFragment());
        const QUrlQuery query(hamCall);
        // Exactly one query item, so a typed "&entry=K1ABC" does not split off into a second key.
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("entry"), QUrl::FullyDecoded), callSign);
    }

    // Each row gives a caption and the caption nextEngine should return; captions it does not
    // toggle come back unchanged.
    void selectorAlternatesBetweenTheTwoEngines_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("next");
        QTest::newRow("qrz") << "QRZ"
                             << "HamCall";
        QTest::newRow("hamcall") << "HamCall"
                                 << "QRZ";
        QTest::newRow("ulsq is never offered") << "ULSQ"
                                               << "ULSQ";
        QTest::newRow("unknown stays") << "qrz"
                                       << "qrz";
    }
    void selectorAlternatesBetweenTheTwoEngines()
    {
        QFETCH(QString, caption);
        QFETCH(QString, next);
        QCOMPARE(lookup::nextEngine(caption), next);
        // Applying nextEngine twice must give back the starting caption, for the two toggled
        // engines and for the captions left as they are.
        QCOMPARE(lookup::nextEngine(lookup::nextEngine(caption)), caption);
    }

    void linksAreWebPagesOfTheRightKind_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("dx spots on the hamcall host") << lookup::dxSpotsAddress() << "hamcall.net"
                                                      << "/dxspots";
        QTest::newRow("tropo forecast") << lookup::tropoForecastAddress() << "www.dxinfocentre.com"
                                        << "/tropo.html";
        QTest::newRow("classifieds home page") << lookup::classifiedsAddress() << "swap.qth.com"
                                               << "/";
        QTest::newRow("beacon project") << lookup::beaconProjectAddress() << "www.ncdxf.org"
                                        << "/beacons.html";
    }
    void linksAreWebPagesOfTheRightKind()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(QString, path);
        const QUrl url(address, QUrl::StrictMode);
        // All four links are expected over plain http, not https.
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QCOMPARE(url.host(), host);
        QCOMPARE(url.path(), path);
        QVERIFY(!url.hasQuery());
    }

    void emailAddressMakesAMailtoLink()
    {
        const QString address = lookup::emailAddress();
        // The address must hold exactly one at sign, and adding mailto: in front must give a URL
        // whose path is the whole address, so nothing in it needs escaping.
        QCOMPARE(address.count(QLatin1Char('@')), 1);
        const QUrl mailto(QStringLiteral("mailto:") + address, QUrl::StrictMode);
        QVERIFY(mailto.isValid());
        QCOMPARE(mailto.path(), address);
    }

    void gridUtilityIsAFileOfTheProgramFolder()
    {
#ifdef Q_OS_WIN
        QCOMPARE(lookup::gridUtilityFileName(), QStringLiteral("\\Locatron.exe"));
#else
        QCOMPARE(lookup::gridUtilityFileName(), QStringLiteral("\\Locatron"));
#endif
    }
};

QTEST_GUILESS_MAIN(LookupAddressTest)
#include "lookupaddresstest.moc"
