// Any Kotlin build script is patched or refused with the android-block message. A patched script
// that held none of the pieces holds each import line, the loader and the signing configuration
// once, and the release statement at most once: once where the build types have a release block.
// The blocks are whole where the build types start after the android block's first line, so the
// release step cannot reach into them.
#include "core/errors.h"
#include "tools/kotlin_gradle_signing.h"

#include <cstdint>
#include <cstdlib>

namespace {

const QString kReleaseStatement =
    QStringLiteral("signingConfig = signingConfigs.getByName(\"release\")");

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool holdsAnyPiece(const QString &text)
{
    for (const char *marker : {"import java.", "keystoreProperties", "signingConfig"}) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// "buildTypes {", then "release {", then "}": the release step surely finds a block.
bool hasPlainReleaseBlock(const QString &text)
{
    const qsizetype buildTypes = text.indexOf(QStringLiteral("buildTypes {"));
    const qsizetype release =
        buildTypes < 0 ? -1 : text.indexOf(QStringLiteral("release {"), buildTypes);
    return release >= 0 && text.indexOf(u'}', release) >= 0;
}

bool buildTypesAfterTheAndroidLine(const QString &text)
{
    const qsizetype android = text.indexOf(QStringLiteral("android {"));
    const qsizetype lineEnd = android < 0 ? -1 : text.indexOf(u'\n', android);
    const qsizetype buildTypes = text.indexOf(QStringLiteral("buildTypes {"));
    return buildTypes < 0 || (lineEnd >= 0 && buildTypes > lineEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString patched;
    try {
        patched = KotlinGradleSigning::patch(text);
    } catch (const Failure &failure) {
        require(failure.message() ==
                    QStringLiteral("Could not find android block in build.gradle") &&
                !text.contains(QStringLiteral("signingConfigs {")) &&
                !text.contains(QStringLiteral("android {")));
        return 0;
    }
    if (holdsAnyPiece(text))
        return 0;
    for (const QString &line : KotlinGradleSigning::importLines)
        require(patched.count(line + u'\n') == 1);
    require(patched.count(QStringLiteral("val keystoreProperties = ")) == 1);
    require(patched.count(QStringLiteral("signingConfigs {")) == 1);
    const qsizetype releases = patched.count(kReleaseStatement);
    require(releases <= 1 && (releases == 1 || !hasPlainReleaseBlock(text)));
    if (buildTypesAfterTheAndroidLine(text)) {
        require(patched.count(KotlinGradleSigning::keystoreLoaderBlock) == 1);
        require(patched.count(KotlinGradleSigning::signingConfigsBlock) == 1);
    }
    return 0;
}
