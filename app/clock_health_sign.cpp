#include "clock_health_sign.h"

#include "clock_health.h"
#include "kernel_time.h"
#include "wall_clock.h"

#include <QPainter>
#include <QTimer>

namespace {

constexpr int Diameter = 7; // pixels: visible, and still leaves the clock face readable
constexpr int RefreshMs = 5 * 60'000;

QColor colourOf(ClockHealth::Sign sign)
{
    switch (sign) {
    case ClockHealth::Sign::Good:
        return QColor(0x00, 0xC0, 0x00);
    case ClockHealth::Sign::Fair:
        return QColor(0xFF, 0xB0, 0x00);
    case ClockHealth::Sign::Poor:
        return QColor(0xE0, 0x00, 0x00);
    case ClockHealth::Sign::Undetermined:
        return QColor(0x30, 0x70, 0xE0); // neither a pass nor a fail
    case ClockHealth::Sign::None:
    case ClockHealth::Sign::Unknown:
        break;
    }
    return QColor(0x90, 0x90, 0x90);
}

} // namespace

ClockHealthSign::ClockHealthSign(QLabel *icon, ClockHealth *health)
    : QLabel(icon)
    , icon_(icon)
    , health_(health)
    , iconTip_(icon->toolTip())
{
    setObjectName(QStringLiteral("clockHealthSign"));
    setFixedSize(Diameter, Diameter);
    move(icon->width() - Diameter, icon->height() - Diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents); // a click still opens the sync panel
    connect(health, &ClockHealth::changed, this, &ClockHealthSign::refresh);
    auto *ageing = new QTimer(this);
    connect(ageing, &QTimer::timeout, this, &ClockHealthSign::refresh);
    ageing->start(RefreshMs);
    refresh();
}

void ClockHealthSign::refresh()
{
    const QDateTime now = wallClock().now();
    const ClockHealth::Sign sign = health_->sign(now);
    setVisible(sign != ClockHealth::Sign::None);
    if (const QColor colour = colourOf(sign); colour != colour_) {
        colour_ = colour;
        update();
    }
    if (sign == ClockHealth::Sign::None) {
        icon_->setToolTip(iconTip_);
        return;
    }
    // The kernel's own figure costs nothing to read and asks no server.
    const KernelTimeStatus kernel = readKernelTimeStatus();
    const std::optional<bool> keeps = kernel.known ? std::optional<bool>(kernel.synchronised) : std::nullopt;
    const std::optional<double> error = kernel.estimatedErrorUs
        ? std::optional<double>(double(*kernel.estimatedErrorUs) / 1000.0)
        : std::nullopt;
    icon_->setToolTip(iconTip_ + QLatin1Char('\n') + health_->summary(now, keeps, error)
        + QStringLiteral("\nThe dot shows the last measured offset."));
}

void ClockHealthSign::paintEvent(QPaintEvent *)
{
    // A dot with a dark rim, so that it reads on the clock face whatever its colour.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
