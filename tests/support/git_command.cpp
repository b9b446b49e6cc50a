/*
 * Runs the git command in a test's folder and takes snapshots of the files there, so that a test
 * can compare the bytes before and after an operation. Failures of git are recorded as
 * expectations that do not end the test, so the steps of initCommitted() go on after one that
 * failed.
 */
#include "git_command.h"

#include "core/files.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

bool GitCommand::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty();
}

QString GitCommand::run(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // The -c options belong to git itself and must come before the subcommand. They give commits
    // an identity even on a machine that has none configured.
    process.start(QStringLiteral("git"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Tester"),
                              QStringLiteral("-c"), QStringLiteral("user.email=t@example.com")} +
                      arguments);
    const bool finished = process.waitForFinished(30000);
    // The exit status and code mean something only once the process has finished, so the 30 second
    // limit is checked first.
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << "git " << arguments.join(u' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void GitCommand::initCommitted(const QString &folder)
{
    run(folder, {QStringLiteral("init"), QStringLiteral("-q")});
    run(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    run(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                 QStringLiteral("start")});
    // git refreshes its own index on a status; settled before anything is compared.
    run(folder, {QStringLiteral("status"), QStringLiteral("--porcelain")});
}

std::map<QString, QByteArray> GitCommand::filesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    // Hidden entries include the .git folder, so a change to the repository's own files shows too.
    // Empty folders leave no trace in the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readFileBytes(path);
    }
    return files;
}
