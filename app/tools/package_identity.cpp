/*
 * Works out the text edits that give a Flutter project another application id, without writing a
 * file itself. The Android step comes first, then iOS, macOS and Linux, all appending to one Plan.
 * The Gradle script is edited through a parsed Script, the Xcode and CMake files by offsets into
 * their text. In the Apple files the old identifier decides which values belong to the app; for
 * macOS it is learned from the configuration file and carried into the project file.
 */
#include "package_identity.h"

#include "core/errors.h"
#include "core/files.h"
#include "gradle_script.h"

#include <QFileInfo>
#include <QHash>

#include <optional>

namespace PackageIdentity {

namespace {

using GradleScript::Block;
using GradleScript::Script;

std::optional<QString> readIfThere(const QString &folder, const QString &relative)
{
    return readUtf8FileIfExists(folder + u'/' + relative);
}

// The first string literal inside [start, end).
std::optional<std::pair<qsizetype, qsizetype>> literalIn(const Script &script, qsizetype start,
                                                         qsizetype end)
{
    for (const auto &[from, to] : script.strings()) {
        if (from >= start && to <= end)
            return std::make_pair(from, to);
    }
    return std::nullopt;
}

// The applicationId the defaultConfig blocks give last as a plain string; empty without one.
QString lastApplicationId(const Script &script)
{
    // A later computed value resets this to empty, so an earlier plain one cannot pass for the
    // value that counts.
    QString last;
    const Block *android = script.find({QStringLiteral("android")});
    for (const Block *block : script.children(android, QStringLiteral("defaultConfig"))) {
        for (const GradleScript::Statement &line : script.statements(block)) {
            if (const std::optional<QString> value =
                    GradleScript::assignedValue(line.code, QStringLiteral("applicationId")))
                last = GradleScript::plainString(*value).value_or(QString());
        }
    }
    return last;
}

// Replaces the applicationId in force or adds one, parses the result again to check it, and notes
// the flavors with an id of their own. Every throw here comes before the edit is added to the
// plan.
void planAndroid(const QString &folder, const QString &packageName, Plan &plan)
{
    // The Groovy script has precedence: the .kts name is tried only when this one is absent.
    QString relative = QStringLiteral("android/app/build.gradle");
    std::optional<QString> text = readIfThere(folder, relative);
    if (!text) {
        relative += QStringLiteral(".kts");
        text = readIfThere(folder, relative);
    }
    if (!text)
        throw Failure::input(QStringLiteral(
            "android/app/build.gradle not found: this is no Flutter Android project"));
    const bool kotlin = relative.endsWith(QStringLiteral(".kts"));
    const QString name = QFileInfo(relative).fileName();
    const Script script(*text,
                        kotlin ? GradleScript::Language::Kotlin : GradleScript::Language::Groovy);
    const Block *android = script.find({QStringLiteral("android")});
    if (!android)
        throw Failure::input(QStringLiteral("Could not find android block in ") + name);

    // The added line reads applicationId "com.a.b" in Groovy and applicationId = "com.a.b" in
    // Kotlin.
    const QString quoted = u'"' + packageName + u'"';
    const QString statement =
        (kotlin ? QStringLiteral("applicationId = ") : QStringLiteral("applicationId ")) + quoted;
    // Gradle takes the last value given.
    qsizetype literalStart = -1;
    // The range covers the literal with both its quotes; a start of -1 means that no defaultConfig
    // block sets the id.
    qsizetype literalEnd = -1;
    QString old;
    const Block *defaults = nullptr;
    for (const Block *block : script.children(android, QStringLiteral("defaultConfig"))) {
        // Ends up as the last defaultConfig block, which is where a missing statement is added.
        defaults = block;
        for (const GradleScript::Statement &line : script.statements(block)) {
            const std::optional<QString> value =
                GradleScript::assignedValue(line.code, QStringLiteral("applicationId"));
            if (!value)
                continue;
            // A computed id in any defaultConfig block stops the plan, even when a later line
            // gives a plain one: there is no literal to replace.
            const std::optional<QString> plain = GradleScript::plainString(*value);
            const auto literal = literalIn(script, line.start, line.end);
            if (!plain || !literal)
                throw Failure::input(QStringLiteral("The applicationId in ") + name +
                                     QStringLiteral(" is computed (") + *value +
                                     QStringLiteral("), not written out: change it there"));
            old = *plain;
            literalStart = literal->first;
            literalEnd = literal->second;
        }
    }

    // Lines added to a block that never closes land wherever its braces end, and a second plan
    // adds them again.
    const auto requireClosed = [&](const Block &block) {
        if (block.close >= text->size())
            throw Failure::input(QStringLiteral("Could not read ") + name +
                                 QStringLiteral(": its ") + block.name +
                                 QStringLiteral(" block never closes"));
    };
    QString edited = *text;
    // There are three cases: an existing literal is replaced in place, a defaultConfig block
    // without an id gets the statement, and an android block without defaultConfig gets the whole
    // block. Only the last two add lines, so only they need a closed block.
    if (literalStart >= 0) {
        // The literal keeps its own kind of quote: 'com.a.b' becomes 'com.new.app', not
        // "com.new.app".
        const QChar quote = edited[literalStart];
        edited.replace(literalStart, literalEnd - literalStart, quote + packageName + quote);
    } else if (defaults) {
        requireClosed(*defaults);
        edited = GradleScript::withLinesAtEnd(script, *defaults, {statement}, script.indentUnit());
    } else {
        requireClosed(*android);
        edited =
            GradleScript::withLinesAtEnd(script, *android,
                                         {QStringLiteral("defaultConfig {"),
                                          script.indentUnit() + statement, QStringLiteral("}")},
                                         script.indentUnit());
    }
    // A bracket or quote the developer left open swallows an added statement: what Gradle would
    // read is then not what was written, and a second plan would add it again.
    if (edited != *text && lastApplicationId(Script(edited, script.language())) != packageName)
        throw Failure::input(QStringLiteral("Could not read ") + name +
                             QStringLiteral(": the applicationId added to it does not read back "
                                            "(is a bracket or quote left open?)"));
    // A script that already holds the new id is unchanged and gives no edit, so planning again
    // after the edit was applied adds nothing.
    if (edited != *text) {
        plan.edits.push_back({relative, edited,
                              QStringLiteral("applicationId ") +
                                  (old.isEmpty() ? QString() : old + QStringLiteral(" → ")) +
                                  packageName});
    }

    // A flavor's applicationId overrides the one in defaultConfig, so the new id does not reach
    // those builds. They are reported, not edited.
    QStringList flavors;
    for (const Block *products : script.children(android, QStringLiteral("productFlavors"))) {
        for (const Block &flavor : products->children) {
            for (const GradleScript::Statement &line : script.statements(&flavor)) {
                if (GradleScript::assignedValue(line.code, QStringLiteral("applicationId")))
                    flavors << flavor.name;
            }
        }
    }
    if (!flavors.isEmpty())
        plan.notes << QStringLiteral("The product flavors ") + flavors.join(QStringLiteral(", ")) +
                          QStringLiteral(" set an applicationId of their own in ") + relative +
                          QStringLiteral("; those stay as they are");
}

// One value as a range of offsets into the searched text, so that it can be replaced in place. The
// offsets hold only while the text before them keeps its length.
struct Setting
{
    qsizetype valueStart;
    qsizetype valueEnd; // without quotes
    QString value;
};

// Every `KEY = value` of an Xcode project or configuration file, quoted or not.
std::vector<Setting> settings(const QString &text, const QString &key)
{
    std::vector<Setting> found;
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        // Part of a longer name, such as MY_ before the key. A longer name to the right, or a
        // reference like $(KEY), falls out below because no equals sign follows.
        if (at > 0 && (text[at - 1].isLetterOrNumber() || text[at - 1] == u'_'))
            continue;
        qsizetype i = at + key.size();
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        if (i >= text.size() || text[i] != u'=')
            continue;
        ++i;
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        // A quoted value runs to the closing quote and may hold spaces or semicolons; a bare one
        // ends at a semicolon or white space. KEY = com.a.b; and KEY = "com.a.b"; both give
        // com.a.b. A line break ends either form.
        const bool quoted = i < text.size() && text[i] == u'"';
        const qsizetype start = quoted ? i + 1 : i;
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' &&
               (quoted ? text[end] != u'"' : (text[end] != u';' && !text[end].isSpace())))
            ++end;
        found.push_back({start, end, text.sliced(start, end - start)});
    }
    return found;
}

