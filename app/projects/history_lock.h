#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>

// One program at a time records into or restores from a project's history: a lock file of our
// own in the history folder, waited for up to a deadline. Once held, the lock files libgit2 left
// behind when a program died while writing are cleared, so that a crash never disables the
// history for good.
class HistoryLock
{
public:
    static const QString fileName;
    // Longer than any record, restore or pruning takes on a large project; a holder that died is
    // found at once by its process id, this only covers one on another machine of a network
    // folder.
    static constexpr std::chrono::minutes staleTime{10};
    // libgit2 holds its own locks only while it writes that one file (the index, a reference,
    // the configuration): well under a second even for 20,000 files. With our lock held no other
    // Quelvo can be writing, so an older one was left by a crash, or belongs to a git command
    // someone runs on the folder, which holds its locks as briefly. A minute is far beyond both,
    // yet short enough that a program restarted after a crash has its history back almost at once.
    static constexpr std::chrono::seconds staleGitLockAge{60};

    // Raises Failure when another program keeps the lock past the deadline, or when there is no
    // folder to hold it.
    explicit HistoryLock(const QString &historyFolder,
                         std::chrono::milliseconds wait = std::chrono::seconds(30));
    HistoryLock(const HistoryLock &) = delete;
    HistoryLock &operator=(const HistoryLock &) = delete;

private:
    void clearStaleGitLocks(const QString &historyFolder);

    QLockFile m_lock;
};
