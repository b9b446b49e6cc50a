// `quelvo run`, `quelvo build` and `quelvo tool`: the workspace's run, build and project tools
// over the same services.
#include "cli.h"

#include "core/errors.h"
#include "core/text.h"
#include "projects/project_store.h"
#include "toolchain/toolchain_service.h"
#include "tools/android_permissions.h"
#include "tools/app_branding.h"
#include "tools/app_identity.h"
#include "tools/app_version.h"
#include "tools/asset_uploader.h"
#include "tools/release_signing.h"

#include <QFileInfo>
#include <QHash>

namespace {

// A name of a folder directly in the projects root, never a path that leaves it.
QString takeProjectName(QStringList &arguments)
{
    const QString name = takeWord(arguments, QStringLiteral("NAME"));
    if (!ProjectStore::isFolderName(name))
        throw UsageError(QStringLiteral("not a project name: ") + name);
    return name;
}

QCoro::Task<int> run(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString device = takeRequiredOption(arguments, QStringLiteral("--device"));
    // Solving errors with the AI after a failed run comes with the workspace.
    if (takeFlag(arguments, QStringLiteral("--auto-solve")))
        throw UsageError(QStringLiteral("--auto-solve is not available yet"));
    expectNoMoreArguments(arguments);
    const ToolchainService service(ProjectStore::projectFolder(name));
    printLine(co_await service.runApp(device));
    co_return 0;
}

QCoro::Task<int> build(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString target = takeWord(arguments, QStringLiteral("apk, web or appbundle"));
    expectNoMoreArguments(arguments);
    const ToolchainService service(ProjectStore::projectFolder(name));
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

// Each tool takes its own words after the tool's name, and checks the project only once they
// are right.
QCoro::Task<QString> signingTool(QString name, QStringList arguments)
{
    // Trimmed like the dialog's alias field; the password exactly as typed.
    const QString alias = trim(takeRequiredOption(arguments, QStringLiteral("--alias")));
    expectNoMoreArguments(arguments);
    const QString password = readStandardInputLine();
    const ReleaseSigning signing(ProjectStore::projectFolder(name));
    co_return co_await signing.generateKeystore(alias, password);
}

QCoro::Task<QString> versionTool(QString name, QStringList arguments)
{
    const auto version = takeOption(arguments, QStringLiteral("--set"));
    const auto buildNumber = takeOption(arguments, QStringLiteral("--build"));
    expectNoMoreArguments(arguments);
    if (version.has_value() != buildNumber.has_value())
        throw UsageError(QStringLiteral("--set and --build go together"));
    const AppVersion appVersion(ProjectStore::projectFolder(name));
    if (!version)
        co_return co_await appVersion.currentVersion();
    co_return co_await appVersion.updateVersion(trim(*version), trim(*buildNumber));
}

QCoro::Task<QString> appNameTool(QString name, QStringList arguments)
{
    // Not trimmed: the name goes to the tool as typed.
    const QString appName = takeWord(arguments, QStringLiteral("TEXT"));
    expectNoMoreArguments(arguments);
    const AppIdentity identity(ProjectStore::projectFolder(name));
    co_return co_await identity.renameApp(appName);
}

QCoro::Task<QString> packageTool(QString name, QStringList arguments)
{
    const QString packageName = trim(takeWord(arguments, QStringLiteral("ID")));
    expectNoMoreArguments(arguments);
    const AppIdentity identity(ProjectStore::projectFolder(name));
    co_return co_await identity.changePackageName(packageName);
}

QCoro::Task<QString> permissionsTool(QString name, QStringList arguments)
{
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("missing permission"));
    const AndroidPermissions permissions(ProjectStore::projectFolder(name));
    co_return co_await permissions.addSelectedPermissions(arguments);
}

QCoro::Task<QString> manualPermissionTool(QString name, QStringList arguments)
{
    const QString permission = trim(takeWord(arguments, QStringLiteral("permission")));
    expectNoMoreArguments(arguments);
    if (permission.isEmpty())
        throw UsageError(QStringLiteral("empty permission"));
    const AndroidPermissions permissions(ProjectStore::projectFolder(name));
    co_return co_await permissions.addManualPermission(permission);
}

QCoro::Task<QString> assetsTool(QString name, QStringList arguments)
{
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("missing FILE"));
    const AssetUploader uploader(ProjectStore::projectFolder(name));
    co_return co_await uploader.uploadAssets(absolutePaths(arguments));
}

QCoro::Task<QString> iconTool(QString name, QStringList arguments)
{
    const QString image = takeWord(arguments, QStringLiteral("FILE"));
    expectNoMoreArguments(arguments);
    const AppBranding branding(ProjectStore::projectFolder(name));
    co_return co_await branding.changeAppIcon(QFileInfo(image).absoluteFilePath());
}

QCoro::Task<QString> splashTool(QString name, QStringList arguments)
{
    const QString colour = takeRequiredOption(arguments, QStringLiteral("--color"));
    const QString image = takeWord(arguments, QStringLiteral("FILE"));
    expectNoMoreArguments(arguments);
    const AppBranding branding(ProjectStore::projectFolder(name));
    co_return co_await branding.createSplashScreen(QFileInfo(image).absoluteFilePath(), colour);
}

using ToolHandler = QCoro::Task<QString> (*)(QString name, QStringList arguments);

const QHash<QString, ToolHandler> &toolHandlers()
{
    static const QHash<QString, ToolHandler> handlers{
        {QStringLiteral("signing"), &signingTool},
        {QStringLiteral("version"), &versionTool},
        {QStringLiteral("app-name"), &appNameTool},
        {QStringLiteral("package"), &packageTool},
        {QStringLiteral("permissions"), &permissionsTool},
        {QStringLiteral("manual-permission"), &manualPermissionTool},
        {QStringLiteral("assets"), &assetsTool},
        {QStringLiteral("icon"), &iconTool},
        {QStringLiteral("splash"), &splashTool},
    };
    return handlers;
}

QCoro::Task<int> tool(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString which = takeWord(arguments, QStringLiteral("tool"));
    const ToolHandler handler = toolHandlers().value(which);
    if (!handler)
        throw UsageError(QStringLiteral("unknown tool: ") + which);
    const QString result = co_await handler(name, arguments);
    printLine(result);
    co_return 0;
}

const CliRegistration runRegistration{"run", &run};
const CliRegistration buildRegistration{"build", &build};
const CliRegistration toolRegistration{"tool", &tool};

} // namespace
