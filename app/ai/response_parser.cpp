#include "response_parser.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"

#include <algorithm>
#include <optional>
#include <vector>

// The answer layout is matched with small scanners that give the same matches as the regular
// expressions the layout is defined by (ECMAScript semantics), in linear time.

namespace {

QString defaultMain(QLatin1String bodyLine)
{
    return QLatin1String("import 'package:flutter/material.dart';\n"
                         "\n"
                         "void main() {\n"
                         "  runApp(const MyApp());\n"
                         "}\n"
                         "\n"
                         "class MyApp extends StatelessWidget {\n"
                         "  const MyApp({super.key});\n"
                         "\n"
                         "  @override\n"
                         "  Widget build(BuildContext context) {\n"
                         "    return MaterialApp(\n"
                         "      title: 'Flutter App',\n"
                         "      theme: ThemeData(primarySwatch: Colors.blue),\n"
                         "      home: const Scaffold(\n") +
           bodyLine +
           QLatin1String("      ),\n"
                         "    );\n"
                         "  }\n"
                         "}\n");
}

// ECMAScript's \s: white space and line terminators. Unlike trim(), U+0085 is not one of them.
bool isRegexSpace(QChar c)
{
    return c.unicode() != 0x85 && isWhiteSpace(c.unicode());
}

// Where a multi-line "^" may match: after any ECMAScript line terminator.
bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

qsizetype skipRegexSpace(QStringView text, qsizetype at)
{
    while (at < text.size() && isRegexSpace(text[at]))
        ++at;
    return at;
}

// True when `text` holds `literal` at `at`; inline, as it runs at every slash of the answer.
bool holdsAt(QStringView text, qsizetype at, QStringView literal)
{
    if (text.size() - at < literal.size())
        return false;
    const char16_t *chars = text.utf16() + at;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (chars[i] != literal.utf16()[i])
            return false;
    }
    return true;
}

struct DependencyMatch
{
    qsizetype begin;  // first character of the match
    qsizetype end;    // one past the closing "]"
    QStringView list; // the text between the brackets
};

// The answer without its fences, and where its slashes are: every marker of the layout starts
// with "/", so the scanners look only there instead of searching the whole text again.
struct ScannedText
{
    QString chars;
    std::vector<qsizetype> slashes; // ascending
};

// "```dart" and "```" removed, the longer form tried first at each place.
ScannedText removeFences(const QString &answer)
{
    static constexpr QStringView fence = u"```";
    static constexpr QStringView dartFence = u"```dart";
    // Block by block, so that the search for fences, the copy and the search for slashes read
    // the text from memory once: the searches are vectorised, the copies are block moves.
    static constexpr qsizetype blockSize = 16 * 1024;
    const QStringView in(answer);
    ScannedText result;
    // Exactly the answer's size: resize() rounds a large buffer up to a power of two, which for a
    // 10 MB answer (20 MB of UTF-16) lands past the size the allocator keeps for reuse.
    result.chars = QString(in.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.chars.data());
    qsizetype written = 0;
    qsizetype at = 0;
    while (at < in.size()) {
        const QStringView block = in.sliced(at, std::min(blockSize, in.size() - at));
        qsizetype fenceAt = -1;
        for (qsizetype tick = 0; (tick = block.indexOf(u'`', tick)) >= 0; ++tick) {
            if (holdsAt(in, at + tick, fence)) {
                fenceAt = tick;
                break;
            }
        }
        const qsizetype kept = fenceAt < 0 ? block.size() : fenceAt;
        std::copy_n(block.utf16(), kept, out + written);
        const QStringView copied(out + written, kept);
        for (qsizetype slash = 0; (slash = copied.indexOf(u'/', slash)) >= 0; ++slash)
            result.slashes.push_back(written + slash);
        written += kept;
        at += kept;
        if (fenceAt >= 0)
            at += holdsAt(in, at, dartFence) ? dartFence.size() : fence.size();
    }
    result.chars.truncate(written);
    return result;
}

// "\s*\[([\s\S]*?)\]" from `at`, the part both dependency patterns end with.
std::optional<DependencyMatch> matchBracketedList(QStringView text, qsizetype begin, qsizetype at)
{
    at = skipRegexSpace(text, at);
    if (at >= text.size() || text[at] != u'[')
        return std::nullopt;
    const qsizetype close = text.indexOf(u']', at + 1);
    if (close < 0)
        return std::nullopt;
    return DependencyMatch{begin, close + 1, text.sliced(at + 1, close - at - 1)};
}

