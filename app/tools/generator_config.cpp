/*
 * Adds or updates the icon and splash sections in a YAML text and leaves the rest of it in place.
 * withSplash() and withIcon() each load the text into a YamlBlockEditor and look for their section
 * through SectionEdit, which refuses shapes that cannot be edited line by line. A missing section
 * is appended whole, from the same lines that iconBlock() and splashBlock() use; an existing one
 * is changed key by key. The text is read back only after the last edit, so a refusal raised
 * midway hands the caller no half-changed text.
 */
#include "generator_config.h"

#include "core/errors.h"
#include "yaml_block_editor.h"

#include <algorithm>

namespace GeneratorConfig {

namespace {

// Colours need the quotes: in YAML a `#` after a space starts a comment, so `color: #1a2b3c` would
// hold no value. Nothing is escaped here, so the value must contain no double quote or backslash.
QString quoted(const QString &value)
{
    return u'"' + value + u'"';
}

QStringList iconLines()
{
    return {
        QStringLiteral("icons_launcher:"),
        QStringLiteral("  image_path: ") + quoted(QLatin1String(iconImage)),
        QStringLiteral("  platforms:"),
        QStringLiteral("    android:"),
        QStringLiteral("      enable: true"),
        QStringLiteral("    ios:"),
        QStringLiteral("      enable: true"),
        QStringLiteral("    web:"),
        QStringLiteral("      enable: true"),
    };
}

// The generator reads `android_12` on Android 12 and later and ignores the plain keys there
// (flutter_native_splash's README and lib/cli_commands.dart, createSplashByConfig).
QStringList splashLines(const QString &colour)
{
    const QString image = quoted(QLatin1String(splashImage));
    return {
        QStringLiteral("flutter_native_splash:"),
        QStringLiteral("  android: true"),
        QStringLiteral("  ios: true"),
        QStringLiteral("  web: true"),
        QStringLiteral("  color: ") + quoted(colour),
        QStringLiteral("  image: ") + image,
        QStringLiteral("  android_12:"),
        QStringLiteral("    color: ") + quoted(colour),
        QStringLiteral("    image: ") + image,
    };
}

QString block(const QStringList &lines)
{
    return QStringLiteral("\n\n") + lines.join(u'\n') + u'\n';
}

bool isHexDigit(QChar c)
{
    // The ranges are spelled out because QChar::isDigit() also accepts the decimal digits of other
    // scripts.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// One section of one configuration file, changed key by key.
class SectionEdit
{
public:
    // The editor is held by reference: it must outlive this object, and the callers edit the same
    // text through it directly as well.
    SectionEdit(YamlBlockEditor &yaml, QString file) : m_yaml(yaml), m_file(std::move(file)) {}

    // The single top-level section `key`, or none; raises when the file holds it twice.
    std::optional<int> section(const QString &key) const
    {
        const QList<int> lines = m_yaml.topLevelKeyLines(key);
        if (lines.size() > 1) {
            throw Failure::input(m_file + QStringLiteral(" holds the ") + key +
                                 QStringLiteral(" section ") + QString::number(lines.size()) +
                                 QStringLiteral(" times, which pub refuses. Keep one of them, "
                                                "then try again."));
        }
        if (lines.isEmpty())
            return std::nullopt;
        // Callers add and look up entries below the returned line, which works only when the
        // section is written as a block.
        requireBlock(lines.first(), key);
        return lines.first();
    }

    // The single entry `key` under the key at `parent`, or none.
    std::optional<int> child(int parent, const QString &key) const
    {
        const QList<int> lines = m_yaml.childKeyLines(parent, key);
        if (lines.size() > 1) {
            throw Failure::input(m_file + QStringLiteral(" holds ") + key +
                                 QStringLiteral(" twice in one section, which pub refuses. Keep "
                                                "one of them, then try again."));
        }
        return lines.isEmpty() ? std::nullopt : std::optional<int>(lines.first());
    }

    void requireBlock(int line, const QString &key) const
    {
        // Text after the colon, such as `{color: "#ffffff"}`, means that the entries have no lines
        // of their own to change or add to.
        if (!m_yaml.inlineValue(line).isEmpty()) {
            throw Failure::input(QStringLiteral("The ") + key + QStringLiteral(" entry of ") +
                                 m_file +
                                 QStringLiteral(" is written on one line; write it with one key "
                                                "per line, then try again."));
        }
    }

    // How far the entries under the key at `parent` are indented: as its existing ones, or one
    // step further than the key (the step the file's first section uses).
    int indentUnder(int parent) const
    {
        // Existing entries decide, because the entries of one YAML mapping must all share one
        // indentation. With none to follow, a key indented by 2 gets its entries at 4.
        if (const std::optional<int> indent = m_yaml.childIndent(parent))
            return *indent;
        return m_yaml.indentOf(parent) + 2;
    }

    // Sets `key` under the key at `parent`, adding it after the block's entries when missing.
    void set(int parent, const QString &key, const QString &value)
    {
        if (const std::optional<int> line = child(parent, key)) {
            // Both sides are compared without their quotes, so a value that differs only in
            // quoting style is left as the developer wrote it, and an unchanged file yields an
            // unchanged text.
            if (YamlBlockEditor::unquoted(m_yaml.inlineValue(*line)) !=
                YamlBlockEditor::unquoted(value))
                m_yaml.setInlineValue(*line, value);
            return;
        }
        // This adds a line, so line numbers found earlier for keys further down may no longer fit.
        // The line of `parent` itself stays valid, as the addition goes below it.
        m_yaml.appendToBlock(
            parent, {QString(indentUnder(parent), u' ') + key + QStringLiteral(": ") + value});
    }

    // Sets the entries that would override ours, where the section has them; true when it did.
    bool setWherePresent(int parent, const QString &key, const QString &value)
    {
        // The result says that the key is there, not that its value had to change. A missing key
        // is never added: the general key already covers that case.
        const std::optional<int> line = child(parent, key);
        if (!line)
            return false;
        if (YamlBlockEditor::unquoted(m_yaml.inlineValue(*line)) !=
            YamlBlockEditor::unquoted(value))
            m_yaml.setInlineValue(*line, value);
        return true;
    }

    bool isOff(int parent, const QString &key) const
    {
        const std::optional<int> line = child(parent, key);
        // A missing key counts as not switched off.
        return line && YamlBlockEditor::unquoted(m_yaml.inlineValue(*line)) == u"false";
    }

    YamlBlockEditor &yaml() { return m_yaml; }
    const QString &file() const { return m_file; }

private:
    YamlBlockEditor &m_yaml;
    QString m_file;
};

QString joinedNames(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

} // namespace

QString iconBlock()
{
    return block(iconLines());
}

QString splashBlock(const QString &colour)
{
    return block(splashLines(colour));
}

// The order is: replace the images that would win over ours, comment out the background images,
// set the plain keys, then set the `android_12` block. Notes are gathered on the way and put
// together at the end, once it is known whether the text changed. The colour is inserted as given,
// so the caller has to check it first.
ConfigEdit withSplash(const QString &text, const QString &file, const QString &colour)
{
    YamlBlockEditor yaml(text);
    SectionEdit edit(yaml, file);
    const std::optional<int> section = edit.section(QStringLiteral("flutter_native_splash"));
    if (!section) {
        // A newly added section needs no explanation to the user, so the notes stay empty.
        yaml.appendSection(splashLines(colour));
        return {yaml.text(), {}};
    }
    const QString image = quoted(QLatin1String(splashImage));
    const QString colourValue = quoted(colour);
    ConfigEdit result;
    // Each edit below happens in or after this line's block, so this number stays usable
    // throughout, while the lines of the single keys are looked up afresh for each use.
    const int top = *section;
    // Platform images and background images win over ours (createSplashByConfig), and a
    // background image cannot go with a colour: ours replace them, theirs stay as comments.
    QStringList images;
    for (const char *key : {"image_android", "image_ios", "image_web"}) {
        if (edit.setWherePresent(top, QString::fromUtf8(key), image))
            images << QString::fromUtf8(key);
    }
    QStringList backgrounds;
    for (const char *key :
         {"background_image", "background_android", "background_ios", "background_web"}) {
        // child() also raises when a background key is written twice, so commenting out one line
        // is enough to remove the key.
        if (const std::optional<int> line = edit.child(top, QString::fromUtf8(key))) {
            yaml.commentOut(*line);
            backgrounds << QString::fromUtf8(key);
        }
    }
    edit.set(top, QStringLiteral("color"), colourValue);
    edit.set(top, QStringLiteral("image"), image);
    if (const std::optional<int> android12 = edit.child(top, QStringLiteral("android_12"))) {
        // `android_12` with a value on its own line has no block to put the colour and image into.
        // The keys set above exist only in the local editor, so raising here loses nothing.
        edit.requireBlock(*android12, QStringLiteral("android_12"));
        edit.set(*android12, QStringLiteral("color"), colourValue);
        edit.set(*android12, QStringLiteral("image"), image);
    } else {
        // The section stands at the top level, so one indent leads to its entries and two lead to
        // the entries of `android_12`: with 2 spaces, `android_12:` stands at 2 and its `color:`
        // at 4.
        const QString indent(edit.indentUnder(top), u' ');
        yaml.appendToBlock(top, {indent + QStringLiteral("android_12:"),
                                 indent + indent + QStringLiteral("color: ") + colourValue,
                                 indent + indent + QStringLiteral("image: ") + image});
    }
    result.text = yaml.text();
    // Comparing the whole text keeps this note away when each value was already right, as on a
    // second run with the same colour.
    if (result.text != text) {
        result.notes << QStringLiteral("Updated the flutter_native_splash section of ") + file +
                            QStringLiteral(" (color, image and android_12); its other keys are "
                                           "kept.");
    }
    if (!images.isEmpty())
        result.notes << joinedNames(images) + QStringLiteral(" now name the new logo as well.");
    if (!backgrounds.isEmpty()) {
        result.notes << joinedNames(backgrounds) +
                            QStringLiteral(" turned into comments: the generator takes a colour "
                                           "or a background image, not both.");
    }
    // Platforms that the developer switched off are reported and not switched on: the new splash
    // screen would otherwise seem to be missing there.
    QStringList off;
    for (const char *platform : {"android", "ios", "web"}) {
        if (edit.isOff(top, QString::fromUtf8(platform)))
            off << QString::fromUtf8(platform);
    }
    if (!off.isEmpty()) {
        result.notes << QStringLiteral("The section keeps the splash screen off for ") +
                            joinedNames(off) + u'.';
    }
    return result;
}

ConfigEdit withIcon(const QString &text, const QString &file)
{
    YamlBlockEditor yaml(text);
    SectionEdit edit(yaml, file);
    const std::optional<int> section = edit.section(QStringLiteral("icons_launcher"));
    if (!section) {
        yaml.appendSection(iconLines());
        return {yaml.text(), {}};
    }
    const QString image = quoted(QLatin1String(iconImage));
    const int top = *section;
    edit.set(top, QStringLiteral("image_path"), image);
    // Per-platform images win over image_path (icons_launcher's lib/cli_commands.dart).
    QStringList overrides;
    // The list is longer than the three platforms of iconLines(), because a project's own section
    // may name images for desktop platforms too.
    const char *platforms[] = {"android", "ios", "web", "macos", "windows", "linux"};
    for (const char *platform : platforms) {
        const QString key = QStringLiteral("image_path_") + QString::fromUtf8(platform);
        if (edit.setWherePresent(top, key, image))
            overrides << key;
    }
    if (const std::optional<int> list = edit.child(top, QStringLiteral("platforms"))) {
        for (const char *platform : platforms) {
            const QString name = QString::fromUtf8(platform);
            if (const std::optional<int> entry = edit.child(*list, name)) {
                // Only a platform written as a block can hold an `image_path` of its own; one with
                // a value on its line, such as `android: true`, is passed over instead of refused.
                if (yaml.inlineValue(*entry).isEmpty() &&
                    edit.setWherePresent(*entry, QStringLiteral("image_path"), image))
                    overrides << QStringLiteral("platforms.") + name +
                                     QStringLiteral(".image_path");
            }
        }
    }
    ConfigEdit result{yaml.text(), {}};
    // This return comes before the notes because `overrides` also lists keys that already named
    // our icon; with nothing changed there is nothing to tell.
    if (result.text == text)
        return result;
    result.notes << QStringLiteral("Updated image_path in the icons_launcher section of ") + file +
                        QStringLiteral("; its other keys are kept.");
    if (!overrides.isEmpty())
        result.notes << joinedNames(overrides) + QStringLiteral(" now name the new icon as well.");
    return result;
}

bool isValidSplashColour(const QString &colour)
{
    // The length is tested first, so the first character is not read from an empty string.
    return colour.size() == 7 && colour[0] == u'#' &&
           std::all_of(colour.begin() + 1, colour.end(), isHexDigit);
}

QString splashColourText(std::uint32_t argb)
{
    // The padding restores leading zeros that the number lost, so that the first two digits are
    // the alpha: 0xff1a2b3c gives "#1a2b3c", and 0x00000abc becomes "00000abc" and then "#000abc".
    return u'#' + QString::number(argb, 16).rightJustified(8, u'0').mid(2);
}

} // namespace GeneratorConfig
