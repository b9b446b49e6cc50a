#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// A Gradle build script (Groovy or Kotlin DSL) read by its structure: which characters are code,
// which stand in comments or strings, and the blocks `head { ... }` the braces of the code open.
// What it knows of the languages: line and block comments (nested in Kotlin), single, double and
// triple-quoted strings with their escapes, and `${ ... }` inside the double-quoted ones, which
// may hold strings and braces of its own. A brace that never closes runs to the end of the text.
namespace GradleScript {

enum class Language { Groovy, Kotlin };

// A text's characters by what they are.
enum class Kind : char { Code, Comment, String };

struct Block
{
    // The call that opens the block as written on its line, comments left out and blanks
    // trimmed: "release", "getByName(\"release\")", "if (x.exists())".
    QString head;
    // The element of a named container the block configures: "release" for `release`,
    // `getByName("release")`, `named("release")`, `create("release")`, `register("release")`,
    // `maybeCreate("release")` (either quote); otherwise the head itself.
    QString name;
    qsizetype headStart = 0; // where the head starts
    qsizetype open = 0;      // the opening brace
    qsizetype close = 0;     // the closing brace, or the text's size when there is none
    std::vector<Block> children;
};

// One statement standing directly in a block (not in a block inside it): from its first to its
// last character of code or string, comments left out of `code`.
struct Statement
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString code;
};

class Script
{
public:
    Script(QString text, Language language);

    const QString &text() const { return m_text; }
    Language language() const { return m_language; }
    Kind kindAt(qsizetype at) const { return m_kinds[at]; }
    // The blocks at the top of the script.
    const std::vector<Block> &blocks() const { return m_root.children; }

    // The block reached from the top through blocks of these names (`{"android", "buildTypes",
    // "release"}`), the first one at each step; none when one is missing.
    const Block *find(const QStringList &path) const;
    // Every block of this name in `parent`'s children (the top when null).
    std::vector<const Block *> children(const Block *parent, const QString &name) const;
    // The statements directly in a block (the top of the script when null), in order.
    std::vector<Statement> statements(const Block *block) const;
    // The string literals of the text, each with its quotes.
    std::vector<std::pair<qsizetype, qsizetype>> strings() const { return m_strings; }

    // The blanks that start the line holding `at`.
    QString lineIndent(qsizetype at) const;
    // The file's unit of indentation: what its first indented line inside a block starts with;
    // four spaces when no line says.
    QString indentUnit() const;
    // The indentation of what stands in a block: that of its first line of code, else its own
    // line's and one `unit` more.
    QString childIndent(const Block &block, const QString &unit) const;
    // Whether only blanks stand between the start of the line and `at`.
    bool startsLine(qsizetype at) const;

private:
    void parse();

    QString m_text;
    Language m_language;
    std::vector<Kind> m_kinds;
    std::vector<std::pair<qsizetype, qsizetype>> m_strings;
    Block m_root;
};

// The text with `lines` (indented by units of their own) as the last lines of `block`, at the
// block's child indentation.
QString withLinesAtEnd(const Script &script, const Block &block, const QStringList &lines,
                       const QString &unit);

// The value of a string literal written in a statement's code ("x" or 'x', no `$`); none when it
// is no plain literal.
std::optional<QString> plainString(QStringView literal);

// The signing configuration a statement `signingConfig signingConfigs.X`, `signingConfig =
// signingConfigs.X`, `signingConfig = signingConfigs.getByName("X")` or `... signingConfigs["X"]`
// names; none for any other statement. A value that is not one of these forms (a variable, a
// condition) reads as "?".
std::optional<QString> signingConfigNamed(QStringView statementCode);

// The value a statement `key value`, `key = value` or `key(value)` gives `key`, as written;
// none when the statement sets something else.
std::optional<QString> assignedValue(QStringView statementCode, QStringView key);

} // namespace GradleScript
