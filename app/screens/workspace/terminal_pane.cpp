#include "screens/workspace/terminal_pane.h"

#include "shell/theme.h"
#include "workspace/terminal_log.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TerminalPane::TerminalPane(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("terminalPane"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFont(themeFont(ThemeFont::RobotoMono, 12));
    // The text only ever grows; a history of its growth would cost memory for nothing.
    document()->setUndoRedoEnabled(false);
    // Only the user's scrolling decides whether the view follows; a hidden pane (the other tab is
    // shown) keeps following, and shows the end when it appears.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_moving && isVisible())
            m_following = value >= verticalScrollBar()->maximum();
    });
}

void TerminalPane::resizeEvent(QResizeEvent *event)
{
    // New line wraps move the end; a view that followed stays at it.
    const bool following = m_following;
    m_moving = true;
    QPlainTextEdit::resizeEvent(event);
    if (following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_moving = false;
    m_following = following;
}

void TerminalPane::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    if (m_following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TerminalPane::setText(const QString &text)
{
    setPlainText(text);
    dropOldLines();
}

void TerminalPane::appendPiece(const QString &piece)
{
    if (piece.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    const bool following = m_following;
    m_moving = true;
    // Where the user reads: a cursor at the start of the top line moves with its text when old
    // lines drop off above it (or to the start, when that line dropped off itself).
    QTextCursor top;
    int linesIntoTop = 0;
    if (!following) {
        const QTextBlock block = firstVisibleBlock();
        top = QTextCursor(block);
        linesIntoTop = bar->value() - block.firstLineNumber();
    }
    // A cursor of its own at the end: the pane's cursor and selection stay put, and only the
    // last block is laid out again.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
    dropOldLines();
    if (following)
        bar->setValue(bar->maximum());
    else
        bar->setValue(top.block().firstLineNumber() + linesIntoTop);
    m_moving = false;
}

// The document's own block limit would do this too, but it walks a cursor block by block over
// what it removes, laying out (shaping) every line just before dropping it: that doubled the
// cost of each append once the scrollback was full.
void TerminalPane::dropOldLines()
{
    QTextDocument *doc = document();
    const int excess = doc->blockCount() - TerminalLog::scrollbackLines;
    if (excess <= 0)
        return;
    QTextCursor head(doc);
    // Inside an edit block the cursor lays nothing out while it moves.
    head.beginEditBlock();
    head.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    head.removeSelectedText();
    head.endEditBlock();
    // Switching undo off (again) is what makes the document reclaim the text it removed.
    doc->setUndoRedoEnabled(false);
}
