#pragma once

#include <QLineEdit>

#include <functional>

// A read-only box that shows a time changing every second. While it has the keyboard focus its
// text stays as it was when the focus came, so a screen reader hears no change and no caret move
// every second and can read the box letter by letter; the screen goes on showing the live time.
// The text catches up when the focus arrives and when it leaves.
class ClockBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit ClockBox(QWidget *parent = nullptr);

    // Where the box reads the time afresh when the focus arrives between two ticks.
    void setReader(std::function<QString()> reader) { reader_ = std::move(reader); }
    // The time to show now.
    void showTime(const QString &text);
    [[nodiscard]] const QString &shownTime() const { return live_; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString live_;
    std::function<QString()> reader_;
};
