#include "release_signing.h"

#include "build_gradle_signing.h"
#include "core/files.h"
#include "kotlin_gradle_signing.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

const QString ReleaseSigning::distinguishedName = QStringLiteral(
    "CN=Flutter Developer, OU=Development, O=Flutter Company, L=City, S=State, C=US");

QString ReleaseSigning::propertiesValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    bool leading = true;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            text += QStringLiteral("\\\\");
        } else if (u == u'\n') {
            text += QStringLiteral("\\n");
        } else if (u == u'\r') {
            text += QStringLiteral("\\r");
        } else if (leading && (u == u' ' || u == u'\t' || u == u'\f')) {
            text += u'\\';
            text += c;
        } else if (u < 0x20 || u > 0x7e) {
            text += QStringLiteral("\\u") + QString::number(u, 16).rightJustified(4, u'0');
        } else {
            text += c;
        }
        leading = leading && (u == u' ' || u == u'\t' || u == u'\f');
    }
    return text;
}

QString ReleaseSigning::keyPropertiesText(const QString &alias, const QString &password)
{
    return QStringLiteral("storePassword=") + propertiesValue(password) +
           QStringLiteral("\nkeyPassword=") + propertiesValue(password) +
           QStringLiteral("\nkeyAlias=") + propertiesValue(alias) +
           QStringLiteral("\nstoreFile=upload-keystore.jks\n");
}

void ReleaseSigning::maskInOutput(CommandResult &result, const QString &secret)
{
    const QByteArray bytes = secret.toLocal8Bit();
    if (bytes.isEmpty())
        return;
    const QByteArray mask = CommandRunner::mask().toLocal8Bit();
    result.stdoutBytes.replace(bytes, mask);
    result.stderrBytes.replace(bytes, mask);
}

