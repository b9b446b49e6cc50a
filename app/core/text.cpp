/*
 * Trims text and shapes it for messages, with isWhiteSpace() as the single definition of a blank.
 * The view overload of trim() does the work for the QString overload and for firstLine().
 */
#include "text.h"

bool isWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // The zero-width space U+200B lies just outside this range and is not trimmed.
        return c >= 0x2000 && c <= 0x200A;
    }
}

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view.
QStringView trim(QStringView text)
{
    // Every white-space character is in the BMP, so code units are enough.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString trim(const QString &text)
{
    const QStringView trimmed = trim(QStringView(text));
    // Equal sizes mean nothing was cut, so the string is returned sharing its data.
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

QString listText(const QStringList &names)
{
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

QString firstLine(const QString &text)
{
    // Splitting at '\n' leaves the '\r' of a Windows line ending to trim(): "\r\n a\r\n" gives
    // "a".
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = trim(line);
        if (!trimmed.isEmpty())
            return trimmed.toString();
    }
    return {};
}