// The app's own identifier among a project's: the most frequent one that no other extends
// (extensions and test targets add ".Something").
QString mainIdentifier(const std::vector<Setting> &values)
{
    // With com.a.app and com.a.app.RunnerTests three times each, the second extends the first and
    // drops out, so com.a.app is the result. The shortest identifier extends no other, so a list
    // with values always leaves a candidate.
    QHash<QString, int> count;
    for (const Setting &setting : values)
        ++count[setting.value];
    QString best;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        bool extendsAnother = false;
        // The added dot keeps neighbours apart: com.a.app2 does not extend com.a.app, but
        // com.a.app.Widget does.
        for (auto other = count.cbegin(); other != count.cend(); ++other) {
            if (other.key() != it.key() && it.key().startsWith(other.key() + u'.'))
                extendsAnother = true;
        }
        if (extendsAnother)
            continue;
        // On equal counts the shorter identifier wins. The test for an empty best has to come
        // first: count[best] would otherwise insert an entry into the hash being iterated.
        if (best.isEmpty() || it.value() > count[best] ||
            (it.value() == count[best] && it.key().size() < best.size()))
            best = it.key();
    }
    return best;
}

// The identifiers equal to `old` or extending it, renamed; the number changed.
int renamed(QString &text, const std::vector<Setting> &values, const QString &old,
            const QString &identifier, QStringList &kept)
{
    int changed = 0;
    // Goes from the last value to the first: a replacement of another length shifts only what
    // follows it, so the offsets still to be used stay right.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        // The suffix survives: with com.a.app renamed to com.b.shop, com.a.app.RunnerTests becomes
        // com.b.shop.RunnerTests. The $ case covers a build variable directly behind the id, as in
        // com.a.app$(SUFFIX).
        const QString &value = it->value;
        const bool ours =
            value == old || value.startsWith(old + u'.') || value.startsWith(old + u'$');
        if (!ours) {
            // Values of other owners are collected once each for the note and left alone.
            if (!kept.contains(value))
                kept << value;
            continue;
        }
        const QString now = identifier + value.sliced(old.size());
        if (now != value) {
            text.replace(it->valueStart, it->valueEnd - it->valueStart, now);
            ++changed;
        }
    }
    return changed;
}

