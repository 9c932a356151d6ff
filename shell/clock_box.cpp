/*
 * Shows a clock's text as a read-only, selectable box drawn like a line edit, so each tick lays
 * out and repaints only what changed. showTime() stores the live text, and place() cuts it into
 * digits and the stretches between them, takes each piece's layout from a cache keyed by its text
 * and returns the area to repaint. The text that keys, mouse, clipboard and screen reader work on
 * (text_) follows the live text only while the box lacks the focus, and catches up when the focus
 * arrives or leaves. Caret and anchor are offsets into that text, clamped to its length; every
 * move goes through tellCaretAndSelection(), which repaints and tells screen readers.
 */
#include "clock_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace {

// A line edit's text sits this far inside its box, left and right.
constexpr int HorizontalMargin = 2;
// Pieces kept: every digit and every stretch between digits a clock shows, many times over.
constexpr qsizetype MostPiecesKept = 256;

// Whether the text may be laid out piece by piece: its letters neither join nor reorder, so the
// pieces side by side are the text laid out whole. Anything else is laid out whole.
bool layoutInPieces(const QString &text)
{
    // Any code unit from U+0300 up sends the whole text to one layout, except the spaces
    // U+2000..U+200A, U+202F and U+205F. So "12:05" is laid out in pieces, and so is a time with
    // U+202F before its suffix.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plainSpace = (u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x205F;
        if (u >= 0x0300 && !plainSpace)
            return false;
    }
    return true;
}

// Where the text is cut: each digit alone, each stretch between digits whole.
QList<QStringView> piecesOf(const QString &text)
{
    // For example "12:05" gives "1", "2", ":", "0", "5", and "10 h" gives "1", "0", " h". The
    // views point into text, which must outlive the list.
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit())
            continue;
        if (i > start)
            pieces.append(QStringView(text).mid(start, i - start));
        pieces.append(QStringView(text).mid(i, 1));
        start = i + 1;
    }
    if (start < text.size())
        pieces.append(QStringView(text).mid(start));
    return pieces;
}

// The box as a screen reader sees it: a read-only text box whose text is the box's text, with its
// caret and selection.
class ClockBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    // The role says editable text and state() adds read-only, which is how a read-only line edit
    // is exposed.
    explicit ClockBoxAccessible(ClockBox *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    // The text interface is served by this same object; anything else goes to the widget's own
    // interfaces.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }

    // The value is the text keys and selection work on, not necessarily the live one still drawn.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(t);
    }

    // There is at most one selection, index 0; any other index, or no selection, reads as 0..0.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && box()->hasSelectedText()) {
            *startOffset = box()->selectionStart();
            *endOffset = box()->selectionEnd();
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { box()->setSelection(startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    // A negative or too large end means the text's end, and start is clamped to [0, end]. For
    // example, with "12:05", (3, -1) gives "05".
    QString text(int startOffset, int endOffset) const override
    {
        const QString &text = box()->text();
        if (endOffset < 0 || endOffset > text.size())
            endOffset = int(text.size());
        startOffset = std::clamp(startOffset, 0, endOffset);
        return text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }

    // The box gives the rectangle in its own coordinates and screen readers want screen ones; an
    // invalid rectangle for an offset outside the text passes through as it is.
    QRect characterRect(int offset) const override
    {
        const QRect rect = box()->characterRect(offset);
        return rect.isValid() ? rect.translated(box()->mapToGlobal(QPoint(0, 0))) : rect;
    }
    int offsetAtPoint(const QPoint &point) const override { return box()->offsetAt(box()->mapFromGlobal(point)); }

    void scrollToSubstring(int, int) override { } // the whole text is always in view
    // One run covering the whole text with no attributes: the text has a single look.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    [[nodiscard]] ClockBox *box() const { return static_cast<ClockBox *>(widget()); }
};

} // namespace

