/*
 * Constructing the object takes the lock file in the history folder or throws Failure, and only a
 * holder goes on to delete old lock files at the top and below refs.
 */
#include "projects/history_lock.h"

#include "core/errors.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

const QString HistoryLock::fileName = QStringLiteral("quelvo.lock");

HistoryLock::HistoryLock(const QString &historyFolder, std::chrono::milliseconds wait)
    : m_lock(historyFolder + u'/' + fileName)
{
    // Set before tryLock, which uses this age to judge whether an existing lock file may be taken
    // over.
    m_lock.setStaleLockTime(std::chrono::duration_cast<std::chrono::milliseconds>(staleTime));
    if (!m_lock.tryLock(wait)) {
        // Only LockFailedError means that somebody else holds the lock; other errors, such as
        // missing write permission, must not be blamed on another program.
        if (m_lock.error() != QLockFile::LockFailedError)
            throw Failure(QStringLiteral("Cannot lock the project history in ") + historyFolder);
        qint64 pid = 0;
        QString host;
        QString program;
        QString holder;
        if (m_lock.getLockInfo(&pid, &host, &program))
            holder = QStringLiteral(" (%1, process %2)").arg(program).arg(pid);
        throw Failure(QStringLiteral("The project history is in use by another program") + holder +
                      QStringLiteral("; try again when it has finished"));
    }
    clearStaleGitLocks(historyFolder);
}

void HistoryLock::clearStaleGitLocks(const QString &historyFolder)
{
    // The index, HEAD and the configuration at the top, references below refs/. The objects
    // folder holds no lock files: libgit2 writes objects to temporary names.
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-staleGitLockAge.count());
    const auto clearOld = [&staleBefore](const QString &path) {
        // With the limit at 60 seconds, a file last written 61 seconds ago goes and one from 59
        // seconds ago stays.
        if (QFileInfo(path).lastModified().toUTC() < staleBefore)
            QFile::remove(path);
    };
    const QDir top(historyFolder);
    for (const QString &name : top.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        // Our own lock matches "*.lock" too and must survive while it is held.
        if (name != fileName)
            clearOld(top.filePath(name));
    }
    QDirIterator refs(historyFolder + QStringLiteral("/refs"), {QStringLiteral("*.lock")},
                      QDir::Files, QDirIterator::Subdirectories);
    while (refs.hasNext())
        clearOld(refs.next());
}
