#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The text side of adding packages to a pubspec.yaml: where its dependencies section is, which
// names it holds, and the text with new entries added. No file access.
class PubspecDependencies
{
public:
    // Used in memory when a project has no pubspec.yaml.
    static const QString &defaultPubspec();

    // The first match of /dependencies:[\s\S]*?(?=\n\w+:|$)/ (no multi-line): from the first
    // "dependencies:" anywhere up to the line break before the next top-level key, or to the
    // end of the text. Start index and length.
    struct Section
    {
        qsizetype begin;
        qsizetype size;
    };
    static std::optional<Section> findSection(QStringView text);

    // The keys of the section's lines (nested keys and comments with a colon included).
    static QSet<QString> presentNames(QStringView text);

    struct Addition
    {
        QString text;         // the new pubspec text; unchanged when nothing was added
        QStringList newLines; // "  name:" for each added name, in order
        QStringList added;    // the names added, in order
    };
    // Adds each name that is not present yet, once, at the end of the section (or in a new
    // section at the end of the text).
    static Addition add(const QString &text, const QStringList &names);
};
