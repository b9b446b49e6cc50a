/*
 * Holds the text as lines cut at line feeds, each keeping its carriage return, and edits single
 * lines or inserts new ones before joining them again. Structure is worked out afresh from
 * indentation at each call: a block is the run of deeper entries after a key's line, up to the
 * first entry indented no deeper than the key. Line numbers are indexes into that list, so an
 * insert shifts the ones below it, and a number passed in has to lie within the list.
 */
#include "yaml_block_editor.h"

#include "core/text.h"

namespace {

int leadingSpaces(const QString &line)
{
    int count = 0;
    while (count < line.size() && line[count] == u' ')
        ++count;
    return count;
}

// The end of a quoted scalar that starts at `at`, one past its closing quote; the line's end
// when it is not closed there.
qsizetype quotedEnd(const QString &line, qsizetype at)
{
    const QChar quote = line[at];
    for (qsizetype i = at + 1; i < line.size(); ++i) {
        // Backslash escapes exist in double quotes only; skipping the next character keeps \" from
        // closing the scalar.
        if (quote == u'"' && line[i] == u'\\') {
            ++i;
        } else if (line[i] == quote) {
            if (quote == u'\'' && i + 1 < line.size() && line[i + 1] == u'\'')
                ++i; // '' is a quote inside single quotes
            else
                return i + 1;
        }
    }
    return line.size();
}

// Where the key of a mapping entry ends (at its colon), or -1 when the text from `at` is no
// `key:` entry.
qsizetype colonAfterKey(const QString &line, qsizetype at)
{
    qsizetype i = at;
    if (i >= line.size() || line[i] == u'#' || line[i] == u'-' || line[i] == u'{' ||
        line[i] == u'[')
        return -1;
    if (line[i] == u'"' || line[i] == u'\'') {
        i = quotedEnd(line, i);
    } else {
        // A colon ends a plain key only before a blank, a tab or the line's end, so `a:b: 1` has
        // the key `a:b`.
        while (i < line.size() &&
               !(line[i] == u':' &&
                 (i + 1 == line.size() || line[i + 1] == u' ' || line[i + 1] == u'\t')))
            ++i;
        if (i >= line.size())
            return -1;
        return i;
    }
    // Only blanks may stand between a quoted key and its colon: `"a" b: 1` is no entry.
    while (i < line.size() && line[i] == u' ')
        ++i;
    if (i < line.size() && line[i] == u':' &&
        (i + 1 == line.size() || line[i + 1] == u' ' || line[i + 1] == u'\t'))
        return i;
    return -1;
}

} // namespace

YamlBlockEditor::YamlBlockEditor(const QString &text)
{
    m_lines = text.split(u'\n');
    // A final line feed leaves an empty last item. It becomes a flag, so "a\n" counts as one line
    // and appended lines follow it directly.
    if (m_lines.size() > 1 && m_lines.last().isEmpty()) {
        m_lines.removeLast();
        m_finalBreak = true;
    }
    if (m_lines.size() == 1 && m_lines.first().isEmpty())
        m_lines.clear();
    // The first line decides the line end for added lines; existing lines keep their own.
    m_crlf = !m_lines.isEmpty() && m_lines.first().endsWith(u'\r');
}

QString YamlBlockEditor::text() const
{
    return m_lines.join(u'\n') + (m_finalBreak ? QStringLiteral("\n") : QString());
}

QString YamlBlockEditor::content(int line) const
{
    const QString &text = m_lines[line];
    return text.endsWith(u'\r') ? text.chopped(1) : text;
}

// Blank and comment lines are no entries, so they neither open nor close a block, whatever their
// indentation.
bool YamlBlockEditor::isEntry(int line) const
{
    const QString text = content(line);
    const int indent = leadingSpaces(text);
    return indent < text.size() && text[indent] != u'#' && !trim(text).isEmpty();
}

int YamlBlockEditor::indentOf(int line) const
{
    return leadingSpaces(content(line));
}

// Only the outer pair goes and escapes stay as written: `'it''s'` gives `it''s`. The length check
// stops a lone quote from serving as both ends.
QString YamlBlockEditor::unquoted(const QString &scalar)
{
    if (scalar.size() >= 2 && (scalar.startsWith(u'"') || scalar.startsWith(u'\'')) &&
        scalar.endsWith(scalar[0]))
        return scalar.mid(1, scalar.size() - 2);
    return scalar;
}

