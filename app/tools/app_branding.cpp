/*
 * Puts a picked image into a Flutter project as its launcher icon or splash screen. Both
 * operations take the same path: check the input, try the configuration edit and discard its
 * result, copy the image into assets, add the generator package if needed, write the edit, then
 * run pub get and the generator. A refusal by the early checks therefore leaves the project as it
 * was, while a failure after the copy leaves the finished steps in place. A failed command is
 * rethrown under the operation's own message; other errors pass through as they are.
 */
#include "app_branding.h"

#include "core/errors.h"
#include "core/files.h"
#include "file_copy.h"
#include "generator_config.h"
#include "helper_packages.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"
#include "yaml_block_editor.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

void copyIntoAssets(const QString &folder, const QString &image, const QString &name)
{
    const QString assets = folder + QStringLiteral("/assets");
    // mkpath also succeeds when the folder is already there, so a second run does not fail here.
    if (!QDir().mkpath(assets))
        throw FileSystemError(QStringLiteral("Creation failed"), QDir::toNativeSeparators(assets));
    copyFileReplacing(image, assets + u'/' + name);
}

void requireImage(const QString &imagePath)
{
    if (const std::optional<QString> problem = AppBranding::imageProblem(imagePath))
        throw Failure::input(*problem);
}

// The file a generator reads its section from: its own file in the project folder when there
// is one, otherwise pubspec.yaml (flutter_native_splash's and icons_launcher's
// lib/cli_commands.dart, getConfig).
QString configFileName(const QString &folder, const QString &ownFile)
{
    // The project's own file wins by existing, even if pubspec.yaml has a section too. The bare
    // name is returned because callers use it both to build the path and to tell GeneratorConfig
    // which file it edits.
    return QFileInfo::exists(folder + u'/' + ownFile) ? ownFile : QStringLiteral("pubspec.yaml");
}

// Applies the edit to the configuration file; the notes for the result.
QStringList applyConfig(const QString &folder, const QString &file,
                        const std::function<GeneratorConfig::ConfigEdit(const QString &)> &edit)
{
    const QString path = folder + u'/' + file;
    // Read again here instead of reusing the trial run's text: the add command runs in between and
    // may have changed pubspec.yaml, and writing the older text would undo that.
    const QString text = readUtf8File(path);
    GeneratorConfig::ConfigEdit changed = edit(text);
    if (changed.text != text)
        writeUtf8FileAtomically(path, changed.text);
    return changed.notes;
}

QString withNotes(const QStringList &notes, const QString &result)
{
    // Notes go first, one per line: "a" and "b" with the result "Done" give "a\nb\nDone". The
    // empty case is separate so that the result does not start with a line break.
    return notes.isEmpty() ? result : notes.join(u'\n') + u'\n' + result;
}

// Another launcher-icon generator the project is set up for: running a second one would make
// the two overwrite each other's icons. The files are flutter_launcher_icons' own
// (lib/main.dart, defaultConfigFile and flavorConfigFilePattern).
std::optional<QString> otherIconGenerator(const QString &folder, const QString &pubspec)
{
    // Stays empty until a trace of the other generator is found; a pubspec.yaml section takes
    // precedence over a file in the message.
    QString where;
    const YamlBlockEditor yaml(pubspec);
    for (const char *key : {"flutter_launcher_icons", "flutter_icons"}) {
        if (!yaml.topLevelKeyLines(QString::fromUtf8(key)).isEmpty()) {
            where = QStringLiteral("the ") + QString::fromUtf8(key) +
                    QStringLiteral(" section of pubspec.yaml");
            break;
        }
    }
    // Sorted by name so that the message names the same file on repeated runs: with -dev.yaml and
    // -prod.yaml variants present, it is the dev one.
    const QStringList ownFiles =
        QDir(folder).entryList({QStringLiteral("flutter_launcher_icons.yaml"),
                                QStringLiteral("flutter_launcher_icons-*.yaml")},
                               QDir::Files, QDir::Name);
    if (where.isEmpty() && !ownFiles.isEmpty())
        where = ownFiles.first();
    if (where.isEmpty())
        return std::nullopt;
    return QStringLiteral("This project makes its launcher icons with flutter_launcher_icons (") +
           where +
           QStringLiteral("). A second generator would overwrite them and be overwritten on "
                          "that one's next run, so nothing was changed. Point its image_path at "
                          "the new image and run `dart run flutter_launcher_icons`, or remove "
                          "its configuration to let Quelvo set the icon.");
}

} // namespace

