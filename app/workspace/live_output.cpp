#include "live_output.h"

namespace {

// A line longer than this is cut: the layer shows a few dozen characters of it anyway, and an
// endless line without a break must not grow without bound.
constexpr qsizetype longestLine = 4096;

QString decodeLine(QByteArrayView bytes)
{
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    // What a carriage return went back over is overwritten by what follows it.
    if (const qsizetype ret = bytes.lastIndexOf('\r'); ret >= 0)
        bytes = bytes.sliced(ret + 1);
    return QString::fromUtf8(bytes);
}

} // namespace

void LiveOutput::start()
{
    m_lines.clear();
    m_partial.clear();
    m_clock.start();
}

void LiveOutput::append(QByteArrayView bytes)
{
    // Lines before the last m_lineLimit finished ones can never be shown: skip them unread.
    // A line feed never occurs inside a UTF-8 sequence, so cutting after one is safe.
    qsizetype from = 0;
    int feeds = 0;
    for (qsizetype i = bytes.size(); i > 0; --i) {
        if (bytes[i - 1] == '\n' && ++feeds > m_lineLimit) {
            from = i;
            m_partial.clear();
            m_lines.clear();
            break;
        }
    }
    for (qsizetype i = from; i < bytes.size();) {
        const qsizetype feed = bytes.indexOf('\n', i);
        const qsizetype end = feed < 0 ? bytes.size() : feed;
        appendToLine(bytes.sliced(i, end - i));
        if (feed < 0)
            break;
        finishLine();
        i = feed + 1;
    }
}

void LiveOutput::appendToLine(QByteArrayView piece)
{
    if (piece.isEmpty())
        return;
    // A carriage return followed by more text starts the line afresh (a progress bar redrawn
    // in place), so such a line stays at its latest state however long it runs. One at the
    // very end waits for what follows: "\r\n" only ends the line.
    if (m_partial.endsWith('\r'))
        m_partial.clear();
    if (const qsizetype ret = piece.first(piece.size() - 1).lastIndexOf('\r'); ret >= 0) {
        m_partial.clear();
        piece = piece.sliced(ret + 1);
    }
    const qsizetype room = longestLine - m_partial.size();
    if (room > 0)
        m_partial.append(piece.first(std::min(piece.size(), room)));
    else if (piece.endsWith('\r'))
        m_partial.back() = '\r';
}

void LiveOutput::finishLine()
{
    m_lines.push_back(decodeLine(m_partial));
    m_partial.clear();
    if (qsizetype(m_lines.size()) > m_lineLimit)
        m_lines.pop_front();
}

QStringList LiveOutput::lines() const
{
    QStringList result(m_lines.begin(), m_lines.end());
    if (!m_partial.isEmpty())
        result << decodeLine(m_partial);
    if (result.size() > m_lineLimit)
        result.removeFirst();
    return result;
}

QString LiveOutput::formatElapsed(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
    return QString::number(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
           twoDigits(seconds % 60);
}
