#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QAccessibleInterface;
class QTextLayout;

// A read-only box that shows a time changing every second, text centred, as a read-only line edit
// shows it: the keyboard and the mouse move a caret, select and copy, and a screen reader reads it
// as a text box. It draws its own text: each digit, and each stretch between digits, is laid out
// once and kept, so a new time only places pieces already laid out, and only the part of the box
// whose text changed is drawn again.
//
// While it has the keyboard focus its text stays as it was when the focus came, so a screen reader
// hears no change and no caret move every second and can read the box letter by letter; the screen
// goes on showing the live time. The text catches up when the focus arrives and when it leaves.
class ClockBox : public QWidget
{
    Q_OBJECT
public:
    explicit ClockBox(QWidget *parent = nullptr);
    ~ClockBox() override;

    // Where the box reads the time afresh when the focus arrives between two ticks.
    void setReader(std::function<QString()> reader) { reader_ = std::move(reader); }
    // The time to show now.
    void showTime(const QString &text);
    // What the screen shows.
    [[nodiscard]] const QString &shownTime() const { return live_; }
    // What the box holds, and a screen reader reads: the time shown, held still while focused.
    [[nodiscard]] const QString &text() const { return text_; }

    // The caret and the selection, in characters of text().
    [[nodiscard]] int cursorPosition() const { return caret_; }
    void setCursorPosition(int position);
    void setSelection(int start, int end);
    void selectAll() { setSelection(0, int(text_.size())); }
    void deselect() { setSelection(caret_, caret_); }
    [[nodiscard]] bool hasSelectedText() const { return anchor_ != caret_; }
    [[nodiscard]] int selectionStart() const { return std::min(anchor_, caret_); }
    [[nodiscard]] int selectionEnd() const { return std::max(anchor_, caret_); }
    [[nodiscard]] QString selectedText() const;
    void copy() const;

    // Where a character is drawn, in the box's coordinates, and which character is at a point.
    [[nodiscard]] QRect characterRect(int offset) const;
    [[nodiscard]] int offsetAt(QPoint point) const;

    // What a screen reader is given for the box.
    static QAccessibleInterface *makeAccessible(ClockBox *box);

signals:
    // text() changed: with every tick while the box has no focus.
    void textChanged(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One piece of the shown text, laid out once and kept in pieces_.
    struct Piece
    {
        std::shared_ptr<const QTextLayout> layout;
        int start = 0; // in the shown text
        int length = 0;
        qreal x = 0; // from the start of the text
        qreal width = 0;
    };

    void setText(const QString &text);
    // Lays the shown text out from the kept pieces; returns the part of the box to draw again, given
    // the text shown before.
    QRect place(const QString &before);
    [[nodiscard]] std::shared_ptr<const QTextLayout> pieceFor(const QString &piece);
    [[nodiscard]] QPoint textOrigin() const;
    [[nodiscard]] qreal xOf(int offset) const;
    void moveCaret(int position, bool keepAnchor);
    void tellCaretAndSelection(int oldCaret, int oldAnchor);
    // The next word start (or end) after or before a character.
    [[nodiscard]] int wordBoundary(int from, bool forward, bool wordEnd = false) const;

    QString live_;
    QString text_;
    std::function<QString()> reader_;
    int caret_ = 0;
    int anchor_ = 0;
    bool selecting_ = false; // the mouse is down and drags a selection
    QElapsedTimer sinceDoubleClick_; // a third click soon after selects everything

    std::vector<Piece> placed_;
    qreal textWidth_ = 0;
    int originX_ = 0;
    QHash<QString, std::shared_ptr<const QTextLayout>> pieces_;
};
