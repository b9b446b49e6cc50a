// An Android build script and an Xcode project (split at the first NUL byte; the first byte picks
// Groovy or Kotlin), written into a project folder: the plan either refuses with the input's
// failure or changes the applicationId so that a second plan leaves the build script as it is.
#include "core/errors.h"
#include "core/files.h"
#include "tools/package_identity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace PackageIdentity;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

const QString kPackage = QStringLiteral("com.quelvo.fuzz_app");

void write(const QString &folder, const QString &relative, const QString &text)
{
    QDir(folder).mkpath(QFileInfo(folder + u'/' + relative).path());
    QFile file(folder + u'/' + relative);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/app");
    QDir(folder).removeRecursively();

    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype split = bytes.indexOf('\0');
    const QString script = QString::fromUtf8(split < 0 ? bytes : bytes.first(split));
    const QString gradle = data[0] & 1 ? QStringLiteral("android/app/build.gradle.kts")
                                       : QStringLiteral("android/app/build.gradle");
    write(folder, gradle, script);
    if (split >= 0)
        write(folder, QStringLiteral("ios/Runner.xcodeproj/project.pbxproj"),
              QString::fromUtf8(bytes.sliced(split + 1)));

    Plan first;
    try {
        first = plan(folder, kPackage);
    } catch (const Failure &failure) {
        require(failure.kind() == FailureKind::Input);
        return 0;
    }
    for (const FileEdit &edit : first.edits)
        write(folder, edit.relativePath, edit.text);
    const Plan second = plan(folder, kPackage);
    for (const FileEdit &edit : second.edits)
        require(edit.relativePath != gradle);
    return 0;
}
