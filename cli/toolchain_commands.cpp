// `quelvo run`, `quelvo build` and `quelvo tool`: the workspace's run, build and project tools
// over the same services.
#include "cli.h"

#include "core/errors.h"
#include "core/text.h"
#include "projects/project_store.h"
#include "toolchain/toolchain_service.h"
#include "tools/android_permissions.h"
#include "tools/asset_uploader.h"

#include <QFileInfo>

namespace {

// A name of a folder directly in the projects root, never a path that leaves it.
QString takeProjectName(QStringList &arguments)
{
    const QString name = takeWord(arguments, QStringLiteral("NAME"));
    if (!ProjectStore::isFolderName(name))
        throw UsageError(QStringLiteral("not a project name: ") + name);
    return name;
}

QCoro::Task<ToolchainService> boundService(QString name)
{
    ToolchainService service;
    co_await service.setProject(name);
    co_return service;
}

QCoro::Task<int> run(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString device = takeRequiredOption(arguments, QStringLiteral("--device"));
    // Solving errors with the AI after a failed run comes with the workspace.
    if (takeFlag(arguments, QStringLiteral("--auto-solve")))
        throw UsageError(QStringLiteral("--auto-solve is not available yet"));
    expectNoMoreArguments(arguments);
    const ToolchainService service = co_await boundService(name);
    printLine(co_await service.runApp(device));
    co_return 0;
}

QCoro::Task<int> build(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString target = takeWord(arguments, QStringLiteral("apk, web or appbundle"));
    expectNoMoreArguments(arguments);
    const ToolchainService service = co_await boundService(name);
    printLine(co_await service.build(target));
    co_return 0;
}

QStringList absolutePaths(const QStringList &files)
{
    QStringList paths;
    for (const QString &file : files)
        paths << QFileInfo(file).absoluteFilePath();
    return paths;
}

QCoro::Task<QString> runTool(const QString &name, const QString &tool, QStringList arguments)
{
    if (tool == u"signing") {
        // Trimmed like the dialog's alias field; the password exactly as typed.
        const QString alias = trim(takeRequiredOption(arguments, QStringLiteral("--alias")));
        expectNoMoreArguments(arguments);
        const QString password = readStandardInputLine();
        const ToolchainService service = co_await boundService(name);
        co_return co_await service.generateKeystore(alias, password);
    }
    if (tool == u"version") {
        const auto version = takeOption(arguments, QStringLiteral("--set"));
        const auto buildNumber = takeOption(arguments, QStringLiteral("--build"));
        expectNoMoreArguments(arguments);
        if (version.has_value() != buildNumber.has_value())
            throw UsageError(QStringLiteral("--set and --build go together"));
        const ToolchainService service = co_await boundService(name);
        if (!version)
            co_return co_await service.currentVersion();
        co_return co_await service.updateVersion(trim(*version), trim(*buildNumber));
    }
    if (tool == u"app-name") {
        // Not trimmed: the name goes to the tool as typed.
        const QString appName = takeWord(arguments, QStringLiteral("TEXT"));
        expectNoMoreArguments(arguments);
        const ToolchainService service = co_await boundService(name);
        co_return co_await service.renameApp(appName);
    }
    if (tool == u"package") {
        const QString packageName = trim(takeWord(arguments, QStringLiteral("ID")));
        expectNoMoreArguments(arguments);
        const ToolchainService service = co_await boundService(name);
        co_return co_await service.changePackageName(packageName);
    }
    if (tool == u"permissions") {
        if (arguments.isEmpty())
            throw UsageError(QStringLiteral("missing permission"));
        co_return co_await AndroidPermissions::addSelectedPermissions(
            ProjectStore::projectPath(name), arguments);
    }
    if (tool == u"manual-permission") {
        const QString permission = trim(takeWord(arguments, QStringLiteral("permission")));
        expectNoMoreArguments(arguments);
        if (permission.isEmpty())
            throw UsageError(QStringLiteral("empty permission"));
        co_return co_await AndroidPermissions::addManualPermission(ProjectStore::projectPath(name),
                                                                   permission);
    }
    if (tool == u"assets") {
        if (arguments.isEmpty())
            throw UsageError(QStringLiteral("missing FILE"));
        co_return co_await AssetUploader::uploadAssets(ProjectStore::projectPath(name),
                                                       absolutePaths(arguments));
    }
    if (tool == u"icon") {
        const QString image = takeWord(arguments, QStringLiteral("FILE"));
        expectNoMoreArguments(arguments);
        const ToolchainService service = co_await boundService(name);
        co_return co_await service.changeAppIcon(QFileInfo(image).absoluteFilePath());
    }
    if (tool == u"splash") {
        const QString colour = takeRequiredOption(arguments, QStringLiteral("--color"));
        const QString image = takeWord(arguments, QStringLiteral("FILE"));
        expectNoMoreArguments(arguments);
        const ToolchainService service = co_await boundService(name);
        co_return co_await service.createSplashScreen(QFileInfo(image).absoluteFilePath(), colour);
    }
    throw UsageError(QStringLiteral("unknown tool: ") + tool);
}

QCoro::Task<int> tool(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString which = takeWord(arguments, QStringLiteral("tool"));
    printLine(co_await runTool(name, which, arguments));
    co_return 0;
}

const CliRegistration runRegistration{"run", &run};
const CliRegistration buildRegistration{"build", &build};
const CliRegistration toolRegistration{"tool", &tool};

} // namespace
