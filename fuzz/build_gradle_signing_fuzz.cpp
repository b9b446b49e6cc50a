// Any build script is patched or refused with the android-block message; a patched script
// without build types holds the loader and the signing configuration, and one that needs
// nothing stays as it was.
#include "core/errors.h"
#include "tools/build_gradle_signing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString patched;
    try {
        patched = BuildGradleSigning::patch(text);
    } catch (const Failure &failure) {
        if (failure.message() != QStringLiteral("Could not find android block in build.gradle") ||
            text.contains(QStringLiteral("signingConfigs {")) ||
            text.contains(QStringLiteral("android {")))
            std::abort();
        return 0;
    }
    // The release step may remove text (a naming statement's \w+ runs on into what follows),
    // so the two blocks are certain only when there is no build-types block.
    if (!text.contains(QStringLiteral("buildTypes {")) &&
        (!patched.contains(QStringLiteral("def keystoreProperties")) ||
         !patched.contains(QStringLiteral("signingConfigs {"))))
        std::abort();
    if (text.contains(QStringLiteral("def keystoreProperties")) &&
        text.contains(QStringLiteral("signingConfigs {")) &&
        !text.contains(QStringLiteral("buildTypes {")) && patched != text)
        std::abort();
    return 0;
}
