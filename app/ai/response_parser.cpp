#include "response_parser.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"

#include <optional>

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
                         "      home: const Scaffold(\n")
           + bodyLine
           + QLatin1String("      ),\n"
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

struct DependencyMatch
{
    qsizetype begin;  // first character of the match
    qsizetype end;    // one past the closing "]"
    QStringView list; // the text between the brackets
};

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
std::optional<DependencyMatch> findDependencyLine(QStringView body)
{
    static constexpr QStringView marker = u"// Dependencies:";
    const qsizetype lastClose = body.lastIndexOf(u']');
    qsizetype at = 0;
    while ((at = body.indexOf(marker, at)) >= 0) {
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
        ++at;
    }
    return std::nullopt;
}

// The first match of /\/\/ File: readme\.dart[\s\S]*?\/\/Dependencies:\s*\[([\s\S]*?)\]/m.
std::optional<DependencyMatch> findReadmeDependencies(QStringView body)
{
    static constexpr QStringView readme = u"// File: readme.dart";
    static constexpr QStringView marker = u"//Dependencies:";
    // A later readme marker could only find what the first one finds too.
    const qsizetype begin = body.indexOf(readme);
    if (begin < 0)
        return std::nullopt;
    const qsizetype lastClose = body.lastIndexOf(u']');
    qsizetype at = begin + readme.size();
    while ((at = body.indexOf(marker, at)) >= 0) {
        if (lastClose < at)
            return std::nullopt;
        if (auto match = matchBracketedList(body, begin, at + marker.size()))
            return match;
        ++at;
    }
    return std::nullopt;
}

// "```dart" and "```" removed, the longer form tried first at each place.
QString removeFences(QStringView text)
{
    static constexpr QStringView fence = u"```";
    QString out;
    out.reserve(text.size());
    qsizetype copiedUpTo = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(fence, at)) >= 0) {
        out += text.sliced(copiedUpTo, at - copiedUpTo);
        at += fence.size();
        if (text.sliced(at).startsWith(u"dart"))
            at += 4;
        copiedUpTo = at;
    }
    out += text.sliced(copiedUpTo);
    return out;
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

bool isReadmeName(QStringView name)
{
    return name.compare(QLatin1String("readme.dart"), Qt::CaseInsensitive) == 0;
}

QString listText(const QStringList &names)
{
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

// The piece after a file marker: its first line names the file, the rest is the code.
void addPiece(QStringView piece, QList<GeneratedFile> &files)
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
        consoleLine(QStringLiteral("Warning: Empty code for file ") + name
                    + QStringLiteral(", skipping"));
        return;
    }
    if (name.contains(u'/')) {
        QString base = windowsBaseName(name);
        consoleLine(QStringLiteral("Warning: Invalid filename ") + name
                    + QStringLiteral(" with folder path. Using ") + base);
        name = std::move(base);
    }
    files.append(GeneratedFile{std::move(name), code.toString()});
}

// The body split at every "// File:" and "//File:".
QList<GeneratedFile> splitFiles(QStringView body)
{
    QList<GeneratedFile> files;
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    while ((at = body.indexOf(u"//", at)) >= 0) {
        const QStringView rest = body.sliced(at + 2);
        qsizetype markerSize = 0;
        if (rest.startsWith(u" File:"))
            markerSize = 8;
        else if (rest.startsWith(u"File:"))
            markerSize = 7;
        if (markerSize == 0) {
            ++at;
            continue;
        }
        addPiece(body.sliced(pieceStart, at - pieceStart), files);
        at += markerSize;
        pieceStart = at;
    }
    addPiece(body.sliced(pieceStart), files);
    return files;
}

GeneratedCode parseAnswer(const QString &answer)
{
    QString body = trim(removeFences(answer));

    std::optional<DependencyMatch> match = findDependencyLine(body);
    if (!match)
        match = findReadmeDependencies(body);

    consoleLine(QStringLiteral("Raw dependencies section: ")
                + (match ? match->list.toString() : QStringLiteral("null")));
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
        const qsizetype begin = match->begin;
        const qsizetype end = match->end;
        QString joined;
        joined.reserve(body.size() - (end - begin));
        joined += QStringView(body).first(begin);
        joined += QStringView(body).sliced(end);
        body = std::move(joined);
    }

    QList<GeneratedFile> files = splitFiles(body);
    if (files.isEmpty()) {
        consoleLine(QStringLiteral("Error: No valid code found, adding default main.dart"));
        files.append(GeneratedFile{QStringLiteral("main.dart"), ResponseParser::defaultMainCode()});
    }
    for (const GeneratedFile &file : files) {
        consoleLine(QStringLiteral("Parsed file: ") + file.filename + QStringLiteral(" with ")
                    + QString::number(file.code.count(u'\n') + 1) + QStringLiteral(" lines"));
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
    return record.files.size() == 1 && record.files[0].filename == u"main.dart"
           && (record.files[0].code == defaultMainCode() || record.files[0].code == errorMainCode());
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