// The first match of /(?:^|\n)\s*\/\/ Dependencies:\s*\[([\s\S]*?)\]/m.
std::optional<DependencyMatch> findDependencyLine(QStringView body,
                                                  const std::vector<qsizetype> &slashes)
{
    static constexpr QStringView marker = u"// Dependencies:";
    const qsizetype lastClose = body.lastIndexOf(u']');
    for (const qsizetype at : slashes) {
        if (!holdsAt(body, at, marker))
            continue;
        if (lastClose < at)
            return std::nullopt;
        // \s* runs back over the white space before the marker; the match starts at the
        // leftmost place in that run where "^" holds or a line feed stands.
        qsizetype runStart = at;
        while (runStart > 0 && isRegexSpace(body[runStart - 1]))
            --runStart;
        std::optional<qsizetype> begin;
        for (qsizetype k = runStart; k <= at; ++k) {
            if (k == 0 || isLineTerminator(body[k - 1]) || (k < at && body[k] == u'\n')) {
                begin = k;
                break;
            }
        }
        if (begin) {
            if (auto match = matchBracketedList(body, *begin, at + marker.size()))
                return match;
        }
    }
    return std::nullopt;
}

// The first match of /\/\/ File: readme\.dart[\s\S]*?\/\/Dependencies:\s*\[([\s\S]*?)\]/m.
std::optional<DependencyMatch> findReadmeDependencies(QStringView body,
                                                      const std::vector<qsizetype> &slashes)
{
    static constexpr QStringView readme = u"// File: readme.dart";
    static constexpr QStringView marker = u"//Dependencies:";
    // A later readme marker could only find what the first one finds too.
    auto at = std::find_if(slashes.begin(), slashes.end(),
                           [&](qsizetype position) { return holdsAt(body, position, readme); });
    if (at == slashes.end())
        return std::nullopt;
    const qsizetype begin = *at;
    const qsizetype lastClose = body.lastIndexOf(u']');
    for (; at != slashes.end(); ++at) {
        if (*at < begin + readme.size() || !holdsAt(body, *at, marker))
            continue;
        if (lastClose < *at)
            return std::nullopt;
        if (auto match = matchBracketedList(body, begin, *at + marker.size()))
            return match;
    }
    return std::nullopt;
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Length of a Windows path's root: "/", "\", "\\server\share" or "C:\".
qsizetype windowsRootLength(QStringView path)
{
    if (path.isEmpty())
        return 0;
    if (path[0] == u'/')
        return 1;
    if (path[0] == u'\\') {
        if (path.size() < 2 || path[1] != u'\\')
            return 1;
        qsizetype index = path.indexOf(u'\\', 2);
        if (index > 0) {
            index = path.indexOf(u'\\', index + 1);
            if (index > 0)
                return index;
        }
        return path.size();
    }
    if (path.size() < 3 || !isAsciiLetter(path[0]) || path[1] != u':' || !isSeparator(path[2]))
        return 0;
    return 3;
}

// The last component of a Windows path, trailing separators ignored; a bare root stays itself.
QString windowsBaseName(QStringView path)
{
    const qsizetype rootLength = windowsRootLength(path);
    const QStringView rest = path.sliced(rootLength);
    qsizetype end = rest.size();
    while (end > 0 && isSeparator(rest[end - 1]))
        --end;
    if (end == 0)
        return path.first(rootLength).toString();
    qsizetype begin = end;
    while (begin > 0 && !isSeparator(rest[begin - 1]))
        --begin;
    return rest.sliced(begin, end - begin).toString();
}

qsizetype lineFeeds(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype at = 0; (at = text.indexOf(u'\n', at)) >= 0; ++at)
        ++count;
    return count;
}

bool isReadmeName(QStringView name)
{
    return name.compare(QLatin1String("readme.dart"), Qt::CaseInsensitive) == 0;
}

// The piece after a file marker: its first line names the file, the rest is the code.
void addPiece(QStringView piece, QList<GeneratedFile> &files, std::vector<qsizetype> &lineCounts)
{
    if (trim(piece).isEmpty())
        return;
    const qsizetype lineEnd = piece.indexOf(u'\n');
    if (lineEnd < 0)
        return;
    QString name = trim(piece.first(lineEnd)).toString();
    QStringView code = trim(piece.sliced(lineEnd + 1));

    if (isReadmeName(name)) {
        const qsizetype cut = code.indexOf(u"//Dependencies:");
        if (cut >= 0)
            code = trim(code.first(cut));
    }
    if (code.isEmpty()) {
        consoleLine(QStringLiteral("Warning: Empty code for file ") + name +
                    QStringLiteral(", skipping"));
        return;
    }
    if (name.contains(u'/')) {
        QString base = windowsBaseName(name);
        consoleLine(QStringLiteral("Warning: Invalid filename ") + name +
                    QStringLiteral(" with folder path. Using ") + base);
        name = std::move(base);
    }
    // Counted now, while the code is still in the cache.
    lineCounts.push_back(lineFeeds(code) + 1);
    files.append(GeneratedFile{std::move(name), code.toString()});
}

