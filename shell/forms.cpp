#include "forms.h"

#include "accessibility.h"
#include "controls.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cmath>

FormWindow::FormWindow(const QString &formName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(formName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    accessibility::install();
}

void FormWindow::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape && closesOnEscape_) {
        event->accept();
        Unload();
        return;
    }
    // The buttons are never a window's default, so Qt presses them only with Space; Enter reaches
    // the window and presses the focused one here.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled()) {
            event->accept();
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void FormWindow::returnFocusToOpener()
{
    QWidget *opener = opener_;
    if (!opener)
        return;
    QWidget *window = opener->window();
    if (window->isVisible() && !window->isMinimized())
        window->activateWindow();
    // A control out of reach (the closed sync panel) gives the focus to its window instead.
    if (opener->isVisible() && opener->focusPolicy() != Qt::NoFocus)
        opener->setFocus(Qt::OtherFocusReason);
    else
        accessibility::parkFocus(window);
}

void FormWindow::Unload()
{
    Forms::instance().unload(this);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloading_)
        return; // the close in progress finishes the job; no second close request
    Forms::instance().unload(this);
}

Forms &Forms::instance()
{
    static Forms forms;
    return forms;
}

void Forms::define(const QString &name, Factory factory)
{
    factories_.insert(name, std::move(factory));
}

FormWindow *Forms::get(const QString &name)
{
    if (auto form = instances_.value(name))
        return form;
    const auto factory = factories_.value(name);
    if (!factory)
        return nullptr;
    FormWindow *form = factory();
    instances_.insert(name, form);
    return form;
}

FormWindow *Forms::existing(const QString &name) const
{
    return instances_.value(name);
}

FormWindow *Forms::Load(const QString &name)
{
    FormWindow *form = get(name);
    if (!form || isLoaded(name))
        return form;
    loaded_.append(form);
    raiseInputControls(form);
    form->Form_Load();
    return form;
}

bool Forms::isLoaded(const QString &name) const
{
    const auto form = instances_.value(name);
    return form && loaded_.contains(form);
}

QList<FormWindow *> Forms::loaded() const
{
    QList<FormWindow *> forms;
    for (const auto &form : loaded_)
        if (form)
            forms.append(form);
    return forms;
}

void Forms::unload(FormWindow *form)
{
    if (!form || form->unloading_)
        return;
    form->unloading_ = true;
    struct DiscardOnExit
    {
        Forms *forms;
        FormWindow *form;
        ~DiscardOnExit() { forms->discard(form); }
    } discardOnExit {this, form};
    form->Form_QueryUnload();
}

void Forms::CloseAll()
{
    const QList<FormWindow *> forms = loaded();
    for (qsizetype n = forms.size(); n != 0; --n) {
        try {
            unload(forms.at(n - 1));
        } catch (...) {
            // A window that fails to unload does not keep the others open.
        }
    }
}

void Forms::discard(FormWindow *form)
{
    const bool wasLoaded = loaded_.removeAll(form) > 0;
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (it.value() == form || !it.value())
            it = instances_.erase(it);
        else
            ++it;
    }
    form->hide();
    form->returnFocusToOpener();
    form->deleteLater();
    if (wasLoaded && loaded().isEmpty())
        emit allUnloaded();
}

void Forms::reset()
{
    for (const auto &form : std::as_const(instances_))
        if (form) {
            form->unloading_ = true;
            form->hide();
            delete form;
        }
    instances_.clear();
    loaded_.clear();
}

void applyMainWindowState(HostServices::MainWindowState state)
{
    FormWindow *main = Forms::instance().existing(formNames::Main);
    if (!main)
        return;
    if (state == HostServices::MainWindowState::Minimised)
        main->setWindowState((main->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    else
        main->setWindowState(main->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

static QRect screenGeometryFor(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

int centredLeft(int screenWidth, int windowWidth)
{
    const float left = static_cast<float>(screenWidth - windowWidth) / 2.0f;
    return static_cast<int>(std::lrint(left)); // halves to even, as the toolkit rounds twips
}

namespace {

// The window manager's frame around a window: nothing until it has framed the window. The widget's
// own idea of its frame is only brought up to date when the window moves or changes size, so the
// window system is asked.
QMargins frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Places a window's frame with its left edge at left and its top edge at top, on the screen.
void placeFrame(QWidget *window, int left, int top)
{
    const QMargins frame = frameOf(window);
    window->setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), window->size()));
}

void centreFrameOnScreen(QWidget *window)
{
    const QRect screen = screenGeometryFor(window);
    const QSize outer = window->size().grownBy(frameOf(window));
    placeFrame(window, screen.x() + (screen.width() - outer.width()) / 2,
        screen.y() + (screen.height() - outer.height()) / 2);
}

// A window is centred as it is shown, before its window manager has put a frame around it, so only
// the inside counts then. Once the frame is there (at the latest when the window is first drawn on
// the screen), the window is centred once more with the frame counted, and this watcher goes.
class CentreWhenFramed : public QObject
{
public:
    static inline const QString Name = QStringLiteral("centreWhenFramed");

    CentreWhenFramed(QWidget *window, QWindow *handle)
        : QObject(window)
        , window_(window)
        , handle_(handle)
    {
        setObjectName(Name);
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if (watched == handle_
            && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize
                || type == QEvent::WindowActivate)
            && !frameOf(window_).isNull()) {
            handle_->removeEventFilter(this);
            centreFrameOnScreen(window_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *window_;
    QWindow *handle_;
};

} // namespace

void recentreHorizontally(QWidget *window)
{
    const QRect screen = screenGeometryFor(window);
    const QMargins frame = frameOf(window);
    const int outerWidth = window->width() + frame.left() + frame.right();
    placeFrame(
        window, screen.x() + centredLeft(screen.width(), outerWidth), window->geometry().top() - frame.top());
}

void centreOnScreen(QWidget *window)
{
    centreFrameOnScreen(window);
    QWindow *handle = window->windowHandle();
    if (handle && frameOf(window).isNull()
        && !window->findChild<QObject *>(CentreWhenFramed::Name, Qt::FindDirectChildrenOnly))
        new CentreWhenFramed(window, handle);
}