namespace {

const QString kFailureLabel = QStringLiteral("Failed to generate keystore");
// Where keytool reads both passwords from.
const QString kPasswordVariable = QStringLiteral("QUELVO_KEYSTORE_PASSWORD");

// The command as it is written out: both passwords are arguments 13 and 15 (from 0), masked there.
QStringList keytoolArguments(const QString &keystore, const QString &alias, const QString &password)
{
    return {QStringLiteral("-genkeypair"), QStringLiteral("-v"),
            QStringLiteral("-keystore"),   keystore,
            QStringLiteral("-alias"),      alias,
            QStringLiteral("-keyalg"),     QStringLiteral("RSA"),
            QStringLiteral("-keysize"),    QStringLiteral("2048"),
            QStringLiteral("-validity"),   QStringLiteral("10000"),
            QStringLiteral("-storepass"),  password,
            QStringLiteral("-keypass"),    password,
            QStringLiteral("-dname"),      ReleaseSigning::distinguishedName};
}

// What keytool receives instead: the passwords from its environment, so that they never show in
// the system's process list.
CommandRunner::EnvironmentSecrets keytoolSecrets(QStringList arguments, const QString &password)
{
    arguments[12] = QStringLiteral("-storepass:env");
    arguments[13] = kPasswordVariable;
    arguments[14] = QStringLiteral("-keypass:env");
    arguments[15] = kPasswordVariable;
    return {arguments, {{kPasswordVariable, password}}};
}

QCoro::Task<CommandResult> generateKey(ProjectFolder project, QString keystore, QString alias,
                                       QString password)
{
    const QStringList arguments = keytoolArguments(keystore, alias, password);
    const QSet<int> secret{13, 15};
    const CommandRunner::EnvironmentSecrets secrets = keytoolSecrets(arguments, password);
    try {
        CommandResult result = co_await CommandRunner::runCommand(
            QStringLiteral("keytool"), arguments, project, secret, secrets);
        ReleaseSigning::maskInOutput(result, password);
        co_return result;
    } catch (CommandFailure &failure) {
        if (failure.result)
            ReleaseSigning::maskInOutput(*failure.result, password);
        throw;
    }
}

// The app module's build script: the Groovy one when there is one, else the Kotlin one that
// current Flutter releases write; empty when there is neither.
QString appBuildScript(const QString &folder)
{
    const QString appFolder = folder + QStringLiteral("/android/app");
    for (const QString &name :
         {QStringLiteral("build.gradle"), QStringLiteral("build.gradle.kts")}) {
        const QString path = appFolder + u'/' + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString patchedBuildScript(const QString &path, const QString &text)
{
    return path.endsWith(QStringLiteral(".kts")) ? KotlinGradleSigning::patch(text)
                                                 : BuildGradleSigning::patch(text);
}

// The app module's build script, its text and the text with the signing blocks.
struct BuildScriptEdit
{
    QString path;
    QString text;
    QString patched;
};

BuildScriptEdit plannedEdit(const QString &gradle)
{
    if (gradle.isEmpty())
        throw Failure(QStringLiteral(
            "build.gradle file not found. This may not be a valid Flutter Android project."));
    const QString text = readUtf8File(gradle);
    return {gradle, text, patchedBuildScript(gradle, text)};
}

bool existsOrLinks(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves an earlier keystore aside to upload-keystore.<local date-time>.jks, numbered when that
// name is taken: its key may sign a published app, and the store will not take that app's
// updates under another. QFile::rename never replaces a file. No value when there was none.
std::optional<QString> keepPreviousKeystore(const QString &keystore)
{
    if (!existsOrLinks(keystore))
        return std::nullopt;
    const QString stem = keystore.chopped(QStringLiteral(".jks").size()) + u'.' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int number = 1;; ++number) {
        QString kept = stem;
        if (number > 1)
            kept += u'-' + QString::number(number);
        kept += QStringLiteral(".jks");
        if (existsOrLinks(kept))
            continue;
        QFile file(keystore);
        if (file.rename(kept))
            return kept;
        if (!existsOrLinks(kept))
            throw FileSystemError(QStringLiteral("Rename failed"), keystore, file.errorString());
    }
}

QString keptKeystoreLine(const QString &kept, const QString &folder)
{
    return QStringLiteral("The previous keystore was kept as ") +
           QDir::toNativeSeparators(QDir(folder).relativeFilePath(kept));
}

// After a failure: the earlier keystore goes back when nothing took its place, else the
// failure says where it is.
QString keptKeystoreNote(const std::optional<QString> &kept, const QString &keystore,
                         const QString &folder)
{
    if (!kept || (!existsOrLinks(keystore) && QFile::rename(*kept, keystore)))
        return {};
    return u'\n' + keptKeystoreLine(*kept, folder);
}

// Steps that may fail after the checks; the command line masks the password by position.
QCoro::Task<QString> createKeystoreAndConfigure(ProjectFolder project, QString keystore,
                                                BuildScriptEdit edit, QString alias,
                                                QString password)
{
    const QString folder = project.path();
    const CommandResult result = co_await generateKey(project, keystore, alias, password);
    const QString commandText = ToolchainService::formatResults(QList<CommandResult>{result});

    if (!QFileInfo(keystore).isFile())
        throw Failure(QStringLiteral("Keystore file was not created successfully"));

    // Owner-only: it holds the password in clear, as the Android build reads it from there.
    writeFileAtomically(folder + QStringLiteral("/android/key.properties"),
                        ReleaseSigning::keyPropertiesText(alias, password).toUtf8(), true);
    if (edit.patched != edit.text)
        writeUtf8FileAtomically(edit.path, edit.patched);
    co_return commandText;
}

} // namespace

std::optional<QString> ReleaseSigning::credentialsProblem(const QString &alias,
                                                          const QString &password)
{
    if (alias.isEmpty() || password.isEmpty())
        return QStringLiteral("Alias and password cannot be empty");
    if (password.size() < minimumPasswordLength)
        return QStringLiteral("Password must be at least %1 characters long")
            .arg(minimumPasswordLength);
    return std::nullopt;
}

QCoro::Task<QString> ReleaseSigning::generateKeystore(QString alias, QString password) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    if (const std::optional<QString> problem = credentialsProblem(alias, password))
        throw Failure::input(*problem);

    try {
        co_await CommandRunner::run(QStringLiteral("keytool -help"), project);
    } catch (const CommandFailure &) {
        throw Failure::environment(
            QStringLiteral("keytool is not available. Ensure JDK is installed and added to PATH."));
    }

    const QString script = appBuildScript(folder);
    const QString keystore =
        QDir::toNativeSeparators(folder + QStringLiteral("/android/app/upload-keystore.jks"));
    std::optional<QString> kept;
    QString commandText;
    try {
        // The build script first: a project that cannot be patched keeps its keystore and gets
        // no file holding the password.
        BuildScriptEdit edit = plannedEdit(script);
        kept = keepPreviousKeystore(keystore);
        commandText = co_await createKeystoreAndConfigure(project, keystore, std::move(edit), alias,
                                                          password);
    } catch (const CommandFailure &failure) {
        const Failure shown = ToolchainService::failureError(failure, kFailureLabel);
        throw Failure(shown.message() + keptKeystoreNote(kept, keystore, folder), shown.kind());
    } catch (const std::exception &error) {
        throw Failure(kFailureLabel + QStringLiteral(": ") + errorString(error) +
                          keptKeystoreNote(kept, keystore, folder),
                      failureKind(error));
    }
    if (kept)
        commandText += QStringLiteral("\n\n") + keptKeystoreLine(*kept, folder);

    const QString keyProperties =
        QDir::toNativeSeparators(folder + QStringLiteral("/android/key.properties"));
    const QString gradle = QDir::toNativeSeparators(script);

    QStringList checks;
    const QFileInfo keystoreInfo(keystore);
    checks << (keystoreInfo.isFile()
                   ? QStringLiteral("✓ Keystore created successfully (") +
                         QString::number(keystoreInfo.size()) + QStringLiteral(" bytes)")
                   : QStringLiteral("✗ Keystore file not found"));
    checks << (QFileInfo(keyProperties).isFile()
                   ? QStringLiteral("✓ key.properties file created")
                   : QStringLiteral("✗ key.properties file not created"));
    if (QFileInfo(gradle).isFile()) {
        const QString text = readUtf8File(gradle);
        checks << (text.contains(QStringLiteral("signingConfigs")) &&
                           text.contains(QStringLiteral("keystoreProperties"))
                       ? QStringLiteral("✓ build.gradle updated with signing configuration")
                       : QStringLiteral("✗ build.gradle may not have been updated properly"));
    }

    const QString report = commandText + QStringLiteral("\n\nKeystore Configuration Complete:\n") +
                           checks.join(u'\n') + QStringLiteral("\n\nFiles created/modified:\n- ") +
                           keystore + QStringLiteral("\n- ") + keyProperties +
                           QStringLiteral("\n- ") + gradle +
                           QStringLiteral("\n\nYour app is now configured for release signing. You "
                                          "can build a signed APK using:\n"
                                          "flutter build apk --release");
    co_return report;
}
