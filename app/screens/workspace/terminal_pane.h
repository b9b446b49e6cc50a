#pragma once

#include <QPlainTextEdit>

// A read-only pane of selectable plain text in the terminal's font: the workspace's terminal
// and its explanation. It keeps the terminal's scrollback (the oldest lines drop off) and takes
// growth at the end, never by setting the whole text again. The view follows new output while
// it shows the end, and stays where the user scrolled it otherwise.
class TerminalPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TerminalPane(QWidget *parent = nullptr);

    void setText(const QString &text);
    // At the very end, with nothing in between; characters are shown as they are.
    void appendPiece(const QString &piece);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void dropOldLines();

    bool m_following = true;
    // The pane moves its own view: not the user's scrolling.
    bool m_moving = false;
};
