/*
 * Reads and extends the dependencies section of a pubspec by scanning its text, with no YAML
 * parser involved. One routine locates the section, and the others build on its begin and size:
 * the name lookup walks the lines inside that range, and the addition inserts new lines at its
 * end. Text around the insertion point is copied through as it stands. Nothing is kept between
 * calls apart from the constant default text.
 */
#include "pubspec_dependencies.h"

#include "core/text.h"

namespace {

// ECMAScript's \w.
bool isWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// True when a line feed at `at` starts a top-level key: "\n", word characters, ":".
bool startsTopLevelKey(QStringView text, qsizetype at)
{
    // Spaces are not word characters, so an indented line such as "\n  flutter:" stops the scan at
    // once and fails, while "\ndev_dependencies:" passes.
    qsizetype end = at + 1;
    while (end < text.size() && isWordCharacter(text[end]))
        ++end;
    return end > at + 1 && end < text.size() && text[end] == u':';
}

} // namespace

const QString &PubspecDependencies::defaultPubspec()
{
    static const QString text = QStringLiteral("name: flutter_app\n"
                                               "description: A new Flutter project.\n"
                                               "publish_to: 'none'\n"
                                               "version: 1.0.0+1\n"
                                               "environment:\n"
                                               "  sdk: '>=3.0.0 <4.0.0'\n"
                                               "dependencies:\n"
                                               "  flutter:\n"
                                               "    sdk: flutter\n"
                                               "  cupertino_icons: ^1.0.2\n"
                                               "dev_dependencies:\n"
                                               "  flutter_test:\n"
                                               "    sdk: flutter\n"
                                               "flutter:\n"
                                               "  uses-material-design: true\n");
    return text;
}

std::optional<PubspecDependencies::Section> PubspecDependencies::findSection(QStringView text)
{
    static constexpr QStringView key = u"dependencies:";
    const qsizetype begin = text.indexOf(key);
    if (begin < 0)
        return std::nullopt;
    qsizetype at = begin + key.size();
    while ((at = text.indexOf(u'\n', at)) >= 0) {
        if (startsTopLevelKey(text, at))
            return Section{begin, at - begin};
        // Steps past the line feed just rejected; without it the search would find the same one
        // for ever.
        ++at;
    }
    return Section{begin, text.size() - begin};
}

QSet<QString> PubspecDependencies::presentNames(QStringView text)
{
    QSet<QString> names;
    const std::optional<Section> section = findSection(text);
    if (!section)
        return names;
    for (QStringView line : text.sliced(section->begin, section->size).tokenize(u'\n')) {
        line = trim(line);
        if (line.isEmpty() || line.startsWith(u"dependencies:"))
            continue;
        // The first colon ends the name, so "cupertino_icons: ^1.0.2" gives "cupertino_icons". For
        // the default pubspec the set is flutter, sdk and cupertino_icons.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        names.insert(trim(line.first(colon)).toString());
    }
    return names;
}

PubspecDependencies::Addition PubspecDependencies::add(const QString &text,
                                                       const QStringList &names)
{
    Addition result;
    QSet<QString> present = presentNames(text);
    for (const QString &entry : names) {
        const QString name = trim(entry);
        if (present.contains(name))
            continue;
        result.newLines.append(QStringLiteral("  ") + name + u':');
        result.added.append(name);
        // Records the name at once, so a repeat later in the same list is skipped as well.
        present.insert(name);
    }
    if (result.newLines.isEmpty()) {
        result.text = text;
        return result;
    }

    const QString block = result.newLines.join(u'\n');
    if (const std::optional<Section> section = findSection(text)) {
        // When another key follows, the section stops before the line feed that leads to it, so
        // the block needs a line feed in front but none behind: the kept "\ndev_dependencies:"
        // supplies it.
        const qsizetype end = section->begin + section->size;
        result.text.reserve(text.size() + block.size() + 1);
        result.text += QStringView(text).first(end);
        result.text += u'\n';
        result.text += block;
        result.text += QStringView(text).sliced(end);
    } else {
        result.text =
            text + QStringLiteral("\ndependencies:\n  flutter:\n    sdk: flutter\n") + block;
    }
    return result;
}
