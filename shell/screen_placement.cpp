#include "screen_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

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
