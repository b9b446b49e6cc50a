/*
 * Reads and replaces the version field of pubspec.yaml, leaving the parsing and format rules to
 * VersionEditor. Errors met while reading or writing are rethrown with the operation's prefix but
 * keep their failure kind, so callers can still tell them apart.
 */
#include "app_version.h"

#include "core/errors.h"
#include "core/files.h"
#include "version_editor.h"

QCoro::Task<QString> AppVersion::currentVersion() const
{
    const QString pubspec = m_folder.filePath(QStringLiteral("pubspec.yaml"));
    try {
        const auto version = VersionEditor::find(readUtf8File(pubspec));
        // Thrown inside the try block on purpose of the prefix: the handler below wraps this
        // message like a read error.
        if (!version)
            throw Failure(QStringLiteral("Version not found in pubspec.yaml"));
        co_return *version;
    } catch (const std::exception &error) {
        throw Failure(QStringLiteral("Failed to get current version: ") + errorString(error),
                      failureKind(error));
    }
}

std::optional<QString> AppVersion::versionProblem(const QString &version,
                                                  const QString &buildNumber)
{
    // Checked first, so when both parts are wrong the message speaks of the version alone.
    if (!VersionEditor::isValidVersion(version))
        return QStringLiteral("Invalid version format: ") + version +
               QStringLiteral(" (expected x.y.z)");
    if (!VersionEditor::isValidBuildNumber(buildNumber))
        return QStringLiteral("Invalid build number: ") + buildNumber +
               QStringLiteral(" (expected integer)");
    return std::nullopt;
}

QCoro::Task<QString> AppVersion::updateVersion(QString version, QString buildNumber) const
{
    const QString pubspec = m_folder.filePath(QStringLiteral("pubspec.yaml"));
    // Stands before the try block, so an input problem reaches the caller without the "Failed to
    // update version" prefix.
    if (const std::optional<QString> problem = versionProblem(version, buildNumber))
        throw Failure::input(*problem);
    // "1.2.3" and "4" become "1.2.3+4".
    const QString newVersion = version + u'+' + buildNumber;
    try {
        const QString text = readUtf8File(pubspec);
        // Without a version field there is nothing to update: reporting success would be false.
        const auto updated = VersionEditor::replace(text, newVersion);
        if (!updated)
            throw Failure(QStringLiteral("Version not found in pubspec.yaml"));
        // Setting the version the file already holds skips the write and still reports success.
        if (*updated != text)
            writeUtf8FileAtomically(pubspec, *updated);
    } catch (const std::exception &error) {
        // A disk that refuses stays the machine's failure under the tool's words.
        throw Failure(QStringLiteral("Failed to update version: ") + errorString(error),
                      failureKind(error));
    }
    co_return QStringLiteral("Version updated successfully to ") + newVersion;
}
