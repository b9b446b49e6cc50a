/*
 * Reads a Gradle script well enough to find its blocks and statements and to add lines to them,
 * without evaluating anything. Scanner first marks each character as code, comment or string;
 * Script::parse() then builds a tree of blocks from the braces that are code, and the query
 * methods walk that tree together with the marks. Positions are offsets into the text that the
 * Script holds. withLinesAtEnd() returns a changed copy, so the result needs a new Script before
 * further positions are taken from it.
 */
#include "gradle_script.h"

#include <algorithm>

namespace GradleScript {

namespace {

// Past this depth of `${ "${ ... }" }` the scanner takes `${` as plain text: a hand-written
// script never nests so deep, and the scan must not run out of stack on one that does.
constexpr int kMaxInterpolationDepth = 64;
// Past this depth of blocks the braces count but make no blocks: the tree is freed recursively.
constexpr std::size_t kMaxBlockDepth = 256;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool isIdentifierCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// code() and string() call each other to follow interpolations, with `depth` counting how many are
// open. Both outputs belong to the caller, and `kinds` must already have one entry for each
// character of the text.
class Scanner
{
public:
    Scanner(const QString &text, Language language, std::vector<Kind> &kinds,
            std::vector<std::pair<qsizetype, qsizetype>> &strings)
        : m_text(text), m_kotlin(language == Language::Kotlin), m_kinds(kinds), m_strings(strings)
    {
    }

    // Code from `at`; inside an interpolation it stops at the brace that closes it and returns
    // where that brace stands, else at the end of the text.
    qsizetype code(qsizetype at, int depth)
    {
        // Counts the braces opened inside the interpolation, so that its own closing brace can be
        // told apart: in `${ list.map { it } }` the first `}` brings the count back to 0 and the
        // second one ends the scan.
        int braces = 0;
        while (at < m_text.size()) {
            const QChar c = m_text[at];
            if (c == u'/' && next(at) == u'/') {
                at = lineComment(at);
            } else if (c == u'/' && next(at) == u'*') {
                at = blockComment(at);
            } else if (c == u'"' || c == u'\'') {
                const qsizetype end = string(at, depth);
                // Only outermost literals are listed. One inside an interpolation is already
                // covered by the range of the literal around it.
                if (depth == 0)
                    m_strings.emplace_back(at, end);
                // The fill runs after the nested scan and overwrites the marks it made, so braces
                // and quotes inside an interpolation never count as code of the script.
                std::fill(m_kinds.begin() + at, m_kinds.begin() + end, Kind::String);
                at = end;
            } else {
                if (depth > 0 && c == u'{') {
                    ++braces;
                } else if (depth > 0 && c == u'}') {
                    if (braces == 0)
                        return at;
                    --braces;
                }
                m_kinds[at] = Kind::Code;
                ++at;
            }
        }
        return at;
    }

private:
    QChar next(qsizetype at) const { return at + 1 < m_text.size() ? m_text[at + 1] : QChar(); }

    bool startsWith(qsizetype at, QStringView word) const
    {
        return QStringView(m_text).sliced(at).startsWith(word);
    }

    qsizetype lineComment(qsizetype at)
    {
        // The line feed is left out of the comment and stays code, because statements() needs it
        // to end the statement before the comment.
        qsizetype end = m_text.indexOf(u'\n', at);
        if (end < 0)
            end = m_text.size();
        std::fill(m_kinds.begin() + at, m_kinds.begin() + end, Kind::Comment);
        return end;
    }

    // Kotlin's block comments nest; Groovy's end at the first `*/`.
    qsizetype blockComment(qsizetype at)
    {
        int depth = 0;
        qsizetype i = at;
        while (i < m_text.size()) {
            if (startsWith(i, u"/*") && (m_kotlin || depth == 0)) {
                ++depth;
                i += 2;
            } else if (startsWith(i, u"*/")) {
                i += 2;
                if (--depth == 0)
                    break;
            } else {
                ++i;
            }
        }
        std::fill(m_kinds.begin() + at, m_kinds.begin() + i, Kind::Comment);
        return i;
    }

