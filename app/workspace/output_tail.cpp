#include "output_tail.h"

void OutputTail::append(QByteArrayView bytes)
{
    m_bytes.append(bytes);
    // Cut in steps, not on every piece: each cut moves what is kept.
    if (m_bytes.size() > m_limit + m_limit / 4)
        dropTo(m_limit);
}

void OutputTail::dropTo(qsizetype limit)
{
    if (m_bytes.size() <= limit)
        return;
    // The kept part starts a line where it holds a line break (a line feed never occurs inside a
    // UTF-8 sequence); one endless line is cut where the limit falls.
    const qsizetype feed = m_bytes.indexOf('\n', m_bytes.size() - limit - 1);
    const qsizetype cut = feed < 0 ? m_bytes.size() - limit : feed + 1;
    m_droppedLines += QByteArrayView(m_bytes).first(cut).count('\n');
    m_bytes.remove(0, cut);
    m_dropped = true;
}

QString OutputTail::text() const
{
    OutputTail exact = *this;
    exact.dropTo(m_limit);
    QString text = QString::fromUtf8(exact.m_bytes);
    if (!exact.m_dropped)
        return text;
    return QStringLiteral("[\u2026 ") + QString::number(exact.m_droppedLines) +
           QStringLiteral(" lines of earlier output left out \u2026]\n") + text;
}
