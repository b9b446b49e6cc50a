#include "app_branding.h"

#include "core/errors.h"
#include "core/files.h"
#include "file_copy.h"
#include "generator_config.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"

#include <QDir>
#include <QFileInfo>

namespace {

void copyIntoAssets(const QString &folder, const QString &image, const QString &name)
{
    const QString assets = folder + QStringLiteral("/assets");
    if (!QDir().mkpath(assets))
        throw FileSystemError(QStringLiteral("Creation failed"), QDir::toNativeSeparators(assets));
    copyFileReplacing(image, assets + u'/' + name);
}

void appendToPubspec(const QString &folder, const QString &block, const QString &presenceTest)
{
    const QString path = folder + QStringLiteral("/pubspec.yaml");
    const QString text = readUtf8File(path);
    const QString updated = GeneratorConfig::appendBlock(text, block, presenceTest);
    if (updated != text)
        writeUtf8FileAtomically(path, updated);
}

void requireImage(const QString &imagePath)
{
    if (const std::optional<QString> problem = AppBranding::imageProblem(imagePath))
        throw Failure::input(*problem);
}

} // namespace

std::optional<QString> AppBranding::imageProblem(const QString &imagePath)
{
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

QCoro::Task<QString> AppBranding::changeAppIcon(QString imagePath) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    requireImage(imagePath);
    copyIntoAssets(folder, imagePath, QStringLiteral("Applogo.png"));
    try {
        co_await CommandRunner::run(QStringLiteral("flutter pub add icons_launcher"), project);
        appendToPubspec(folder, GeneratorConfig::iconBlock(), GeneratorConfig::iconPresenceTest());
        co_await CommandRunner::run(QStringLiteral("flutter pub get"), project);
        co_await CommandRunner::run(QStringLiteral("dart run icons_launcher:create"), project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure, QStringLiteral("Failed to change app icon"));
    }
    co_return QStringLiteral("App icon changed successfully");
}

QCoro::Task<QString> AppBranding::createSplashScreen(QString imagePath, QString colour) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    requireImage(imagePath);
    if (const std::optional<QString> problem = colourProblem(colour))
        throw Failure::input(*problem);
    copyIntoAssets(folder, imagePath, QStringLiteral("Splashlogo.png"));
    try {
        co_await CommandRunner::run(QStringLiteral("flutter pub add flutter_native_splash"),
                                    project);
        appendToPubspec(folder, GeneratorConfig::splashBlock(colour),
                        GeneratorConfig::splashPresenceTest());
        co_await CommandRunner::run(QStringLiteral("flutter pub get"), project);
        // `flutter pub run` is deprecated in favour of `dart run`.
        co_await CommandRunner::run(QStringLiteral("dart run flutter_native_splash:create"),
                                    project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure,
                                             QStringLiteral("Failed to create splash screen"));
    }
    co_return QStringLiteral("Splash screen created successfully");
}