std::optional<QString> AppBranding::imageProblem(const QString &imagePath)
{
    // isFile is false for a folder as well as for a missing path, so both get this message.
    if (!QFileInfo(imagePath).isFile())
        return QStringLiteral("Image file does not exist: ") + imagePath;
    return std::nullopt;
}

std::optional<QString> AppBranding::colourProblem(const QString &colour)
{
    if (!GeneratorConfig::isValidSplashColour(colour))
        return QStringLiteral("Invalid color format: ") + colour +
               QStringLiteral(" (expected #RRGGBB)");
    return std::nullopt;
}

// The parameters are taken by value because the coroutine uses them after suspending, when the
// caller's own strings may be gone.
QCoro::Task<QString> AppBranding::changeAppIcon(QString imagePath) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    requireImage(imagePath);
    // This one reading serves both the check for another generator and the choice of the add
    // command; nothing suspends between the two uses.
    const QString pubspec = readUtf8File(project.filePath(QStringLiteral("pubspec.yaml")));
    if (const std::optional<QString> other = otherIconGenerator(folder, pubspec))
        throw Failure::input(*other);
    const QString configFile = configFileName(folder, QStringLiteral("icons_launcher.yaml"));
    // Used twice, first as a trial whose result is dropped and then for the real write, so both go
    // through the same rules.
    const auto edit = [configFile](const QString &text) {
        return GeneratorConfig::withIcon(text, configFile);
    };
    // A section it cannot change refuses before anything is copied or added.
    edit(readUtf8File(folder + u'/' + configFile));
    copyIntoAssets(folder, imagePath, QStringLiteral("Applogo.png"));
    QStringList notes;
    try {
        // A development tool, as icons_launcher's README has it.
        const QString add =
            HelperPackages::addCommand(pubspec, QStringLiteral("icons_launcher"), true);
        // An empty command means there is nothing to add, and the run goes straight on to the
        // configuration.
        if (!add.isEmpty())
            co_await CommandRunner::run(add, project);
        // Must follow the add command, which works on pubspec.yaml too, and precede the generator,
        // which reads its section from this file.
        notes = applyConfig(folder, configFile, edit);
        // Also runs when nothing was added, so that the package is resolved before dart run looks
        // for it.
        co_await CommandRunner::run(QStringLiteral("flutter pub get"), project);
        co_await CommandRunner::run(QStringLiteral("dart run icons_launcher:create"), project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure, QStringLiteral("Failed to change app icon"));
    }
    co_return withNotes(notes, QStringLiteral("App icon changed successfully"));
}

// Follows the order of changeAppIcon, with a colour check in place of the search for another
// generator.
QCoro::Task<QString> AppBranding::createSplashScreen(QString imagePath, QString colour) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    requireImage(imagePath);
    if (const std::optional<QString> problem = colourProblem(colour))
        throw Failure::input(*problem);
    const QString pubspec = readUtf8File(project.filePath(QStringLiteral("pubspec.yaml")));
    const QString configFile = configFileName(folder, QStringLiteral("flutter_native_splash.yaml"));
    const auto edit = [configFile, colour](const QString &text) {
        return GeneratorConfig::withSplash(text, configFile, colour);
    };
    // Trial run: a section that cannot be edited throws here, before the image is copied.
    edit(readUtf8File(folder + u'/' + configFile));
    // A different name from the icon's, so the two images can lie side by side in assets.
    copyIntoAssets(folder, imagePath, QStringLiteral("Splashlogo.png"));
    QStringList notes;
    try {
        // A dependency of the app itself: its code may keep the splash up with
        // FlutterNativeSplash.preserve (the package's README).
        const QString add =
            HelperPackages::addCommand(pubspec, QStringLiteral("flutter_native_splash"), false);
        if (!add.isEmpty())
            co_await CommandRunner::run(add, project);
        notes = applyConfig(folder, configFile, edit);
        co_await CommandRunner::run(QStringLiteral("flutter pub get"), project);
        // `flutter pub run` is deprecated in favour of `dart run`.
        co_await CommandRunner::run(QStringLiteral("dart run flutter_native_splash:create"),
                                    project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure,
                                             QStringLiteral("Failed to create splash screen"));
    }
    co_return withNotes(notes, QStringLiteral("Splash screen created successfully"));
}
