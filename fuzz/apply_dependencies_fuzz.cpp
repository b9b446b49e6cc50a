// Adding dependencies to arbitrary pubspec text: the first line holds the names (comma-separated),
// the rest is the pubspec. Linear time, and the result keeps the original text around the
// insertion.

#include "ai/pubspec_dependencies.h"

#include "core/text.h"

#include <cstdlib>

// Splits the input at its first newline, calls PubspecDependencies::add once and aborts on a
// broken promise. With nothing added, the pubspec must come back untouched. Otherwise each added
// name must be new to it, and the expected text is rebuilt from findSection and newLines and
// compared whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf(u'\n');
    // Without a newline the whole input is names and the pubspec is empty; "a,,b" gives just a and
    // b.
    const QStringList names =
        (lineEnd < 0 ? input : input.first(lineEnd)).split(u',', Qt::SkipEmptyParts);
    const QString pubspec = lineEnd < 0 ? QString() : input.sliced(lineEnd + 1);

    const PubspecDependencies::Addition addition = PubspecDependencies::add(pubspec, names);
    if (addition.added.size() != addition.newLines.size())
        std::abort();
    if (addition.added.isEmpty()) {
        if (addition.text != pubspec)
            std::abort();
        return 0;
    }
    const QSet<QString> present = PubspecDependencies::presentNames(pubspec);
    QSet<QString> seen;
    for (const QString &name : addition.added) {
        if (present.contains(name) || seen.contains(name))
            std::abort();
        seen.insert(name);
    }
    const QString block = addition.newLines.join(u'\n');
    const auto section = PubspecDependencies::findSection(pubspec);
    if (section) {
        // One past the section's last character: begin 10 and size 20 put the newline and block at
        // offset 30.
        const qsizetype end = section->begin + section->size;
        if (addition.text != pubspec.first(end) + u'\n' + block + pubspec.sliced(end))
            std::abort();
    } else if (addition.text !=
               pubspec + QStringLiteral("\ndependencies:\n  flutter:\n    sdk: flutter\n") +
                   block) {
        std::abort();
    }
    return 0;
}