    // One past the string literal starting at `at`. Single-line literals that never close end
    // at the line's end; triple-quoted ones at the text's.
    qsizetype string(qsizetype at, int depth)
    {
        const QChar quote = m_text[at];
        // An empty `""` is not taken for a triple quote, since a third quote must follow; it ends
        // at its second quote below.
        const bool triple = startsWith(at, QString(3, quote));
        const bool interpolates = quote == u'"';
        // Kotlin's triple-quoted strings are raw: a backslash is a backslash.
        const bool escapes = !(triple && m_kotlin);
        qsizetype i = at + (triple ? 3 : 1);
        while (i < m_text.size()) {
            const QChar c = m_text[i];
            if (escapes && c == u'\\') {
                // Skipping the escaped character keeps `\"` from ending the literal and `\$` from
                // starting an interpolation.
                i += 2;
            } else if (interpolates && c == u'$' && next(i) == u'{' &&
                       depth < kMaxInterpolationDepth) {
                // code() returns the closing brace's position, or the text's size when there is
                // none; the limit keeps the step past it within the text.
                const qsizetype close = code(i + 2, depth + 1);
                i = std::min(close + 1, m_text.size());
            } else if (triple && startsWith(i, QString(3, quote))) {
                // """a"""" ends with its last three quotes.
                while (i + 3 < m_text.size() && m_text[i + 3] == quote)
                    ++i;
                return i + 3;
            } else if (!triple && c == quote) {
                return i + 1;
            } else if (!triple && c == u'\n') {
                // The line feed stays outside the literal, so a forgotten quote spoils one line
                // and not the rest of the script.
                return i;
            } else {
                ++i;
            }
        }
        return m_text.size();
    }

