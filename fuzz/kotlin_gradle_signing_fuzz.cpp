// Any Kotlin build script is patched or refused with a message naming it. A patched script signs
// its release builds with a configuration reading key.properties, holds each import line once,
// and a second patch changes nothing.
#include "core/errors.h"
#include "tools/gradle_signing_patch.h"
#include "tools/kotlin_gradle_signing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString patched;
    try {
        patched = KotlinGradleSigning::patch(text);
    } catch (const Failure &failure) {
        if (!failure.message().contains(QStringLiteral("build.gradle.kts")))
            std::abort();
        return 0;
    }
    const GradleSigningPatch::CurrentSigning now =
        GradleSigningPatch::currentSigning(patched, KotlinGradleSigning::dialect());
    if (now.config != GradleSigningPatch::configName(text, KotlinGradleSigning::dialect()) ||
        !now.readsKeyProperties || KotlinGradleSigning::patch(patched) != patched)
        std::abort();
    if (!text.contains(QStringLiteral("import java.")) &&
        !text.contains(QStringLiteral("keystoreProperties"))) {
        for (const QString &line : KotlinGradleSigning::importLines) {
            if (patched.count(line + u'\n') != 1)
                std::abort();
        }
    }
    return 0;
}
