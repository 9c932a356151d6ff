/*
 * Drives a LocatronWindow through Qt Test by typing into its home and target fields with simulated
 * key presses, then reads back the labels, accessible descriptions, announcements, stored settings
 * and map pixels the window produces. Each test gets a freshly built and shown window from init,
 * and cleanup deletes it. initTestCase points user-scope native settings at a temporary folder,
 * and init clears the settings under the names the window is read with, so a home kept by one test
 * cannot reach the next. Widgets are reached through control with their object names.
 */
#include "accessibility.h"
#include "geodesics.h"
#include "locatron_window.h"
#include "place_texts.h"
#include "window_controls.h"
#include "world_map_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Locatron's window: results follow the typing, errors say what and where, home is remembered,
// and the map shows both places and the path.
class LocatronWindowTest : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run and is the folder QSettings writes to, so remembered homes land
    // here.
    QTemporaryDir settingsFolder_;
    // Replaced in init for every test, and once more inside homeIsRemembered to check that a new
    // window reads what the old one stored.
    std::unique_ptr<LocatronWindow> window_;

    // Clearing first makes the field hold exactly the given text. keyClicks sends one key event
    // per character, so the window sees every prefix as a user would. homeIsRemembered relies on
    // this: "jo65ha" passes through "jo" and "jo65" on the way.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Expected paths are computed from the same parsed centres the window should use, instead of
    // being copied as literals.
    static GeoPoint centreOf(const QString &locator) { return parseLocator(locator).value->centre; }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsFolder_.isValid());
        // Must run before any QSettings object exists, and therefore before init builds the first
        // window.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder_.path());
    }
    void init()
    {
        // The organisation and application names match the ones homeIsRemembered reads, so this
        // wipes whatever an earlier test stored.
        QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron")).clear();
        window_ = std::make_unique<LocatronWindow>();
        // Shown so that key events, focus, activation and label geometry behave as they do on
        // screen.
        window_->show();
    }
    void cleanup() { window_.reset(); }

    void windowHasItsTitleAndTheProgramIcon()
    {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Locatron"));
        const QList<QSize> sizes = window_->windowIcon().availableSizes();
        // Both sizes must be present.
        QVERIFY(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16)));
    }

    void resultsFollowTheTyping()
    {
        // A valid home is typed first, so any error shown can only come from the target.
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("FN31pr"));
        type(control<QLineEdit>(window_.get(), "targetEdit"), QStringLiteral("JO65h"));
        // "JO65h" has five characters, which is not a locator length, and no path text is shown
        // for it.
        QVERIFY(control<QLabel>(window_.get(), "targetInfoLabel")
                    ->text()
                    .contains(QStringLiteral("2, 4, 6 or 8 characters, not 5")));
        QVERIFY(control<QLabel>(window_.get(), "shortPathLabel")->text().isEmpty());

        // One extra key makes "JO65ha" without clearing the field, so the labels must update on a
        // single keystroke.
        QTest::keyClick(control<QLineEdit>(window_.get(), "targetEdit"), Qt::Key_A);
        // Comparing against shortPathText and longPathText checks the wiring; the literal checks
        // below check the figures themselves.
        const Path path = pathBetween(centreOf(QStringLiteral("FN31pr")), centreOf(QStringLiteral("JO65ha")));
        QCOMPARE(control<QLabel>(window_.get(), "shortPathLabel")->text(), shortPathText(path));
        QCOMPARE(control<QLabel>(window_.get(), "longPathLabel")->text(), longPathText(path));
        // GeodSolve's figures for these two centres: 6081.100 km at 44.575°, 33908.286 km the long way.
        QVERIFY(control<QLabel>(window_.get(), "shortPathLabel")
                    ->text()
                    .contains(QStringLiteral("6081.1 km (3778.6 mi), bearing 44.6°")));
        // The long path starts in the opposite direction: 44.575° + 180° = 224.575°, shown as
        // 224.6°. The miles come from 33908.3 / 1.609344 ≈ 21069.6.
        QVERIFY(control<QLabel>(window_.get(), "longPathLabel")
                    ->text()
                    .contains(QStringLiteral("33908.3 km (21069.6 mi), bearing 224.6°")));
        // For JO65ha the south-west corner is 55.0000° N, 12.5833° E. A subsquare spans 2.5′ of
        // latitude and 5′ of longitude, so the centre lies 0.0208° north and 0.0417° east of that
        // corner: 12.5833 + 0.0417 = 12.6250.
        QCOMPARE(control<QLabel>(window_.get(), "targetInfoLabel")->text(),
            QStringLiteral("centre 55.0208° N, 12.6250° E\nsouth-west corner 55.0000° N, 12.5833° E"));
    }

    void positionShowsItsLocators()
    {
        // 41°42′50″ = 41 + 42/60 + 50/3600 ≈ 41.7139°, and 72°43′37″ ≈ 72.7269°. The label shows
        // the six-character locator and, in brackets, the eight-character one.
        type(control<QLineEdit>(window_.get(), "targetEdit"), QStringLiteral("41°42'50\"N 72°43'37\"W"));
        QCOMPARE(control<QLabel>(window_.get(), "targetInfoLabel")->text(),
            QStringLiteral("locator FN31pr (FN31pr21)\n41.7139° N, 72.7269° W"));
    }

    // Each message gives the 1-based position of the offending character, the character itself and
    // the rule it breaks.
    void badInputSaysWhatAndWhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("field") << "FS31"
                               << "character 2 ('S'): the field letters end at R";
        QTest::newRow("subsquare") << "JO65hz"
                                   << "character 6 ('z'): the subsquare letters end at X";
        QTest::newRow("latitude")
            << "90 10"
            << "character 1 ('9'): the latitude must be from 90° S up to, not including, 90° N";
    }
    // Beyond the message, an error must also clear both path labels and leave the map with no
    // path.
    void badInputSaysWhatAndWhere()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A valid home keeps the target as the only source of error.
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("FN31pr"));
        type(control<QLineEdit>(window_.get(), "targetEdit"), text);
        QCOMPARE(control<QLabel>(window_.get(), "targetInfoLabel")->text(), message);
        QVERIFY(control<QLabel>(window_.get(), "shortPathLabel")->text().isEmpty());
        QVERIFY(control<QLabel>(window_.get(), "longPathLabel")->text().isEmpty());
        QVERIFY(control<WorldMapView>(window_.get(), "mapView")->pathPixels().isEmpty());
    }

    void oneSquareTwiceIsOnePlace()
    {
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("FN31pr"));
        // Letter case is ignored, so "fn31PR" is the same square as "FN31pr", and with no path the
        // long-path label is empty.
        type(control<QLineEdit>(window_.get(), "targetEdit"), QStringLiteral("fn31PR"));
        QCOMPARE(control<QLabel>(window_.get(), "shortPathLabel")->text(),
            QStringLiteral("Home and target are the same place"));
        QCOMPARE(control<QLabel>(window_.get(), "longPathLabel")->text(), QString());
    }

    // Each text is given with its field; Enter tells the error and puts the focus in the field that
    // holds it, or tells the result.
    void enterTellsTheErrorInItsFieldOrTheResult_data()
    {
        // focused is the object name of the widget expected to hold focus after Enter; told is the
        // announced text.
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("told");
        QTest::newRow("target in error") << "FN31pr" << "JO65hz" << "targetEdit"
                                         << "Target: character 6 ('z'): the subsquare letters end at X";
        // Both fields are wrong here and Enter is pressed in the target field, yet the home's
        // error is told and focus moves to homeEdit.
        QTest::newRow("home in error") << "FS31" << "JO65hz" << "homeEdit"
                                       << "Home: character 2 ('S'): the field letters end at R";
        // Enter joins the short-path and long-path texts into one announcement.
        QTest::newRow("result") << "FN31pr" << "JO65ha" << "targetEdit"
                                << "Short path 6081.1 km (3778.6 mi), bearing 44.6°; Long path 33908.3 km "
                                   "(21069.6 mi), bearing 224.6°";
        QTest::newRow("one place") << "FN31pr" << "FN31pr" << "targetEdit"
                                   << "Home and target are the same place";
    }
    void enterTellsTheErrorInItsFieldOrTheResult()
    {
        QFETCH(QString, home);
        QFETCH(QString, target);
        QFETCH(QString, focused);
        QFETCH(QString, told);
        auto *homeEdit = control<QLineEdit>(window_.get(), "homeEdit");
        auto *targetEdit = control<QLineEdit>(window_.get(), "targetEdit");
        type(homeEdit, home);
        type(targetEdit, target);
        // Each field's accessible description mirrors its info label, so a screen reader hears the
        // same text that is shown.
        QCOMPARE(targetEdit->accessibleDescription(), control<QLabel>(window_.get(), "targetInfoLabel")->text());
        QCOMPARE(homeEdit->accessibleDescription(), control<QLabel>(window_.get(), "homeInfoLabel")->text());
        // Made just before Enter, so only the announcement from that key press is counted; at(1)
        // is the signal's second argument, the text.
        QSignalSpy spy(&accessibility::Announcements::instance(), &accessibility::Announcements::told);
        window_->activateWindow();
        // The window must be active for setFocus to take effect and for focusWidget to report the
        // field.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        targetEdit->setFocus();
        // Enter is always pressed in the target field; the data row decides where focus must end
        // up.
        QTest::keyClick(targetEdit, Qt::Key_Return);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(1).toString(), told);
        QCOMPARE(window_->focusWidget()->objectName(), focused);
    }

    void captionsLabelTheirFieldsAndErrorsWrap()
    {
        // The buddies tie each caption to its field, so the caption's shortcut and its accessible
        // name point at that field.
        QCOMPARE(control<QLabel>(window_.get(), "homeLabel")->buddy(), control<QLineEdit>(window_.get(), "homeEdit"));
        QCOMPARE(
            control<QLabel>(window_.get(), "targetLabel")->buddy(), control<QLineEdit>(window_.get(), "targetEdit"));
        // This latitude message is the longest of the error texts checked above, which makes it
        // the one most likely to overflow.
        type(control<QLineEdit>(window_.get(), "targetEdit"), QStringLiteral("90 10"));
        auto *info = control<QLabel>(window_.get(), "targetInfoLabel");
        QVERIFY(info->wordWrap());
        // The whole text fits in the label: nothing is cut off at the window's edge.
        const QRect needed = info->fontMetrics().boundingRect(
            info->contentsRect(), Qt::TextWordWrap | int(info->alignment()), info->text());
        // On failure, prints the size the wrapped text needs next to the label's size.
        QVERIFY2(info->contentsRect().contains(needed), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                                       .arg(needed.width())
                                                                       .arg(needed.height())
                                                                       .arg(info->width())
                                                                       .arg(info->height())));
        // The label's right edge must also stay inside the window.
        QVERIFY(info->x() + info->width() <= window_->width());
    }

    void escapeCloses()
    {
        // Escape pressed inside a field is enough to hide the window.
        QTest::keyClick(control<QLineEdit>(window_.get(), "homeEdit"), Qt::Key_Escape);
        QVERIFY(!window_->isVisible());
    }

    void homeIsRemembered()
    {
        // Builds a new QSettings on each call, so it sees what the window has written up to that
        // moment.
        const auto stored = [] {
            return QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron"))
                .value(QStringLiteral("home"));
        };
        // Typed in lower case, but stored below as "JO65ha": the first pair in capitals, the
        // subsquare in small letters.
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("jo65ha"));
        QCOMPARE(stored(), QVariant()); // half-typed prefixes ("JO", "JO65") are not kept
        // Return is what commits a valid home while the window is open.
        QTest::keyClick(control<QLineEdit>(window_.get(), "homeEdit"), Qt::Key_Return);
        QCOMPARE(stored(), QVariant(QStringLiteral("JO65ha")));

        // A slip left in the field when the window closes does not replace the home kept.
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("JO65hz"));
        // Closing while the field holds an invalid locator keeps the earlier home.
        window_->close();
        QCOMPARE(stored(), QVariant(QStringLiteral("JO65ha")));

        // init does not run here, so the settings still hold "JO65ha" for the new window to load
        // when it is built.
        window_ = std::make_unique<LocatronWindow>();
        QCOMPARE(control<QLineEdit>(window_.get(), "homeEdit")->text(), QStringLiteral("JO65ha"));
        QVERIFY(control<QLabel>(window_.get(), "homeInfoLabel")
                    ->text()
                    .startsWith(QStringLiteral("centre 55.0208° N")));
        // A valid home left in the field is stored when the window closes, even without Return.
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("FN31pr"));
        window_->close();
        QCOMPARE(stored(), QVariant(QStringLiteral("FN31pr")));
    }

    void mapShowsBothPlacesAndThePath()
    {
        // The projection exists before anything is typed.
        QVERIFY(control<WorldMapView>(window_.get(), "mapView")->hasProjection());
        type(control<QLineEdit>(window_.get(), "homeEdit"), QStringLiteral("FN31pr"));
        type(control<QLineEdit>(window_.get(), "targetEdit"), QStringLiteral("PM95vr"));
        const QList<QPointF> &path = control<WorldMapView>(window_.get(), "mapView")->pathPixels();
        // More than 100 points shows the path is drawn as a curve of many small steps, not as one
        // straight line.
        QVERIFY(path.size() > 100);
        const QPointF home
            = *control<WorldMapView>(window_.get(), "mapView")->pixelOf(centreOf(QStringLiteral("FN31pr")));
        const QPointF target
            = *control<WorldMapView>(window_.get(), "mapView")->pixelOf(centreOf(QStringLiteral("PM95vr")));
        // The path starts exactly on the home pixel.
        QCOMPARE(path.first(), home);
        // The path to Japan goes west over the Pacific, so it ends on the copy of the world to the left.
        QVERIFY(std::abs(path.last().y() - target.y()) < 1e-6);
        // The end lies exactly one world width to the left of the target's pixel.
        QVERIFY(
            std::abs(path.last().x()
                - (target.x() - control<WorldMapView>(window_.get(), "mapView")->projection()->worldWidth()))
            < 1e-6);
        // x never grows from one point to the next (within 1e-9), so the drawn path runs west the
        // whole way and never jumps back across the map's edge.
        for (qsizetype i = 1; i < path.size(); ++i)
            QVERIFY(path[i].x() < path[i - 1].x() + 1e-9);

        // grab renders the view as it is now, so the colours of the home and target markers can be
        // read at their pixels.
        const QImage shown = control<WorldMapView>(window_.get(), "mapView")->grab().toImage();
        const QColor atHome = shown.pixelColor(home.toPoint());
        // The home marker is reddish and the target marker greenish; thresholds are used rather
        // than exact colours.
        QVERIFY2(atHome.red() > 200 && atHome.green() < 120, qPrintable(atHome.name()));
        const QColor atTarget = shown.pixelColor(target.toPoint());
        QVERIFY2(atTarget.green() > 180 && atTarget.red() < 120, qPrintable(atTarget.name()));
    }
};

QTEST_MAIN(LocatronWindowTest)
#include "locatronwindowtest.moc"
