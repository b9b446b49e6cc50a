#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <deque>

// The tail of a running child's output as the busy layer shows it: the last lines, with a
// carriage return starting its line afresh (progress bars), and the time since the child started.
// Only the tail of each piece is looked at, so a child writing hundreds of megabytes costs
// little more than one writing a few lines.
class LiveOutput
{
public:
    static constexpr int shownLines = 12;

    // Keeps the last lineLimit lines (the busy layer shows shownLines).
    explicit LiveOutput(int lineLimit = shownLines) : m_lineLimit(lineLimit) {}

    // A new child: no lines, the clock from zero.
    void start();
    void append(QByteArrayView bytes);
    // Oldest first; the last one may still be unfinished.
    QStringList lines() const;
    bool started() const { return m_clock.isValid(); }
    qint64 elapsedMilliseconds() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    // "m:ss", or "h:mm:ss" from an hour on.
    static QString formatElapsed(qint64 milliseconds);

private:
    void appendToLine(QByteArrayView piece);
    void finishLine();

    std::deque<QString> m_lines;
    // The unfinished line's bytes, so that a character split between pieces decodes whole.
    QByteArray m_partial;
    QElapsedTimer m_clock;
    int m_lineLimit;
};
