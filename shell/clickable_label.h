#pragma once

#include <QLabel>

// A label that reacts to clicks, as the links, the engine selector and the clock picture do.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