    const QString &m_text;
    bool m_kotlin;
    std::vector<Kind> &m_kinds;
    std::vector<std::pair<qsizetype, qsizetype>> &m_strings;
};

// "release" from `release`, `getByName("release")` and the other ways of naming a container's
// element; the head itself otherwise.
QString elementName(const QString &head)
{
    // A plain word is its own name. A head such as `android.buildTypes` or `if (x)` is no plain
    // word and no known call, so it comes back whole.
    if (!head.isEmpty() && std::all_of(head.begin(), head.end(), isIdentifierCharacter))
        return head;
    static const QStringList calls{QStringLiteral("getByName"), QStringLiteral("named"),
                                   QStringLiteral("create"), QStringLiteral("register"),
                                   QStringLiteral("maybeCreate")};
    for (const QString &call : calls) {
        if (!head.startsWith(call) || !head.endsWith(u')'))
            continue;
        QStringView inside = QStringView(head).sliced(call.size()).trimmed();
        // The parenthesis must follow the call's name directly or after blanks, which rules out
        // longer words that merely begin like one, such as `createAll("x")`.
        if (!inside.startsWith(u'(') || inside.size() < 2)
            continue;
        inside = inside.sliced(1, inside.size() - 2).trimmed();
        // An argument that is not a plain literal, such as a variable, leaves the name unknown,
        // and the head is returned as it stands.
        if (const std::optional<QString> value = plainString(inside))
            return *value;
    }
    return head;
}

} // namespace

// m_kinds takes its size from m_text after the move, so the class must declare m_text before
// m_kinds. Scanning has to precede parse(), which trusts the marks.
Script::Script(QString text, Language language)
    : m_text(std::move(text)), m_language(language), m_kinds(m_text.size(), Kind::Code)
{
    Scanner(m_text, m_language, m_kinds, m_strings).code(0, 0);
    parse();
}

void Script::parse()
{
    // The blocks still open, outermost first. The bottom entry stands for the whole script and is
    // never popped, so there is always a block to add children to.
    std::vector<Block> open;
    open.push_back(Block{});
    open.back().close = m_text.size();
    qsizetype statementStart = 0;
    qsizetype lineStart = 0;
    qsizetype untracked = 0;
    for (qsizetype at = 0; at < m_text.size(); ++at) {
        const QChar c = m_text[at];
        if (c == u'\n')
            lineStart = at + 1;
        if (m_kinds[at] != Kind::Code)
            continue;
        // The stack counts the root too, so up to 256 blocks nest as real ones. Deeper braces are
        // only counted, so that their closing braces are not taken for those of the tracked blocks
        // around them.
        if (c == u'{' && (untracked > 0 || open.size() > kMaxBlockDepth)) {
            ++untracked;
        } else if (c == u'}' && untracked > 0) {
            --untracked;
        } else if (c == u'{') {
            // The head: this line's code since the last brace or semicolon.
            qsizetype start = std::max(statementStart, lineStart);
            QString head;
            for (qsizetype i = start; i < at; ++i)
                head += m_kinds[i] == Kind::Comment ? QChar(u' ') : m_text[i];
            while (start < at && isBlank(m_text[start]))
                ++start;
            Block block;
            block.head = head.simplified();
            block.name = elementName(block.head);
            block.headStart = start;
            block.open = at;
            // Holds for a block that is never closed; a closing brace replaces it.
            block.close = m_text.size();
            open.push_back(std::move(block));
            statementStart = at + 1;
        } else if (c == u'}') {
            // A closing brace without a partner is ignored, though it still starts a new
            // statement.
            if (open.size() > 1) {
                Block block = std::move(open.back());
                open.pop_back();
                block.close = at;
                // A block joins its parent when it closes, which keeps siblings in text order;
                // statements() relies on that.
                open.back().children.push_back(std::move(block));
            }
            statementStart = at + 1;
        } else if (c == u';') {
            statementStart = at + 1;
        }
    }
    // Blocks left open at the end join the tree with the text's size as their end, which is how
    // withLinesAtEnd() recognizes them.
    while (open.size() > 1) {
        Block block = std::move(open.back());
        open.pop_back();
        open.back().children.push_back(std::move(block));
    }
    m_root = std::move(open.front());
}

// Each step takes the first block of that name and does not go back to try a later one of the same
// name. An empty path gives null, just like a path that is not found. The pointer leads into this
// script's tree and lives no longer than it.
const Block *Script::find(const QStringList &path) const
{
    const Block *block = nullptr;
    for (const QString &name : path) {
        const std::vector<const Block *> found = children(block, name);
        if (found.empty())
            return nullptr;
        block = found.front();
    }
    return block;
}

std::vector<const Block *> Script::children(const Block *parent, const QString &name) const
{
    std::vector<const Block *> found;
    for (const Block &child : (parent ? parent : &m_root)->children) {
        if (child.name == name)
            found.push_back(&child);
    }
    return found;
}

// Returns what stands directly in the block, or in the whole script for null; nested blocks are
// left out together with their heads. A statement's code has its comments removed, while its start
// and end are positions in the original text and may enclose a comment.
std::vector<Statement> Script::statements(const Block *block) const
{
    const Block &within = block ? *block : m_root;
    const qsizetype begin = block ? block->open + 1 : 0;
    const qsizetype end = within.close;
    std::vector<Statement> found;
    Statement current{-1, -1, {}};
    int parentheses = 0;
    const auto finish = [&] {
        if (current.start >= 0)
            found.push_back(Statement{current.start, current.end, current.code.trimmed()});
        current = Statement{-1, -1, {}};
        parentheses = 0;
    };
    auto child = within.children.begin();
    for (qsizetype at = begin; at < end; ++at) {
        // Children are in text order and do not overlap, so one iterator moving along with `at` is
        // enough. Jumping to the closing brace lets the loop go on right behind it.
        if (child != within.children.end() && at == child->headStart) {
            finish();
            at = child->close;
            ++child;
            continue;
        }
        const Kind kind = m_kinds[at];
        const QChar c = m_text[at];
        if (kind == Kind::Comment)
            continue;
        if (kind == Kind::Code) {
            // Only code characters reach this count, so a parenthesis in a string does not matter.
            // While one is open, a line feed does not end the statement, which keeps a call spread
            // over several lines in one piece.
            if (c == u'(' || c == u'[')
                ++parentheses;
            else if ((c == u')' || c == u']') && parentheses > 0)
                --parentheses;
            if ((c == u'\n' && parentheses == 0) || c == u';') {
                finish();
                continue;
            }
        }
        // Blanks outside strings neither start a statement nor move its end, so the range runs
        // from its first to just past its last significant character.
        if (!isBlank(c) || kind == Kind::String) {
            if (current.start < 0)
                current.start = at;
            current.end = at + 1;
        }
        if (current.start >= 0)
            current.code += c;
    }
    finish();
    return found;
}

QString Script::lineIndent(qsizetype at) const
{
    qsizetype start = std::min(at, m_text.size());
    while (start > 0 && m_text[start - 1] != u'\n')
        --start;
    qsizetype end = start;
    while (end < m_text.size() && (m_text[end] == u' ' || m_text[end] == u'\t'))
        ++end;
    // Longer than anyone indents: copied onto every added line it would only bloat the file.
    constexpr qsizetype kLongestIndent = 256;
    if (end - start > kLongestIndent)
        return {};
    return m_text.sliced(start, end - start);
}

bool Script::startsLine(qsizetype at) const
{
    for (qsizetype i = at - 1; i >= 0 && m_text[i] != u'\n'; --i) {
        if (m_text[i] != u' ' && m_text[i] != u'\t')
            return false;
    }
    return true;
}

// Looks at outer blocks first and takes the first clear step inwards: a head at 4 spaces whose
// first filled line is at 8 gives 4 spaces. With no such block, four spaces are assumed.
QString Script::indentUnit() const
{
    std::vector<const Block *> pending;
    for (const Block &block : m_root.children)
        pending.push_back(&block);
    // An index is used because the list grows inside the loop and may move its storage. `block`
    // stays valid all the same, as it refers to the tree and not to the list.
    for (std::size_t index = 0; index < pending.size(); ++index) {
        const Block &block = *pending[index];
        const QString outer = lineIndent(block.headStart);
        // The first line inside the block that holds something.
        for (qsizetype line = m_text.indexOf(u'\n', block.open); line >= 0 && line < block.close;
             line = m_text.indexOf(u'\n', line + 1)) {
            const QString inner = lineIndent(line + 1);
            const qsizetype first = line + 1 + inner.size();
            if (first >= m_text.size() || m_text[first] == u'\n' || m_text[first] == u'\r')
                continue;
            if (inner.size() > outer.size() && inner.startsWith(outer))
                return inner.sliced(outer.size());
            // Only the first filled line counts. In an empty block that is the closing brace's
            // line, usually no deeper than the head, so the search moves on to the next block.
            break;
        }
        for (const Block &child : block.children)
            pending.push_back(&child);
    }
    return QStringLiteral("    ");
}

QString Script::childIndent(const Block &block, const QString &unit) const
{
    for (qsizetype line = m_text.indexOf(u'\n', block.open); line >= 0 && line < block.close;
         line = m_text.indexOf(u'\n', line + 1)) {
        const QString indent = lineIndent(line + 1);
        const qsizetype first = line + 1 + indent.size();
        // From here on there is only the closing brace, whose indent is not that of the contents.
        // The test also keeps the index below within the text.
        if (first >= block.close)
            break;
        // Comments are passed over because commented-out code often starts at the margin and would
        // give new lines the wrong indent.
        if (m_text[first] == u'\n' || m_text[first] == u'\r' || m_kinds[first] == Kind::Comment)
            continue;
        return indent;
    }
    return lineIndent(block.headStart) + unit;
}

// Adds the lines before the block's closing brace, in one of three ways: the brace is missing,
// stands first on its line, or follows other text. The lines come without indentation, and an
// empty one stays free of trailing blanks.
QString withLinesAtEnd(const Script &script, const Block &block, const QStringList &lines,
                       const QString &unit)
{
    const QString outer = script.lineIndent(block.headStart);
    const QString inner = script.childIndent(block, unit);
    QString body;
    for (const QString &line : lines)
        body += line.isEmpty() ? QStringLiteral("\n") : inner + line + u'\n';
    QString text = script.text();
    // Only a block that was never closed ends at the text's end, so its closing brace is written
    // along with the lines.
    if (block.close >= text.size()) {
        text += u'\n' + body + outer + u'}';
    } else if (script.startsLine(block.close)) {
        // Inserting at the start of the brace's line, before its indent, leaves that line exactly
        // as it was.
        text.insert(block.close - script.lineIndent(block.close).size(), body);
    } else {
        // Blanks before the brace go and the brace moves to a line of its own: adding `b` to an
        // unindented `release { a }` gives `release { a`, then `    b`, then `}`. The limit keeps
        // the opening brace in place when the block is empty.
        qsizetype end = block.close;
        while (end > block.open + 1 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        text.replace(end, block.close - end, u'\n' + body + outer);
    }
    return text;
}

std::optional<QString> plainString(QStringView literal)
{
    // A lone quote would otherwise pass as both the opening and the closing one.
    if (literal.size() < 2)
        return std::nullopt;
    const QChar quote = literal.front();
    if ((quote != u'"' && quote != u'\'') || literal.back() != quote)
        return std::nullopt;
    const QStringView inside = literal.sliced(1, literal.size() - 2);
    // A dollar sign in double quotes may stand for a value known only when the script runs, so
    // such a literal is not plain; in single quotes it is ordinary text.
    if (quote == u'"' && inside.contains(u'$'))
        return std::nullopt;
    QString value;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (inside[i] == quote)
            return std::nullopt; // two literals, or a triple-quoted one
        if (inside[i] == u'\\' && i + 1 < inside.size())
            ++i;
        value += inside[i];
    }
    return value;
}

// Accepts `key = value`, `key(value)` and `key value`, and returns the value as source text with
// any quotes still on it.
std::optional<QString> assignedValue(QStringView statementCode, QStringView key)
{
    QStringView code = statementCode.trimmed();
    if (!code.startsWith(key) || code.size() == key.size())
        return std::nullopt;
    const QChar after = code[key.size()];
    // The key must end here: `signingConfigs.release` does not assign `signingConfig`, and neither
    // does a statement that goes on with a dot.
    if (isIdentifierCharacter(after) || after == u'.')
        return std::nullopt;
    code = code.sliced(key.size()).trimmed();
    if (code.startsWith(u'=') && !code.startsWith(u"=="))
        return code.sliced(1).trimmed().toString();
    if (code.startsWith(u'(') && code.endsWith(u')'))
        return code.sliced(1, code.size() - 2).trimmed().toString();
    // A parenthesis that does not enclose the whole rest, as in `key(a).b`, is a longer expression
    // and not a simple setting.
    if (code.isEmpty() || after == u'=' || after == u'(')
        return std::nullopt;
    return code.toString();
}

// None means that the statement does not set signingConfig at all, while "?" means that it does
// but no configuration's name could be read from the value.
std::optional<QString> signingConfigNamed(QStringView statementCode)
{
    const std::optional<QString> value = assignedValue(statementCode, u"signingConfig");
    if (!value)
        return std::nullopt;
    // Every configuration the value names; the one that is not debug is the one that signs
    // (`if (file.exists()) signingConfigs.release else signingConfigs.debug`).
    const QString container = QStringLiteral("signingConfigs");
    QStringList names;
    for (qsizetype at = value->indexOf(container); at >= 0;
         at = value->indexOf(container, at + 1)) {
        // Passes over matches that end a longer word or follow a dot, since those may be something
        // other than the module's own container.
        if (at > 0 && (isIdentifierCharacter(value->at(at - 1)) || value->at(at - 1) == u'.'))
            continue;
        QStringView rest = QStringView(*value).sliced(at + container.size()).trimmed();
        if (rest.startsWith(u'.')) {
            rest = rest.sliced(1).trimmed();
            qsizetype length = 0;
            while (length < rest.size() && isIdentifierCharacter(rest[length]))
                ++length;
            const QStringView word = rest.first(length);
            rest = rest.sliced(length).trimmed();
            // A word after the dot is the configuration's name itself, unless it is a lookup
            // method, whose argument is read below.
            if (word != u"getByName" && word != u"named" && word != u"findByName" &&
                word != u"getAt") {
                if (!word.isEmpty())
                    names << word.toString();
                continue;
            }
            if (!rest.startsWith(u'('))
                continue;
        } else if (!rest.startsWith(u'[')) {
            continue;
        }
        // Both `("release")` and `["release"]` are read up to the first matching bracket; in
        // either, `end` is 10 and the 9 characters between are the literal.
        const QChar close = rest.front() == u'(' ? u')' : u']';
        const qsizetype end = rest.indexOf(close);
        if (end < 0)
            continue;
        if (const std::optional<QString> name = plainString(rest.sliced(1, end - 1).trimmed()))
            names << *name;
    }
    for (const QString &name : names) {
        if (name != u"debug")
            return name;
    }
    // Reached only when nothing but debug was named, or nothing at all.
    return names.isEmpty() ? QStringLiteral("?") : names.front();
}

} // namespace GradleScript
