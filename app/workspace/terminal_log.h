#pragma once

#include <QObject>
#include <QString>

#include <deque>

// The workspace's terminal text and the project's explanation. The terminal keeps the last
// scrollbackLines lines, as terminals and IDE output panes do: hours of output cost no more
// memory than the pane shows. Until the first output it holds a placeholder, which that output
// replaces. Views follow the signals and append each piece rather than re-reading the text.
class TerminalLog : public QObject
{
    Q_OBJECT
public:
    // Line breaks counted as the pane counts its blocks: a line feed, and a carriage return or
    // paragraph separator of its own (so "\r\n" counts twice and keeps fewer lines, never more).
    static constexpr int scrollbackLines = 100000;
    // Lines left free after a piece longer than the scrollback, so that the lines an operation
    // writes at its end do not push out the one that says what the piece left out.
    static constexpr int roomAfterLongPiece = 100;

    explicit TerminalLog(QObject *parent = nullptr);

    static QString initialText() { return QStringLiteral("No terminal output yet."); }
    static QString clearedText() { return QStringLiteral("Terminal cleared.\n"); }

    // Built on each call: the pieces are kept apart so that dropping old lines copies nothing.
    QString text() const;
    const QString &explanation() const { return m_explanation; }

    // At the very end, nothing in between: callers bring their own line breaks. A piece of more
    // lines than the scrollback keeps its last ones after a line saying how many it left out.
    void append(const QString &piece);
    void clear();
    void setExplanation(const QString &explanation);

Q_SIGNALS:
    // Every non-empty piece, also the one that replaces the placeholder.
    void appended(const QString &piece);
    // The text was replaced as a whole (cleared, or the placeholder gone before the first
    // piece): views show `text` in place of what they had.
    void cleared(const QString &text);
    void explanationChanged(const QString &explanation);

private:
    struct Chunk
    {
        QString text;
        qsizetype breaks = 0; // in the part still kept
    };

    void reset(const QString &text);
    void dropOldLines();

    std::deque<Chunk> m_chunks;
    // Characters of the first chunk already dropped: cut off only when they are many.
    qsizetype m_dropped = 0;
    qsizetype m_breaks = 0;
    bool m_placeholder = true;
    QString m_explanation;
};
