// Declaring the assets folder keeps every character of the pubspec, and a second run changes
// nothing.
#include "tools/assets_declaration.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString once = AssetsDeclaration::declare(text);
    if (AssetsDeclaration::declare(once) != once)
        std::abort();
    // Only insertions: the original is a subsequence of the result.
    qsizetype at = 0;
    for (QChar c : text) {
        at = once.indexOf(c, at);
        if (at < 0)
            std::abort();
        ++at;
    }
    return 0;
}
