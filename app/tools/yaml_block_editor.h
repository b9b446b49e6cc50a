#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Edits the block mappings of a YAML file line by line, keeping everything else byte for byte:
// comments, blank lines, quoting, line ends. It knows block indentation, comments and quoted
// scalars, not the whole language; flow mappings are left to the caller to refuse.
class YamlBlockEditor
{
public:
    explicit YamlBlockEditor(const QString &text);

    QString text() const;
    int lineCount() const { return static_cast<int>(m_lines.size()); }

    // The lines in [begin, end) that hold `key:` with exactly this indentation, in order.
    QList<int> keyLines(const QString &key, int indent, int begin, int end) const;
    // The top-level lines holding `key:`.
    QList<int> topLevelKeyLines(const QString &key) const;
    // The entries under the key at `line` with this name (the key's own block only).
    QList<int> childKeyLines(int line, const QString &key) const;
    // The indentation of the first entry under the key at `line`; none when the block is empty.
    std::optional<int> childIndent(int line) const;
    int indentOf(int line) const;

    // What follows the key's colon on its line, without a comment; empty when a block follows.
    QString inlineValue(int line) const;
    // Replaces that value, keeping a comment after it.
    void setInlineValue(int line, const QString &value);
    // Turns the line into a comment at its own indentation.
    void commentOut(int line);
    // Inserts lines (given without a line end) after the last entry under the key at `line`.
    void appendToBlock(int line, const QStringList &lines);
    // Appends lines at the end, after one blank line, trimming trailing blank lines first.
    void appendSection(const QStringList &lines);

    // A scalar without its quotes ("a", 'a' or a).
    static QString unquoted(const QString &scalar);

private:
    QString content(int line) const;
    bool isEntry(int line) const;
    // One past the last entry of the block under the key at `line`.
    int lastEntryEnd(int line) const;
    // Where the value after the colon starts and ends (before any comment); none when the line
    // holds no key.
    std::optional<std::pair<qsizetype, qsizetype>> valueSpan(int line) const;

    QStringList m_lines;
    bool m_finalBreak = false;
    bool m_crlf = false;
};
