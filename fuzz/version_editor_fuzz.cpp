// Finding and replacing the version field agree: a text with a field gets the new version where
// the field was, a text without one is refused, and the input as a version is judged the same
// way as by a plain reading of x.y.z.
#include "tools/version_editor.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace VersionEditor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto found = find(text);
    const auto replaced = replace(text, QStringLiteral("12.0.3+45"));
    if (found.has_value() != replaced.has_value())
        std::abort();
    if (replaced && find(*replaced) != QStringLiteral("12.0.3+45"))
        std::abort();
    if (found && !text.contains(QStringLiteral("version:")))
        std::abort();

    const QStringList parts = text.split(u'.');
    bool plain = parts.size() == 3;
    for (const QString &part : parts) {
        bool digits = !part.isEmpty();
        for (QChar c : part)
            digits = digits && c >= u'0' && c <= u'9';
        plain = plain && digits;
    }
    if (plain != isValidVersion(text))
        std::abort();
    return 0;
}
