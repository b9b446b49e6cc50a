/*
 * Turns the .dart files directly in a project's lib folder into a GeneratedCode record and back,
 * and adds a record's dependencies to pubspec.yaml. For a change, mergeWithCurrent lays the answer
 * over what readCurrentCode finds on disk; the result then goes to saveFiles and on to
 * applyDependencies. No state is kept between calls: the disk is the only memory. A failed write
 * of one code file or a failed "flutter pub get" is logged and passed over, while failing to
 * create lib or to write pubspec.yaml reaches the caller.
 */
#include "code_applier.h"

#include "pubspec_dependencies.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "toolchain/command_runner.h"
#include "toolchain/operation_control.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

void requireProject(const QString &projectFolder)
{
    // QDir takes an empty path as the working directory, so without this check the operations
    // would read and write a lib folder wherever the program happens to run.
    if (projectFolder.isEmpty())
        throw Failure(QStringLiteral("No project selected"));
}

QString libFolder(const QString &projectFolder)
{
    return QDir(projectFolder).filePath(QStringLiteral("lib"));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reports trouble in the record instead of throwing. If reading one file throws, the files already
// collected are dropped with it, so a partial set is never returned as the project's code.
GeneratedCode readCurrentCode(const QString &projectFolder)
{
    const QString lib = libFolder(projectFolder);
    const QFileInfo libInfo(lib);
    if (!libInfo.isDir())
        return GeneratedCode{{}, QStringList(), QStringLiteral("No project files found"), {}};
    try {
        // QDirIterator yields nothing for a folder it may not list, which would look like an empty
        // lib; the explicit test turns that into a logged error.
        if (!libInfo.isReadable() || !libInfo.isExecutable())
            throw FileSystemError(QStringLiteral("Directory listing failed"), lib,
                                  QStringLiteral("Permission denied"));
        QList<GeneratedFile> files;
        // Directory order, as the file system lists it; links to files count as files.
        QDirIterator entries(lib, QDir::Files | QDir::Hidden);
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QString name = entries.fileName();
            if (!name.endsWith(QLatin1String(".dart")))
                continue;
            QString code = readUtf8File(path);
            if (trim(QStringView(code)).isEmpty())
                continue;
            files.append(GeneratedFile{name, std::move(code)});
        }
        return GeneratedCode{std::move(files), std::nullopt, QStringLiteral("Current project code"),
                             std::nullopt};
    } catch (const std::exception &error) {
        const QString text = errorString(error);
        consoleLine(QStringLiteral("Error getting current code JSON: ") + text);
        return GeneratedCode{{},
                             QStringList(),
                             QStringLiteral("Error reading project files: ") + text,
                             std::nullopt};
    }
}

} // namespace

std::optional<QString> CodeApplier::libFileName(const QString &filename)
{
    QString name = filename;
    if (!name.endsWith(QLatin1String(".dart")))
        name += QLatin1String(".dart");
    // Both separators count on every platform, and the folders before the last one are dropped:
    // "lib/screens/home" becomes "lib/screens/home.dart", its last separator is at 11, and
    // sliced(12) leaves "home.dart". Without a separator, -1 + 1 = 0 keeps the whole name.
    qsizetype lastSeparator = -1;
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == u'/' || name[i] == u'\\') {
            lastSeparator = i;
            break;
        }
    }
    name = name.sliced(lastSeparator + 1);
    // The name ends in ".dart", so it is never empty, "." or "..". On Windows "C:x.dart" is
    // relative to another folder and "x:y.dart" a stream of file x; a NUL cuts the path short.
    if (name.contains(u':') || name.contains(QChar(0)))
        return std::nullopt;
    return name;
}

QCoro::Task<> CodeApplier::saveFiles(QString projectFolder, GeneratedCode record)
{
    requireProject(projectFolder);
    const QString lib = libFolder(projectFolder);
    // mkpath also succeeds when the folder already exists, so this throws only when lib cannot be
    // had at all.
    if (!QDir().mkpath(lib))
        throw FileSystemError(QStringLiteral("Creation failed"), lib);

    for (const GeneratedFile &file : record.files) {
        if (trim(QStringView(file.code)).isEmpty()) {
            consoleLine(QStringLiteral("Skipping file ") + file.filename +
                        QStringLiteral(": empty or invalid code"));
            continue;
        }
        const std::optional<QString> name = libFileName(file.filename);
        // For a refused name this path serves only the error line: the throw below comes before
        // the write.
        const QString path = QDir(lib).filePath(name.value_or(file.filename));
        try {
            if (!name)
                throw FileSystemError(QStringLiteral("Invalid file name"), file.filename);
            writeUtf8FileAtomically(path, file.code);
            consoleLine(QStringLiteral("Saved file: ") + shown(path) + QStringLiteral(" with ") +
                        QString::number(file.code.size()) + QStringLiteral(" characters"));
        } catch (const std::exception &error) {
            consoleLine(QStringLiteral("Error saving file ") + shown(path) + QStringLiteral(": ") +
                        errorString(error));
        }
    }
    co_return;
}

