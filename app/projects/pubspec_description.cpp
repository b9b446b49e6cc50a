/*
 * Finds the project description in pubspec text by scanning line by line rather than with a YAML
 * parser. The first unindented description key settles the result, and the first character of its
 * value picks the reader: a quote, a block marker or plain text. Each reader produces a single
 * line, which is trimmed at the end, and an empty outcome counts as no description.
 */
#include "pubspec_description.h"

#include "core/text.h"

#include <QStringList>

namespace {

const QString key = QStringLiteral("description:");

// A double-quoted YAML scalar without its quotes; the common escapes become their characters.
QString unquoteDouble(const QString &value)
{
    // Starts at 1 to skip the opening quote and stops at the first unescaped one, so "say \"hi\""
    // # note gives say "hi" and drops the rest. Without a closing quote, the text runs to the end
    // of the line.
    QString text;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'"')
            break;
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            // Escaped newlines and tabs become spaces to keep the result on one line; any other
            // escaped character stands for itself.
            text += next == u'n' ? QChar(u' ') : next == u't' ? QChar(u' ') : next;
            continue;
        }
        text += c;
    }
    return text;
}

// A single-quoted YAML scalar without its quotes; '' stands for one quote.
QString unquoteSingle(const QString &value)
{
    QString text;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\'') {
            if (i + 1 < value.size() && value.at(i + 1) == u'\'') {
                text += c;
                ++i;
                continue;
            }
            break;
        }
        text += c;
    }
    return text;
}

// A plain scalar ends where a comment begins (" #").
QString plain(const QString &value)
{
    // The space matters: C# tools stays whole, while My app # draft is cut to My app.
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    return comment < 0 ? value : value.left(comment);
}

} // namespace

namespace PubspecDescription {

std::optional<QString> find(const QString &pubspec)
{
    const QStringList lines = pubspec.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only the key at the top level: "description:" also names packages' sources.
        if (!line.startsWith(key))
            continue;
        const QString value = trim(line.mid(key.size()));
        QString text;
        if (value.startsWith(u'"')) {
            text = unquoteDouble(value);
        } else if (value.startsWith(u'\'')) {
            text = unquoteSingle(value);
        } else if (value.startsWith(u'>') || value.startsWith(u'|')) {
            QStringList block;
            for (qsizetype j = i + 1; j < lines.size(); ++j) {
                const QString next = lines.at(j);
                // The block ends at the first non-blank line that is not indented. Blank lines are
                // skipped without ending it, and testing for them first keeps at(0) off an empty
                // string.
                if (!trim(next).isEmpty() && !next.at(0).isSpace())
                    break;
                if (!trim(next).isEmpty())
                    block << trim(next);
            }
            text = block.join(u' ');
        } else {
            text = plain(value);
        }
        text = trim(text);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace PubspecDescription
