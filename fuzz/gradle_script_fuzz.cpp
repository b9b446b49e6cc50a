// Any text read as a Gradle script (the first byte picks Groovy or Kotlin): every character has a
// kind, blocks open on a brace of code and close on one (or run to the end), children stand
// inside their parent in order, and statements and strings stay within the text.
#include "tools/gradle_script.h"

#include <cstdint>
#include <cstdlib>

using namespace GradleScript;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

void checkBlock(const Script &script, const Block &block, qsizetype from, qsizetype to, int depth)
{
    const QString &text = script.text();
    require(from <= block.headStart && block.headStart <= block.open && block.open < block.close &&
            block.close <= to);
    require(text[block.open] == u'{' && script.kindAt(block.open) == Kind::Code);
    require(block.close == text.size() ||
            (text[block.close] == u'}' && script.kindAt(block.close) == Kind::Code));
    for (const Statement &statement : script.statements(&block)) {
        require(block.open < statement.start && statement.start <= statement.end &&
                statement.end <= block.close);
        signingConfigNamed(statement.code);
        assignedValue(statement.code, QStringLiteral("storeFile"));
    }
    script.childIndent(block, script.indentUnit());
    qsizetype after = block.open + 1;
    for (const Block &child : block.children) {
        // A child left open runs to the end of the text, as its parent does.
        checkBlock(script, child, after, block.close, depth + 1);
        after = child.close == text.size() ? child.close : child.close + 1;
    }
    require(depth < 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Language language = data[0] & 1 ? Language::Kotlin : Language::Groovy;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const Script script(text, language);
    for (qsizetype at = 0; at < text.size(); ++at)
        script.kindAt(at);
    qsizetype after = 0;
    for (const Block &block : script.blocks()) {
        checkBlock(script, block, after, text.size(), 0);
        after = block.close == text.size() ? block.close : block.close + 1;
    }
    for (const Statement &statement : script.statements(nullptr))
        require(0 <= statement.start && statement.start <= statement.end &&
                statement.end <= text.size());
    qsizetype previous = 0;
    for (const auto &[start, end] : script.strings()) {
        require(previous <= start && start < end && end <= text.size());
        plainString(QStringView(text).sliced(start, end - start));
        previous = end;
    }
    script.find(
        {QStringLiteral("android"), QStringLiteral("buildTypes"), QStringLiteral("release")});
    if (!script.blocks().empty()) {
        const Block &first = script.blocks().front();
        const QString unit = script.indentUnit();
        require(withLinesAtEnd(script, first, {QStringLiteral("x = 1")}, unit)
                    .contains(QStringLiteral("x = 1\n")));
    }
    return 0;
}
