#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The end of an operation's output as the terminal gets it when the user stops the operation:
// the last keptBytes (what the command runner keeps of a child), whole lines, with a line first
// that says how much earlier output was left out. What a child printed before the stop is the
// user's only clue to why it was stopped, so it is kept as faithfully as the runner keeps it.
class OutputTail
{
public:
    static constexpr qsizetype keptBytes = 8 * 1024 * 1024;

    explicit OutputTail(qsizetype limit = keptBytes) : m_limit(limit) {}

    void append(QByteArrayView bytes);
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // The kept output, decoded; "[… N lines of earlier output left out …]" first when the start
    // was dropped.
    QString text() const;

private:
    // Drops whole lines from the start until at most `limit` bytes remain.
    void dropTo(qsizetype limit);

    QByteArray m_bytes;
    qsizetype m_limit;
    qint64 m_droppedLines = 0;
    bool m_dropped = false;
};
