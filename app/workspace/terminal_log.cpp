#include "terminal_log.h"

namespace {

// Pieces are joined into chunks of about this many characters: few enough chunks for long
// output, and little dead text in the first one.
constexpr qsizetype chunkChars = 64 * 1024;

// What starts a new block in the pane's document (frame marks included, though output never
// holds them).
bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == u'\xfdd0' ||
           c == u'\xfdd1';
}

qsizetype countBreaks(QStringView text)
{
    qsizetype breaks = 0;
    for (QChar c : text)
        breaks += isBreak(c);
    return breaks;
}

// The index just after the `count`-th break from `from`; text.size() when there are fewer.
qsizetype afterBreaks(QStringView text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isBreak(text[i]) && --count == 0)
            return i + 1;
    }
    return text.size();
}

} // namespace

TerminalLog::TerminalLog(QObject *parent) : QObject(parent)
{
    reset(initialText());
    m_placeholder = true;
}

QString TerminalLog::text() const
{
    qsizetype size = -m_dropped;
    for (const Chunk &chunk : m_chunks)
        size += chunk.text.size();
    QString text;
    text.reserve(size);
    for (const Chunk &chunk : m_chunks) {
        if (&chunk == &m_chunks.front())
            text += QStringView(chunk.text).sliced(m_dropped);
        else
            text += chunk.text;
    }
    return text;
}

void TerminalLog::append(const QString &piece)
{
    if (piece.isEmpty())
        return;
    if (m_placeholder) {
        reset(QString());
        Q_EMIT cleared(QString());
    }
    qsizetype breaks = countBreaks(piece);
    QString kept = piece;
    // One piece longer than the scrollback (a child's whole output) would push out every line
    // before it, and its own start with them, without a trace: it comes with a line that says
    // what it left out, and leaves room after it for the lines that end the operation.
    if (breaks >= scrollbackLines) {
        const qsizetype dropped = breaks - (scrollbackLines - roomAfterLongPiece - 1);
        kept = QStringLiteral("[\u2026 ") + QString::number(dropped) +
               QStringLiteral(" lines of earlier output left out \u2026]\n") +
               piece.sliced(afterBreaks(piece, 0, dropped));
        breaks = scrollbackLines - roomAfterLongPiece;
    }
    if (m_chunks.empty() || m_chunks.back().text.size() >= chunkChars)
        m_chunks.push_back(Chunk{kept, breaks});
    else {
        m_chunks.back().text += kept;
        m_chunks.back().breaks += breaks;
    }
    m_breaks += breaks;
    dropOldLines();
    Q_EMIT appended(kept);
}

void TerminalLog::clear()
{
    reset(clearedText());
    Q_EMIT cleared(clearedText());
}

void TerminalLog::setExplanation(const QString &explanation)
{
    m_explanation = explanation;
    Q_EMIT explanationChanged(m_explanation);
}

void TerminalLog::reset(const QString &text)
{
    m_chunks.clear();
    m_dropped = 0;
    m_breaks = countBreaks(text);
    m_placeholder = false;
    if (!text.isEmpty())
        m_chunks.push_back(Chunk{text, m_breaks});
}

void TerminalLog::dropOldLines()
{
    // Lines are what lies between breaks: scrollbackLines of them hold one break fewer.
    while (m_breaks >= scrollbackLines) {
        const qsizetype excess = m_breaks - (scrollbackLines - 1);
        Chunk &first = m_chunks.front();
        if (first.breaks < excess) {
            // All of it lies before the first line kept.
            m_breaks -= first.breaks;
            m_chunks.pop_front();
            m_dropped = 0;
            continue;
        }
        m_dropped = afterBreaks(first.text, m_dropped, excess);
        first.breaks -= excess;
        m_breaks -= excess;
        if (m_dropped == first.text.size()) {
            m_chunks.pop_front();
            m_dropped = 0;
        } else if (m_dropped > chunkChars && m_dropped > first.text.size() / 2) {
            first.text.remove(0, m_dropped);
            m_dropped = 0;
        }
    }
}
