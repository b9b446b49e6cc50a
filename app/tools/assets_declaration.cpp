#include "assets_declaration.h"

#include "core/text.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace AssetsDeclaration {

const QString declaration = QStringLiteral("\n  assets:\n    - assets/");

namespace {

const QString kFolderItem = QStringLiteral("assets/");

struct Line
{
    qsizetype start;
    qsizetype end;  // before "\r\n" or "\n"
    qsizetype next; // start of the next line, or the text's size
    qsizetype indent;
    QStringView content; // after the indentation, without the line break

    bool isBlankOrComment() const
    {
        return content.isEmpty() || content.startsWith(u'#') || trim(content).isEmpty();
    }
};

Line lineAt(QStringView text, qsizetype start)
{
    qsizetype newline = text.indexOf(u'\n', start);
    const qsizetype next = newline < 0 ? text.size() : newline + 1;
    qsizetype end = newline < 0 ? text.size() : newline;
    if (end > start && text[end - 1] == u'\r')
        --end;
    qsizetype indent = 0;
    while (start + indent < end && text[start + indent] == u' ')
        ++indent;
    return {start, end, next, indent, text.sliced(start + indent, end - start - indent)};
}

// The start of the first line that begins with "flutter:".
std::optional<qsizetype> topLevelFlutterLine(const QString &text)
{
    static const QString key = QStringLiteral("flutter:");
    if (text.startsWith(key))
        return 0;
    const qsizetype at = text.indexOf(u'\n' + key);
    if (at < 0)
        return std::nullopt;
    return at + 1;
}

// The lines of the section after its key line, up to the next top-level line.
QList<Line> sectionLines(QStringView text, qsizetype keyLine, qsizetype *sectionEnd)
{
    QList<Line> lines;
    qsizetype at = lineAt(text, keyLine).next;
    while (at < text.size()) {
        const Line line = lineAt(text, at);
        if (line.indent == 0 && !line.isBlankOrComment())
            break;
        lines << line;
        at = line.next;
    }
    *sectionEnd = at;
    return lines;
}

QStringView unquoted(QStringView value)
{
    value = trim(value);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value;
}

// The value of an item line "- value # comment".
QStringView itemValue(QStringView content)
{
    QStringView value = content.sliced(1);
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    if (comment >= 0)
        value = value.first(comment);
    return unquoted(value);
}

// Adds the folder to an existing assets key; the text unchanged when it lists the folder already
// or its value is of a form we do not edit.
QString addToExistingKey(const QString &text, const QList<Line> &lines, qsizetype keyIndex)
{
    const Line &key = lines[keyIndex];
    QStringView rest = trim(key.content.sliced(QStringLiteral("assets:").size()));
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return text;
        const QStringView inner = rest.sliced(1, close - 1);
        for (QStringView item : inner.split(u','))
            if (unquoted(item) == kFolderItem)
                return text;
        const qsizetype bracket = key.start + key.indent + key.content.indexOf(u'[') + 1;
        QString result = text;
        result.insert(bracket,
                      trim(inner).isEmpty() ? kFolderItem : kFolderItem + QStringLiteral(", "));
        return result;
    }
    if (!rest.isEmpty() && !rest.startsWith(u'#'))
        return text;

    std::optional<qsizetype> itemIndent;
    for (qsizetype i = keyIndex + 1; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.isBlankOrComment())
            continue;
        const bool item = line.content.startsWith(u'-');
        if (line.indent < key.indent || (line.indent == key.indent && !item))
            break;
        if (item) {
            if (!itemIndent)
                itemIndent = line.indent;
            if (line.indent == *itemIndent && itemValue(line.content) == kFolderItem)
                return text;
        }
    }
    const bool crlf = key.end < text.size() && text[key.end] == u'\r';
    const QString item = (crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")) +
                         QString(itemIndent.value_or(key.indent + 2), u' ') + QStringLiteral("- ") +
                         kFolderItem;
    QString result = text;
    result.insert(key.end, item);
    return result;
}

} // namespace

QString declare(const QString &pubspec)
{
    // Decided by the section's own list: the declaration's text elsewhere (another section, a
    // block of text) or a longer entry such as "- assets/images/" does not declare the folder.
    const auto flutterLine = topLevelFlutterLine(pubspec);
    if (!flutterLine)
        return pubspec;

    qsizetype sectionEnd = 0;
    const QList<Line> lines = sectionLines(pubspec, *flutterLine, &sectionEnd);
    std::optional<qsizetype> childIndent;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isBlankOrComment())
            continue;
        if (!childIndent)
            childIndent = lines[i].indent;
        if (lines[i].indent == *childIndent &&
            lines[i].content.startsWith(QStringLiteral("assets:")))
            return addToExistingKey(pubspec, lines, i);
    }

    qsizetype at = pubspec.indexOf(QStringLiteral("\n\n"), *flutterLine);
    if (at < 0)
        at = pubspec.size();
    // A section that ends without a blank line gets the declaration at its own end, not in
    // the next section's first paragraph.
    if (sectionEnd < pubspec.size()) {
        qsizetype lineBreak = sectionEnd - 1;
        if (lineBreak > 0 && pubspec[lineBreak - 1] == u'\r')
            --lineBreak;
        at = std::min(at, lineBreak);
    }
    // The key goes beside the section's other keys, which is where the next run looks for it.
    const QString key = !childIndent || *childIndent == 2
                            ? declaration
                            : u'\n' + QString(*childIndent, u' ') + QStringLiteral("assets:\n") +
                                  QString(*childIndent + 2, u' ') + QStringLiteral("- ") +
                                  kFolderItem;
    QString result = pubspec;
    result.insert(at, key);
    return result;
}

} // namespace AssetsDeclaration
