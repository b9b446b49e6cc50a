// Any pubspec-like text: the editor gives it back byte for byte; the splash and icon section
// edits either refuse with a message naming the file or give a text that holds their section
// once, with our values, and that a second edit leaves as it is.
#include "core/errors.h"
#include "tools/generator_config.h"
#include "tools/yaml_block_editor.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

const QString kFile = QStringLiteral("pubspec.yaml");

template <typename Edit>
void check(const QString &text, const QString &section, const QString &key, const QString &value,
           Edit edit)
{
    GeneratorConfig::ConfigEdit once;
    try {
        once = edit(text);
    } catch (const Failure &failure) {
        require(failure.message().contains(kFile));
        return;
    }
    const YamlBlockEditor yaml(once.text);
    const QList<int> lines = yaml.topLevelKeyLines(section);
    require(lines.size() == 1);
    const QList<int> values = yaml.childKeyLines(lines.front(), key);
    require(values.size() == 1 &&
            YamlBlockEditor::unquoted(yaml.inlineValue(values.front())) == value);
    require(edit(once.text).text == once.text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const YamlBlockEditor editor(text);
    require(editor.text() == text);
    for (int line = 0; line < editor.lineCount(); ++line) {
        editor.inlineValue(line);
        editor.childIndent(line);
    }
    const QString colour = QStringLiteral("#1a2b3c");
    check(text, QStringLiteral("flutter_native_splash"), QStringLiteral("color"), colour,
          [&](const QString &input) { return GeneratorConfig::withSplash(input, kFile, colour); });
    check(text, QStringLiteral("icons_launcher"), QStringLiteral("image_path"),
          QString::fromLatin1(GeneratorConfig::iconImage),
          [&](const QString &input) { return GeneratorConfig::withIcon(input, kFile); });
    return 0;
}
