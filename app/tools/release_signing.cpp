/*
 * Creates an upload keystore with keytool and sets up the app module's Gradle script to sign
 * release builds with it. generateKeystore runs the whole sequence: it refuses bad credentials or
 * an unconfirmed replacement, tries keytool, plans the script edit in memory, and then writes the
 * keystore, key.properties and the script, in that order. Earlier files are set aside before new
 * ones take their place, and a failure during the writing tries to put them back. The password
 * reaches keytool through its environment, is masked in the captured output and is stored in clear
 * in key.properties.
 */
#include "release_signing.h"

#include "build_gradle_signing.h"
#include "core/files.h"
#include "file_set_aside.h"
#include "gradle_signing_patch.h"
#include "kotlin_gradle_signing.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

// Passed as a single argument after -dname; without it keytool would ask for these fields
// interactively.
const QString ReleaseSigning::distinguishedName = QStringLiteral(
    "CN=Flutter Developer, OU=Development, O=Flutter Company, L=City, S=State, C=US");

QString ReleaseSigning::propertiesValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    // The loader drops blanks between the separator and the value, so only those before the first
    // other character need a backslash; later spaces stand as they are.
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
        // Stays true through a run of blanks, so with two leading spaces both are escaped.
        leading = leading && (u == u' ' || u == u'\t' || u == u'\f');
    }
    return text;
}

QString ReleaseSigning::keyPropertiesText(const QString &alias, const QString &password)
{
    // One password serves store and key, as keytoolArguments gives it to both. The bare storeFile
    // name matches the keystore written under android/app, and existingSigning recognises this
    // tool's own signing by it, so the name must change in all these places together.
    return QStringLiteral("storePassword=") + propertiesValue(password) +
           QStringLiteral("\nkeyPassword=") + propertiesValue(password) +
           QStringLiteral("\nkeyAlias=") + propertiesValue(alias) +
           QStringLiteral("\nstoreFile=upload-keystore.jks\n");
}

// Works on the raw bytes in the local 8-bit encoding, before they are decoded for display. Every
// occurrence is replaced, so a password that is also an ordinary word disappears from the ordinary
// text as well.
void ReleaseSigning::maskInOutput(CommandResult &result, const QString &secret)
{
    const QByteArray bytes = secret.toLocal8Bit();
    // An empty pattern hides nothing and would match at every position.
    if (bytes.isEmpty())
        return;
    const QByteArray mask = CommandRunner::mask().toLocal8Bit();
    result.stdoutBytes.replace(bytes, mask);
    result.stderrBytes.replace(bytes, mask);
}

