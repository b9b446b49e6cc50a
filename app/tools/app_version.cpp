// The version operations of ToolchainService: read and replace pubspec.yaml's version field.
#include "toolchain/toolchain_service.h"

#include "core/files.h"
#include "version_editor.h"

namespace {

QString pubspecPath(const QString &folder)
{
    return folder + QStringLiteral("/pubspec.yaml");
}

} // namespace

QCoro::Task<QString> ToolchainService::currentVersion() const
{
    const QString folder = checkProject(m_projectFolder);
    try {
        const auto version = VersionEditor::find(readUtf8File(pubspecPath(folder)));
        if (!version)
            throw Failure(QStringLiteral("Version not found in pubspec.yaml"));
        co_return *version;
    } catch (const std::exception &error) {
        throw Failure(QStringLiteral("Failed to get current version: ") + errorString(error));
    }
}

QCoro::Task<QString> ToolchainService::updateVersion(QString version, QString buildNumber) const
{
    const QString folder = checkProject(m_projectFolder);
    if (!VersionEditor::isValidVersion(version))
        throw Failure(QStringLiteral("Invalid version format: ") + version +
                      QStringLiteral(" (expected x.y.z)"));
    if (!VersionEditor::isValidBuildNumber(buildNumber))
        throw Failure(QStringLiteral("Invalid build number: ") + buildNumber +
                      QStringLiteral(" (expected integer)"));
    const QString newVersion = version + u'+' + buildNumber;
    try {
        const QString path = pubspecPath(folder);
        const QString text = readUtf8File(path);
        // Without a version field there is nothing to update: reporting success would be false.
        const auto updated = VersionEditor::replace(text, newVersion);
        if (!updated)
            throw Failure(QStringLiteral("Version not found in pubspec.yaml"));
        if (*updated != text)
            writeUtf8FileAtomically(path, *updated);
    } catch (const std::exception &error) {
        throw Failure(QStringLiteral("Failed to update version: ") + errorString(error));
    }
    co_return QStringLiteral("Version updated successfully to ") + newVersion;
}
