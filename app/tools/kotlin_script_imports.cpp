#include "kotlin_script_imports.h"

#include "pattern_characters.h"

namespace KotlinScriptImports {

namespace {

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && isPatternSpace(text[at]))
        ++at;
    return at;
}

qsizetype lineEnd(QStringView text, qsizetype at)
{
    const qsizetype end = text.indexOf(u'\n', at);
    return end < 0 ? text.size() : end;
}

// Past a comment starting at `at`, or `at` when none starts there. Block comments nest in Kotlin.
qsizetype skipComment(QStringView text, qsizetype at)
{
    const QStringView rest = text.sliced(at);
    if (rest.startsWith(u"//"))
        return lineEnd(text, at);
    if (!rest.startsWith(u"/*"))
        return at;
    int depth = 0;
    qsizetype i = at;
    while (i < text.size()) {
        const QStringView here = text.sliced(i);
        if (here.startsWith(u"/*")) {
            ++depth;
            i += 2;
        } else if (here.startsWith(u"*/")) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return text.size(); // an unclosed comment runs to the end
}

// The end of the line on which a header item starting at `at` ends: a block comment opened on it
// may carry it over several lines.
qsizetype itemEnd(QStringView text, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size() && text[i] != u'\n') {
        const qsizetype afterComment = skipComment(text, i);
        i = afterComment != i ? afterComment : i + 1;
    }
    return i;
}

bool startsWithKeyword(QStringView text, QStringView keyword)
{
    return text.startsWith(keyword) && text.size() > keyword.size() &&
           isPatternSpace(text[keyword.size()]);
}

bool blankSinceLineStart(QStringView text, qsizetype at)
{
    while (at > 0 && text[at - 1] != u'\n' && isPatternSpace(text[at - 1]))
        --at;
    return at == 0 || text[at - 1] == u'\n';
}

bool blankUntilLineEnd(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at] != u'\n' && isPatternSpace(text[at]))
        ++at;
    return at == text.size() || text[at] == u'\n';
}

bool holdsLine(const QString &text, const QString &line)
{
    for (qsizetype at = text.indexOf(line); at >= 0; at = text.indexOf(line, at + 1)) {
        if (blankSinceLineStart(text, at) && blankUntilLineEnd(text, at + line.size()))
            return true;
    }
    return false;
}

struct Header
{
    qsizetype lastLineEnd;    // the end of the header's last line; -1 when there is no header
    qsizetype firstStatement; // where the first statement (or the end of the text) stands
};

Header scanHeader(QStringView text)
{
    Header header{-1, 0};
    qsizetype &at = header.firstStatement;
    if (text.startsWith(u"#!"))
        header.lastLineEnd = at = lineEnd(text, 0);
    while (true) {
        at = skipSpaces(text, at);
        const qsizetype afterComment = skipComment(text, at);
        if (afterComment != at) {
            at = afterComment;
            continue;
        }
        const QStringView rest = text.sliced(at);
        if (!rest.startsWith(u"@file:") && !startsWithKeyword(rest, u"package") &&
            !startsWithKeyword(rest, u"import"))
            return header;
        header.lastLineEnd = at = itemEnd(text, at);
    }
}

} // namespace

qsizetype statementsStart(QStringView text)
{
    return scanHeader(text).firstStatement;
}

QString withImports(const QString &text, const QStringList &imports)
{
    QString missing;
    for (const QString &line : imports) {
        if (!holdsLine(text, line))
            missing += line + u'\n';
    }
    if (missing.isEmpty())
        return text;

    const Header header = scanHeader(text);
    QString result = text;
    if (header.lastLineEnd < 0)
        result.insert(header.firstStatement, missing + u'\n');
    else if (header.lastLineEnd == result.size())
        result += u'\n' + missing;
    else
        result.insert(header.lastLineEnd + 1, missing);
    return result;
}

} // namespace KotlinScriptImports
