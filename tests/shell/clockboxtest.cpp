/*
 * Checks ClockBox, a widget that shows time text as it changes, against a read-only, frameless,
 * centred QLineEdit styled the same way. The pixel tests compare its drawing with the line edit's,
 * and an event filter records which region is repainted when the time ticks. The accessibility
 * test reads the box through Qt's accessible interfaces as read-only editable text. It shows that
 * the text read out changes only when focus arrives or leaves, while the screen keeps ticking. The
 * last test selects and copies with keys and mouse.
 */
#include "accessibility.h"
#include "clock_box.h"
#include "control_builders.h"
#include "design_fonts.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyleHints>
#include <QTest>

namespace {

// The size and look the main window gives its time boxes.
const QSize BoxSize(189, 18);

// The box and the reference line edit get the same font, colours and size, so their images can be
// compared pixel for pixel.
void styleLikeTheWindow(QWidget *box)
{
    box->setFont(designFont(QStringLiteral("Verdana"), 9, true));
    setColours(box, colours::Black, colours::LightGrey);
    box->resize(BoxSize);
}

// The text as a read-only line edit without a frame shows it, centred.
QImage asALineEdit(const QString &text)
{
    QLineEdit edit;
    edit.setReadOnly(true);
    edit.setFrame(false);
    edit.setAlignment(Qt::AlignCenter);
    styleLikeTheWindow(&edit);
    edit.setText(text);
    // grab renders the widget off screen, so no window has to be shown for the reference image.
    return edit.grab().toImage();
}

// Where the box was drawn again.
class PaintWatcher : public QObject
{
public:
    // The union of every paint region the watched widget has received since the filter was
    // installed.
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets the paint go on to the widget; the filter only watches.
        return false;
    }
};

} // namespace

class ClockBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsItsTextAsALineEdit_data();
    void drawsItsTextAsALineEdit();
    void drawsAgainOnlyWhatChanged_data();
    void drawsAgainOnlyWhatChanged();
    void readsAsATextBox();
    void keysAndMouseSelectAndCopy();
};

void ClockBoxTest::initTestCase()
{
    registerBundledFonts();
    accessibility::install();
}

// Rows shared by the two drawing tests: same-width changes in several formats and scripts, plus
// one pair whose text grows longer.
#define TIME_PAIRS()                                                                                         \
    QTest::addColumn<QString>("before");                                                                     \
    QTest::addColumn<QString>("after");                                                                      \
    QTest::newRow("UTC, a second") << QStringLiteral("7/4/2004  05:03:09") << QStringLiteral("7/4/2004  05:03:10"); \
    QTest::newRow("local, a minute") << QStringLiteral("12/13/2026 7:40:59 PM")                               \
                                     << QStringLiteral("12/13/2026 7:41:00 PM");                             \
    QTest::newRow("German, an hour") << QStringLiteral("13.12.2026 19:59:59") << QStringLiteral("13.12.2026 20:00:00"); \
    QTest::newRow("narrow space") << QStringLiteral("7/4/2004 5:03:09\u202FAM")                               \
                                  << QStringLiteral("7/4/2004 5:03:10\u202FAM");                             \
    QTest::newRow("Arabic, laid out whole") << QStringLiteral("٤/٧/٢٠٠٤ ٥:٠٣:٠٩ ص")                          \
                                            << QStringLiteral("٤/٧/٢٠٠٤ ٥:٠٣:١٠ ص");                         \
    QTest::newRow("a longer day") << QStringLiteral("9/9/2004 9:59:59 PM") << QStringLiteral("9/10/2004 10:00:00 PM")

void ClockBoxTest::drawsItsTextAsALineEdit_data()
{
    TIME_PAIRS();
}

void ClockBoxTest::drawsItsTextAsALineEdit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    ClockBox box;
    styleLikeTheWindow(&box);
    for (const QString &text : {before, after}) {
        box.showTime(text);
        QCOMPARE(box.text(), text);
        // The images must be identical, both for the first text and after the change.
        QCOMPARE(box.grab().toImage(), asALineEdit(text));
    }
}