namespace {

// Also the prefix keytoolFailure looks for when it inserts keytool's own error lines.
const QString kFailureLabel = QStringLiteral("Failed to generate keystore");
// Where keytool reads both passwords from.
const QString kPasswordVariable = QStringLiteral("QUELVO_KEYSTORE_PASSWORD");

// The command as it is written out: both passwords are arguments 13 and 15 (from 0), masked there.
QStringList keytoolArguments(const QString &keystore, const QString &alias, const QString &password)
{
    // The order is relied on by number: keytoolSecrets overwrites positions 12 to 15 and
    // generateKey masks 13 and 15. An argument added before them shifts all of these.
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
    // The list came by value, so the caller's copy keeps the form that is shown. The :env suffix
    // tells keytool that the next argument is the name of a variable, not the password.
    arguments[12] = QStringLiteral("-storepass:env");
    arguments[13] = kPasswordVariable;
    arguments[14] = QStringLiteral("-keypass:env");
    arguments[15] = kPasswordVariable;
    return {arguments, {{kPasswordVariable, password}}};
}

// Runs keytool and masks the password in its output whether it succeeds or fails. The parameters
// are taken by value because the coroutine goes on after the call that started it has returned.
QCoro::Task<CommandResult> generateKey(ProjectFolder project, QString keystore, QString alias,
                                       QString password)
{
    const QStringList arguments = keytoolArguments(keystore, alias, password);
    // Positions in `arguments`, the shown form, where the password itself stands.
    const QSet<int> secret{13, 15};
    const CommandRunner::EnvironmentSecrets secrets = keytoolSecrets(arguments, password);
    try {
        CommandResult result = co_await CommandRunner::runCommand(
            QStringLiteral("keytool"), arguments, project, secret, secrets);
        ReleaseSigning::maskInOutput(result, password);
        co_return result;
    } catch (CommandFailure &failure) {
        // The failure may carry no result. It is caught by non-const reference, so the bare throw
        // below passes on this same object with its output already masked.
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
        // A directory with that name does not count.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool isKotlin(const QString &script)
{
    return script.endsWith(QStringLiteral(".kts"));
}

// Uses the same isKotlin test as plannedEdit, so a script is always read back in the dialect it
// was patched in.
const GradleSigningPatch::Dialect &dialectOf(const QString &script)
{
    return isKotlin(script) ? KotlinGradleSigning::dialect() : BuildGradleSigning::dialect();
}

QString relativeName(const QString &path, const QString &folder)
{
    // With the folder /p, "/p/android/app/build.gradle" is shown as "android/app/build.gradle",
    // with the platform's separators.
    return QDir::toNativeSeparators(QDir(folder).relativeFilePath(path));
}

// The storeFile key.properties names; empty when it names none or cannot be read.
QString namedStoreFile(const QString &keyProperties)
{
    std::optional<QString> text;
    try {
        text = readUtf8FileIfExists(keyProperties);
    } catch (const std::exception &) {
        // The result then differs from upload-keystore.jks, so existingSigning treats a
        // key.properties it cannot read as foreign and asks for confirmation.
        return {};
    }
    if (!text)
        return {};
    for (const QString &line : text->split(u'\n')) {
        const QString trimmed = line.trimmed();
        // The first such line decides. From "storeFile = upload-keystore.jks", cutting the key and
        // trimming leaves "= upload-keystore.jks"; removing one character and trimming again
        // leaves the file name. A line starting with # does not match.
        if (trimmed.startsWith(QStringLiteral("storeFile")))
            return trimmed.sliced(QStringLiteral("storeFile").size())
                .trimmed()
                .remove(0, 1)
                .trimmed();
    }
    return {};
}

// The app module's build script, its text and the text with the signing blocks.
struct BuildScriptEdit
{
    QString path;
    QString text;
    // When this equals `text`, generateKeystore leaves the script alone.
    QString patched;
    QString configName;
};

// Works out the edit without writing, and throws when there is no script, it cannot be read or the
// patched text fails the check below.
BuildScriptEdit plannedEdit(const QString &gradle)
{
    if (gradle.isEmpty())
        throw Failure(QStringLiteral(
            "build.gradle file not found. This may not be a valid Flutter Android project."));
    const QString text = readUtf8File(gradle);
    const QString name = QFileInfo(gradle).fileName();
    const GradleSigningPatch::Dialect &dialect = dialectOf(gradle);
    const QString patched = isKotlin(gradle) ? KotlinGradleSigning::patch(text, name)
                                             : BuildGradleSigning::patch(text, name);
    // What the build will read, checked before anything is written.
    const QString config = GradleSigningPatch::configName(text, dialect);
    const GradleSigningPatch::CurrentSigning after =
        GradleSigningPatch::currentSigning(patched, dialect);
    // `config` comes from the text before the patch, `after` from the patched text. An absent
    // config compares unequal to a name, so a patch that left the release build unsigned is
    // refused too.
    if (after.config != config || !after.readsKeyProperties)
        throw Failure(QStringLiteral("Could not add the release signing to ") + name);
    return {gradle, text, patched, config};
}

// `kept` must hold a path, since it is dereferenced without a test.
QString keptLine(const char *what, const std::optional<QString> &kept, const QString &folder)
{
    return QStringLiteral("The previous ") + QLatin1String(what) + QStringLiteral(" was kept as ") +
           relativeName(*kept, folder);
}

// After a failure: what this run wrote goes, the earlier files go back; the failure says where
// one is that could not.
QString putBackNote(std::optional<FileSetAside> &keystore, std::optional<FileSetAside> &properties,
                    const QString &folder)
{
    QString note;
    // An empty optional means the run failed before it reached that file. If plannedEdit throws,
    // both are empty, nothing is moved and the note stays empty.
    if (properties && !properties->putBack())
        note += u'\n' + keptLine("key.properties", properties->keptAs(), folder);
    if (keystore && !keystore->putBack())
        note += u'\n' + keptLine("keystore", keystore->keptAs(), folder);
    return note;
}

// keytool writes its reason to standard output ("keytool error: " + the exception, then the
// stack trace under -v) and only its progress to standard error (sun/security/tools/keytool/
// Main.java, run(): System.out.println(rb.getString("keytool.error.") + e)).
QStringList keytoolErrorLines(const CommandFailure &failure)
{
    QStringList lines;
    // Without a result there is no output to search, and keytoolFailure then shows the general
    // message.
    if (!failure.result)
        return lines;
    // A password that is the word "keytool" has been masked there too.
    const QString masked = CommandRunner::mask() + QStringLiteral(" error:");
    for (const QString &line : failure.result->stdoutText().split(u'\n')) {
        if (line.startsWith(QStringLiteral("keytool error:")) || line.startsWith(masked))
            lines << line.trimmed();
    }
    return lines;
}

// Puts keytool's reason right after the label. "Failed to generate keystore: X" with the line
// "keytool error: E" becomes "Failed to generate keystore: keytool error: E X".
Failure keytoolFailure(const CommandFailure &failure)
{
    const Failure shown = ToolchainService::failureError(failure, kFailureLabel);
    const QStringList errors = keytoolErrorLines(failure);
    // The splice below cuts off the label and its colon, so a message that does not begin with
    // them is returned unchanged.
    if (errors.isEmpty() || !shown.message().startsWith(kFailureLabel + u':'))
        return shown;
    // The machine's or the user's, never the app's code.
    return Failure::environment(kFailureLabel + QStringLiteral(": ") + errors.join(u'\n') +
                                shown.message().sliced(kFailureLabel.size() + 1));
}

// Reads the script from disk again instead of trusting the planned text. A script that cannot be
// read gives the ✗ line, not an exception, because the files are already in place by now.
QString verificationLine(const QString &gradle, const QString &config)
{
    const QString name = QFileInfo(gradle).fileName();
    bool signs = false;
    try {
        const GradleSigningPatch::CurrentSigning now =
            GradleSigningPatch::currentSigning(readUtf8File(gradle), dialectOf(gradle));
        signs = now.config == config && now.readsKeyProperties;
    } catch (const std::exception &) {
    }
    return signs
               ? QStringLiteral("✓ ") + name + QStringLiteral(" updated with signing configuration")
               : QStringLiteral("✗ ") + name +
                     QStringLiteral(" may not have been updated properly");
}

} // namespace

std::optional<QString> ReleaseSigning::credentialsProblem(const QString &alias,
                                                          const QString &password)
{
    if (alias.isEmpty() || password.isEmpty())
        return QStringLiteral("Alias and password cannot be empty");
    // The length is tested before the character set, so a short password with an accent is told
    // about its length first.
    if (password.size() < minimumPasswordLength)
        return QStringLiteral("Password must be at least %1 characters long")
            .arg(minimumPasswordLength);
    // keytool's PKCS12 store refuses any other ("Password is not ASCII"), after generating the key.
    const bool printable = std::all_of(password.begin(), password.end(), [](QChar c) {
        // From the space (0x20) to the tilde (0x7e), both included; a tab or an é is outside.
        return c.unicode() >= 0x20 && c.unicode() <= 0x7e;
    });
    if (!printable)
        return QStringLiteral("Password must use only printable ASCII characters (letters, digits, "
                              "spaces and punctuation): keytool refuses any other");
    return std::nullopt;
}

// Returns a description when release builds are signed by something this tool did not set up, and
// none when generateKeystore may go ahead without confirmation.
std::optional<QString> ReleaseSigning::existingSigning(const QString &folder)
{
    const QString script = appBuildScript(folder);
    // A missing script is no error here, and neither is an unreadable one below; plannedEdit meets
    // the same condition later and raises it.
    if (script.isEmpty())
        return std::nullopt;
    GradleSigningPatch::CurrentSigning current;
    try {
        current = GradleSigningPatch::currentSigning(readUtf8File(script), dialectOf(script));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!current.config)
        return std::nullopt;
    const QString keyProperties = folder + QStringLiteral("/android/key.properties");
    // Our own signing, or none yet: the build reads the key.properties this tool writes.
    if (current.readsKeyProperties &&
        (!QFileInfo::exists(keyProperties) ||
         namedStoreFile(keyProperties) == QStringLiteral("upload-keystore.jks")))
        return std::nullopt;
    // Names where the signing comes from: key.properties if the script reads it, else another
    // properties file it names, else the script itself. A relative name counts from android/app,
    // so "../other.properties" is shown as "android/other.properties".
    QString source = relativeName(script, folder);
    if (current.readsKeyProperties)
        source = relativeName(keyProperties, folder);
    else if (!current.propertiesFile.isEmpty())
        source = QDir::isAbsolutePath(current.propertiesFile)
                     ? current.propertiesFile
                     : QDir::toNativeSeparators(QDir::cleanPath(QStringLiteral("android/app/") +
                                                                current.propertiesFile));
    return QStringLiteral(
               "This project already signs its release builds with the signing config '") +
           *current.config + QStringLiteral("' from ") + source;
}

// Returns the report shown to the user. Bad credentials and unconfirmed replacement fail as the
// input's, a keytool that cannot run as the environment's, all before any project file is touched.
QCoro::Task<QString> ReleaseSigning::generateKeystore(QString alias, QString password,
                                                      bool replaceSigning) const
{
    // Copied into the coroutine before its first suspension. The caller may use a temporary
    // ReleaseSigning that is gone once the task is returned, so members must not be read after a
    // co_await.
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    if (const std::optional<QString> problem = credentialsProblem(alias, password))
        throw Failure::input(*problem);
    // Checked again here, so a caller that never asked the user still cannot replace a foreign
    // signing without replaceSigning.
    if (const std::optional<QString> existing = existingSigning(folder);
        existing && !replaceSigning)
        throw Failure::input(*existing +
                             QStringLiteral(". Nothing was changed; confirm replacing it to sign "
                                            "with a new upload key (--replace-signing on the "
                                            "command line)."));

    try {
        // A trial run that tells a missing JDK apart from a failed key generation.
        co_await CommandRunner::run(QStringLiteral("keytool -help"), project);
    } catch (const CommandFailure &) {
        throw Failure::environment(
            QStringLiteral("keytool is not available. Ensure JDK is installed and added to PATH."));
    }

    // May be empty; plannedEdit turns that into the error.
    const QString script = appBuildScript(folder);
    const QString keystore =
        QDir::toNativeSeparators(folder + QStringLiteral("/android/app/upload-keystore.jks"));
    const QString keyProperties =
        QDir::toNativeSeparators(folder + QStringLiteral("/android/key.properties"));
    // Declared outside the try block, so the handlers can put the files back and the report can
    // name them. Each stays empty until its file's turn comes.
    std::optional<FileSetAside> keptKeystore;
    std::optional<FileSetAside> keptProperties;
    QString commandText;
    QString config;
    try {
        // The build script first: a project that cannot be patched keeps its keystore and gets
        // no file holding the password.
        const BuildScriptEdit edit = plannedEdit(script);
        // `edit` ends with the try block, while verificationLine needs the name afterwards.
        config = edit.configName;
        // Has to happen before keytool runs: given an existing keystore, keytool would open it and
        // try to add a key instead of starting a new one. The path is passed without its .jks
        // ending and the ending separately.
        keptKeystore.emplace(keystore, keystore.chopped(QStringLiteral(".jks").size()),
                             QStringLiteral(".jks"));
        const CommandResult result = co_await generateKey(project, keystore, alias, password);
        commandText = ToolchainService::formatResults(QList<CommandResult>{result});
        // keytool ending without an error is not taken as proof that the file exists.
        if (!QFileInfo(keystore).isFile())
            throw Failure(QStringLiteral("Keystore file was not created successfully"));
        // It may be the only record of an earlier upload key's password.
        keptProperties.emplace(keyProperties, keyProperties, QString());
        // Owner-only: it holds the password in clear, as the Android build reads it from there.
        writeFileAtomically(keyProperties, keyPropertiesText(alias, password).toUtf8(), true);
        // The script comes last, so it does not refer to a key.properties that is yet to be
        // written. If this write fails, only the other two files have to be put back.
        if (edit.patched != edit.text)
            writeUtf8FileAtomically(edit.path, edit.patched);
    } catch (const CommandFailure &failure) {
        const Failure shown = keytoolFailure(failure);
        // Keeps the kind keytoolFailure chose while adding where any earlier file was left.
        throw Failure(shown.message() + putBackNote(keptKeystore, keptProperties, folder),
                      shown.kind());
    } catch (const std::exception &error) {
        // Covers the failures that come from no command, such as a refused patch or a failed
        // write; failureKind carries the original kind over.
        throw Failure(kFailureLabel + QStringLiteral(": ") + errorString(error) +
                          putBackNote(keptKeystore, keptProperties, folder),
                      failureKind(error));
    }
    // After success the earlier files stay beside the new ones, and the user is told their names.
    QStringList kept;
    if (keptKeystore && keptKeystore->keptAs())
        kept << keptLine("keystore", keptKeystore->keptAs(), folder);
    if (keptProperties && keptProperties->keptAs())
        kept << keptLine("key.properties", keptProperties->keptAs(), folder);
    if (!kept.isEmpty())
        commandText += QStringLiteral("\n\n") + kept.join(u'\n');

    const QString gradle = QDir::toNativeSeparators(script);
    QStringList checks;
    const QFileInfo keystoreInfo(keystore);
    // These checks look at the disk once more and only report: a ✗ line does not undo anything or
    // fail the operation.
    checks << (keystoreInfo.isFile()
                   ? QStringLiteral("✓ Keystore created successfully (") +
                         QString::number(keystoreInfo.size()) + QStringLiteral(" bytes)")
                   : QStringLiteral("✗ Keystore file not found"));
    checks << (QFileInfo(keyProperties).isFile()
                   ? QStringLiteral("✓ key.properties file created")
                   : QStringLiteral("✗ key.properties file not created"));
    checks << verificationLine(script, config);

    const QString report = commandText + QStringLiteral("\n\nKeystore Configuration Complete:\n") +
                           checks.join(u'\n') + QStringLiteral("\n\nFiles created/modified:\n- ") +
                           keystore + QStringLiteral("\n- ") + keyProperties +
                           QStringLiteral("\n- ") + gradle +
                           QStringLiteral("\n\nYour app is now configured for release signing. You "
                                          "can build a signed APK using:\n"
                                          "flutter build apk --release");
    co_return report;
}