GeneratedCode parseAnswer(const QString &answer)
{
    ScannedText text = removeFences(answer);
    const QStringView trimmed = trim(QStringView(text.chars));
    const qsizetype bodyStart = trimmed.isEmpty() ? 0 : trimmed.data() - text.chars.constData();
    qsizetype bodySize = trimmed.size();
    std::vector<qsizetype> slashes;
    slashes.reserve(text.slashes.size());
    for (const qsizetype at : text.slashes) {
        if (at >= bodyStart && at < bodyStart + bodySize)
            slashes.push_back(at - bodyStart);
    }
    QStringView body = QStringView(text.chars).sliced(bodyStart, bodySize);

    std::optional<DependencyMatch> match = findDependencyLine(body, slashes);
    if (!match)
        match = findReadmeDependencies(body, slashes);

    consoleLine(QStringLiteral("Raw dependencies section: ") +
                (match ? match->list.toString() : QStringLiteral("null")));
    QStringList dependencies;
    if (match) {
        for (QStringView piece : match->list.tokenize(u',')) {
            const QStringView name = trim(piece);
            if (!name.isEmpty())
                dependencies.append(name.toString());
        }
    }
    consoleLine(QStringLiteral("Parsed dependencies: ") + listText(dependencies));

    if (match) {
        // Cut in place: only the text after the match moves, usually a few characters.
        const qsizetype begin = match->begin;
        const qsizetype end = match->end;
        text.chars.remove(bodyStart + begin, end - begin);
        bodySize -= end - begin;
        body = QStringView(text.chars).sliced(bodyStart, bodySize);
        const auto first = std::lower_bound(slashes.begin(), slashes.end(), begin);
        const auto last = std::lower_bound(first, slashes.end(), end);
        for (auto it = last; it != slashes.end(); ++it)
            *it -= end - begin;
        slashes.erase(first, last);
    }

    // Split at every "// File:" and "//File:".
    QList<GeneratedFile> files;
    std::vector<qsizetype> lineCounts;
    qsizetype pieceStart = 0;
    for (const qsizetype at : slashes) {
        if (at < pieceStart)
            continue;
        static constexpr QStringView marker = u"// File:";
        static constexpr QStringView shortMarker = u"//File:";
        qsizetype markerSize = 0;
        if (holdsAt(body, at, marker))
            markerSize = marker.size();
        else if (holdsAt(body, at, shortMarker))
            markerSize = shortMarker.size();
        if (markerSize == 0)
            continue;
        addPiece(body.sliced(pieceStart, at - pieceStart), files, lineCounts);
        pieceStart = at + markerSize;
    }
    addPiece(body.sliced(pieceStart), files, lineCounts);

    if (files.isEmpty()) {
        consoleLine(QStringLiteral("Error: No valid code found, adding default main.dart"));
        files.append(GeneratedFile{QStringLiteral("main.dart"), ResponseParser::defaultMainCode()});
        lineCounts.push_back(lineFeeds(files.last().code) + 1);
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        consoleLine(QStringLiteral("Parsed file: ") + files[i].filename + QStringLiteral(" with ") +
                    QString::number(lineCounts[size_t(i)]) + QStringLiteral(" lines"));
    }
    return GeneratedCode{std::move(files), std::move(dependencies),
                         QStringLiteral("Parsed from single API response"), std::nullopt};
}

} // namespace

const QString &ResponseParser::defaultMainCode()
{
    static const QString code =
        defaultMain(QLatin1String("        body: Center(child: Text('Generated Flutter App')),\n"));
    return code;
}

const QString &ResponseParser::errorMainCode()
{
    static const QString code = defaultMain(
        QLatin1String("        body: Center(child: Text('Error: Failed to parse code')),\n"));
    return code;
}

bool ResponseParser::holdsOnlyDefaultCode(const GeneratedCode &record)
{
    return record.files.size() == 1 && record.files[0].filename == u"main.dart" &&
           (record.files[0].code == defaultMainCode() || record.files[0].code == errorMainCode());
}

GeneratedCode ResponseParser::parse(const QString &answer)
{
    try {
        return parseAnswer(answer);
    } catch (const std::exception &error) {
        const QString text = errorString(error);
        consoleLine(QStringLiteral("Error parsing generated code: ") + text);
        return GeneratedCode{{GeneratedFile{QStringLiteral("main.dart"), errorMainCode()}},
                             QStringList(),
                             QStringLiteral("Error parsing response: ") + text,
                             std::nullopt};
    }
}
