#pragma once

#include <QLabel>

// A label that reacts to clicks, as the links, the engine selector and the clock picture do. It is
// reached with Tab (a click by mouse does not move the focus, as before) and pressed with Enter or
// Space; with the focus it shows a dotted mark and nothing else of its look changes.
//
// It keeps and paints its caption itself, as a plain QLabel paints plain text: a QLabel that takes
// the focus builds a whole text document for its text. Its caption is set and read here, not
// through QLabel; screen readers hear it as the label's name.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    // What a screen reader calls it: a link opens an address, a button does something here.
    enum class Kind { Link, Button };

    explicit ClickableLabel(QWidget *parent = nullptr);

    void setKind(Kind kind) { kind_ = kind; }
    [[nodiscard]] Kind kind() const { return kind_; }

    // The caption, one line of plain text, in the label's font, colour and alignment.
    void setText(const QString &text);
    [[nodiscard]] QString text() const { return text_; }

    // Does what a click does.
    void click();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Kind kind_ = Kind::Link;
    QString text_;
};
