#include "auxiliary_windows.h"
#include "beacon_monitor_form.h"
#include "clickable_label.h"
#include "locatron_window.h"
#include "log_book.h"
#include "main_window.h"
#include "test_environment.h"
#include "window_controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

// Whether a person can reach the control with the mouse: it takes the focus, or it is a button or a
// link.
bool takesInput(const QWidget *widget)
{
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const ClickableLabel *>(widget);
}

// Where two controls that take input overlap, the design put one over the other on purpose.
bool isInputOrPartOfOne(const QWidget *widget, const QWidget *window)
{
    for (; widget && widget != window; widget = widget->parentWidget())
        if (takesInput(widget))
            return true;
    return false;
}

// The places inside the window where a click on the control lands on a label, a picture or a frame
// instead, found by the same search the window uses to deliver a click.
QStringList coveredPlaces(QWidget *window)
{
    QStringList covered;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!takesInput(control) || !control->isVisibleTo(window) || !control->isEnabled())
            continue;
        // A control's own parts (a combo box's field, a list's scroll bars) belong to it.
        if (takesInput(control->parentWidget()) && control->parentWidget() != window)
            continue;
        const QRect place = QRect(control->mapTo(window, QPoint(0, 0)), control->size()) & window->rect();
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                QWidget *hit = window->childAt(x, y);
                if (hit && hit != control && !control->isAncestorOf(hit)
                    && !isInputOrPartOfOne(hit, window)) {
                    covered << QStringLiteral("%1 under %2 at %3,%4")
                                   .arg(control->objectName(), hit->objectName())
                                   .arg(x)
                                   .arg(y);
                    y = place.bottom(); // one place per control is enough to name it
                    break;
                }
            }
        }
    }
    return covered;
}

} // namespace

// Every window's controls take the clicks made on them: no label, picture or frame lies over one.
class WindowControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        defineLogBookWindow();
        defineBeaconMonitor();
        defineAuxiliaryWindows();
    }
    void cleanup() { env_.reset(); }

    void noLabelOrPictureLiesOverAControl_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("wide");
        QTest::newRow("main window, narrow") << formNames::Main << false;
        QTest::newRow("main window, wide") << formNames::Main << true;
        QTest::newRow("log book") << formNames::LogBook << false;
        QTest::newRow("beacon monitor") << formNames::BeaconMonitor << false;
        QTest::newRow("credits") << formNames::Credits << false;
        QTest::newRow("Texas map") << formNames::TexasMap << false;
        QTest::newRow("US grid map") << formNames::UsGridMap << false;
    }

    void noLabelOrPictureLiesOverAControl()
    {
        QFETCH(QString, form);
        QFETCH(bool, wide);
        MainWindow *main = loadMainWindow();
        if (wide)
            QTest::mouseClick(control<ClickableLabel>(main, "Image3"), Qt::LeftButton);
        QWidget *window = Forms::instance().Load(form);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QStringList covered = coveredPlaces(window);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral("; "))));
    }

    void locatronsControlsTakeTheirClicks()
    {
        LocatronWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList covered = coveredPlaces(&window);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral("; "))));
    }

    // The box beside "Auto Time Sync" under the "UTC Time:" caption's reach: a click anywhere on it,
    // delivered as the desktop delivers it, ticks and unticks it.
    void autoSyncBoxTakesAClickAnywhereOnIt()
    {
        MainWindow *form = loadMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCheckBox *box = control<QCheckBox>(form, "check1");
        QVERIFY(box->isChecked());
        const QRect place(box->mapTo(form, QPoint(0, 0)), box->size());
        for (const QPoint at :
            {place.center(), place.bottomLeft() + QPoint(2, -2), place.bottomRight() - QPoint(2, 2)}) {
            const bool before = box->isChecked();
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
            QTRY_COMPARE(box->isChecked(), !before);
        }
    }

    // The main window's push buttons are the desktop's: its face and text, not the window's grey and
    // white.
    void mainWindowButtonsHaveTheDesktopsColours()
    {
        MainWindow *form = loadMainWindow();
        const QPalette desktop = QApplication::palette(control<QPushButton>(form, "Command5"));
        QVERIFY(desktop.color(QPalette::Button) != QColor(0x80, 0x80, 0x80));
        for (QPushButton *button : {control<QPushButton>(form, "Command11"),
                 control<QPushButton>(form, "Command3"), control<QPushButton>(form, "Command9"),
                 control<QPushButton>(form, "Command10"), control<QPushButton>(form, "Command12"),
                 control<QPushButton>(form, "Command13"), control<QPushButton>(form, "Command8"),
                 control<QPushButton>(form, "Command6"), control<QPushButton>(form, "Command5")}) {
            QCOMPARE(button->palette().color(QPalette::Button), desktop.color(QPalette::Button));
            QCOMPARE(button->palette().color(QPalette::ButtonText), desktop.color(QPalette::ButtonText));
            // What is painted: the middle of the face, left of the caption, is not the window's grey.
            const QImage face = button->grab().toImage();
            QVERIFY2(face.pixelColor(3, face.height() / 2) != QColor(0x80, 0x80, 0x80),
                qPrintable(button->objectName()));
        }
    }

private:
    std::unique_ptr<TestEnvironment> env_;
};

QTEST_MAIN(WindowControlsTest)
#include "windowcontrolstest.moc"