void ClockBoxTest::drawsAgainOnlyWhatChanged_data()
{
    TIME_PAIRS();
}

void ClockBoxTest::drawsAgainOnlyWhatChanged()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QWidget window;
    new QLineEdit(&window); // takes the focus when the window comes up
    auto *box = new ClockBox(&window);
    box->move(0, 30);
    styleLikeTheWindow(box);
    box->showTime(before);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Flushes the first paints before the watcher goes in, so it records only what the update
    // repaints.
    QApplication::processEvents();
    PaintWatcher watcher;
    box->installEventFilter(&watcher);
    box->showTime(after);
    QApplication::processEvents();
    const QRegion painted = watcher.painted;

    // Every pixel that changed was drawn again, and the screen shows what a line edit would.
    const QImage was = asALineEdit(before);
    const QImage is = asALineEdit(after);
    // Every pixel that differs between the two reference images must lie in the repainted region;
    // extra repainted pixels that did not change are allowed.
    for (int y = 0; y < is.height(); ++y)
        for (int x = 0; x < is.width(); ++x)
            if (was.pixel(x, y) != is.pixel(x, y))
                QVERIFY2(painted.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    QCOMPARE(box->grab().toImage(), is);
    // A text of the same width keeps what comes before the first change.
    const bool sameWidth = QFontMetrics(box->font()).horizontalAdvance(before)
        == QFontMetrics(box->font()).horizontalAdvance(after);
    // For same-width left-to-right text the change sits at the end. The seconds in 05:03:09 to
    // 05:03:10 lie right of the middle, so the region must start past 189 / 2 = 94 pixels.
    // Right-to-left text and rows whose width changes are exempt.
    if (sameWidth && !before.isRightToLeft())
        QVERIFY(painted.boundingRect().left() > BoxSize.width() / 2);
}

void ClockBoxTest::readsAsATextBox()
{
    QWidget window;
    auto *other = new QLineEdit(&window); // takes the focus when the window comes up
    auto *box = new ClockBox(&window);
    box->move(0, 30);
    styleLikeTheWindow(box);
    box->setAccessibleName(QStringLiteral("UTC Time"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString first = QStringLiteral("7/4/2004  05:03:09");
    box->showTime(first);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("UTC Time"));
    QCOMPARE(iface->text(QAccessible::Value), first);
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().editable);
    QVERIFY(iface->state().focusable);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, -1), first);
    QCOMPARE(text->characterCount(), first.size());
    // In "7/4/2004  05:03:09", offsets 10 and 11 hold the hour digits, after eight date characters
    // and two spaces.
    QCOMPARE(text->text(10, 12), QStringLiteral("05"));
    int start = -1, end = -1;
    QCOMPARE(text->textAtOffset(10, QAccessible::WordBoundary, &start, &end), QStringLiteral("05"));
    // Each character is where it is drawn, left to right.
    for (int offset = 0; offset < first.size(); ++offset) {
        const QRect at = text->characterRect(offset);
        // Character rectangles are in screen coordinates, so the box's rectangle is mapped to
        // global coordinates before the containment check.
        QVERIFY(box->rect().translated(box->mapToGlobal(QPoint(0, 0))).contains(at.center()));
        QCOMPARE(text->offsetAtPoint(at.center()), offset);
        if (offset > 0)
            QVERIFY(at.left() >= text->characterRect(offset - 1).left());
    }

    // Tab selects the whole text, as in a line edit; the focus brings the time up to date.
    QList<QString> readerCalls;
    // The box calls the reader for the current time when it takes the focus; counting the calls
    // shows it runs once.
    box->setReader([&] {
        readerCalls << QString();
        return QStringLiteral("7/4/2004  05:03:12");
    });
    // Tab focus asks the reader for the time and selects all 18 characters; the new text has the
    // same length as the first.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(text->text(0, -1), QStringLiteral("7/4/2004  05:03:12"));
    QCOMPARE(readerCalls.size(), 1);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(0, int(first.size())));

    // While focused, the ticks change the screen and nothing a screen reader reads.
    for (const char *second : {"13", "14", "15"}) {
        box->showTime(QStringLiteral("7/4/2004  05:03:") + QLatin1String(second));
        QCOMPARE(box->shownTime(), QStringLiteral("7/4/2004  05:03:") + QLatin1String(second));
    }
    // The ticks above changed only shownTime; the accessible text still holds the time read when
    // the focus arrived.
    QCOMPARE(text->text(0, -1), QStringLiteral("7/4/2004  05:03:12"));
    QCOMPARE(text->selectionCount(), 1);

    // The caret moves with the keys, letter by letter.
    QTest::keyClick(box, Qt::Key_Home);
    // Home moves the caret to 0 and ends the selection, as in a line edit.
    QCOMPARE(text->cursorPosition(), 0);
    QCOMPARE(text->selectionCount(), 0);
    QTest::keyClick(box, Qt::Key_Right);
    QCOMPARE(text->cursorPosition(), 1);
    text->setCursorPosition(4);
    QCOMPARE(box->cursorPosition(), 4);

    // Selection 0 runs from offset 2 to 4 and covers "4/", the third and fourth characters.
    text->setSelection(0, 2, 4);
    QCOMPARE(box->selectedText(), QStringLiteral("4/"));

    // Leaving, it catches up; nothing stays selected.
    other->setFocus(Qt::TabFocusReason);
    // On losing the focus, the text takes the last shown time, ending 05:03:15, and the selection
    // is dropped.
    QCOMPARE(text->text(0, -1), QStringLiteral("7/4/2004  05:03:15"));
    QCOMPARE(text->selectionCount(), 0);
}