QCoro::Task<> CodeApplier::applyDependencies(QString projectFolder, GeneratedCode record,
                                             OperationControlPointer control)
{
    requireProject(projectFolder);
    QStringList names;
    for (const QString &entry : record.dependencies.value_or(QStringList())) {
        QString name = trim(entry);
        if (!name.isEmpty())
            names.append(std::move(name));
    }
    consoleLine(QStringLiteral("Processing dependencies: ") + listText(names));

    const QString pubspecPath = QDir(projectFolder).filePath(QStringLiteral("pubspec.yaml"));
    // A missing pubspec.yaml is replaced by the default text in memory only; it reaches the disk
    // just when there is a line to add.
    const QString pubspec =
        readUtf8FileIfExists(pubspecPath).value_or(PubspecDependencies::defaultPubspec());

    const PubspecDependencies::Addition addition = PubspecDependencies::add(pubspec, names);
    for (const QString &name : addition.added)
        consoleLine(QStringLiteral("Adding new dependency: ") + name);
    if (addition.newLines.isEmpty()) {
        consoleLine(QStringLiteral("No new dependencies to add"));
        co_return;
    }

    // Written before the command runs, because "flutter pub get" reads this file. If the command
    // then fails, the new entries stay.
    writeUtf8FileAtomically(pubspecPath, addition.text);
    consoleLine(QStringLiteral("Updated pubspec.yaml with new dependencies: ") +
                addition.newLines.join(QStringLiteral(", ")));

    // Handlers are tried in order, so the one for StoppedByUser has to stay ahead of the general
    // one, which would log the stop and let the operation go on.
    try {
        co_await CommandRunner::run(QStringLiteral("flutter pub get"), projectFolder, control);
        consoleLine(QStringLiteral("Successfully ran flutter pub get"));
    } catch (const StoppedByUser &) {
        // The user ended the operation: not a failure of the command to note and go past.
        throw;
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error running flutter pub get: ") + errorString(error));
    }
}

QCoro::Task<GeneratedCode> CodeApplier::currentCode(QString projectFolder)
{
    // Inside a coroutine this exception is kept in the task and comes out when the caller awaits
    // it, not at the call itself.
    requireProject(projectFolder);
    co_return readCurrentCode(projectFolder);
}

QCoro::Task<GeneratedCode> CodeApplier::mergeWithCurrent(QString projectFolder,
                                                         GeneratedCode update)
{
    requireProject(projectFolder);
    GeneratedCode current = readCurrentCode(projectFolder);

    QList<GeneratedFile> files = std::move(current.files);
    // Maps a file name to its index in files; indexes stay valid when append moves the list's
    // storage. With current files main, a and an update of a, b, b, the a replaces index 1, the
    // first b is appended at 2 and the second b overwrites it.
    QHash<QString, qsizetype> placeOf;
    for (qsizetype i = 0; i < files.size(); ++i)
        placeOf.insert(files[i].filename, i);
    for (const GeneratedFile &file : update.files) {
        consoleLine(QStringLiteral("Updated/Added file: ") + file.filename);
        const auto place = placeOf.constFind(file.filename);
        if (place != placeOf.constEnd()) {
            files[*place] = file;
        } else {
            // New files go behind the current ones. saveFiles writes in list order, so where two
            // names reduce to the same file in lib, the later one is what remains.
            placeOf.insert(file.filename, files.size());
            files.append(file);
        }
    }

    QStringList dependencies;
    QSet<QString> seen;
    // readCurrentCode does not look into pubspec.yaml and supplies no dependencies, so the names
    // come from the update alone. They are compared after trimming: " http" and "http" give one
    // entry. A blank entry can survive here; applyDependencies drops it.
    for (const auto &list : {current.dependencies, update.dependencies}) {
        for (const QString &entry : list.value_or(QStringList())) {
            QString name = trim(entry);
            if (seen.contains(name))
                continue;
            seen.insert(name);
            dependencies.append(std::move(name));
        }
    }

    QString instruction =
        update.instruction.isEmpty() ? QStringLiteral("Updated project code") : update.instruction;
    co_return GeneratedCode{std::move(files), std::move(dependencies), std::move(instruction),
                            QStringLiteral("success")};
}

QCoro::Task<QString> CodeApplier::readMainFile(QString projectFolder)
{
    requireProject(projectFolder);
    co_return readUtf8FileIfExists(
        QDir(libFolder(projectFolder)).filePath(QStringLiteral("main.dart")))
        .value_or(QString());
}

QCoro::Task<QString> CodeApplier::readExplanation(QString projectFolder)
{
    requireProject(projectFolder);
    // Unlike in readMainFile, an absent file is a failure here, while a file that exists but is
    // empty gives empty text.
    const std::optional<QString> text = readUtf8FileIfExists(
        QDir(libFolder(projectFolder)).filePath(QStringLiteral("_Explanation.dart")));
    if (!text)
        throw Failure(QStringLiteral("File not found: _Explanation.dart"));
    co_return *text;
}
