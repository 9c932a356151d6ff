#include "accessibility.h"

#include "clickable_label.h"
#include "clock_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace accessibility {

namespace {

// Marks the helpers leave on a control, read when a screen reader first asks about it.
constexpr char ChoiceKey[] = "sparvaneChoice";
constexpr char ConcealedKey[] = "sparvaneConcealed";
constexpr char NotificationKey[] = "sparvaneNotification";
constexpr char AnnouncementKey[] = "sparvaneAnnouncement";
constexpr char DialogKey[] = "sparvaneDialog";
constexpr char ValueKey[] = "sparvaneValue";
const QString NotificationName = QStringLiteral("announcer");
constexpr int NotificationLifeMs = 10000;

// A plain frame only groups the controls it holds. Qt calls it a border, which AT-SPI turns into a
// frame, the role of a top-level window, and Orca then ignores the focus inside it.
class GroupAccessible : public QAccessibleWidget
{
public:
    explicit GroupAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Grouping)
    {
    }
};

// A control with a caption that the press action clicks: a clickable label or a push button.
template <typename Control> class PressableAccessible : public QAccessibleWidget
{
public:
    PressableAccessible(Control *control, QAccessible::Role role)
        : QAccessibleWidget(control, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = control()->text();
        return text;
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            control()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

protected:
    [[nodiscard]] Control *control() const { return static_cast<Control *>(widget()); }
};

// A window of the program: a window or, for a box that only tells something, a dialog, so that a
// screen reader says what it is and reads it as a window of its own rather than as a filler.
class TopLevelAccessible : public QAccessibleWidget
{
public:
    explicit TopLevelAccessible(QWidget *widget)
        : QAccessibleWidget(
            widget, widget->property(DialogKey).toBool() ? QAccessible::Dialog : QAccessible::Window)
    {
    }
};

// A clickable label: a link, or a button where it acts inside the program.
class ClickableLabelAccessible : public PressableAccessible<ClickableLabel>
{
public:
    explicit ClickableLabelAccessible(ClickableLabel *label)
        : PressableAccessible(label, QAccessible::Link)
    {
    }

    QAccessible::Role role() const override
    {
        return control()->kind() == ClickableLabel::Kind::Link ? QAccessible::Link : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = control()->kind() == ClickableLabel::Kind::Link;
        return state;
    }
};

// A push button whose face shows whether it is the chosen one of its row: one of a group of radio
// buttons, so that a screen reader says whether it is selected.
class ChoiceAccessible : public PressableAccessible<QPushButton>
{
public:
    explicit ChoiceAccessible(QPushButton *button)
        : PressableAccessible(button, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = isChosen(control());
        state.pressed = control()->isDown();
        return state;
    }
};

// A closed drop-down that says its value: the current item is its text, which a screen reader
// reads as the box's value, and a change of item is a change of that text, which it speaks while
// the box has the focus. Its one child is the list it opens.
class ValueComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueComboAccessible(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList {
                   QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()}
        + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == QAccessibleActionInterface::showMenuAction()
            || actionName == QAccessibleActionInterface::pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(actionName);
    }

    // The text: the current item, read only, without a caret or a selection of its own.
    QString text(int start, int end) const override
    {
        const QString value = combo()->currentText();
        if (end < 0 || end > value.size())
            end = int(value.size());
        return value.mid(start, qMax(0, end - start));
    }
    int characterCount() const override { return int(combo()->currentText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }

private:
    [[nodiscard]] QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

QAccessible::Role naturalRole(const QWidget *widget)
{
    if (qobject_cast<const QCheckBox *>(widget))
        return QAccessible::CheckBox;
    if (qobject_cast<const QPushButton *>(widget))
        return QAccessible::Button;
    if (qobject_cast<const QAbstractItemView *>(widget))
        return QAccessible::List;
    return QAccessible::Client;
}

// A control nobody sees: reported invisible and without items, so that nothing in it is read as if
// it were on screen.
class ConcealedAccessible : public QAccessibleWidget
{
public:
    explicit ConcealedAccessible(QWidget *widget)
        : QAccessibleWidget(widget, naturalRole(widget))
    {
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.offscreen = true;
        state.focusable = false;
        state.focused = false;
        return state;
    }

    QStringList actionNames() const override { return {}; }
};

// The window's notification: its name is the last text told.
class NotificationAccessible : public QAccessibleWidget
{
public:
    explicit NotificationAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->property(AnnouncementKey).toString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = false;
        state.focusable = false;
        return state;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->property(ConcealedKey).toBool())
        return new ConcealedAccessible(widget);
    if (widget->property(NotificationKey).toBool())
        return new NotificationAccessible(widget);
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && className == QLatin1String("QComboBox")
        && widget->property(ValueKey).isValid() && !combo->isEditable())
        return new ValueComboAccessible(combo);
    if (auto *box = qobject_cast<ClockBox *>(widget); box && className == QLatin1String("ClockBox"))
        return ClockBox::makeAccessible(box);
    if (auto *label = qobject_cast<ClickableLabel *>(widget);
        label && className == QLatin1String("ClickableLabel"))
        return new ClickableLabelAccessible(label);
    if (auto *button = qobject_cast<QPushButton *>(widget);
        button && className == QLatin1String("QPushButton") && button->property(ChoiceKey).isValid())
        return new ChoiceAccessible(button);
    if (className == QLatin1String("QFrame"))
        return new GroupAccessible(widget);
    // A plain widget as a window of its own (every window of the program, Locatron's too); popups
    // and tooltips stay Qt's.
    if ((className == QLatin1String("FormWindow") || className == QLatin1String("QWidget"))
        && widget->isWindow()
        && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog
            || widget->windowType() == Qt::Tool))
        return new TopLevelAccessible(widget);
    return nullptr;
}

