// Any build script is patched or refused with a message naming it. A patched script signs its
// release builds with a configuration reading key.properties, and a second patch changes nothing.
#include "core/errors.h"
#include "tools/build_gradle_signing.h"
#include "tools/gradle_signing_patch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString patched;
    try {
        patched = BuildGradleSigning::patch(text);
    } catch (const Failure &failure) {
        if (!failure.message().contains(QStringLiteral("build.gradle")))
            std::abort();
        return 0;
    }
    const GradleSigningPatch::CurrentSigning now =
        GradleSigningPatch::currentSigning(patched, BuildGradleSigning::dialect());
    if (now.config != GradleSigningPatch::configName(text, BuildGradleSigning::dialect()) ||
        !now.readsKeyProperties || BuildGradleSigning::patch(patched) != patched)
        std::abort();
    return 0;
}