std::optional<std::pair<qsizetype, qsizetype>> YamlBlockEditor::valueSpan(int line) const
{
    const QString text = content(line);
    const qsizetype colon = colonAfterKey(text, leadingSpaces(text));
    if (colon < 0)
        return std::nullopt;
    qsizetype start = colon + 1;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    qsizetype end = start;
    if (start < text.size() && (text[start] == u'"' || text[start] == u'\'')) {
        end = quotedEnd(text, start);
    } else {
        // A # opens a comment only after a blank or tab, so `a#b` is one value. The scan starts
        // past the colon, so end - 1 is a valid index.
        while (end < text.size() &&
               !(text[end] == u'#' && (text[end - 1] == u' ' || text[end - 1] == u'\t')))
            ++end;
    }
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return std::make_pair(start, end);
}

QList<int> YamlBlockEditor::keyLines(const QString &key, int indent, int begin, int end) const
{
    QList<int> found;
    for (int line = begin; line < end && line < lineCount(); ++line) {
        const QString text = content(line);
        if (!isEntry(line) || leadingSpaces(text) != indent)
            continue;
        const qsizetype colon = colonAfterKey(text, indent);
        // Quoted and plain spellings of a key match alike, and a repeated key yields each of its
        // lines.
        if (colon >= 0 && unquoted(trim(text.mid(indent, colon - indent))) == key)
            found << line;
    }
    return found;
}

QList<int> YamlBlockEditor::topLevelKeyLines(const QString &key) const
{
    return keyLines(key, 0, 0, lineCount());
}

int YamlBlockEditor::lastEntryEnd(int line) const
{
    const int indent = indentOf(line);
    int end = line + 1;
    for (int i = line + 1; i < lineCount(); ++i) {
        if (!isEntry(i))
            continue;
        if (indentOf(i) <= indent)
            break;
        end = i + 1;
    }
    return end;
}

QList<int> YamlBlockEditor::childKeyLines(int line, const QString &key) const
{
    const std::optional<int> indent = childIndent(line);
    if (!indent)
        return {};
    // Searching at the first child's indentation alone keeps deeper descendants of the same name
    // out.
    return keyLines(key, *indent, line + 1, lastEntryEnd(line));
}

std::optional<int> YamlBlockEditor::childIndent(int line) const
{
    const int end = lastEntryEnd(line);
    for (int i = line + 1; i < end; ++i) {
        if (isEntry(i))
            return indentOf(i);
    }
    return std::nullopt;
}

QString YamlBlockEditor::inlineValue(int line) const
{
    const auto span = valueSpan(line);
    if (!span)
        return {};
    return content(line).mid(span->first, span->second - span->first);
}

void YamlBlockEditor::setInlineValue(int line, const QString &value)
{
    const auto span = valueSpan(line);
    if (!span)
        return;
    QString text = content(line);
    // valueSpan has already found this colon, so the result is not -1.
    const qsizetype colon = colonAfterKey(text, leadingSpaces(text));
    const QString rest = text.mid(span->second);
    text = text.left(colon + 1) + u' ' + value + rest;
    // content() dropped the carriage return; it goes back on here.
    m_lines[line] = m_lines[line].endsWith(u'\r') ? text + u'\r' : text;
}

void YamlBlockEditor::commentOut(int line)
{
    const int indent = indentOf(line);
    // Only this line stops being an entry: those nested under it stay live, and line numbers do
    // not change.
    m_lines[line].insert(indent, QStringLiteral("# "));
}

void YamlBlockEditor::appendToBlock(int line, const QStringList &lines)
{
    // Taken once before inserting, then advanced, so the lines keep their order. They go in as
    // given and must already carry the block's indentation.
    int at = lastEntryEnd(line);
    for (const QString &added : lines)
        m_lines.insert(at++, m_crlf ? added + u'\r' : added);
    // The block ended the text, so the last added line gets a line feed too.
    if (at == lineCount())
        m_finalBreak = true;
}

void YamlBlockEditor::appendSection(const QStringList &lines)
{
    while (!m_lines.isEmpty() && trim(m_lines.last()).isEmpty())
        m_lines.removeLast();
    // An empty text gets no blank line first. With CRLF, the blank line needs its own carriage
    // return, since joining adds only line feeds.
    if (!m_lines.isEmpty())
        m_lines << (m_crlf ? QStringLiteral("\r") : QString());
    for (const QString &added : lines)
        m_lines << (m_crlf ? added + u'\r' : added);
    m_finalBreak = true;
}