// Strong focus lets both Tab and a click reach the box; input methods are off because nothing is
// ever typed into it.
ClockBox::ClockBox(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

ClockBox::~ClockBox() = default;

// Returns a new interface for the given box.
QAccessibleInterface *ClockBox::makeAccessible(ClockBox *box)
{
    return new ClockBoxAccessible(box);
}

// Repaints only the area place() reports. While the box has the focus, the text it reports is left
// alone, so a selection or caret the operator is using does not jump on every tick.
void ClockBox::showTime(const QString &text)
{
    if (text == live_)
        return;
    const QString before = live_;
    live_ = text;
    const QRect changed = place(before);
    if (!changed.isEmpty())
        update(changed);
    if (!hasFocus())
        setText(text);
}

// Screen readers get the whole old and new text from offset 0, then listeners get textChanged.
void ClockBox::setText(const QString &text)
{
    if (text == text_)
        return;
    const QString old = text_;
    text_ = text;
    // As a line edit's text is set: the caret at its end, nothing selected.
    if (hasSelectedText())
        update();
    // Caret and anchor collapse together, so any selection is dropped and the caret sits past the
    // last character.
    caret_ = anchor_ = int(text_.size());
    QAccessibleTextUpdateEvent event(this, 0, old, text_);
    QAccessible::updateAccessibility(&event);
    emit textChanged(text_);
}

QString ClockBox::selectedText() const
{
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

// Copies nothing when nothing is selected, leaving the clipboard as it was.
void ClockBox::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

// Moves without keeping the anchor, so any selection is dropped.
void ClockBox::setCursorPosition(int position)
{
    moveCaret(position, false);
}

// The anchor goes to start and the caret to end, each clamped to the text; an end before start is
// a selection made backwards, with the caret at its left.
void ClockBox::setSelection(int start, int end)
{
    const int oldCaret = caret_;
    const int oldAnchor = anchor_;
    anchor_ = std::clamp(start, 0, int(text_.size()));
    caret_ = std::clamp(end, 0, int(text_.size()));
    tellCaretAndSelection(oldCaret, oldAnchor);
}

void ClockBox::moveCaret(int position, bool keepAnchor)
{
    const int oldCaret = caret_;
    const int oldAnchor = anchor_;
    caret_ = std::clamp(position, 0, int(text_.size()));
    if (!keepAnchor)
        anchor_ = caret_;
    tellCaretAndSelection(oldCaret, oldAnchor);
}

// The selection counts as moved only when its range changed and it is non-empty before or after.
// Caret and anchor going from 2,2 to 3,3 send only a caret event, while 5,2 to 2,5 keeps the same
// range and sends only a caret event too.
void ClockBox::tellCaretAndSelection(int oldCaret, int oldAnchor)
{
    const bool selectionMoved = std::minmax(oldCaret, oldAnchor) != std::minmax(caret_, anchor_)
        && (oldCaret != oldAnchor || caret_ != anchor_);
    if (selectionMoved) {
        update();
        QAccessibleTextSelectionEvent event(this, selectionStart(), selectionEnd());
        event.setCursorPosition(caret_);
        QAccessible::updateAccessibility(&event);
    }
    if (caret_ != oldCaret) {
        QAccessibleTextCursorEvent event(this, caret_);
        QAccessible::updateAccessibility(&event);
    }
}

// Walks word boundaries from the given offset until one that starts an item, or ends one when
// wordEnd is set. Punctuation and spaces between words are passed over; running off the text gives
// its end going forward and 0 going back.
int ClockBox::wordBoundary(int from, bool forward, bool wordEnd) const
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(from);
    for (;;) {
        const qsizetype at = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (at < 0)
            return forward ? int(text_.size()) : 0;
        if (finder.boundaryReasons()
            & (wordEnd ? QTextBoundaryFinder::EndOfItem : QTextBoundaryFinder::StartOfItem))
            return int(at);
    }
}

// Layouts are cached by the piece's text, so a digit seen before costs nothing. At 256 entries the
// whole cache is dropped at once; layouts still held by placed_ stay alive through their shared
// pointers.
std::shared_ptr<const QTextLayout> ClockBox::pieceFor(const QString &piece)
{
    if (const auto found = pieces_.constFind(piece); found != pieces_.constEnd())
        return *found;
    if (pieces_.size() >= MostPiecesKept)
        pieces_.clear();
    // Laid out as a line edit lays out its text.
    auto layout = std::make_shared<QTextLayout>(piece, font());
    layout->setCacheEnabled(true);
    QTextOption option = layout->textOption();
    option.setTextDirection(piece.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Trailing spaces count in the advance, so pieces placed side by side by width line up as the
    // whole text would.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    pieces_.insert(piece, layout);
    return layout;
}

// Rebuilds placed_ from the live text and returns what must be repainted; before is the live text
// as it was before.
QRect ClockBox::place(const QString &before)
{
    const std::size_t previousCount = placed_.size();
    const int previousOrigin = originX_;
    placed_.clear(); // keeps its room for the next tick
    textWidth_ = 0;
    const auto add = [this](QStringView text, int start) {
        Piece piece;
        piece.layout = pieceFor(text.toString());
        piece.start = start;
        piece.length = int(text.size());
        piece.x = textWidth_;
        piece.width = piece.layout->lineAt(0).horizontalAdvance();
        textWidth_ += piece.width;
        placed_.push_back(std::move(piece));
    };
    const bool inPieces = layoutInPieces(live_);
    if (inPieces) {
        int start = 0;
        for (const QStringView text : piecesOf(live_)) {
            add(text, start);
            start += int(text.size());
        }
    } else if (!live_.isEmpty()) {
        add(live_, 0);
    }
    // Centred as a line edit centres a text that fits.
    const int lineWidth = width() - 2 * HorizontalMargin;
    const int widthUsed = qRound(textWidth_) + 1;
    originX_ = HorizontalMargin - (widthUsed <= lineWidth ? (widthUsed - lineWidth) / 2 : 0);

    // Whole layouts, a moved origin or a changed count of pieces can shift anything, so the whole
    // box is repainted.
    if (!inPieces || originX_ != previousOrigin || previousCount != placed_.size())
        return rect();
    // The same width: only what follows the first changed character moves.
    qsizetype same = 0;
    // Counts the leading characters the old and new texts share.
    while (same < before.size() && same < live_.size() && before.at(same) == live_.at(same))
        ++same;
    // Identical texts need no repaint.
    if (same == before.size() && same == live_.size())
        return {};
    // Repaints from the first changed character to the right edge. For "12:05" to "12:06", same is
    // 4, so the repaint starts at the x of offset 4, less the margin.
    const int from = int(std::floor(originX_ + xOf(int(same)))) - HorizontalMargin;
    return QRect(QPoint(std::max(0, from), 0), QPoint(width() - 1, height() - 1));
}

QPoint ClockBox::textOrigin() const
{
    // The line's top, placed as a line edit places it: centred on the font's height.
    const QFontMetrics metrics = fontMetrics();
    const int lineTop = (height() - metrics.height() + 1) / 2;
    return QPoint(originX_, lineTop);
}

// Finds the piece holding the offset and asks its layout for the x inside it; an offset past the
// last piece gives the full text width.
qreal ClockBox::xOf(int offset) const
{
    for (const Piece &piece : placed_)
        if (offset < piece.start + piece.length)
            return piece.x + piece.layout->lineAt(0).cursorToX(std::max(0, offset - piece.start));
    return textWidth_;
}

// Offsets outside the text give an invalid rectangle; a character's width is the distance to the
// next offset's x.
QRect ClockBox::characterRect(int offset) const
{
    if (offset < 0 || offset >= text_.size())
        return {};
    const QPoint origin = textOrigin();
    const qreal left = origin.x() + xOf(offset);
    const qreal right = origin.x() + xOf(offset + 1);
    return QRectF(QPointF(left, origin.y()), QPointF(right, origin.y() + fontMetrics().height())).toAlignedRect();
}

// The first piece whose right edge lies beyond x takes the point; a point left of the text lands
// on offset 0 of the first piece, one right of it on the text's end.
int ClockBox::offsetAt(QPoint point) const
{
    const qreal x = point.x() - textOrigin().x();
    for (const Piece &piece : placed_)
        if (x < piece.x + piece.width)
            return std::min(int(text_.size()),
                piece.start + piece.layout->lineAt(0).xToCursor(std::max<qreal>(0, x - piece.x)));
    return int(text_.size());
}

// Fills only the exposed area and skips pieces wholly outside it, with a pixel of slack on each
// side for rounding.
void ClockBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(event->rect(), colours.brush(QPalette::Base));
    painter.setPen(colours.color(QPalette::Text));
    const QPoint origin = textOrigin();
    const QFontMetrics metrics = fontMetrics();
    const int selectedFrom = selectionStart();
    const int selectedTo = selectionEnd();
    for (const Piece &piece : placed_) {
        const qreal left = origin.x() + piece.x;
        if (left > event->rect().right() + 1 || left + piece.width < event->rect().left() - 1)
            continue;
        const QTextLine line = piece.layout->lineAt(0);
        // The line's top such that the baseline falls where a line edit puts it.
        const QPointF at(left, origin.y() - (qRound(line.ascent()) - metrics.ascent()));
        QList<QTextLayout::FormatRange> selection;
        // The selection is cut to this piece and made piece-relative: a selection 1..4 over ":" at
        // start 2, length 1 gives start 0, length 1.
        const int from = std::max(selectedFrom, piece.start);
        const int to = std::min(selectedTo, piece.start + piece.length);
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = from - piece.start;
            range.length = to - from;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selection.append(range);
        }
        piece.layout->draw(&painter, at, selection);
    }
}

