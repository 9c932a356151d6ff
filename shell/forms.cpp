#include "forms.h"

#include "accessibility.h"
#include "control_builders.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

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
        if (readyToClose())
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
    if (unloading_) {
        event->accept();
        return; // the close in progress finishes the job; no second close request
    }
    if (!readyToClose()) {
        event->ignore();
        return;
    }
    event->accept();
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
    if (form->restoresMainWindow_) {
        const FormWindow *main = existing(formNames::Main);
        if (main && main != form && !main->unloading_ && main->isMinimized())
            host().setMainWindowState(HostServices::MainWindowState::Normal);
    }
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
