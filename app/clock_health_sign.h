#pragma once

#include <QLabel>

class ClockHealth;

// The small coloured dot on the clock icon: green while the last measured offset is within 100 ms,
// amber to 500 ms, red beyond, grey when it is older than 24 hours. Hidden until anything was
// measured, so the window looks as it always did. The icon's tooltip gives the figures.
class ClockHealthSign : public QLabel
{
public:
    ClockHealthSign(QLabel *icon, ClockHealth *health);

    // Reads the health again: after a measurement, and every few minutes as it ages.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *icon_ = nullptr;
    ClockHealth *health_ = nullptr;
    QString iconTip_;
    QColor colour_;
};
