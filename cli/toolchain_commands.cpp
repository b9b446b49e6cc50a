// `quelvo run`, `quelvo build` and `quelvo tool`: the workspace's run, build and project tools
// over the same services.
#include "backend_session.h"
#include "cli.h"
#include "cli_workspace.h"

#include "core/errors.h"
#include "core/text.h"
#include "projects/project_store.h"
#include "tools/android_permissions.h"
#include "tools/app_branding.h"
#include "tools/app_identity.h"
#include "tools/app_version.h"
#include "tools/asset_uploader.h"
#include "tools/release_signing.h"

#include <QFileInfo>
#include <QHash>

namespace {

// The repair loop asks the model, and a build is counted: both need the backend.
QCoro::Task<> openBackendFor(bool autoSolve)
{
    if (autoSolve)
        co_await openBackendSession();
}

QCoro::Task<int> run(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString device = takeRequiredOption(arguments, QStringLiteral("--device"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    expectNoMoreArguments(arguments);
    co_await openBackendFor(autoSolve);
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome = co_await workspace.session().runApp(device);
    co_return workspace.finish(outcome);
}

QCoro::Task<int> build(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString target = takeWord(arguments, QStringLiteral("apk, web or appbundle"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    expectNoMoreArguments(arguments);
    co_await openBackendSession();
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome = co_await workspace.session().build(target);
    co_return workspace.finish(outcome);
}

QStringList absolutePaths(const QStringList &files)
{
    QStringList paths;
    for (const QString &file : files)
        paths << QFileInfo(file).absoluteFilePath();
    return paths;
}

// A project tool with the words of its command line taken: the label it runs under in the
// workspace and the work itself, given the checked project folder.
struct ParsedTool
{
    QString label;
    WorkspaceSession::ToolAction action;
};

// Each tool takes its own words after the tool's name; the project is checked only once they
// are right, when the operation starts.
ParsedTool signingTool(QStringList arguments)
{
    // Trimmed like the dialog's alias field; the password exactly as typed.
    const QString alias = trim(takeRequiredOption(arguments, QStringLiteral("--alias")));
    expectNoMoreArguments(arguments);
    const QString password = readStandardInputLine();
    return {QStringLiteral("Generate Keystore"), [alias, password](ProjectFolder folder) {
                return ReleaseSigning(std::move(folder)).generateKeystore(alias, password);
            }};
}

ParsedTool appNameTool(QStringList arguments)
{
    // Not trimmed: the name goes to the tool as typed.
    const QString appName = takeWord(arguments, QStringLiteral("TEXT"));
    expectNoMoreArguments(arguments);
    return {QStringLiteral("Change App Name"), [appName](ProjectFolder folder) {
                return AppIdentity(std::move(folder)).renameApp(appName);
            }};
}

ParsedTool packageTool(QStringList arguments)
{
    const QString packageName = trim(takeWord(arguments, QStringLiteral("ID")));
    expectNoMoreArguments(arguments);
    return {QStringLiteral("Change Package"), [packageName](ProjectFolder folder) {
                return AppIdentity(std::move(folder)).changePackageName(packageName);
            }};
}

ParsedTool permissionsTool(QStringList arguments)
{
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("missing permission"));
    return {QStringLiteral("Add Permissions"), [arguments](ProjectFolder folder) {
                return AndroidPermissions(std::move(folder)).addSelectedPermissions(arguments);
            }};
}

ParsedTool manualPermissionTool(QStringList arguments)
{
    const QString permission = trim(takeWord(arguments, QStringLiteral("permission")));
    expectNoMoreArguments(arguments);
    if (permission.isEmpty())
        throw UsageError(QStringLiteral("empty permission"));
    return {QStringLiteral("Add Manual Permission"), [permission](ProjectFolder folder) {
                return AndroidPermissions(std::move(folder)).addManualPermission(permission);
            }};
}

ParsedTool assetsTool(QStringList arguments)
{
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("missing FILE"));
    return {QStringLiteral("Upload Assets"),
            [files = absolutePaths(arguments)](ProjectFolder folder) {
                return AssetUploader(std::move(folder)).uploadAssets(files);
            }};
}

ParsedTool iconTool(QStringList arguments)
{
    const QString image = QFileInfo(takeWord(arguments, QStringLiteral("FILE"))).absoluteFilePath();
    expectNoMoreArguments(arguments);
    return {QStringLiteral("Change App Icon"), [image](ProjectFolder folder) {
                return AppBranding(std::move(folder)).changeAppIcon(image);
            }};
}

ParsedTool splashTool(QStringList arguments)
{
    const QString colour = takeRequiredOption(arguments, QStringLiteral("--color"));
    const QString image = QFileInfo(takeWord(arguments, QStringLiteral("FILE"))).absoluteFilePath();
    expectNoMoreArguments(arguments);
    return {QStringLiteral("Create Splash Screen"), [image, colour](ProjectFolder folder) {
                return AppBranding(std::move(folder)).createSplashScreen(image, colour);
            }};
}

ParsedTool setVersionTool(QString version, QString buildNumber)
{
    return {QStringLiteral("Update Version"), [version, buildNumber](ProjectFolder folder) {
                return AppVersion(std::move(folder)).updateVersion(version, buildNumber);
            }};
}

using ToolParser = ParsedTool (*)(QStringList arguments);

const QHash<QString, ToolParser> &toolParsers()
{
    static const QHash<QString, ToolParser> parsers{
        {QStringLiteral("signing"), &signingTool},
        {QStringLiteral("app-name"), &appNameTool},
        {QStringLiteral("package"), &packageTool},
        {QStringLiteral("permissions"), &permissionsTool},
        {QStringLiteral("manual-permission"), &manualPermissionTool},
        {QStringLiteral("assets"), &assetsTool},
        {QStringLiteral("icon"), &iconTool},
        {QStringLiteral("splash"), &splashTool},
    };
    return parsers;
}

// Reading the version writes nothing, so it is not an operation of the workspace.
QCoro::Task<int> readVersion(QString name)
{
    const AppVersion appVersion(ProjectStore::projectFolder(name));
    printLine(co_await appVersion.currentVersion());
    co_return 0;
}

QCoro::Task<int> tool(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString which = takeWord(arguments, QStringLiteral("tool"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    ParsedTool parsed;
    if (which == u"version") {
        const auto version = takeOption(arguments, QStringLiteral("--set"));
        const auto buildNumber = takeOption(arguments, QStringLiteral("--build"));
        expectNoMoreArguments(arguments);
        if (version.has_value() != buildNumber.has_value())
            throw UsageError(QStringLiteral("--set and --build go together"));
        if (!version) {
            const int code = co_await readVersion(name);
            co_return code;
        }
        parsed = setVersionTool(trim(*version), trim(*buildNumber));
    } else {
        const ToolParser parser = toolParsers().value(which);
        if (!parser)
            throw UsageError(QStringLiteral("unknown tool: ") + which);
        parsed = parser(arguments);
    }
    co_await openBackendFor(autoSolve);
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome =
        co_await workspace.session().runTool(parsed.label, parsed.action);
    co_return workspace.finish(outcome);
}

const CliRegistration runRegistration{"run", &run};
const CliRegistration buildRegistration{"build", &build};
const CliRegistration toolRegistration{"tool", &tool};

} // namespace
