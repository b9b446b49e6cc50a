/*
 * Builds the one table that ties each project tool's label and command-line name to the functions
 * that parse its words, check its values and make its work. Words from the command line go through
 * a parse function into one alternative of ProjectToolValues; that alternative's index then leads
 * of() back to the entry whose problem and action functions unpack it. An action only copies its
 * values into a closure, and the project is worked on when that closure gets a ProjectFolder. The
 * table is built on first use and read-only afterwards, so references into it hold until the
 * program exits.
 */
#include "project_tools.h"

#include "android_permissions.h"
#include "app_branding.h"
#include "app_identity.h"
#include "app_version.h"
#include "asset_uploader.h"
#include "core/text.h"
#include "release_signing.h"

#include <QFileInfo>

#include <stdexcept>
#include <type_traits>

namespace project_tools {

// Counts through the variant's alternatives at compile time until the type matches: for
// VersionValues, index 0 is KeystoreValues and does not match, index 1 does, so the result is 1. A
// type the variant lacks runs past its end and fails to compile.
template <typename Values, std::size_t index = 0> constexpr std::size_t valuesIndexOf()
{
    // The constexpr form matters: the branch not taken is never instantiated, which is what ends
    // the recursion at the match.
    if constexpr (std::is_same_v<std::variant_alternative_t<index, ProjectToolValues>, Values>)
        return index;
    else
        return valuesIndexOf<Values, index + 1>();
}

// An entry whose work gets its own values, never another tool's.
template <typename Values>
ProjectTool entry(const char *label, const char *cliName,
                  std::optional<ProjectToolValues> (*parse)(ToolArguments &),
                  ProjectToolAction (*make)(const Values &),
                  std::optional<QString> (*problem)(const Values &) = nullptr,
                  QCoro::Task<QString> (*current)(ProjectFolder) = nullptr)
{
    // std::get throws std::bad_variant_access for another tool's values, so callers must pick the
    // entry by the values' index, as of() does. The compiler makes `make` and `problem` agree on
    // Values, but not `parse`: its result type is the whole variant, so the match there has to be
    // kept by hand.
    return {QString::fromUtf8(label),
            QString::fromUtf8(cliName),
            parse,
            [make](const ProjectToolValues &values) { return make(std::get<Values>(values)); },
            [problem](const ProjectToolValues &values) -> std::optional<QString> {
                // The wrapper is set even for a tool without a check, so callers can call
                // `problem` without testing it and get none.
                if (!problem)
                    return std::nullopt;
                return problem(std::get<Values>(values));
            },
            current,
            valuesIndexOf<Values>()};
}

// Files named on the command line are taken from where the command runs.
QString absolutePath(const QString &file)
{
    // A relative name is joined to the current directory: "img/a.png" run from /work becomes
    // "/work/img/a.png". An absolute name keeps its place, and the file need not exist.
    return QFileInfo(file).absoluteFilePath();
}

std::optional<ProjectToolValues> parseKeystore(ToolArguments &arguments)
{
    // Trimmed like the dialog's alias field; the password exactly as typed.
    const QString alias = trim(arguments.requiredOption(QStringLiteral("--alias")));
    const bool replaceSigning = arguments.flag(QStringLiteral("--replace-signing"));
    // Comes before secretLine(), so a command with stray words is refused without waiting for a
    // password on standard input.
    arguments.expectEnd();
    return KeystoreValues{alias, arguments.secretLine(), replaceSigning};
}

// generateKeystore runs the same credentialsProblem again, so the early answer and the work's
// answer cannot differ.
std::optional<QString> keystoreProblem(const KeystoreValues &values)
{
    return ReleaseSigning::credentialsProblem(values.alias, values.password);
}

ProjectToolAction keystoreAction(const KeystoreValues &values)
{
    // Captured by copy, because `values` is only a reference and may be gone when the work starts.
    return [alias = values.alias, password = values.password,
            replace = values.replaceSigning](ProjectFolder folder) {
        return ReleaseSigning(std::move(folder)).generateKeystore(alias, password, replace);
    };
}

// Gives values when both options are there and none when neither is: "--set 1.2.0 --build 7"
// becomes {"1.2.0", "7"}.
std::optional<ProjectToolValues> parseVersion(ToolArguments &arguments)
{
    const auto version = arguments.option(QStringLiteral("--set"));
    const auto buildNumber = arguments.option(QStringLiteral("--build"));
    arguments.expectEnd();
    // The two differ only when exactly one option was given. refuse() does not return, so below
    // this point testing `version` answers for `buildNumber` too.
    if (version.has_value() != buildNumber.has_value())
        arguments.refuse(QStringLiteral("--set and --build go together"));
    // No options means the user asks for the present version, which the table answers through
    // currentVersion.
    if (!version)
        return std::nullopt;
    return VersionValues{trim(*version), trim(*buildNumber)};
}

std::optional<QString> versionProblem(const VersionValues &values)
{
    return AppVersion::versionProblem(values.version, values.buildNumber);
}

ProjectToolAction versionAction(const VersionValues &values)
{
    return [version = values.version, buildNumber = values.buildNumber](ProjectFolder folder) {
        return AppVersion(std::move(folder)).updateVersion(version, buildNumber);
    };
}

// The one `current` function in the table; it reads the version and takes no values.
QCoro::Task<QString> currentVersion(ProjectFolder folder)
{
    return AppVersion(std::move(folder)).currentVersion();
}

std::optional<ProjectToolValues> parseAppName(ToolArguments &arguments)
{
    // Not trimmed: the name goes to the tool as typed.
    const QString name = arguments.word(QStringLiteral("TEXT"));
    // A name with spaces has to arrive as one quoted word: from My App without quotes, word()
    // takes "My" and the leftover "App" is refused here.
    arguments.expectEnd();
    return AppNameValues{name};
}

std::optional<QString> appNameProblem(const AppNameValues &values)
{
    return AppIdentity::appNameProblem(values.name);
}

ProjectToolAction appNameAction(const AppNameValues &values)
{
    return [name = values.name](ProjectFolder folder) {
        return AppIdentity(std::move(folder)).renameApp(name);
    };
}

std::optional<ProjectToolValues> parsePackageName(ToolArguments &arguments)
{
    // Trimmed here, so the check and the work both see the same text.
    const QString packageName = trim(arguments.word(QStringLiteral("ID")));
    arguments.expectEnd();
    return PackageNameValues{packageName};
}

std::optional<QString> packageNameProblem(const PackageNameValues &values)
{
    return AppIdentity::packageNameProblem(values.packageName);
}

ProjectToolAction packageNameAction(const PackageNameValues &values)
{
    return [packageName = values.packageName](ProjectFolder folder) {
        return AppIdentity(std::move(folder)).changePackageName(packageName);
    };
}

std::optional<ProjectToolValues> parsePermissions(ToolArguments &arguments)
{
    // words() takes everything that remains and raises when there is nothing, so no expectEnd() is
    // needed.
    return PermissionsValues{arguments.words(QStringLiteral("permission"))};
}

ProjectToolAction permissionsAction(const PermissionsValues &values)
{
    return [permissions = values.permissions](ProjectFolder folder) {
        return AndroidPermissions(std::move(folder)).addSelectedPermissions(permissions);
    };
}

std::optional<ProjectToolValues> parseManualPermission(ToolArguments &arguments)
{
    const QString permission = trim(arguments.word(QStringLiteral("permission")));
    arguments.expectEnd();
    return ManualPermissionValues{permission};
}

// Only a permission typed by hand gets this early check; the entry for the permission list has
// none.
std::optional<QString> manualPermissionProblem(const ManualPermissionValues &values)
{
    return AndroidPermissions::permissionNameProblem(values.permission);
}

ProjectToolAction manualPermissionAction(const ManualPermissionValues &values)
{
    return [permission = values.permission](ProjectFolder folder) {
        return AndroidPermissions(std::move(folder)).addManualPermission(permission);
    };
}

std::optional<ProjectToolValues> parseAssets(ToolArguments &arguments)
{
    QStringList files;
    // Made absolute one by one, keeping the order given and any duplicates.
    for (const QString &file : arguments.words(QStringLiteral("FILE")))
        files << absolutePath(file);
    return AssetsValues{files};
}

ProjectToolAction assetsAction(const AssetsValues &values)
{
    return [files = values.files](ProjectFolder folder) {
        return AssetUploader(std::move(folder)).uploadAssets(files);
    };
}

std::optional<ProjectToolValues> parseAppIcon(ToolArguments &arguments)
{
    const QString image = absolutePath(arguments.word(QStringLiteral("FILE")));
    arguments.expectEnd();
    return AppIconValues{image};
}

std::optional<QString> appIconProblem(const AppIconValues &values)
{
    return AppBranding::imageProblem(values.image);
}

ProjectToolAction appIconAction(const AppIconValues &values)
{
    return [image = values.image](ProjectFolder folder) {
        return AppBranding(std::move(folder)).changeAppIcon(image);
    };
}

std::optional<ProjectToolValues> parseSplashScreen(ToolArguments &arguments)
{
    // The option must be read before the file. word() takes the first remaining word, so with
    // "--color" standing first it would otherwise take "--color" as the image.
    const QString colour = arguments.requiredOption(QStringLiteral("--color"));
    const QString image = absolutePath(arguments.word(QStringLiteral("FILE")));
    arguments.expectEnd();
    return SplashScreenValues{image, colour};
}

std::optional<QString> splashScreenProblem(const SplashScreenValues &values)
{
    // One problem is reported at a time; the colour is looked at only once the image has passed.
    if (std::optional<QString> problem = AppBranding::imageProblem(values.image))
        return problem;
    return AppBranding::colourProblem(values.colour);
}

ProjectToolAction splashScreenAction(const SplashScreenValues &values)
{
    return [image = values.image, colour = values.colour](ProjectFolder folder) {
        return AppBranding(std::move(folder)).createSplashScreen(image, colour);
    };
}

// Each alternative of ProjectToolValues needs exactly one entry here: of() throws for one that is
// absent and takes the first of two. The order is the one front ends show.
std::vector<ProjectTool> makeTools()
{
    return {
        entry("Generate Keystore", "signing", &parseKeystore, &keystoreAction, &keystoreProblem),
        entry("Update Version", "version", &parseVersion, &versionAction, &versionProblem,
              &currentVersion),
        entry("Change App Name", "app-name", &parseAppName, &appNameAction, &appNameProblem),
        entry("Change Package", "package", &parsePackageName, &packageNameAction,
              &packageNameProblem),
        entry("Add Permissions", "permissions", &parsePermissions, &permissionsAction),
        entry("Add Manual Permission", "manual-permission", &parseManualPermission,
              &manualPermissionAction, &manualPermissionProblem),
        entry("Upload Assets", "assets", &parseAssets, &assetsAction),
        entry("Change App Icon", "icon", &parseAppIcon, &appIconAction, &appIconProblem),
        entry("Create Splash Screen", "splash", &parseSplashScreen, &splashScreenAction,
              &splashScreenProblem),
    };
}

} // namespace project_tools

namespace ProjectTools {

const std::vector<ProjectTool> &all()
{
    // A local static is built once, on the first call, even when several threads make that call
    // together.
    static const std::vector<ProjectTool> tools = project_tools::makeTools();
    return tools;
}

// The match is exact and case-sensitive, so "Version" finds nothing. The pointer leads into the
// shared table and must not be deleted.
const ProjectTool *named(const QString &cliName)
{
    for (const ProjectTool &tool : all()) {
        if (tool.cliName == cliName)
            return &tool;
    }
    return nullptr;
}

const ProjectTool &of(const ProjectToolValues &values)
{
    for (const ProjectTool &tool : all()) {
        if (tool.valuesIndex == values.index())
            return tool;
    }
    // Reached when an alternative was added to the variant without an entry in makeTools().
    throw std::logic_error("a project tool without its entry");
}

std::optional<QString> problemWith(const ProjectToolValues &values)
{
    // Looking the entry up by the values themselves guarantees that the std::get inside `problem`
    // finds its type.
    return of(values).problem(values);
}

} // namespace ProjectTools