void ClockBoxTest::keysAndMouseSelectAndCopy()
{
    QWidget window;
    new QLineEdit(&window); // takes the focus when the window comes up
    auto *box = new ClockBox(&window);
    box->move(0, 30);
    styleLikeTheWindow(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->showTime(QStringLiteral("7/4/2004  05:03:09"));
    box->setFocus(Qt::OtherFocusReason);
    QVERIFY(!box->hasSelectedText());

    // End, then two Left presses with Shift held, selects the last two characters, the seconds
    // "09".
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(box->selectedText(), QStringLiteral("09"));
    QTest::keySequence(box, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("09"));
    QTest::keySequence(box, QKeySequence::SelectAll);
    QCOMPARE(box->selectedText(), box->text());
    // An arrow ends a selection at its side.
    QTest::keyClick(box, Qt::Key_Left);
    QCOMPARE(box->cursorPosition(), 0);
    QVERIFY(!box->hasSelectedText());

    // A double click takes the word under the mouse; a drag, what it passes over.
    QTest::mouseDClick(box, Qt::LeftButton, {}, box->characterRect(11).center());
    QCOMPARE(box->selectedText(), QStringLiteral("05"));
    // Waiting past the double-click interval keeps the next press from counting as part of a
    // multiple click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mousePress(box, Qt::LeftButton, {}, box->characterRect(0).topLeft() + QPoint(0, 2));
    // The move is sent directly with the left button marked as held, so the box treats it as a
    // drag from the press.
    QMouseEvent drag(QEvent::MouseMove, box->characterRect(7).topRight() + QPoint(1, 2),
        box->mapToGlobal(box->characterRect(7).topRight() + QPoint(1, 2)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(box, &drag);
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->characterRect(7).topRight() + QPoint(1, 2));
    // From the start of character 0 to just past character 7 covers the eight characters of the
    // date.
    QCOMPARE(box->selectedText(), QStringLiteral("7/4/2004"));
}

QTEST_MAIN(ClockBoxTest)
#include "clockboxtest.moc"