// Anything that asked about the control before it was marked (a caption set while a screen reader
// listens) left Qt's own interface behind; the next question gets the program's.
void forgetInterface(QWidget *widget)
{
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void describe(QWidget *control, const QString &name, const QString &description)
{
    control->setAccessibleName(name);
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
    // On Linux Qt gives a combo box its text as its name and takes what it is from the label that
    // has it as buddy; a label nobody sees says it.
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        auto *label = new QLabel(name, combo->parentWidget());
        label->setObjectName(combo->objectName() + QStringLiteral("_name"));
        label->setBuddy(combo);
        label->hide();
        // An editable box's text field is a control of its own to a screen reader.
        if (QLineEdit *field = combo->lineEdit())
            field->setAccessibleName(name);
        else
            exposeValue(combo);
    }
}

void exposeValue(QComboBox *combo)
{
    if (combo->property(ValueKey).isValid())
        return;
    combo->setProperty(ValueKey, combo->currentText());
    forgetInterface(combo);
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, [combo](const QString &text) {
        const QString old = combo->property(ValueKey).toString();
        combo->setProperty(ValueKey, text);
        if (old == text || combo->isEditable())
            return;
        QAccessibleTextUpdateEvent changed(combo, 0, old, text);
        QAccessible::updateAccessibility(&changed);
    });
}

void markAsChoice(QPushButton *button)
{
    button->setProperty(ChoiceKey, false);
    forgetInterface(button);
}

void setChosen(QPushButton *button, bool chosen)
{
    if (button->property(ChoiceKey).toBool() == chosen)
        return;
    button->setProperty(ChoiceKey, chosen);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

bool isChosen(const QPushButton *button)
{
    return button->property(ChoiceKey).toBool();
}

void conceal(QWidget *control)
{
    control->setProperty(ConcealedKey, true);
    control->setFocusPolicy(Qt::NoFocus);
    forgetInterface(control);
}

void parkFocus(QWidget *window)
{
    // The window holds the focus itself: no control shows a focus mark, a screen reader reads the
    // window's title, Tab goes on to the first control and Escape still reaches the window.
    window->window()->setFocus(Qt::OtherFocusReason);
}

void markAsDialog(QWidget *window)
{
    window->setProperty(DialogKey, true);
    forgetInterface(window);
}

void showFieldProblem(QLabel *problemLabel, QWidget *field, const QString &text)
{
    problemLabel->setText(text);
    problemLabel->show();
    problemLabel->setBuddy(field);
    if (field && !field->hasFocus())
        field->setFocus(Qt::OtherFocusReason);
    else
        announce(problemLabel, text);
}

void announce(QWidget *window, const QString &text)
{
    QWidget *top = window->window();
    // Only the window the operator works in speaks: anything else would cut into what they do there.
    // A question the program has just put up is where the operator's work goes next, even before
    // the window system has made it active.
    if (!top->isActiveWindow() && top->windowModality() == Qt::NonModal)
        return;
    // A notification of its own for each text: a screen reader reads the name when it gets to the
    // event, and two texts told at once must not both read as the second. Nothing to draw: it has
    // no size, takes no clicks and no focus, and goes a while after it is shown.
    auto *notification = new QWidget(top);
    notification->setObjectName(NotificationName);
    notification->setProperty(NotificationKey, true);
    notification->setProperty(AnnouncementKey, text);
    notification->setGeometry(0, 0, 0, 0);
    notification->setFocusPolicy(Qt::NoFocus);
    notification->setAttribute(Qt::WA_TransparentForMouseEvents);
    notification->show();
    QTimer::singleShot(NotificationLifeMs, notification, &QObject::deleteLater);
    emit Announcements::instance().told(top, text);
}

void OnceTeller::offer(const QString &text)
{
    if (told_ || text.isEmpty())
        return;
    told_ = true;
    announce(window_, text);
}

Announcements &Announcements::instance()
{
    static Announcements announcements;
    return announcements;
}

} // namespace accessibility