void ClockBox::focusInEvent(QFocusEvent *event)
{
    // Current when the focus arrives: read afresh and set before the box reports the focus.
    if (reader_ && !live_.isEmpty())
        showTime(reader_());
    // showTime() leaves the reported text alone once the box holds the focus, so it is brought up
    // to the live one here if it lags.
    if (text_ != live_ && !live_.isEmpty())
        setText(live_);
    const Qt::FocusReason reason = event->reason();
    // As in a line edit, arriving by keyboard selects everything, while a click does not.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        && !hasSelectedText())
        selectAll();
    QWidget::focusInEvent(event); // repaints
}

void ClockBox::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Losing the focus to another window or to a popup, such as the box's own menu, keeps the
    // selection.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    QWidget::focusOutEvent(event);
    // After the focus has gone the reported text catches up with the clock, which also collapses
    // the selection.
    if (text_ != live_ && !live_.isEmpty())
        setText(live_);
}

// Keys not handled here are ignored so the parent and the window's shortcuts still get them.
void ClockBox::keyPressEvent(QKeyEvent *event)
{
    const int end = int(text_.size());
    // With a selection, a plain arrow collapses to that side of it rather than stepping one
    // character.
    if (event == QKeySequence::MoveToNextChar)
        moveCaret(hasSelectedText() ? selectionEnd() : caret_ + 1, false);
    else if (event == QKeySequence::MoveToPreviousChar)
        moveCaret(hasSelectedText() ? selectionStart() : caret_ - 1, false);
    else if (event == QKeySequence::SelectNextChar)
        moveCaret(caret_ + 1, true);
    else if (event == QKeySequence::SelectPreviousChar)
        moveCaret(caret_ - 1, true);
    else if (event == QKeySequence::MoveToNextWord)
        moveCaret(wordBoundary(caret_, true), false);
    else if (event == QKeySequence::MoveToPreviousWord)
        moveCaret(wordBoundary(caret_, false), false);
    else if (event == QKeySequence::SelectNextWord)
        moveCaret(wordBoundary(caret_, true), true);
    else if (event == QKeySequence::SelectPreviousWord)
        moveCaret(wordBoundary(caret_, false), true);
    else if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::MoveToStartOfBlock)
        moveCaret(0, false);
    else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock)
        moveCaret(end, false);
    else if (event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectStartOfBlock)
        moveCaret(0, true);
    else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock)
        moveCaret(end, true);
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::Copy)
        copy();
    else
        event->ignore();
}

void ClockBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press soon after a double click is a triple click and selects all.
    if (sinceDoubleClick_.isValid()
        && sinceDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        sinceDoubleClick_.invalidate();
        selectAll();
        return;
    }
    // Shift extends from the existing anchor; the drag that follows keeps extending.
    moveCaret(offsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    selecting_ = true;
}

void ClockBox::mouseMoveEvent(QMouseEvent *event)
{
    if (selecting_ && (event->buttons() & Qt::LeftButton))
        moveCaret(offsetAt(event->position().toPoint()), true);
}

void ClockBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selecting_ = false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the system has a selection clipboard, selecting also fills it.
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ClockBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int at = offsetAt(event->position().toPoint());
    // Looking back from one past the click finds the start of the word the click is in, even when
    // the click is on that word's first character; a click at offset 0 starts there.
    const int start = at > 0 ? wordBoundary(at + 1, false) : 0;
    setSelection(start, wordBoundary(start, true, true));
    selecting_ = false;
    // Starts the interval within which a further press counts as a triple click.
    sinceDoubleClick_.start();
}

void ClockBox::contextMenuEvent(QContextMenuEvent *event)
{
    // A read-only line edit's menu.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto withKeys = [](const char *caption, QKeySequence::StandardKey key) {
        const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
        // Captions are translated in the QLineEdit context so a line edit's existing translations
        // apply; the native shortcut follows a tab.
        return QCoreApplication::translate("QLineEdit", caption)
            + (keys.isEmpty() ? QString() : QLatin1Char('\t') + keys);
    };
    QAction *copying = menu->addAction(withKeys("&Copy", QKeySequence::Copy), this, &ClockBox::copy);
    copying->setEnabled(hasSelectedText());
    menu->addSeparator();
    QAction *all = menu->addAction(withKeys("Select All", QKeySequence::SelectAll), this, &ClockBox::selectAll);
    // Select All is off when there is nothing to select or everything is already selected.
    all->setEnabled(!text_.isEmpty() && selectedText() != text_);
    menu->popup(event->globalPos());
}

void ClockBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Cached layouts were built with the old font, so they are dropped before placing again.
        pieces_.clear();
        place(live_);
        update();
    }
}

void ClockBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The centring depends on the width, so the pieces are placed again.
    place(live_);
}
