#pragma once

#include <QPlainTextEdit>

// A read-only pane of selectable plain text in the terminal's font: the workspace's terminal,
// which only grows, and its explanation. Growth is appended where it belongs, never by setting
// the whole text again, and the view stays where the user scrolled it.
class TerminalPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TerminalPane(QWidget *parent = nullptr);

    void setText(const QString &text);
    // At the very end, with nothing in between; characters are shown as they are.
    void appendPiece(const QString &piece);
};