// Renames the identifiers in one Apple file. An empty old is filled from this file; a given one is
// used as it is, which lets a second file follow the first. A missing file, or one without the
// setting, leaves old untouched, and plan reads an empty old as nothing found for that platform.
void planApple(const QString &folder, const QString &relative, const QString &identifier,
               std::optional<QString> &old, const QString &what, Plan &plan)
{
    const std::optional<QString> text = readIfThere(folder, relative);
    if (!text)
        return;
    const QString key = QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER");
    const std::vector<Setting> values = settings(*text, key);
    if (values.empty())
        return;
    if (!old)
        old = mainIdentifier(values);
    QString edited = *text;
    QStringList kept;
    const int changed = renamed(edited, values, *old, identifier, kept);
    if (changed > 0)
        plan.edits.push_back(
            {relative, edited,
             key + QStringLiteral(" in ") + QString::number(changed) + u' ' + what});
    if (!kept.isEmpty())
        plan.notes << relative + QStringLiteral(" keeps the identifiers ") +
                          kept.join(QStringLiteral(", ")) +
                          QStringLiteral(", which are not the app's");
}

// Replaces the id in the first set(APPLICATION_ID "...") spelled exactly so. Linux takes the
// package name as given, underscores included, unlike the Apple files.
void planLinux(const QString &folder, const QString &packageName, Plan &plan)
{
    const QString relative = QStringLiteral("linux/CMakeLists.txt");
    const std::optional<QString> text = readIfThere(folder, relative);
    if (!text)
        return;
    const QString key = QStringLiteral("set(APPLICATION_ID \"");
    const qsizetype at = text->indexOf(key);
    if (at < 0)
        return;
    const qsizetype start = at + key.size();
    const qsizetype end = text->indexOf(u'"', start);
    // An unclosed quote or an id that is already right gives no edit.
    if (end < 0 || text->sliced(start, end - start) == packageName)
        return;
    QString edited = *text;
    edited.replace(start, end - start, packageName);
    plan.edits.push_back({relative, edited, QStringLiteral("APPLICATION_ID")});
}

// What `flutter create` makes of an id for Apple, whose identifiers take no underscore: each
// segment in camel case (flutter_tools lib/src/commands/create.dart, _createUTIIdentifier).
QString appleIdentifier(const QString &packageName)
{
    // For example, com.my_shop.app_two becomes com.myShop.appTwo. Only the first letter of each
    // later word is changed; the dots and the number of segments stay.
    QStringList segments;
    for (const QString &segment : packageName.split(u'.')) {
        const QStringList words = segment.split(u'_', Qt::SkipEmptyParts);
        // A segment of underscores alone splits into no words; value(0) then gives an empty string
        // where words[0] would be out of range.
        QString joined = words.value(0);
        for (qsizetype i = 1; i < words.size(); ++i)
            joined += words[i].left(1).toUpper() + words[i].mid(1);
        segments << joined;
    }
    return segments.join(u'.');
}

} // namespace

Plan plan(const QString &folder, const QString &packageName)
{
    Plan result;
    // Android goes first because its checks throw: a project that fails them gets no plan at all,
    // not one for the other platforms only.
    planAndroid(folder, packageName, result);

    const QString apple = appleIdentifier(packageName);
    // Each platform has its own old identifier, since the iOS and macOS apps of one project may
    // differ.
    std::optional<QString> iosOld;
    planApple(folder, QStringLiteral("ios/Runner.xcodeproj/project.pbxproj"), apple, iosOld,
              QStringLiteral("build configurations"), result);
    // The macOS app's own identifier stands in its configuration file, the tests' in the project.
    std::optional<QString> macosOld;
    planApple(folder, QStringLiteral("macos/Runner/Configs/AppInfo.xcconfig"), apple, macosOld,
              QStringLiteral("configuration"), result);
    // Without an identifier from the configuration file the project file is left alone: the test
    // identifiers found there would be taken for the app's. With com.a.app known,
    // com.a.app.RunnerTests is renamed as its extension.
    if (macosOld)
        planApple(folder, QStringLiteral("macos/Runner.xcodeproj/project.pbxproj"), apple, macosOld,
                  QStringLiteral("build configurations"), result);
    // The note appears only when the conversion changed the name and an Apple file held an
    // identifier to change.
    if (apple != packageName && (iosOld || macosOld))
        result.notes << QStringLiteral("Apple's bundle identifiers take no underscore: iOS and "
                                       "macOS use ") +
                            apple + QStringLiteral(", as flutter create writes it");
    planLinux(folder, packageName, result);
    return result;
}

} // namespace PackageIdentity
