#include "screens/workspace/terminal_pane.h"

#include "shell/theme.h"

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
}

void TerminalPane::setText(const QString &text)
{
    setPlainText(text);
}

void TerminalPane::appendPiece(const QString &piece)
{
    if (piece.isEmpty())
        return;
    // A cursor of its own at the end: the pane's cursor (and with it the view) stays put, and
    // only the last block is laid out again.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
}
