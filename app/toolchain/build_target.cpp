#include "build_target.h"

#include "command_runner.h"
#include "toolchain_service.h"

#include <QDir>

const QList<BuildTarget> &buildTargets()
{
    static const QList<BuildTarget> targets{
        {QStringLiteral("Android APK"), QStringLiteral("apk"),
         QStringLiteral("flutter build apk --release"),
         QStringLiteral("build/app/outputs/apk/release/app-release.apk")},
        {QStringLiteral("Web"), QStringLiteral("web"),
         QStringLiteral("flutter build web --release"), QStringLiteral("build/web")},
        {QStringLiteral("Appbundle"), QStringLiteral("appbundle"),
         QStringLiteral("flutter build appbundle --release"),
         QStringLiteral("build/app/outputs/bundle/release/app-release.aab")},
    };
    return targets;
}

std::optional<BuildTarget> findBuildTarget(const QString &target)
{
    const QString wanted = target.toLower();
    for (const BuildTarget &row : buildTargets()) {
        if (row.target == wanted)
            return row;
    }
    return std::nullopt;
}

QCoro::Task<QString> ToolchainService::build(QString target) const
{
    const QString folder = checkProject(m_projectFolder);
    const auto row = findBuildTarget(target);
    if (!row)
        throw Failure(QStringLiteral("Invalid build target: ") + target);
    QList<CommandResult> results;
    try {
        results = co_await CommandRunner::run(row->command, folder);
    } catch (const CommandFailure &failure) {
        throw failureError(failure, QStringLiteral("Build failed"));
    }
    // The SDK's own output names the artefact too; this line is where it lands, not a check.
    co_return formatResults(results) + QStringLiteral("\nApp built successfully for ") + target +
        QStringLiteral(" at ") + QDir::toNativeSeparators(folder + u'/' + row->artefactPath);
}
