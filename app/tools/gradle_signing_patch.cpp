/*
 * Edits a Gradle script as text so that its release build signs with key.properties, and reports
 * how a script signs now. Each step parses the current text into a Script, uses its block offsets
 * to insert or remove, and parses again before the next, because an edit shifts the offsets behind
 * it. The loader goes in first, then the signing configuration, then the release statement naming
 * it. The result is finally read back through currentSigning, and a text that does not read back
 * as intended raises Failure instead of being returned.
 */
#include "gradle_signing_patch.h"

#include "core/errors.h"

#include <algorithm>

namespace GradleSigningPatch {

namespace {

using GradleScript::Block;
using GradleScript::Script;
using GradleScript::Statement;

// The loader's name, and the one it takes when a script already loads another file under it.
const QString kLoader = QStringLiteral("keystoreProperties");
const QString kOtherLoader = QStringLiteral("uploadKeyProperties");

// Replaces each occurrence, so the file variable follows its loader: with uploadKeyProperties,
// `keystorePropertiesFile` becomes `uploadKeyPropertiesFile`. The file name "key.properties" does
// not contain the loader's name and stays as it is.
QString withLoader(QString text, const QString &loader)
{
    return text.replace(kLoader, loader);
}

// Collects the blocks at android > parent > child, across repeated android and parent blocks, in
// script order; an empty `child` matches any name. Only direct children count, so a `release`
// nested deeper is not found. The pointers lead into the script's own block tree, so the Script
// must outlive them.
std::vector<const Block *> grandchildren(const Script &script, const QString &parent,
                                         const QString &child)
{
    std::vector<const Block *> found;
    for (const Block *android : script.children(nullptr, QStringLiteral("android"))) {
        for (const Block *outer : script.children(android, parent)) {
            for (const Block &inner : outer->children) {
                if (child.isEmpty() || inner.name == child)
                    found.push_back(&inner);
            }
        }
    }
    return found;
}

std::vector<const Block *> releaseBuildTypes(const Script &script)
{
    return grandchildren(script, QStringLiteral("buildTypes"), QStringLiteral("release"));
}

// The first configuration of this name under any of the signingConfigs blocks, or null when there
// is none.
const Block *configBlock(const Script &script, const QString &name)
{
    const std::vector<const Block *> found =
        grandchildren(script, QStringLiteral("signingConfigs"), name);
    return found.empty() ? nullptr : found.front();
}

// The bracket is part of the search: `keystoreProperties["keyAlias"]` counts as a read of the
// loader, `keystorePropertiesFile` does not. Only statements standing directly in the
// configuration are looked at.
bool usesLoader(const Script &script, const Block &config, const QString &loader)
{
    for (const Statement &statement : script.statements(&config)) {
        if (statement.code.contains(loader + u'['))
            return true;
    }
    return false;
}

// The statements of a block naming a signing configuration, with the name.
std::vector<std::pair<Statement, QString>> signingStatements(const Script &script,
                                                             const Block *block)
{
    std::vector<std::pair<Statement, QString>> found;
    for (const Statement &statement : script.statements(block)) {
        if (const std::optional<QString> name = GradleScript::signingConfigNamed(statement.code))
            found.emplace_back(statement, *name);
    }
    return found;
}

// Matches from the statement's first character, with comments already left out, so a declaration
// that is commented out or sits in a nested block does not count.
std::optional<Statement> topStatementStarting(const Script &script, const QString &start)
{
    for (const Statement &statement : script.statements(nullptr)) {
        if (statement.code.startsWith(start))
            return statement;
    }
    return std::nullopt;
}

// The dialect's prefix decides the match: Kotlin's ends in a space, so `val keystoreProperties `
// does not match a line declaring `val keystorePropertiesFile`.
bool declares(const Script &script, const Dialect &dialect, const QString &loader)
{
    return topStatementStarting(script, withLoader(dialect.loaderDeclaration, loader)).has_value();
}

// Whether `loader` reads key.properties beside the Android project, the file the tool writes.
bool loadsKeyProperties(const Script &script, const Dialect &dialect, const QString &loader)
{
    const std::optional<Statement> file =
        topStatementStarting(script, withLoader(dialect.loaderFileDeclaration, loader));
    // The quotes belong to the match, so `rootProject.file("config/key.properties")` does not
    // count, nor does a plain `file("key.properties")`, which Gradle resolves against the app
    // module.
    return file && file->code.contains(QStringLiteral("rootProject.file(")) &&
           (file->code.contains(QStringLiteral("'key.properties'")) ||
            file->code.contains(QStringLiteral("\"key.properties\"")));
}

// The loader the edit uses: its own name unless the script loads another file under it.
std::optional<QString> loaderName(const Script &script, const Dialect &dialect)
{
    for (const QString &loader : {kLoader, kOtherLoader}) {
        // A name is usable when it is free or already bound to key.properties, which lets a second
        // run pick the loader the first one wrote. No name is left when both load other files.
        if (!declares(script, dialect, loader) || loadsKeyProperties(script, dialect, loader))
            return loader;
    }
    return std::nullopt;
}

// The first properties file the script loads other than the SDK's local.properties, relative to
// the app module: rootProject.file(...) reads beside the Android project.
QString loadedPropertiesFile(const Script &script)
{
    const QString &text = script.text();
    for (const auto &[start, end] : script.strings()) {
        const std::optional<QString> value =
            GradleScript::plainString(QStringView(text).sliced(start, end - start));
        if (!value || !value->endsWith(QStringLiteral(".properties")) ||
            value->section(u'/', -1) == QStringLiteral("local.properties") ||
            value->section(u'/', -1) == QStringLiteral("gradle.properties"))
            continue;
        // On the first line lastIndexOf gives -1, so the line start becomes 0.
        const qsizetype lineStart = text.lastIndexOf(u'\n', start) + 1;
        const QStringView before = QStringView(text).sliced(lineStart, start - lineStart);
        // `rootProject.file("key.properties")` gives "../key.properties", while the literal in
        // `file("../fastlane/key.properties")` is returned unchanged.
        return before.contains(QStringLiteral("rootProject.")) ? QStringLiteral("../") + *value
                                                               : *value;
    }
    return {};
}

// A block without a closing brace has its `close` at the text's size, so its real extent is
// unknown. Raising here keeps lines from being inserted by a guessed end.
void requireClosed(const Script &script, const Block &block, const QString &scriptName)
{
    if (block.close >= script.text().size())
        throw Failure(QStringLiteral("Could not read ") + scriptName + QStringLiteral(": its ") +
                      block.name + QStringLiteral(" block never closes"));
}

QString withLinesAtEnd(const Script &script, const Block &block, const QStringList &lines,
                       const QString &unit, const QString &scriptName)
{
    requireClosed(script, block, scriptName);
    return GradleScript::withLinesAtEnd(script, block, lines, unit);
}

// `lines` as the first lines of a block, a blank line after them.
QString withLinesAtStart(const Script &script, const Block &block, const QStringList &lines,
                         const QString &unit, const QString &scriptName)
{
    requireClosed(script, block, scriptName);
    const QString inner = script.childIndent(block, unit);
    QString body;
    for (const QString &line : lines)
        body += line.isEmpty() ? QStringLiteral("\n") : inner + line + u'\n';
    body += u'\n';
    QString text = script.text();
    const qsizetype lineEnd = text.indexOf(u'\n', block.open);
    // The lines go below the opening line only if nothing but blanks and comments follows the
    // brace there, as in `android { // note`. With `android { compileSdk 34`, or a block closed on
    // the same line, they go straight after the brace, and `inner` indents the code pushed onto a
    // new line.
    bool restOfLineEmpty = lineEnd >= 0 && lineEnd < block.close;
    for (qsizetype at = block.open + 1; restOfLineEmpty && at < lineEnd; ++at) {
        restOfLineEmpty = script.kindAt(at) == GradleScript::Kind::Comment || text[at] == u' ' ||
                          text[at] == u'\t' || text[at] == u'\r';
    }
    if (restOfLineEmpty)
        text.insert(lineEnd + 1, body);
    else
        text.insert(block.open + 1, u'\n' + body + inner);
    return text;
}

// The configuration's lines get one unit more than its head; the indentation of the surrounding
// block is added on insertion. Swapping in the loader's name here keeps the reads in step with the
// loader the script declares.
QStringList configBlockLines(const Dialect &dialect, const QString &name, const QString &loader,
                             const QString &unit)
{
    QStringList lines{dialect.configHead(name) + QStringLiteral(" {")};
    for (const QString &line : dialect.configLines)
        lines << unit + withLoader(line, loader);
    lines << QStringLiteral("}");
    return lines;
}

// Runs of blanks count as one, so `signingConfig  =  x` equals `signingConfig = x`, but
// `signingConfig=x` does not and is replaced by the expected form.
bool isStatement(const Statement &statement, const QString &expected)
{
    return statement.code.simplified() == expected.simplified();
}

// The text with the release build type naming `name`, and only it.
QString withReleaseStatement(const QString &original, const Dialect &dialect, const QString &name,
                             const QString &unit, const QString &scriptName)
{
    const QString expected = dialect.releaseStatement(name);
    const Script script(original, dialect.language);
    const std::vector<const Block *> releases = releaseBuildTypes(script);
    if (releases.empty()) {
        const Block *android = script.find({QStringLiteral("android")});
        const std::vector<const Block *> types =
            script.children(android, QStringLiteral("buildTypes"));
        // Without a buildTypes block the whole nest is written; otherwise the release block alone
        // goes into the last buildTypes found.
        if (types.empty())
            return withLinesAtEnd(
                script, *android,
                {QStringLiteral("buildTypes {"), unit + dialect.releaseHead + QStringLiteral(" {"),
                 unit + unit + expected, unit + QStringLiteral("}"), QStringLiteral("}")},
                unit, scriptName);
        return withLinesAtEnd(
            script, *types.back(),
            {dialect.releaseHead + QStringLiteral(" {"), unit + expected, QStringLiteral("}")},
            unit, scriptName);
    }

    // Gradle takes the last statement; ours stands alone in the last release block.
    std::vector<Statement> removed;
    // Becomes true only if the last release block holds a single signing statement and it already
    // matches. With two statements there, both are removed and one is added back, even if one of
    // them matched.
    bool kept = false;
    for (const Block *release : releases) {
        const auto statements = signingStatements(script, release);
        const bool last = release == releases.back();
        for (const auto &[statement, named] : statements) {
            if (last && statements.size() == 1 && isStatement(statement, expected))
                kept = true;
            else
                removed.push_back(statement);
        }
    }
    if (kept && removed.empty())
        return original;

    QString text = original;
    // Removing from the back keeps the smaller offsets valid, and with them the lookups in
    // `script`, which still describes the text before the removals.
    std::sort(removed.begin(), removed.end(),
              [](const Statement &a, const Statement &b) { return a.start > b.start; });
    for (const Statement &statement : removed) {
        qsizetype start = statement.start;
        qsizetype end = statement.end;
        qsizetype lineEnd = text.indexOf(u'\n', end);
        if (lineEnd < 0)
            lineEnd = text.size();
        // A statement with a line to itself goes together with its indentation and line break,
        // leaving no blank line behind. If other code or a trailing comment shares the line, only
        // the statement's own characters go.
        const bool aloneOnLine = script.startsLine(start) &&
                                 QStringView(text).sliced(end, lineEnd - end).trimmed().isEmpty();
        if (aloneOnLine) {
            start -= script.lineIndent(start).size();
            // The last line may have no line break; the limit keeps `end` within the text.
            end = std::min(lineEnd + 1, text.size());
        }
        text.remove(start, end - start);
    }
    if (kept)
        return text;
    // The removals moved the offsets behind them, so the block is looked up afresh. A release
    // block is still there, since only statements inside it were taken out.
    const Script edited(text, dialect.language);
    return withLinesAtEnd(edited, *releaseBuildTypes(edited).back(), {expected}, unit, scriptName);
}

} // namespace

CurrentSigning currentSigning(const QString &text, const Dialect &dialect)
{
    const Script script(text, dialect.language);
    CurrentSigning current;
    current.propertiesFile = loadedPropertiesFile(script);

    // Each statement overwrites the one before, so the last one in the last release block decides.
    std::optional<QString> named;
    for (const Block *release : releaseBuildTypes(script)) {
        for (const auto &[statement, name] : signingStatements(script, release))
            named = name;
    }
    // Without one in the build type, the flavors' or the default configuration's sign.
    if (!named) {
        std::vector<const Block *> others =
            grandchildren(script, QStringLiteral("productFlavors"), {});
        for (const Block *android : script.children(nullptr, QStringLiteral("android"))) {
            for (const Block *defaults : script.children(android, QStringLiteral("defaultConfig")))
                others.push_back(defaults);
        }
        for (const Block *other : others) {
            for (const auto &[statement, name] : signingStatements(script, other)) {
                // Debug is skipped only in this fallback. A release build type that names debug
                // itself has already set `named`, so the search is not made and no configuration
                // is reported.
                if (name != QStringLiteral("debug"))
                    named = name;
            }
        }
    }
    if (!named || *named == QStringLiteral("debug"))
        return current;
    current.config = named;
    // For a value reported as "?" no block is found, so `config` is set while `readsKeyProperties`
    // stays false.
    const Block *config = configBlock(script, *named);
    for (const QString &loader : {kLoader, kOtherLoader}) {
        // Both halves are needed: the configuration must read from the loader, and that loader
        // must be filled from key.properties. A loader of the same name on another file fails the
        // second.
        if (config && usesLoader(script, *config, loader) &&
            loadsKeyProperties(script, dialect, loader))
            current.readsKeyProperties = true;
    }
    return current;
}

QString configName(const QString &text, const Dialect &dialect)
{
    const Script script(text, dialect.language);
    const QString loader = loaderName(script, dialect).value_or(kLoader);
    // Tries release, upload, upload2, upload3 and so on; number 3 gives `upload2`. It stops at the
    // first name that is free or whose block already reads the loader, so a second run finds the
    // name the first one chose. A script has finitely many blocks, so a free name turns up.
    for (int number = 1;; ++number) {
        const QString name = number == 1   ? QStringLiteral("release")
                             : number == 2 ? QStringLiteral("upload")
                                           : QStringLiteral("upload") + QString::number(number - 1);
        const Block *config = configBlock(script, name);
        if (!config || usesLoader(script, *config, loader))
            return name;
    }
}

QString apply(const QString &original, const Dialect &dialect, const QString &scriptName)
{
    QString text = original;
    // Taken before anything is added: the added blocks follow the file, not themselves.
    const QString unit = Script(original, dialect.language).indentUnit();
    {
        const Script script(text, dialect.language);
        const Block *android = script.find({QStringLiteral("android")});
        if (!android)
            throw Failure(QStringLiteral("Could not find android block in ") + scriptName);
        requireClosed(script, *android, scriptName);
        const std::optional<QString> loader = loaderName(script, dialect);
        if (!loader)
            throw Failure(scriptName + QStringLiteral(" already loads ") + kLoader +
                          QStringLiteral(" and ") + kOtherLoader +
                          QStringLiteral(" from other files; change its signing there"));
        if (!declares(script, dialect, *loader)) {
            // Inserting at the start of the line, not at the head, leaves the android block its
            // own indentation.
            const qsizetype at =
                script.startsLine(android->headStart)
                    ? android->headStart - script.lineIndent(android->headStart).size()
                    : android->headStart;
            QString loaderText = withLoader(dialect.loaderBlock, *loader);
            // The loader's text is indented by four spaces; with a unit of two, the `load` line
            // inside its `if` starts with two. Only the first four spaces after a line break are
            // exchanged, which suits a loader one level deep.
            loaderText.replace(QStringLiteral("\n    "), u'\n' + unit);
            // After code on the head's line (`} android {`) the loader still starts a statement.
            if (!script.startsLine(android->headStart))
                loaderText.prepend(u'\n');
            text.insert(at, loaderText);
        }
    }

    const QString name = configName(text, dialect);
    {
        // Parsed again because the inserted loader moved the android block.
        const Script script(text, dialect.language);
        const QString loader = loaderName(script, dialect).value_or(kLoader);
        if (!configBlock(script, name)) {
            const Block *android = script.find({QStringLiteral("android")});
            const Block *types =
                script.find({QStringLiteral("android"), QStringLiteral("buildTypes")});
            const QStringList lines = configBlockLines(dialect, name, loader, unit);
            // A configuration must exist before a Groovy build type names it.
            const Block *into = nullptr;
            for (const Block *configs :
                 script.children(android, QStringLiteral("signingConfigs"))) {
                // An existing block is reused only if it ends before the first buildTypes begins.
                // If signingConfigs stands after buildTypes, a second signingConfigs block is
                // written at the start of android instead.
                if (!types || configs->close < types->headStart) {
                    into = configs;
                    break;
                }
            }
            if (into) {
                text = withLinesAtEnd(script, *into, lines, unit, scriptName);
            } else {
                QStringList block{QStringLiteral("signingConfigs {")};
                for (const QString &line : lines)
                    block << unit + line;
                block << QStringLiteral("}");
                text = withLinesAtStart(script, *android, block, unit, scriptName);
            }
        }
    }
    text = withReleaseStatement(text, dialect, name, unit, scriptName);
    // A bracket or quote the developer left open swallows an added statement: what Gradle would
    // read is then not what was written, and a second run would add it again.
    const CurrentSigning now = currentSigning(text, dialect);
    // An empty `config` also differs from `name`, so a text that reads back with no release
    // signing fails here too.
    if (now.config != name || !now.readsKeyProperties)
        throw Failure(QStringLiteral("Could not read ") + scriptName +
                      QStringLiteral(": the signing added to it does not read back (is a bracket "
                                     "or quote left open?)"));
    return text;
}

} // namespace GradleSigningPatch
